#pragma once

#include "ProcessListEditor.h"
#include "RowListModel.h"

#include <QAbstractTableModel>

// The grid of a process list: "№", "Программа", "Параметры командной
// строки" and "Тип процесса" over the editor's rows; a changed row is bold.
class TProcessListModel final : public TRowListModel<QAbstractTableModel>
{
    Q_OBJECT

public:
    explicit TProcessListModel(TProcessListEditor& editor, QObject* parent = nullptr);
    ~TProcessListModel() override;

    TProcessListEditor& Editor() const { return m_editor; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TProcessListEditor& m_editor;
};
