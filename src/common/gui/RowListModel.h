#pragma once

#include "RowListEvents.h"

#include <QModelIndex>

// A flat item model over a list that reports its rows through
// TRowListEvents: the list's events become the model's own begin/end calls
// and a changed row repaints all of its columns.
template <class TModelBase>
class TRowListModel : public TModelBase
{
public:
    using TModelBase::TModelBase;

protected:
    void ListenTo(TRowListEvents& events)
    {
        events.BeforeReset = [this] { this->beginResetModel(); };
        events.AfterReset = [this] { this->endResetModel(); };
        events.BeforeInsert = [this](int row) { this->beginInsertRows({}, row, row); };
        events.AfterInsert = [this] { this->endInsertRows(); };
        events.BeforeRemove = [this](int row) { this->beginRemoveRows({}, row, row); };
        events.AfterRemove = [this] { this->endRemoveRows(); };
        events.RowChanged = [this](int row) {
            emit this->dataChanged(this->index(row, 0), this->index(row, this->columnCount() - 1));
        };
    }

    // The list may outlive the model: its rows then go without telling a
    // view that may be gone.
    static void StopListening(TRowListEvents& events) { events = {}; }
};
