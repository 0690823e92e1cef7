/*
 * Drives the log window's model without a window. Two filter switches live as bits in one tag, and
 * each has a caption that follows its bit. The lines added to the model are written out as
 * Windows-1251 text, and a failed write surfaces as an exception.
 */
#include "LogViewModel.h"

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Exception.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// These must match the model's captions character for character, including the double space after
// the colon here.
const QString kTypeOnly = QStringLiteral("Фильтр по типу:  только информативные...");
const QString kTypeAll = QStringLiteral("Фильтр по типу: все типы...");
const QString kCauseOnly = QStringLiteral("Фильтр по COT: только спорадические...");
const QString kCauseAll = QStringLiteral("Фильтр по COT: все типы...");

} // namespace

TEST(LogViewModel, EachFilterTogglesItsBitAndCaption)
{
    TLogViewModel model;
    // Sets both filter bits, and a set bit goes with the "only" caption.
    model.SetTag(3);
    EXPECT_EQ(model.TypeFilterCaption(), kTypeOnly);
    EXPECT_EQ(model.CauseFilterCaption(), kCauseOnly);

    // The cause filter is bit 1, so the tag goes from 3 to 2 and back.
    model.ToggleCauseFilter();
    EXPECT_EQ(model.Tag(), 2);
    EXPECT_EQ(model.CauseFilterCaption(), kCauseAll);
    EXPECT_EQ(model.TypeFilterCaption(), kTypeOnly);
    model.ToggleCauseFilter();
    EXPECT_EQ(model.Tag(), 3);
    EXPECT_EQ(model.CauseFilterCaption(), kCauseOnly);

    // The type filter is bit 2, so the tag goes from 3 to 1.
    model.ToggleTypeFilter();
    EXPECT_EQ(model.Tag(), 1);
    EXPECT_EQ(model.TypeFilterCaption(), kTypeAll);
    model.ToggleTypeFilter();
    EXPECT_EQ(model.TypeFilterCaption(), kTypeOnly);

    // Other bits of the tag stay.
    model.SetTag(0x10);
    model.ToggleTypeFilter();
    EXPECT_EQ(model.Tag(), 0x12);
}

TEST(LogViewModel, SavesTheLinesAsWindows1251WithCrLfAfterEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("лог.txt"));
    TLogViewModel model;
    // Saving without any lines still creates the file, with no bytes in it.
    model.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file), QByteArray());

    model.AddLine(QStringLiteral("Принято: 68 04 0B 00 00 00"));
    // A null string counts as an empty line and appears in the file as a bare CRLF.
    model.AddLine(QString());
    model.AddLine(QStringLiteral("I 45"));
    model.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file), Encode1251(u"Принято: 68 04 0B 00 00 00\r\n\r\nI 45\r\n"));

    model.Clear();
    EXPECT_TRUE(model.Lines().isEmpty());
}

TEST(LogViewModel, AFailedSaveRaisesAndLeavesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the file's folder should be: nothing can be written.
    const QString blocker = dir.filePath(QStringLiteral("busy"));
    WriteFileBytes(blocker, "old");
    const QString file = blocker + QStringLiteral("/log.txt");
    TLogViewModel model;
    model.AddLine(QStringLiteral("x"));
    // The exception is caught by hand because its message, with the path and the closing point, is
    // checked too.
    try {
        model.SaveToFile(file);
        FAIL() << "saved";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось записать файл: ") + file + u'.');
    }
    EXPECT_EQ(ReadFileBytes(blocker), QByteArray("old"));
}
