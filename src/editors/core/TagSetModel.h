#pragma once

#include <QAbstractTableModel>

class TTagSetTable;

// The grid of a tag set table: one row per record, one column per column of
// the table (hidden ones included; the view hides them). The horizontal
// header gives the column caption and, under BandRole, the caption of its
// band, which the view shows as a row above the captions.
class TTagSetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TRole {
        // Horizontal header: the band caption of the column.
        BandRole = Qt::UserRole + 1,
        // Horizontal header: the band's index.
        BandIndexRole,
        // Horizontal header: the items of a pick column.
        PickItemsRole,
    };

    TTagSetModel(TTagSetTable& table, QObject* parent = nullptr);
    ~TTagSetModel() override;

    TTagSetTable& Table() const { return m_table; }
    // Columns were added: the layout is new.
    void ColumnsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TTagSetTable& m_table;
};
