#pragma once

#include <QAbstractItemModel>
#include <QDateTime>
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Row kinds of the configuration registry tree.
enum : int
{
    kCfgRowFolder = 0,
    kCfgRowController = 1,
    kCfgRowFile = 2,
    kCfgRowCurrentFile = 3,
};

// The rows of the configuration registry window: folders and controllers of
// the registry as a tree and, when the window picks a stored configuration,
// the controllers' stored files below them. The presenter fills it; the model
// sorts itself, so that its order is the order the user sees and searches.
class TCfgRegistryModel final : public QAbstractItemModel
{
public:
    enum EColumn
    {
        colName,
        colSerialId,
        colAccess,
        colFile,
        colDate,
        colGUID,
        colControllersCfgNum,
        colControllersNodeType,
        colIdx,
        colSMType,
        ColumnCount
    };
    enum ERole
    {
        // The row's picture: 0 folder, 1 controller, 2 stored file, 3 the
        // controller's current stored file; the type column's: VXType - 1.
        ImageRole = Qt::UserRole + 1,
        KindRole,
        IdRole,
        // What the column sorts by: the time for the date, else the text.
        SortRole,
    };

    struct TRow
    {
        int Kind = kCfgRowFolder;
        QString Id;
        QString Name;
        QString SerialId;
        QString Access;
        QString File;
        QDateTime Date;
        int VXType = 0;
        TRow* Parent = nullptr;
        std::vector<std::unique_ptr<TRow>> Children;
    };

    explicit TCfgRegistryModel(QObject* parent = nullptr);
    ~TCfgRegistryModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Case-insensitive by text; the date column by the time itself.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The sorted column, -1 none.
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // File choice mode: the name column reads "Конфигурация" and nothing is
    // edited.
    void SetChoiceMode(bool choiceMode) { m_choiceMode = choiceMode; }
    // The pictures by image index, of the rows and of the type column.
    void SetImages(std::vector<QIcon> rowImages, std::vector<QIcon> typeImages);

    // Fill: rows are added under a parent row (null: at the top level).
    void Clear();
    TRow* AddRow(TRow* parent, std::unique_ptr<TRow> row);
    // Removes the row with its children.
    void RemoveRow(const QModelIndex& index);
    // The row changed in place.
    void RowChanged(TRow* row);

    TRow* RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TRow* row, int column = colName) const;
    // The rows in tree order, as the user sees them (children after their
    // parent).
    std::vector<TRow*> RowsInOrder() const;
    // The cell texts a search looks at.
    static QString CellText(const TRow& row, int column);
    static QString TypeText(int vxType);
    // The platform's short date-time text in the system format.
    static QString DateText(const QDateTime& date);

    // An edited cell: the presenter stores it; false keeps the old text.
    std::function<bool(TRow& row, int column, const QVariant& value)> OnCellEdited;

private:
    const std::vector<std::unique_ptr<TRow>>& childrenOf(const TRow* parent) const;
    std::vector<std::unique_ptr<TRow>>& childrenOf(TRow* parent);
    int rowNumber(const TRow* row) const;
    void sortChildren(std::vector<std::unique_ptr<TRow>>& rows, int column, Qt::SortOrder order);

    std::vector<std::unique_ptr<TRow>> m_top;
    std::vector<QIcon> m_rowImages;
    std::vector<QIcon> m_typeImages;
    bool m_choiceMode = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
