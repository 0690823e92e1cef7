#pragma once

#include "TimePlanEditor.h"

#include <QAbstractTableModel>

// The editor's interval list: "Начало" and "Окончание" (an empty time drawn
// as 00:00:00) and "Значение", edited in place; each edit is written back
// into the day plan.
class TTimePlanIntervalModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TTimePlanIntervalModel(TTimePlanEditor& editor, QObject* parent = nullptr);
    ~TTimePlanIntervalModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    TTimePlanEditor& m_editor;
};

// The composed day as runs of equal seconds: start, end, value (with its
// explanation) and the day plan it comes from; uncovered runs red, the
// others green.
class TTimePlanResultModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TTimePlanResultModel(TTimePlanEditor& editor, QObject* parent = nullptr);
    ~TTimePlanResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TTimePlanEditor& m_editor;
};
