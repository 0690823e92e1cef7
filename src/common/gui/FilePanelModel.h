#pragma once

#include "FSFileList.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <vector>

// The entries of one folder as the file panel shows them, in any of its view
// styles: one row per shown record, four columns (name, attributes, date,
// size), sorted folders first by a column in a direction.

// Columns and sort directions of the panel.
enum TFilePanelColumn { fpcName = 0, fpcAttributes = 1, fpcDate = 2, fpcSize = 3, fpcCount = 4 };
constexpr int kSortAscending = 1;
constexpr int kSortDescending = -1;

// The images of the entries, in the order of the panel's image lists.
enum TFilePanelImage { fpiDrive = 0, fpiRemovable = 1, fpiCdRom = 2, fpiNetwork = 3, fpiFolder = 4, fpiFile = 5 };

// The order of two entries: a folder or drive before a file whatever the
// direction, else by the column (name and attribute letters by character
// code, case-sensitive; times to the millisecond; sizes as 64-bit numbers),
// reversed when descending. Negative, zero or positive.
int CompareFileEntries(const TFileInfo& a, const TFileInfo& b, int column, int direction);

// What the panel shows of an entry.
QString FileEntryCaption(const TFileInfo& info);      // name, or "name [description]"
int FileEntryImage(const TFileInfo& info);            // TFilePanelImage
QString FileEntryTimeText(TDateTime time);            // "dd.mm.yyyy hh:mm:ss", empty for 0
// A whole number grouped by threes with a no-break space, whatever the
// process locale ("3 221 225 472").
QString FileEntrySizeText(qint64 size);

class TFilePanelModel final : public QAbstractItemModel
{
public:
    // The record of a row (a TFileInfo*), under this role.
    static constexpr int RecordRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;

    using TFilter = std::function<bool(const TFileInfo& record)>;

    explicit TFilePanelModel(QObject* parent = nullptr);

    // Shows the records of the listing that the filter accepts (all without
    // one), sorted. The records stay the listing's, which must outlive them
    // here (until the next SetListing or Clear).
    void SetListing(const TFileList& listing, const TFilter& filter);
    void Clear();

    int SortColumn() const { return m_sortColumn; }
    int SortDirection() const { return m_sortDirection; }
    // Re-sorts the rows by the column in the direction.
    void SortBy(int column, int direction);

    TFileInfo* Record(int row) const;
    TFileInfo* Record(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void SortRows();

    std::vector<QIcon> m_icons; // by TFilePanelImage
    std::vector<TFileInfo*> m_rows;
    int m_sortColumn = fpcName;
    int m_sortDirection = kSortAscending;
};
