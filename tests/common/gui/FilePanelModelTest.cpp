/*
 * Checks how a file panel orders, words and filters a folder listing. The first tests call the
 * comparison and text functions directly; the later ones put a listing into the model and read the
 * rows back, so they cover the same ordering through SetListing and SortBy. Listing entries come
 * from a fake file system adapter, so no disk is touched. The model tests rely on the sequence of
 * calls, since each sort acts on the rows left by the one before.
 */
#include "FilePanelModel.h"

#include "FakeFSAdapter.h"
#include "FileListNames.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

// The LL suffix makes the product 64-bit, which the three-gigabyte sizes below need.
constexpr qint64 kGigabyte = 1024LL * 1024 * 1024;
const TDateTime kNoon(45000.5);
// Times count in days, so a millisecond is 1 / kMsPerDay. This one lies 0.4 ms after kNoon, too
// close to count as different, while the next lies 2 ms after it and does count.
const TDateTime kHalfMsLater(45000.5 + 0.4 / kMsPerDay);
const TDateTime kTwoMsLater(45000.5 + 2.0 / kMsPerDay);

// Reads the names in row order, so one list comparison checks both which entries are shown and how
// they are sorted.
QStringList RowNames(const TFilePanelModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.Record(row)->Name);
    return names;
}

// A folder of two sub-folders, files of several sizes and times, and a
// drive entry, owned as a listing is.
class FilePanelModel : public ::testing::Test
{
protected:
    FilePanelModel() : m_listing(true)
    {
        // Added in neither name nor size order, so a sorted result can only come from the model.
        // Copies are stored because these temporaries are gone after the loop.
        for (const TFileInfo& info : {TFakeFSAdapter::File("b.txt", 3 * kGigabyte, kNoon),
                                      TFakeFSAdapter::File("a.txt", kGigabyte, kTwoMsLater),
                                      TFakeFSAdapter::File("C.txt", 12, kHalfMsLater),
                                      TFakeFSAdapter::Folder("zeta"), TFakeFSAdapter::Folder("alpha")})
            m_listing.AddCopy(info);
    }

    TFileList m_listing;
    // Declared after the listing, so it is destroyed before the listing it was given.
    TFilePanelModel m_model;
};

} // namespace

TEST(CompareFileEntries, FoldersComeFirstWhateverTheColumnAndDirection)
{
    const TFileInfo folder = TFakeFSAdapter::Folder("z");
    const TFileInfo drive = TFakeFSAdapter::Drive("/media/usb", kDriveTypeRemovable);
    const TFileInfo file = TFakeFSAdapter::File("a", 5);
    for (int column = 0; column < fpcCount; ++column) {
        // The direction is applied inside the comparison and does not touch the folder rule, so a
        // caller must pass it in rather than negate an ascending result, which would put files
        // first. Drives rank ahead of files just as folders do.
        for (int direction : {kSortAscending, kSortDescending}) {
            EXPECT_LT(CompareFileEntries(folder, file, column, direction), 0) << column << direction;
            EXPECT_GT(CompareFileEntries(file, drive, column, direction), 0) << column << direction;
        }
    }
}

TEST(CompareFileEntries, EachColumnOrdersByItsValue)
{
    struct TCase
    {
        TFileInfo A;
        TFileInfo B;
        int Column;
        int Expected; // the sign ascending
    };
    TFileInfo readOnly = TFakeFSAdapter::File("x");
    readOnly.AttrText = "RA";
    // Names compare by case, so "B" sorts before "a". The two sizes differ by 2147483648, one more
    // than a 32-bit int can hold, so narrowing their difference to int would flip the sign. Times
    // 0.4 ms apart give 0 even though the names differ: the comparison itself does not fall back
    // to the name.
    const TCase cases[] = {
        {TFakeFSAdapter::File("B"), TFakeFSAdapter::File("a"), fpcName, -1},
        {TFakeFSAdapter::File("a"), TFakeFSAdapter::File("a"), fpcName, 0},
        {TFakeFSAdapter::File("x", 3 * kGigabyte), TFakeFSAdapter::File("y", kGigabyte), fpcSize, 1},
        {TFakeFSAdapter::File("x", 0, kNoon), TFakeFSAdapter::File("y", 0, kHalfMsLater), fpcDate, 0},
        {TFakeFSAdapter::File("x", 0, kNoon), TFakeFSAdapter::File("y", 0, kTwoMsLater), fpcDate, -1},
        {readOnly, TFakeFSAdapter::File("y"), fpcAttributes, 1},
    };
    for (const TCase& c : cases) {
        // Reduced to -1, 0 or 1 because only the sign of the result matters, not its size.
        const int sign = [](int v) { return (v > 0) - (v < 0); }(CompareFileEntries(c.A, c.B, c.Column, kSortAscending));
        EXPECT_EQ(sign, c.Expected) << c.A.Name.toStdString() << " " << c.Column;
        // Descending has to be negative exactly when ascending is positive. For the cases
        // expecting -1 or 0 this asks only that it is not negative.
        EXPECT_EQ(-CompareFileEntries(c.A, c.B, c.Column, kSortDescending) > 0, c.Expected > 0);
    }
}

TEST(FileEntryTexts, ShowTheEntryAsThePanelDoes)
{
    EXPECT_EQ(FileEntrySizeText(0), "0");
    EXPECT_EQ(FileEntrySizeText(999), "999");
    // Digits are grouped in threes with a non-breaking space, starting at 1000; an ordinary space
    // here would not match.
    EXPECT_EQ(FileEntrySizeText(1000), QString("1") + QChar(0xA0) + "000");
    EXPECT_EQ(FileEntrySizeText(3 * kGigabyte),
              QString("3") + QChar(0xA0) + "221" + QChar(0xA0) + "225" + QChar(0xA0) + "472");
    // A default time stands for no time and gives empty text rather than a date.
    EXPECT_EQ(FileEntryTimeText(TDateTime()), "");
    EXPECT_EQ(FileEntryTimeText(*TDateTime::FromDateTime(QDate(2024, 3, 7), QTime(9, 5, 1))), "07.03.2024 09:05:01");
    // A drive's extra text follows its path in square brackets; a plain file shows its name alone.
    EXPECT_EQ(FileEntryCaption(TFakeFSAdapter::Drive("/mnt/net", kDriveTypeRemote, "server:/export")),
              "/mnt/net [server:/export]");
    EXPECT_EQ(FileEntryCaption(TFakeFSAdapter::File("a.txt")), "a.txt");

    // Drives get an image by their drive type, while folders and files have one each.
    const std::pair<TFileInfo, int> images[] = {
        {TFakeFSAdapter::Drive("/", kDriveTypeFixed), fpiDrive},
        {TFakeFSAdapter::Drive("/media/usb", kDriveTypeRemovable), fpiRemovable},
        {TFakeFSAdapter::Drive("/media/cd", kDriveTypeCdRom), fpiCdRom},
        {TFakeFSAdapter::Drive("/mnt/net", kDriveTypeRemote), fpiNetwork},
        {TFakeFSAdapter::Folder("f"), fpiFolder},
        {TFakeFSAdapter::File("a"), fpiFile},
    };
    for (const auto& [info, image] : images)
        EXPECT_EQ(FileEntryImage(info), image) << info.Name.toStdString();
}

TEST_F(FilePanelModel, ShowsTheListingSortedFoldersFirst)
{
    // An empty filter shows every entry, and before any SortBy call the order is by name,
    // ascending.
    m_model.SetListing(m_listing, {});
    EXPECT_EQ(RowNames(m_model), (QStringList{"alpha", "zeta", "C.txt", "a.txt", "b.txt"}));
    // Only the files turn round, 3 GB, 1 GB, then 12 bytes; the folders stay on top as alpha,
    // zeta.
    m_model.SortBy(fpcSize, kSortDescending);
    EXPECT_EQ(RowNames(m_model), (QStringList{"alpha", "zeta", "b.txt", "a.txt", "C.txt"}));
    m_model.SortBy(fpcSize, kSortAscending);
    EXPECT_EQ(RowNames(m_model), (QStringList{"alpha", "zeta", "C.txt", "a.txt", "b.txt"}));
    // b.txt and C.txt are within a millisecond: one time, kept in name order.
    m_model.SortBy(fpcDate, kSortAscending);
    EXPECT_EQ(RowNames(m_model), (QStringList{"alpha", "zeta", "C.txt", "b.txt", "a.txt"}));

    // After the date sort row 4 is a.txt, the one-gigabyte file, and row 0 is the folder alpha,
    // whose size and attributes stay blank.
    const QModelIndex size = m_model.index(4, fpcSize);
    EXPECT_EQ(m_model.data(size).toString(), FileEntrySizeText(kGigabyte));
    EXPECT_EQ(m_model.data(size, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m_model.data(m_model.index(0, fpcSize)).toString(), "");
    EXPECT_EQ(m_model.data(m_model.index(0, fpcAttributes)).toString(), "");
    EXPECT_EQ(m_model.data(m_model.index(0, fpcName), TFilePanelModel::ImageRole).toInt(), fpiFolder);
    EXPECT_FALSE(m_model.data(m_model.index(0, fpcName), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(m_model.headerData(fpcDate, Qt::Horizontal).toString(), "Дата изменения");
    // The role carries the record as a void pointer, so it must be cast back to exactly TFileInfo.
    // It is the same object Record returns, not a copy.
    EXPECT_EQ(static_cast<TFileInfo*>(m_model.data(m_model.index(2, 0), TFilePanelModel::RecordRole).value<void*>()),
              m_model.Record(2));
}

TEST_F(FilePanelModel, TheFilterHidesEntries)
{
    // The filter returns true for entries to keep, so names ending in ".txt" are the ones hidden.
    m_model.SetListing(m_listing, [](const TFileInfo& record) { return !record.Name.endsWith(".txt"); });
    EXPECT_EQ(RowNames(m_model), (QStringList{"alpha", "zeta"}));
    m_model.Clear();
    EXPECT_EQ(m_model.rowCount(), 0);
}

TEST_F(FilePanelModel, PassesTheItemModelTesterAndKeepsPersistentIndexesOverASort)
{
    // Attached before the listing is set so that it watches every change from the start; in Fatal
    // mode a broken model rule aborts the run.
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m_model.SetListing(m_listing, {});
    // Points at b.txt, last in name order. Sorting by size descending moves it to row 2, just
    // below the two folders, and the index must follow it there, so the model has to update
    // persistent indexes whenever it reorders rows.
    const QPersistentModelIndex bigFile(m_model.index(4, fpcSize));
    ASSERT_EQ(m_model.Record(bigFile)->Name, "b.txt");
    m_model.SortBy(fpcSize, kSortDescending);
    EXPECT_EQ(bigFile.row(), 2);
    EXPECT_EQ(bigFile.column(), fpcSize);
    m_model.SortBy(fpcName, kSortDescending);
    EXPECT_EQ(m_model.Record(bigFile)->Name, "b.txt");
    m_model.Clear();
    // Clearing removes the row, so an index held from before must become invalid rather than point
    // at a missing record.
    EXPECT_FALSE(bigFile.isValid());
}
