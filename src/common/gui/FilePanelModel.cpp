/*
 * Turns the records of a folder listing into the rows of a flat Qt item model. The free functions
 * order two entries and produce the caption, image, time and size text; the model calls them while
 * sorting and whenever a view asks for data. SetListing filters the listing into a vector of
 * record pointers and sorts it, SortBy reorders that vector in place, and each lookup by row or
 * index goes through Record, which checks the range.
 */
#include "FilePanelModel.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

const QString kColumnCaptions[fpcCount] = {
    QStringLiteral("Имя файла"),
    QStringLiteral("Атрибуты"),
    QStringLiteral("Дата изменения"),
    QStringLiteral("Размер"),
};

// Times closer than a millisecond are one time; the rounding keeps that an
// ordering (a tolerance would not be transitive).
qint64 wholeMilliseconds(TDateTime time)
{
    // Times of 0, 0.6 and 1.2 ms become 0, 1 and 1, so equality carries over from one pair to the
    // next as std::sort requires. Two times on either side of a half still differ: 0.4 and 0.6 ms
    // give 0 and 1.
    return std::llround(time.Value() * kMsPerDay);
}

int compareByColumn(const TFileInfo& a, const TFileInfo& b, int column)
{
    switch (column) {
    case fpcAttributes:
        return QString::compare(a.AttrText, b.AttrText, Qt::CaseSensitive);
    case fpcDate:
        return CompareOrdered(wholeMilliseconds(a.LastWriteTime), wholeMilliseconds(b.LastWriteTime));
    case fpcSize:
        return CompareOrdered(a.Size, b.Size);
    // The name column and also a column number outside the enum.
    default:
        return CompareFileNames(a.Name, b.Name);
    }
}

} // namespace

int CompareFileEntries(const TFileInfo& a, const TFileInfo& b, int column, int direction)
{
    const bool aFolder = FileInfoIsFolder(a);
    // Decided before the direction is applied, so a descending sort keeps the folders on top.
    if (aFolder != FileInfoIsFolder(b))
        return aFolder ? -1 : 1;
    const int result = compareByColumn(a, b, column);
    return direction == kSortDescending ? -result : result;
}

QString FileEntryCaption(const TFileInfo& info)
{
    if (info.Description.isEmpty())
        return info.Name;
    return info.Name + QStringLiteral(" [") + info.Description + u']';
}

int FileEntryImage(const TFileInfo& info)
{
    if (FileInfoIsDrive(info)) {
        // The bits from 28 up hold the drive type plus one: 0x30000000 gives 3 - 1 = 2. A type
        // without a case below gets the plain drive image.
        switch ((info.Attributes >> 28) - 1) {
        case kDriveTypeRemovable:
            return fpiRemovable;
        case kDriveTypeCdRom:
            return fpiCdRom;
        case kDriveTypeRemote:
            return fpiNetwork;
        default:
            return fpiDrive;
        }
    }
    return FileInfoIsFolder(info) ? fpiFolder : fpiFile;
}

QString FileEntryTimeText(TDateTime time)
{
    if (time.Value() == 0)
        return {};
    return time.Date().toString(QStringLiteral("dd.MM.yyyy")) + u' ' + time.Time().toString(QStringLiteral("hh:mm:ss"));
}

QString FileEntrySizeText(qint64 size)
{
    const QString digits = QString::number(size < 0 ? -size : size);
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: the ten digits of
        // 3221225472 get one before digits 1, 4 and 7, counted from 0. Without i > 0, six digits
        // would start with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.append(QChar(0x00A0));
        text.append(digits[i]);
    }
    // The sign joins after the grouping, so it never counts as a digit: -123456 gives "-123 456".
    return size < 0 ? u'-' + text : text;
}

TFilePanelModel::TFilePanelModel(QObject* parent) : QAbstractItemModel(parent)
{
    QStyle* style = QApplication::style();
    // The order must follow TFilePanelImage, since data picks the icon by the number
    // FileEntryImage returns.
    for (QStyle::StandardPixmap pixmap : {QStyle::SP_DriveHDIcon, QStyle::SP_DriveFDIcon, QStyle::SP_DriveCDIcon,
                                          QStyle::SP_DriveNetIcon, QStyle::SP_DirIcon, QStyle::SP_FileIcon})
        m_icons.push_back(style->standardIcon(pixmap));
}

void TFilePanelModel::SetListing(const TFileList& listing, const TFilter& filter)
{
    beginResetModel();
    m_rows.clear();
    for (int i = 0; i < listing.GetCount(); ++i) {
        TFileInfo* record = listing.GetItem(i);
        if (!filter || filter(*record))
            m_rows.push_back(record);
    }
    // Sorting inside the reset needs no layout signals, because the views drop their old indexes
    // anyway.
    SortRows();
    endResetModel();
}

void TFilePanelModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TFilePanelModel::SortBy(int column, int direction)
{
    // Emitted before the persistent indexes are read, because a selection model may create more of
    // them in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The records are remembered by pointer, as the row numbers lose their meaning once SortRows
    // has run.
    std::vector<const TFileInfo*> records;
    for (const QModelIndex& index : before)
        records.push_back(Record(index));
    m_sortColumn = column;
    m_sortDirection = direction;
    SortRows();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Finds where each remembered record landed, so the selection and the current row follow
        // the file and not the row number.
        const auto row = std::find(m_rows.begin(), m_rows.end(), records[i]) - m_rows.begin();
        after.append(index(int(row), before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFilePanelModel::SortRows()
{
    // Entries equal by the column stay in name order.
    std::sort(m_rows.begin(), m_rows.end(), [this](const TFileInfo* a, const TFileInfo* b) {
        // The tie-break ignores the direction: files "a" and "b" of equal size stay a, b even when
        // sizes descend.
        const int byColumn = CompareFileEntries(*a, *b, m_sortColumn, m_sortDirection);
        return (byColumn != 0 ? byColumn : CompareFileNames(a->Name, b->Name)) < 0;
    });
}

TFileInfo* TFilePanelModel::Record(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row] : nullptr;
}

TFileInfo* TFilePanelModel::Record(const QModelIndex& index) const
{
    // An index of another model gives null too, so a foreign row number cannot pick a record here.
    return index.isValid() && index.model() == this ? Record(index.row()) : nullptr;
}

QModelIndex TFilePanelModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= int(m_rows.size()) || column < 0 || column >= fpcCount)
        return {};
    return createIndex(row, column);
}

QModelIndex TFilePanelModel::parent(const QModelIndex&) const
{
    return {};
}

int TFilePanelModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TFilePanelModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fpcCount;
}

QVariant TFilePanelModel::data(const QModelIndex& index, int role) const
{
    const TFileInfo* record = Record(index);
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case fpcName:
            return FileEntryCaption(*record);
        case fpcAttributes:
            return record->AttrText;
        case fpcDate:
            return FileEntryTimeText(record->LastWriteTime);
        default:
            return FileInfoIsFolder(*record) ? QString() : FileEntrySizeText(record->Size);
        }
    case Qt::DecorationRole:
        return index.column() == fpcName ? QVariant(m_icons.at(FileEntryImage(*record))) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == fpcSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case RecordRole:
        // Handed over as void*, so a reader must take it out as void* and cast it to TFileInfo*.
        return QVariant::fromValue(static_cast<void*>(Record(index)));
    case ImageRole:
        return FileEntryImage(*record);
    default:
        return {};
    }
}

QVariant TFilePanelModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fpcCount)
        return {};
    if (role == Qt::DisplayRole)
        return kColumnCaptions[section];
    if (role == Qt::TextAlignmentRole && section == fpcSize)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TFilePanelModel::flags(const QModelIndex& index) const
{
    if (!Record(index))
        return Qt::NoItemFlags;
    // No drop flag: the panel takes drops in its own event filter instead of through the model.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}
