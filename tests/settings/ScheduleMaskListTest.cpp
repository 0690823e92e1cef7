/*
 * Exercises a list of schedule masks and the dialog that pairs two such lists. For the list, a
 * text is set, a command such as Add or Replace is run on it, and the masks and the selection are
 * compared. For the dialog, INI text goes in through Load, the two lists are inspected, and the
 * text from BuildText is compared character for character. The list position ties both halves
 * together, since the dialog numbers its keys from 1 in list order.
 */
#include "ScheduleMaskList.h"

#include "QtTestPrinters.h"

#include <gtest/gtest.h>

TEST(ScheduleMaskList, TextsAreValidItemsByTheirFieldsAndKind)
{
    // Two lists judge each text, one with AcceptFullWildcard and one without, and just the
    // all-asterisk mask divides them. A single fixed digit is enough to make a mask specific:
    // "**.**.**** **:**:*9" passes in both. The rows also pin the edges: year 1980 passes and 1979
    // fails, 23:59:59 passes while hour 24, minute 60 and second 60 fail, and an interval of 0 is
    // refused.
    const struct
    {
        const char* Text;
        bool GprsSetUp; // AcceptFullWildcard on
        bool Other;
    } cases[] = {
        {"01.**.2024 08:00:00", true, true},
        {"**.**.**** **:**:**", true, false},
        {"**.**.**** **:**:*9", true, true},
        {"32.01.2024 08:00:00", false, false},
        {"00.01.2024 08:00:00", false, false},
        {"01.13.2024 08:00:00", false, false},
        {"01.01.1979 08:00:00", false, false},
        {"01.01.1980 23:59:59", true, true},
        {"01.01.2024 24:00:00", false, false},
        {"01.01.2024 08:60:00", false, false},
        {"01.01.2024 08:00:60", false, false},
        {"01.01.2024 08:00:0", false, false},
        {"01/01/2024 08:00:00", false, false},
        {"*-.01.2024 08:00:00", false, false},
        {"интервал: 15м", true, true},
        {"интервал: 2ч", true, true},
        {"интервал: 0м", false, false},
        {"интервал: м", false, false},
        // The number is digits only: no line break, blank or sign around it.
        {"интервал: 15м\n", false, false},
        {"интервал: 15 м", false, false},
        {"интервал: +15м", false, false},
        {"Интервал: 15м", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TScheduleMaskList setUp;
        setUp.AcceptFullWildcard = true;
        // Left at its default, so these expectations also fix that a new list refuses the full
        // wildcard.
        TScheduleMaskList other;
        EXPECT_EQ(setUp.IsValidItem(QString::fromUtf8(c.Text)), c.GprsSetUp);
        EXPECT_EQ(other.IsValidItem(QString::fromUtf8(c.Text)), c.Other);
    }
    // The interval prefix is matched with its letter case: a capital first letter makes it no
    // interval.
    EXPECT_TRUE(TScheduleMaskList::IsIntervalItem("интервал: 15м"));
    EXPECT_FALSE(TScheduleMaskList::IsIntervalItem("Интервал: 15м"));
}

TEST(ScheduleMaskList, CommandsKeepTheListFreeOfRepeats)
{
    TScheduleMaskList list;
    EXPECT_FALSE(list.CanDelete());
    EXPECT_FALSE(list.CanSpecialEdit());
    list.SetText("01.01.2024 08:00:00");
    ASSERT_TRUE(list.CanAdd());
    list.Add();
    EXPECT_EQ(list.GetMasks(), QStringList({"01.01.2024 08:00:00"}));
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_FALSE(list.CanAdd()) << "already in the list";
    // Add is called although CanAdd has just said no. The command has to check for the repeat
    // itself and leave the single mask in place.
    list.Add();
    EXPECT_EQ(list.GetMasks().size(), 1);
    EXPECT_TRUE(list.CanDelete());
    EXPECT_TRUE(list.CanReplace());
    EXPECT_TRUE(list.CanClear());

    list.SetText("интервал: 30м");
    list.Add();
    list.SetText("ИНТЕРВАЛ: 30М");
    EXPECT_FALSE(list.CanAdd()) << "letter case ignored";
    // Selecting a row copies its mask into the edit text. The later SetText changes that text but
    // not the selection, so Replace still acts on row 0.
    list.Select(0);
    EXPECT_EQ(list.Text(), "01.01.2024 08:00:00");
    list.SetText("02.01.2024 08:00:00");
    list.Replace();
    EXPECT_EQ(list.GetMasks(), QStringList({"02.01.2024 08:00:00", "интервал: 30м"}));
    list.SetText("интервал: 30м");
    list.Replace();
    EXPECT_EQ(list.GetMasks()[0], "02.01.2024 08:00:00") << "a repeat does not replace";
    // Row 0 is still selected after the refused Replace, so the date goes and the interval stays.
    list.Delete();
    EXPECT_EQ(list.GetMasks(), QStringList({"интервал: 30м"}));
    list.Clear();
    EXPECT_TRUE(list.GetMasks().isEmpty());
    // Latin letters alone are lowered: "AbC" becomes "abc", while the Cyrillic capital keeps its
    // case.
    EXPECT_EQ(LatinLowerCase("AbC Интервал"), "abc Интервал");

    // SetMasks takes the texts without validating them, selects the first and shows it; an empty
    // list leaves an empty text.
    list.SetMasks({"a", "b"});
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(list.Text(), "a");
    list.SetMasks({});
    EXPECT_EQ(list.Text(), "");
}

TEST(ScheduleMaskDialog, TheGprsScheduleReadsAndWritesTimeKeys)
{
    TScheduleMaskDialog dialog(TScheduleMaskDialog::TKind::GprsSchedule, false);
    EXPECT_EQ(dialog.Caption(), "Расписание GPRS-соединений");
    EXPECT_TRUE(dialog.First().AcceptFullWildcard);
    EXPECT_FALSE(dialog.Second().AcceptFullWildcard);
    // Two kinds of gap end the reading: in the first section Time2 is missing, in the second it is
    // present but empty. Time3 is therefore ignored in both. Values are accepted with or without
    // quotes, but are written back quoted.
    dialog.Load("[scenon]\r\nTime1=\"**.**.**** 08:00:00\"\r\nTime3=\"**.**.**** 09:00:00\"\r\n"
                "[scenoff]\r\nTime1=интервал: 30м\r\nTime2=\r\nTime3=x\r\n");
    EXPECT_EQ(dialog.First().GetMasks(), QStringList({"**.**.**** 08:00:00"})) << "reading stops at a gap";
    EXPECT_EQ(dialog.Second().GetMasks(), QStringList({"интервал: 30м"}));
    EXPECT_EQ(dialog.Check(), "");
    EXPECT_EQ(dialog.BuildText(), "[scenon]\r\nTime1=\"**.**.**** 08:00:00\"\r\n\r\n"
                                  "[scenoff]\r\nTime1=\"интервал: 30м\"\r\n\r\n");
    // The second list still holds its interval here, so an empty first list is enough for Check to
    // complain.
    dialog.First().Clear();
    EXPECT_EQ(dialog.Check(), "Не задано ни одного момента установки соединения");
}

TEST(ScheduleMaskDialog, AStartOnlyPlannerStoresAnAnyMomentStopPerStart)
{
    TScheduleMaskDialog dialog(TScheduleMaskDialog::TKind::PlannerMask, true);
    EXPECT_FALSE(dialog.HasSecond());
    EXPECT_FALSE(dialog.First().AcceptFullWildcard);
    // The stop mask in this text is dropped on loading because the dialog has no second list.
    // BuildText then writes one full-wildcard stop for each start, so three starts give stop keys
    // 1 to 3 and the loaded 04:00:00 does not come back.
    dialog.Load("[startmask]\r\n1=\"**.**.**** 01:00:00\"\r\n2=\"**.**.**** 02:00:00\"\r\n3=\"**.**.**** 03:00:00\"\r\n"
                "[stopmask]\r\n1=\"**.**.**** 04:00:00\"\r\n");
    EXPECT_EQ(dialog.First().GetMasks().size(), 3);
    EXPECT_TRUE(dialog.Second().GetMasks().isEmpty());
    const QString any = "=\"**.**.**** **:**:**\"\r\n";
    EXPECT_EQ(dialog.BuildText(), "[startmask]\r\n1=\"**.**.**** 01:00:00\"\r\n2=\"**.**.**** 02:00:00\"\r\n"
                                  "3=\"**.**.**** 03:00:00\"\r\n\r\n[stopmask]\r\n1" + any + "2" + any + "3" + any +
                                      "\r\n");

    // With the second constructor argument false, the same section is kept and shown in the second
    // list.
    TScheduleMaskDialog both(TScheduleMaskDialog::TKind::PlannerMask, false);
    both.Load("[startmask]\r\n1=\"**.**.**** 01:00:00\"\r\n[stopmask]\r\n1=\"**.**.**** 04:00:00\"\r\n");
    EXPECT_EQ(both.Second().GetMasks(), QStringList({"**.**.**** 04:00:00"}));
    both.First().Clear();
    EXPECT_EQ(both.Check(), "Не задано расписание старта");
}
