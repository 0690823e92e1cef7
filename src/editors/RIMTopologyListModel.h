#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One list of the RIM topology window: rows of text cells, as a flat list or
// a tree. Every cell keeps its text, also the hidden key columns that the
// commands read; a cell may carry a picture of the topology image list, and
// the check columns show "1"/"0" as check boxes.
class TRIMListModel final : public QAbstractItemModel
{
public:
    // The picture index of a cell (-1 for none) and the row's preview text.
    enum TRole : int { ImageRole = Qt::UserRole + 1, PreviewRole };

    struct TRow
    {
        QStringList Cells;
        // Picture per column; -1 for none.
        std::vector<int> Images;
        QString Preview;
        TRow* Parent = nullptr;
        std::vector<std::unique_ptr<TRow>> Children;

        QString Cell(int column) const { return Cells.value(column); }
    };
    // Called when the user ticks a check column that is editable; the cell
    // changes only through the list owner.
    using TToggle = std::function<void(TRow& row, int column)>;
    using TBackground = std::function<QColor(const TRow& row)>;

    explicit TRIMListModel(const QStringList& captions, QObject* parent = nullptr);

    const QStringList& Captions() const { return m_captions; }
    void SetCheckColumns(const QList<int>& columns) { m_checkColumns = columns; }
    void SetEditableCheckColumn(int column, TToggle toggle);
    void SetBackground(TBackground background) { m_background = std::move(background); }
    // Whether the rows' preview texts show (as the rows' tool tips).
    void SetPreviewShown(bool shown) { m_previewShown = shown; }

    // Rebuilding: the rows between the two calls replace every row; row
    // pointers held before become invalid.
    void BeginRebuild();
    TRow* Append(TRow* parent, const QStringList& cells, int image = -1);
    void EndRebuild();
    void Clear();

    // Changes of single rows that keep the rest.
    void SetCell(TRow& row, int column, const QString& text);
    void SetImage(TRow& row, int column, int image);
    void SetPreview(TRow& row, const QString& preview);
    // Orders the top rows by the picture of the column, keeping the order of
    // rows with the same picture.
    void SortByImage(int column);

    int TopCount() const { return static_cast<int>(m_rows.size()); }
    TRow* Top(int position) const;
    // Every row, parents before their children, in display order.
    std::vector<TRow*> AllRows() const;
    TRow* RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TRow* row, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<std::unique_ptr<TRow>>& siblingsOf(const TRow* parent) const;
    int positionOf(const TRow* row) const;
    void cellChanged(TRow& row, int column, const QList<int>& roles);

    QStringList m_captions;
    std::vector<std::unique_ptr<TRow>> m_rows;
    QList<int> m_checkColumns;
    int m_editableCheckColumn = -1;
    TToggle m_toggle;
    TBackground m_background;
    bool m_rebuilding = false;
    bool m_previewShown = false;
};
