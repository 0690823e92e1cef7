/*
 * Checks two layers of V730 ini text handling. The first breaks text into lines, trims them, loads
 * them into a TV730IniFile and writes it back as text. The second edits a list of lines in place,
 * taking a node prefix off the section headers, putting one on, or dropping plan sections that the
 * type doesn't use. The prefix tests compare the lines themselves, since blank lines and stray
 * blanks matter there, while the first drop test loads the result and compares section names. No
 * state is shared between the tests.
 */
#include "QtTestPrinters.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730TimePlanPrefix.h"

#include <gtest/gtest.h>

TEST(V730MemIni, TextToLinesTakesEveryLineBreakAndNoEmptyLastLine)
{
    // A "\r\n" pair is one break, and a lone "\r" or "\n" is one too. A break ends a line and
    // doesn't start another, so "\r\n" gives one empty line while "" gives none.
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToLines(c.text), c.lines) << c.text.toStdString();
}

TEST(V730MemIni, NormaliseTrimsNameAndValueOfKeyLinesOnly)
{
    // Only the first "=" splits a line, so " f = g = h " becomes "f=g = h" with the later blanks
    // kept. Headers, comments (even indented ones) and lines without "=" keep their blanks.
    QStringList lines = {" a = b ", "[ s ]", " ; c = d", "", "=x", " e=", "noequals ", " f = g = h "};
    NormaliseIniLines(lines);
    EXPECT_EQ(lines, QStringList({"a=b", "[ s ]", " ; c = d", "", "=x", "e=", "noequals ", "f=g = h"}));
}

TEST(V730MemIni, LoadDropsCommentsBlankLinesAndLinesBeforeTheFirstSection)
{
    TV730IniFile ini;
    // This section has to vanish, which shows that loading replaces the old contents and doesn't
    // merge into them.
    ini.WriteString("/old", "k", "v");
    LoadMemIniFromText("orphan=1\r\n  [one]  \n  a = 1\r\n; note\r\n\r\n[two]\rb=2\r\n[]\r\nc=3", &ini, true);
    EXPECT_FALSE(ini.SectionExists("/old"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"one", "two", ""}));
    EXPECT_EQ(ini.ReadSectionValues("one"), QStringList({"a=1"}));
    // Writing puts an empty line after each section, the last one included, and a section with an
    // empty name comes back as "[]".
    EXPECT_EQ(MemIniToText(&ini), "[one]\r\na=1\r\n\r\n[two]\r\nb=2\r\n\r\n[]\r\nc=3\r\n\r\n");

    LoadMemIniFromText("[one]\r\n  a = 1", &ini, false);
    // Without normalising, the blanks around "=" stay part of the name.
    EXPECT_EQ(ini.ReadSection("one"), QStringList({"a "}));
    // Empty text still clears the file, whereas a null file is accepted by both functions and
    // yields empty text.
    LoadMemIniFromText("", &ini, true);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    LoadMemIniFromText("[x]", nullptr, true);
    EXPECT_EQ(MemIniToText(nullptr), "");
}

TEST(V730MemIni, SplitNameValue)
{
    const struct
    {
        QString line;
        bool result;
        QString name;
        QString value;
    } cases[] = {
        {" a = b c ", true, "a", "b c"}, {"a=", true, "a", ""},   {"=b", false, "", "b"},
        {"novalue", false, "", ""},      {"a=b=c", true, "a", "b=c"},
    };
    for (const auto& c : cases) {
        // Both outputs start out filled, so a failed split must overwrite them too: "novalue"
        // empties both, and "=b" returns false yet still hands back "b".
        QString name = "stale";
        QString value = "stale";
        EXPECT_EQ(SplitNameValue(c.line, name, value), c.result) << c.line.toStdString();
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

TEST(V730TimePlanPrefix, StripRemovesTheNodePrefixFromHeadersThatCarryIt)
{
    // Only a line that starts with "[" and ends with "]", trailing blanks aside, counts as a
    // header here. So "[tariff]x=1" and the indented " [tariff/x]" stay, and "[tariff]" shrinks to
    // "[]".
    QStringList lines = {"[tariff/guide]", "1=день [тариф]", "[tariff/plan/1/0] ", "1=.080000.170000.2",
                         "[tariff]",       "[other]",        " [tariff/x]",        "[tariff]x=1"};
    EXPECT_TRUE(StripTimePlanIdPrefix(lines));
    EXPECT_EQ(lines, QStringList({"[/guide]", "1=день [тариф]", "[/plan/1/0] ", "1=.080000.170000.2", "[]", "[other]",
                                  " [tariff/x]", "[tariff]x=1"}));
}

TEST(V730TimePlanPrefix, StripLeavesTextWithoutANodePrefixUnchanged)
{
    // A header starting with "/" has nothing to strip, "[guide]" has no slash, and a bracketed
    // path inside a value isn't a header. An empty list also returns false.
    const QStringList cases[] = {
        {"[/plan/0/0]", "1=.000000.000000.1"},
        {"[guide]", "x=[a/plan/b]"},
        {},
    };
    for (const QStringList& original : cases) {
        QStringList lines = original;
        EXPECT_FALSE(StripTimePlanIdPrefix(lines));
        EXPECT_EQ(lines, original);
    }
}

TEST(V730TimePlanPrefix, AddPrefixesEveryHeaderAndDropsTheDescriptionSection)
{
    // A slash is put in only where the header lacks one: "[/plan/1/0]" and "[guide]" both end up
    // one level below the prefix, and "[]" becomes the prefix alone. Comments go, and one empty
    // line closes each section without doubling an existing one.
    QStringList lines = {"; comment", "[/plan/1/0]", "1=.080000.170000.2", "", "[guide]", "2=ночь [x]", "[a]b=c",
                         "[]",        "guideprefix=Тариф", "[@]", "@Type=1", "@Description=Тарифы"};
    AddTimePlanIdPrefix(lines, "/timeplan/cfg/3");
    EXPECT_EQ(lines, QStringList({"[/timeplan/cfg/3/plan/1/0]", "1=.080000.170000.2", "", "[/timeplan/cfg/3/guide]",
                                  "2=ночь [x]", "[a]b=c", "", "[/timeplan/cfg/3]", "guideprefix=Тариф", ""}));
}

TEST(V730TimePlanPrefix, StripAndAddAreInverseOnANodeFile)
{
    const QStringList node = {"[tariff/plan/1/0]", "1=.080000.170000.2", "", "[tariff/guide]", "2=x", "",
                              "[tariff]",          "guideprefix=y",      ""};
    // The round trip is exact only because this list already has an empty line after each section
    // and holds no comments or "[@]" section, which adding would change.
    QStringList lines = node;
    ASSERT_TRUE(StripTimePlanIdPrefix(lines));
    AddTimePlanIdPrefix(lines, "tariff");
    EXPECT_EQ(lines, node);
}

TEST(V730TimePlanPrefix, DropKeepsOnlyTheDayPlansTheTypeUses)
{
    const QString plans = "[/plan/0/0]\r\n1=.000000.000000.1\r\n[/plan/4/0]\r\n1=.000000.000000.2\r\n"
                          "[/plan/4/15]\r\n1=.000000.000000.3\r\n[/plan/12/31]\r\n1=.000000.000000.4\r\n"
                          "[/guide]\r\n1=день\r\n";
    const struct
    {
        const char* Type;
        QStringList Sections;
    } cases[] = {
        {"@Type=3", {"/plan/0/0", "/plan/4/0", "/guide", "@"}},
        {"@Type=2", {"/plan/0/0", "/guide", "@"}},
        {"@Type=0", {"/plan/0/0", "/guide", "@"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        // The type line comes after the plans it decides on, so the whole list has to be searched
        // before a plan section can be dropped.
        QStringList lines = TextToLines(plans + "[@]\r\n" + c.Type + "\r\n");
        DropUnusedPlanSections(lines);
        TV730IniFile ini;
        LoadMemIniFromText(lines.join("\r\n"), &ini, false);
        EXPECT_EQ(ini.ReadSections(), c.Sections);
        const QStringList once = lines;
        DropUnusedPlanSections(lines);
        EXPECT_EQ(lines, once) << "dropping again changes nothing";
    }
    for (const char* type : {"@Type=1", "@Description=без типа"}) {
        SCOPED_TRACE(type);
        // The leading comment must survive as well, so the lines are left alone and not rebuilt
        // from parsed sections.
        const QStringList original = TextToLines("; as typed\r\n" + plans + "[@]\r\n" + type);
        QStringList lines = original;
        DropUnusedPlanSections(lines);
        EXPECT_EQ(lines, original) << "type 1, also by default, uses every plan";
    }
}
