#pragma once

#include <QStyledItemDelegate>

#include <map>

class TDeviceListModel;

// Paints the device grid's cells by the model's colour rules (a selected row
// shows its colour in its text) and shows a cell's text as a hint only when
// the cell is too narrow for it. The drop-down columns keep the editors of
// their own delegates.
class TDeviceListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TDeviceListDelegate(const TDeviceListModel& model, QObject* parent = nullptr);

    void SetColumnEditor(int column, QAbstractItemDelegate* editor);
    // The cell's text when it does not fit the cell, else empty.
    QString HintFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* editorOf(const QModelIndex& index) const;

    const TDeviceListModel& m_model;
    std::map<int, QAbstractItemDelegate*> m_editors;
};
