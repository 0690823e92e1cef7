#pragma once

#include <QAbstractTableModel>

class TZRVTablesEditor;

// The grid of a ZRV table over its editor's rows: an image column shows the
// text of its item, the raw field is under Qt::EditRole. Read-only: the
// records change only through the table's commands and settings windows.
class TZRVTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TZRVTableModel(const TZRVTablesEditor& editor, QObject* parent = nullptr);

    // The editor filled its rows again.
    void Reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TZRVTablesEditor& m_editor;
};
