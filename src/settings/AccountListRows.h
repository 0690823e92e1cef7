#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

// The rows of a mail-account list property: one account reference a row
// ("/mbox/cfg/" and the account's Id), numbered by position and shown by the
// account's description (or the reference itself when no such account
// exists). Nothing reaches the property before StoreText.
class TAccountListRows
{
public:
    struct TRow
    {
        int Idx = 0;
        QString Description;
        QString Id;
    };
    // The description of the account a reference names; empty for none.
    using TDescriber = std::function<QString(const QString& reference)>;

    explicit TAccountListRows(TDescriber describer) : m_describer(std::move(describer)) {}

    // A row per non-empty line, numbered by its position in the text.
    void Load(const QString& text);
    // Appends, in the given order, every reference that no row held before
    // this call; the number of rows added.
    int Add(const QStringList& references);
    // Removes the rows and numbers the rest 1 to n.
    void Delete(const std::set<int>& rows);
    // Moves the rows, in their order, to just before the row target (-1: to
    // the end); a target among the moved rows moves nothing. Then numbers
    // the rows 1 to n. False when nothing moved.
    bool Move(const std::set<int>& rows, int target);
    // The Ids in order, each line ended by CR LF, empty Ids skipped.
    QString StoreText() const;

    const std::vector<TRow>& Rows() const { return m_rows; }

private:
    void addRow(int idx, const QString& reference);
    void renumber();

    TDescriber m_describer;
    std::vector<TRow> m_rows;
};

// The rows as a flat item model: "№", the description and the hidden
// reference; rows are dragged within the table to reorder them.
class TAccountListModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colIdx,
        colDescription,
        colId,
        kColumnCount,
    };

    explicit TAccountListModel(TAccountListRows::TDescriber describer, QObject* parent = nullptr);

    void Load(const QString& text);
    void Add(const QStringList& references);
    void Delete(const std::set<int>& rows);
    bool Move(const std::set<int>& rows, int target);
    QString StoreText() const { return m_rows.StoreText(); }
    const TAccountListRows& Rows() const { return m_rows; }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // A drop onto a row moves the dragged rows before it; between rows
    // before the next one; below the last row to the end.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    TAccountListRows m_rows;
};
