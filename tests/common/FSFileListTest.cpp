/*
 * Covers the file list and the attribute helpers beside it: attribute letters, telling drives from
 * folders, ordering and lookup by name, copying and ownership. A list built with true frees its
 * records when they are removed, cleared or left at its end, and one built with false only refers
 * to them. Records therefore come from the heap for owning lists and from the stack for the
 * borrowing one.
 */
#include "FSFileList.h"
#include "FileListNames.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Makes a heap record for an owning list to free. The attribute text is derived from the same
// bits, so the two agree.
TFileInfo* entry(const QString& name, qint64 size = 0, quint32 attributes = 0)
{
    return new TFileInfo{name, {}, {}, {}, {}, size, attributes, FileAttributesToText(attributes)};
}

} // namespace

// The letters keep a fixed order, not the order of the bits: 0x800 gives C, which stands before
// the T of the lower bit 0x100. The directory bit adds no letter.
TEST(FSFileList, AttributeLettersKeepTheirOrder)
{
    const struct
    {
        quint32 attributes;
        const char* text;
    } cases[] = {
        {0, ""},
        {kFileAttributeDirectory, ""},
        {0x1, "R"},
        {0x2, "H"},
        {0x4, "S"},
        {0x20, "A"},
        {0x800, "C"},
        {0x100, "T"},
        {0x400, "L"},
        {0x400 | 0x100 | 0x800 | 0x20 | 0x4 | 0x2 | 0x1, "RHSACTL"},
        {0x400 | 0x1 | 0x10, "RL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileAttributesToText(c.attributes), c.text) << c.attributes;
}

// A drive counts as a folder too, but a folder is not a drive. 0x0FFFFFFF sets every bit below the
// one DriveEntryAttributes uses, so none of those may pass for a drive.
TEST(FSFileList, DrivesAndFoldersAreToldApart)
{
    const struct
    {
        quint32 attributes;
        bool drive;
        bool folder;
    } cases[] = {
        {0, false, false},
        {kFileAttributeArchive, false, false},
        {kFileAttributeDirectory, false, true},
        {0x0FFFFFFF, false, true},
        {DriveEntryAttributes(0), true, true},
        {DriveEntryAttributes(3), true, true},
    };
    for (const auto& c : cases) {
        TFileInfo info;
        info.Attributes = c.attributes;
        EXPECT_EQ(FileInfoIsDrive(info), c.drive) << c.attributes;
        EXPECT_EQ(FileInfoIsFolder(info), c.folder) << c.attributes;
    }
    EXPECT_EQ(DriveEntryAttributes(3), 0x40000000u);
}

TEST(FSFileList, NamesAreOrderedByTheirBytesAndFoundExactly)
{
    // The expected order is that of Windows-1251 bytes: Ё is A8 and ё is B8, ahead of А at C0,
    // whereas Unicode puts ё after я. Names are added out of order to show that the list sorts
    // them.
    TFileList list(true);
    for (const char* name : {"b.ini", "B.ini", "a.ini", "а.ini", "А.ini", "ё.ini", "Ё.ini", "я", "z", "日本", "?"})
        list.Add(entry(QString::fromUtf8(name)));
    EXPECT_EQ(FileListNames(list), QStringList({"?", "B.ini", "a.ini", "b.ini", "z", "Ё.ini", "ё.ini", "А.ini", "а.ini",
                                          "я", "日本"}));

    EXPECT_EQ(list.FindByName("B.ini")->Name, "B.ini");
    EXPECT_EQ(list.FindByName("b.ini")->Name, "b.ini");
    EXPECT_EQ(list.FindByName("A.ini"), nullptr) << "no match in another case";
    EXPECT_EQ(list.FindByName("ё.ini")->Name, "ё.ini");
    EXPECT_EQ(list.FindByName("日本")->Name, "日本");
    EXPECT_EQ(list.FindByName("日"), nullptr);
    // Reduced to replacement characters, both names would become two question marks and match each
    // other.
    EXPECT_EQ(list.FindByName("中国"), nullptr) << "names without Windows-1251 bytes stay distinct";
}

TEST(FSFileList, CopiesAreIndependentRecords)
{
    TFileList source(true);
    source.Add(entry("data.bin", 10, kFileAttributeArchive));
    source.Add(entry("cfg", 0, kFileAttributeDirectory));
    TFileList copies(true);
    copies.AddCopies(source);
    ASSERT_EQ(FileListNames(copies), QStringList({"cfg", "data.bin"}));
    TFileInfo* copy = copies.FindByName("data.bin");
    EXPECT_NE(copy, source.FindByName("data.bin"));
    EXPECT_EQ(copy->Size, 10);
    EXPECT_EQ(copy->AttrText, "A");
    // Frees the source's records, so the check below would read freed memory if the copies shared
    // them.
    source.Clear();
    EXPECT_EQ(source.GetCount(), 0);
    EXPECT_EQ(copies.FindByName("data.bin")->Size, 10);
}

TEST(FSFileList, OnlyAnOwningListFreesItsRecords)
{
    // Run under AddressSanitizer: an owning list that forgot a record leaks,
    // a borrowing list that freed one frees stack memory.
    TFileInfo borrowed;
    borrowed.Name = "x";
    TFileInfo other;
    other.Name = "y";
    {
        TFileList borrowing(false);
        borrowing.Add(&borrowed);
        borrowing.Add(&other);
        EXPECT_TRUE(borrowing.Remove(&borrowed));
        EXPECT_FALSE(borrowing.Remove(&borrowed));
        EXPECT_EQ(borrowing.GetCount(), 1);
    }
    EXPECT_EQ(borrowed.Name, "x");
    EXPECT_EQ(other.Name, "y");

    TFileList owning(true);
    TFileInfo* first = entry("first");
    owning.Add(first);
    owning.Add(entry("second"));
    owning.Add(entry("third"));
    // The record is freed here, so first must not be used afterwards.
    EXPECT_TRUE(owning.Remove(first));
    EXPECT_EQ(FileListNames(owning), QStringList({"second", "third"}));
    owning.Clear();
    EXPECT_EQ(owning.GetCount(), 0);
    // Left in the list on purpose, so that the destructor has something to free.
    owning.Add(entry("kept until the list goes"));
}
