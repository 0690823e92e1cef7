#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <array>
#include <set>

class TWQTagInfoList;
struct TWQTagInfo;

// The SNMP map of a property: 64 rows, row n holding the signal whose value
// the controller publishes under index n. A row links a record of the
// dialog's signal list; a line naming a signal that is not among the
// collected ones keeps its bare name, so that OK writes it back unchanged
// rather than losing it. The used names are the full names placed in rows.
class TSNMPMap
{
public:
    static constexpr int kRows = 64;

    struct TRow
    {
        TWQTagInfo* Record = nullptr;
        // The full name of the row's signal; empty for an empty row.
        QString Name;
    };

    explicit TSNMPMap(TWQTagInfoList& tags) : m_tags(tags) {}

    // Empties every row, then takes the lines of the text: the key before
    // the first "=" a number from 1 to 64, its first line only, a non-empty
    // value.
    void Load(const QString& text);
    void SetSignal(int row, TWQTagInfo* record);
    void Clear(int row);
    void ClearAll();
    // 64 lines "n=name" ended by CR LF, an empty row giving "n=".
    QString StoreText() const;
    // The rows with a signal.
    int Count() const;

    const TRow& Row(int row) const { return m_rows[size_t(row)]; }
    // The device caption, "." and the description; the bare name of a
    // signal not among the collected ones.
    QString DisplayText(int row) const;
    // Whether the record is placed in a row other than the given one: the
    // choice dialog marks it.
    bool UsedElsewhere(const TWQTagInfo& record, int row) const;
    const std::multiset<QString>& UsedNames() const { return m_used; }

private:
    void place(int row, TWQTagInfo* record, const QString& name);

    TWQTagInfoList& m_tags;
    std::array<TRow, kRows> m_rows;
    std::multiset<QString> m_used;
};

// The rows as a flat item model: "Индекс", "Сигнал" with the picture of the
// signal's type, and the hidden number and type columns.
class TSNMPMapModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colReg,
        colSignalName,
        colSignalId,
        colSignalTypeGroup,
        kColumnCount,
    };

    TSNMPMapModel(TWQTagInfoList& tags, QObject* parent = nullptr);

    TSNMPMap& Map() { return m_map; }
    void Load(const QString& text);
    void SetSignal(int row, TWQTagInfo* record);
    void Clear(int row);
    void ClearAll();

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rowChanged(int row);

    TSNMPMap m_map;
};
