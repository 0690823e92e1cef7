#include "V730IniFile.h"

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace {

QString fixture(const char* name)
{
    return QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + QStringLiteral("/data/ini/") + QString::fromUtf8(name);
}

TDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *TDateTime::FromDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

const TDateTime kDefault(-1);

} // namespace

TEST(V730IniFile, SlashFlagNormalisesSectionsAndLines)
{
    const TV730IniFile ini(fixture("dialect.ini"), true);
    EXPECT_EQ(ini.ReadSections(), QStringList({"/devices", "/already", "/indented", "/DEVICES"}));
    EXPECT_EQ(ini.ReadString("/devices", "Port", ""), "5");
    EXPECT_EQ(ini.ReadString("/DeViCeS", "PORT", ""), "5") << "names compare without case";
    EXPECT_EQ(ini.ReadString("devices", "Port", "none"), "none");
    EXPECT_EQ(ini.ReadString("/devices", "Speed", ""), "9600") << "tabs around = go";
    EXPECT_EQ(ini.ReadString("/already", "Key", ""), "1");
    EXPECT_EQ(ini.ReadString("/indented", "Inner", ""), "2") << "an indented section line rewritten with a slash";
    // The second section of a name stays in the content but is never found.
    EXPECT_EQ(ini.ReadString("/devices", "Extra", "none"), "none");
    QByteArray expected = ReadFileBytes(fixture("dialect-slash.expected.ini"));
    EXPECT_EQ(Encode1251(ini.GetText()), expected);
}

TEST(V730IniFile, WithoutSlashFlagSectionsKeepTheirNames)
{
    const TV730IniFile ini(fixture("dialect.ini"), false);
    EXPECT_EQ(ini.ReadSections(), QStringList({"devices", "/already", "DEVICES"}));
    EXPECT_EQ(ini.ReadString("devices", "Port", ""), "5");
    EXPECT_EQ(ini.ReadString("/devices", "Port", "none"), "none");
    EXPECT_FALSE(ini.SectionExists("/indented"));
    // The indented section line is an ordinary line of the section before it.
    EXPECT_EQ(ini.ReadSectionValues("/already"), QStringList({"Key=1", " [indented]", "Inner=2"}));
}

TEST(V730IniFile, CommentsAndQuotes)
{
    const TV730IniFile ini(fixture("dialect.ini"), true);
    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {
        {"Name", "Счётчик  №1"}, {"Plain", "abc"},  {"Quoted", "a;b"},
        {"Padded", "x y"},       {"Raw", "a b"},    {"Unclosed", "\"abc"},
        {"Empty", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString("/devices", c.key, "default"), QString::fromUtf8(c.value)) << c.key;
    // A value equal to the default text comes back as it stands.
    EXPECT_EQ(ini.ReadString("/devices", "Raw", "\"a b\" ; c"), "\"a b\" ; c");
    // A missing key gives the default untouched, blanks and ";" included.
    EXPECT_EQ(ini.ReadString("/devices", "Missing", "  d ; x "), "  d ; x ");
    EXPECT_EQ(ini.ReadString("/nowhere", "Port", " d "), " d ");

    EXPECT_EQ(ini.ReadSection("/devices"), QStringList({"Port", "Speed", "Name", "Plain", "Quoted", "Padded", "Raw",
                                                        "Unclosed", "Empty"}));
    EXPECT_EQ(ini.ReadSectionValues("/devices"),
              QStringList({"Port=5", "Speed=9600", QString::fromUtf8("Name=Счётчик  №1"), "Plain=abc", "Quoted=a;b",
                           "Padded=x y", "Raw=a b", "Unclosed=\"abc", "  ; indented comment stays", "Empty=",
                           "NoEquals line"}));
}

TEST(V730IniFile, LineEndings)
{
    const TV730IniFile ini(fixture("endings.ini"));
    EXPECT_EQ(ini.ReadSectionValues("a"), QStringList({"k1=1", "k2=2", "k3=3", "k4=4", "   ", "k5=5"}));
    EXPECT_EQ(ini.GetText(), "[a]\r\nk1=1\r\nk2=2\r\nk3=3\r\nk4=4\r\n   \r\nk5=5\r\n\r\n");
}

TEST(V730IniFile, LinesBeginningWithEqualsOrAnOpenBracket)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("edge.ini");
    WriteFileBytes(name, "[/s]\r\n=abc = d\r\n=x\r\n [t\r\n[/u\r\n\tk \t= \tv w\t\r\n");
    const TV730IniFile ini(name, true);
    // The blanks go around the "=" found from the second character on; the
    // name is still the text before the first "=".
    EXPECT_EQ(ini.GetText(), "[/s]\r\n=abc=d\r\n=x\r\n[/t\r\n[/u\r\nk=v w\r\n\r\n");
    EXPECT_EQ(ini.ReadString("/s", "", "none"), "abc=d");
    EXPECT_EQ(ini.ReadString("/s", "k", "none"), "v w");
    EXPECT_EQ(ini.ReadSection("/s"), QStringList({"", "", "k"}));
}

TEST(V730IniFile, CopiesAndSourceTextsStayApart)
{
    QString text = "[s]\r\nk=1\r\n";
    TV730IniFile ini;
    ini.SetText(text);
    text.replace("1", "2");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1") << "the caller's text changed after SetText";

    TV730IniFile copy = ini;
    copy.WriteString("s", "k", "copy");
    copy.WriteString("s", "n", "new");
    EXPECT_EQ(ini.GetText(), "[s]\r\nk=1\r\n\r\n");
    EXPECT_EQ(copy.GetText(), "[s]\r\nk=copy\r\nn=new\r\n\r\n");
    ini = copy;
    copy.Clear();
    EXPECT_EQ(ini.ReadString("s", "n", ""), "new");
}

TEST(V730IniFile, SetTextTakesLinesAsTheyStand)
{
    TV730IniFile ini(fixture("dialect.ini"), true);
    ini.SetText("before=dropped\r\n[devices]\r\nPort = 5\r\n;dropped\r\n ;kept\r\n\r\n[]\r\nk=v\r\n[x");
    EXPECT_EQ(ini.ReadSections(), QStringList({"devices", ""}));
    EXPECT_EQ(ini.ReadString("devices", "Port", "none"), "none");
    EXPECT_EQ(ini.ReadString("devices", "Port ", "none"), "5");
    EXPECT_EQ(ini.ReadSectionValues("devices"), QStringList({"Port =5", " ;kept"}));
    EXPECT_EQ(ini.ReadSectionValues(""), QStringList({"k=v", "[x"}));
    EXPECT_FALSE(ini.SectionExists("/devices"));
    ini.SetText("");
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(V730IniFile, DatesAndTimes)
{
    const TV730IniFile ini(fixture("dates.ini"), true);
    const auto date = [&](const char* key) { return ini.ReadDate("/dates", key, kDefault); };
    const auto time = [&](const char* key) { return ini.ReadTime("/dates", key, kDefault); };
    const auto dateTime = [&](const char* key) { return ini.ReadDateTime("/dates", key, kDefault); };

    EXPECT_EQ(date("Date"), dt(2023, 10, 31));
    EXPECT_EQ(date("DateLong"), dt(2023, 10, 31));
    EXPECT_EQ(date("DT14"), dt(2023, 10, 31));
    for (const char* bad : {"Date7", "DateHyphen", "Month13", "Feb30", "Year0", "Missing"})
        EXPECT_EQ(date(bad), kDefault) << bad;

    const TDateTime at140305 = *TDateTime::FromTime(14, 3, 5);
    EXPECT_EQ(time("Time"), at140305);
    EXPECT_EQ(time("TimeLong"), at140305);
    for (const char* bad : {"Time5", "Hour24", "Minute60", "Second60", "TimeLetters", "Missing"})
        EXPECT_EQ(time(bad), kDefault) << bad;

    EXPECT_EQ(dateTime("DT14"), dt(2023, 10, 31, 14, 3, 5));
    EXPECT_EQ(dateTime("DT16"), dt(2023, 10, 31, 14, 3, 5));
    EXPECT_EQ(dateTime("DTQuoted"), dt(2023, 10, 31, 14, 3, 5));
    EXPECT_EQ(dateTime("DT8"), dt(2023, 10, 31));
    for (const char* bad : {"DT12", "DT13", "DT9", "DT7", "DTBadTime", "DTBadDate", "DateHyphen", "Missing"})
        EXPECT_EQ(dateTime(bad), kDefault) << bad;
}

TEST(V730IniFile, DatesAndTimesRoundTrip)
{
    TV730IniFile ini;
    const TDateTime when = dt(2024, 2, 9, 7, 8, 9);
    ini.WriteDate("s", "d", when);
    ini.WriteTime("s", "t", when);
    ini.WriteDateTime("s", "dt", when);
    ini.WriteDateTime("s", "early", dt(812, 3, 4, 5, 6, 7));
    EXPECT_EQ(ini.ReadSectionValues("s"),
              QStringList({"d=20240209", "t=070809", "dt=20240209070809", "early=08120304050607"}));
    EXPECT_EQ(ini.ReadDateTime("s", "dt", kDefault), when);
    EXPECT_EQ(ini.ReadDateTime("s", "early", kDefault), dt(812, 3, 4, 5, 6, 7));
    EXPECT_EQ(ini.ReadTime("s", "t", kDefault), *TDateTime::FromTime(7, 8, 9));
}

TEST(V730IniFile, IntegersAndBooleans)
{
    const TV730IniFile ini(fixture("numbers.ini"), true);
    const struct
    {
        const char* key;
        int value;
    } cases[] = {
        {"Hex", 31},      {"HexUpper", 31},      {"Dollar", 255},       {"HexAll", -1},       {"HexLeadingZeros", 10},
        {"HexTooBig", 99}, {"HexEmpty", 99},     {"HexBad", 99},        {"HexSigned", 99},    {"Dec", -12},
        {"Plus", 7},      {"Max", 2147483647},   {"Min", std::numeric_limits<int>::min()},    {"Over", 99},
        {"Under", 99},    {"Trailing", 99},      {"Quoted", 42},        {"Dot", 99},          {"Missing", 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("/numbers", c.key, 99), c.value) << c.key;

    EXPECT_TRUE(ini.ReadBool("/numbers", "BoolOn", false));
    EXPECT_FALSE(ini.ReadBool("/numbers", "BoolOff", true));
    EXPECT_TRUE(ini.ReadBool("/numbers", "BoolOther", false));
    EXPECT_TRUE(ini.ReadBool("/numbers", "BoolText", true));
    EXPECT_FALSE(ini.ReadBool("/numbers", "BoolText", false));
    EXPECT_TRUE(ini.ReadBool("/numbers", "Missing", true));

    TV730IniFile out;
    out.WriteInteger("s", "i", -42);
    out.WriteBool("s", "on", true);
    out.WriteBool("s", "off", false);
    EXPECT_EQ(out.ReadSectionValues("s"), QStringList({"i=-42", "on=1", "off=0"}));
}

TEST(V730IniFile, SixtyFourBitIntegers)
{
    const struct
    {
        const char* text;
        qint64 value;
    } cases[] = {
        {"4294967296", 4294967296LL},
        {"2147483648", 2147483648LL},
        {"-12", -12},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", 99},
        {"18446744073709551626", 99},
        {"$100000000", 4294967296LL},
        {"0x7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()},
        {"0x8000000000000000", 99},
        {"12x", 99},
        {"", 99},
    };
    TV730IniFile ini;
    for (const auto& c : cases) {
        ini.WriteString("s", "k", QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadInt64("s", "k", 99), c.value) << c.text;
    }
    ini.WriteInt64("s", "k", 4294967296LL);
    EXPECT_EQ(ini.ReadString("s", "k", QString()), "4294967296");
    // The 32-bit reading of the same key still refuses it.
    EXPECT_EQ(ini.ReadInteger("s", "k", 99), 99);
}

TEST(V730IniFile, FloatsWithEitherSeparator)
{
    TV730IniFile ini(fixture("numbers.ini"), true);
    const struct
    {
        const char* key;
        double value;
    } cases[] = {{"Dot", 1.5},       {"Comma", 1.5},        {"Exponent", 1.5e-5}, {"Dec", -12},
                 {"BothSeparators", -1}, {"SpacedFloat", -1}, {"Trailing", -1},   {"Missing", -1}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ini.ReadFloat("/numbers", c.key, -1), c.value) << c.key;
        EXPECT_DOUBLE_EQ(IniReadFloatAnySeparator(ini, "/numbers", c.key, -1), c.value) << c.key;
    }
    // The process locale (Russian in one of the runs) never changes the ".".
    ini.WriteFloat("/out", "half", 1.5);
    ini.WriteFloat("/out", "big", 1e20);
    ini.WriteFloat("/out", "third", 1.0 / 3);
    IniWriteFloatDot(ini, "/out", "dot", -2.25);
    IniWriteFloatSeparator(ini, "/out", "comma", 2.5, u',');
    IniWriteFloatSeparator(ini, "/out", "whole", 3, u',');
    EXPECT_EQ(ini.ReadSectionValues("/out"), QStringList({"half=1.5", "big=1E20", "third=0.333333333333333", "dot=-2.25",
                                                          "comma=2,5", "whole=3"}));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("/out", "comma", 0), 2.5);
}

TEST(V730IniFile, WriteStringRoundTrips)
{
    const struct
    {
        const char* value;
        const char* stored;
        const char* readBack;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"a b", "\"a b\"", "a b"},
        {"tab\there", "\"tab\there\"", "tab\there"},
        {" padded ", "\" padded \"", "padded"},
        {"a;b", "\"a;b\"", "a;b"},
        {"Счётчик №1", "\"Счётчик №1\"", "Счётчик №1"},
        {"x\r", "x", "x"},
        {"", "", ""},
        // No escape exists: a double quote before ";" ends the quoted part
        // early, the ";" starts a comment and the value reads back cut.
        {"x\"y;z", "\"x\"y;z\"", "\"x\"y"},
        // Enclosing quotes are taken for the dialect's own.
        {"\"q\"", "\"q\"", "q"},
    };
    for (const auto& c : cases) {
        TV730IniFile ini;
        ini.WriteString("/s", "k", QString::fromUtf8(c.value));
        EXPECT_EQ(ini.GetText(), QString::fromUtf8("[/s]\r\nk=") + QString::fromUtf8(c.stored) + "\r\n\r\n") << c.value;
        EXPECT_EQ(ini.ReadString("/s", "k", "default"), QString::fromUtf8(c.readBack)) << c.value;
    }
}

TEST(V730IniFile, EditsKeepLookupsInStep)
{
    TV730IniFile ini;
    ini.SetText("[a]\r\nk=1\r\nK=2\r\nnote\r\nm=3\r\n[b]\r\nk=b1\r\n[A]\r\nk=A1\r\n");
    ini.WriteString("a", "K", "9");
    EXPECT_EQ(ini.ReadSectionValues("a"), QStringList({"K=9", "K=2", "note", "m=3"})) << "the first line is replaced";
    ini.DeleteKey("a", "k");
    EXPECT_EQ(ini.ReadString("a", "k", ""), "2") << "the later line of the name is found now";
    ini.DeleteKey("a", "k");
    EXPECT_FALSE(ini.ValueExists("a", "k"));
    EXPECT_EQ(ini.ReadString("a", "m", ""), "3");
    ini.DeleteKey("a", "missing");
    ini.DeleteKey("missing", "k");

    ini.WriteString("new", "x", "1");
    EXPECT_EQ(ini.ReadSections(), QStringList({"a", "b", "A", "new"}));
    ini.EraseSection("a");
    EXPECT_EQ(ini.ReadSections(), QStringList({"b", "A", "new"}));
    EXPECT_EQ(ini.ReadString("a", "k", ""), "A1") << "the later section of the name is found now";
    EXPECT_EQ(ini.ReadString("b", "k", ""), "b1");
    EXPECT_EQ(ini.ReadString("new", "x", ""), "1");
    ini.EraseSection("missing");

    // Enough names to make the index grow several times, Cyrillic and mixed case.
    for (int i = 0; i < 2000; ++i)
        ini.WriteInteger(QStringLiteral("/big/%1").arg(i % 7), QString::fromUtf8("Ключ%1").arg(i), i);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(ini.ReadInteger(QStringLiteral("/BIG/%1").arg(i % 7), QString::fromUtf8("кЛЮЧ%1").arg(i), -1), i);
    EXPECT_EQ(ini.ReadSection("/big/3").size(), 286);

    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.SectionExists("b"));
    ini.WriteString("b", "k", "after clear");
    EXPECT_EQ(ini.GetText(), "[b]\r\nk=\"after clear\"\r\n\r\n");
}

// The name tables double in place when three quarters full, past 4,096
// slots by adding slots beside the old ones. A slot left out of reach would
// be put right by the next growth, so each count stops just after one: every
// name must be found then, as keys of one section and as sections, and after
// removing every third.
TEST(V730IniFile, NamesStayFoundRightAfterTheTablesGrow)
{
    for (const int names : {25, 3073, 6145, 12289}) {
        SCOPED_TRACE(names);
        QByteArray keys = "[/s]\r\n";
        QByteArray sections;
        for (int n = 0; n < names; ++n) {
            keys += "Key" + QByteArray::number(n) + "=" + QByteArray::number(n) + "\r\n";
            sections += "[/s" + QByteArray::number(n) + "]\r\nv=" + QByteArray::number(n) + "\r\n";
        }
        TV730IniFile ini;
        ini.LoadBytes(keys + sections);
        const auto check = [&](const char* when) {
            for (int n = 0; n < names; ++n) {
                const QString expected = n % 3 == 0 && QByteArray(when) == "removed" ? "none" : QString::number(n);
                ASSERT_EQ(ini.ReadString("/S", QStringLiteral("KEY%1").arg(n), "none"), expected) << when << " " << n;
                ASSERT_EQ(ini.ReadString(QStringLiteral("/S%1").arg(n), "v", "none"), expected) << when << " " << n;
            }
            EXPECT_FALSE(ini.ValueExists("/s", QStringLiteral("Key%1").arg(names))) << when;
            EXPECT_FALSE(ini.SectionExists(QStringLiteral("/s%1").arg(names))) << when;
        };
        check("loaded");
        for (int n = 0; n < names; n += 3) {
            ini.DeleteKey("/s", QStringLiteral("Key%1").arg(n));
            ini.EraseSection(QStringLiteral("/s%1").arg(n));
        }
        check("removed");
    }
}

// Names are hashed several characters at a time, ASCII ones by a shortcut:
// every name the case-insensitive comparison finds equal must be found, in a
// section of few lines (searched line by line) and in one of many (through
// its key table), wherever the differing characters fall.
TEST(V730IniFile, NamesEqualWithoutCaseAreFoundWhateverTheirCharacters)
{
    const struct
    {
        const char16_t* written;
        const char16_t* looked;
    } cases[] = {
        {u"Port", u"pORT"},
        {u"LongerKeyNameZ", u"longerkeynamez"},
        {u"Ключ", u"кЛЮЧ"},
        {u"abcКлюч", u"ABCключ"},
        {u"kelvinK", u"KELVINk"},       // the Kelvin sign folds to "k"
        {u"Kabc", u"kABC"},
        {u"Masſ", u"MASS"},             // the long s folds to "s"
        {u"x𐐀y", u"X𐐨Y"},  // a Deseret letter and its small form
        {u"AZ@[", u"az@["},                  // both ends of "A" to "Z" and their neighbours
        {u"abc𐐀", u"abc𐐨"},       // a pair across the first word boundary, the words before equal
        {u"abcdefg𐐀z", u"ABCDEFG𐐨Z"}, // the same across the second, the words before equal without case
    };
    for (const auto& c : cases) {
        const QString written = QString::fromUtf16(c.written);
        const QString looked = QString::fromUtf16(c.looked);
        ASSERT_EQ(written.compare(looked, Qt::CaseInsensitive), 0) << "not a case of equal names";
        TV730IniFile ini;
        ini.WriteString(written, written, "small");
        for (int i = 0; i < 40; ++i)
            ini.WriteInteger("big", QStringLiteral("Filler%1").arg(i), i);
        ini.WriteString("big", written, "big");
        EXPECT_EQ(ini.ReadString(looked, looked, "none"), "small") << written.toStdString();
        EXPECT_EQ(ini.ReadString("big", looked, "none"), "big") << written.toStdString();
    }
    // One capital letter at each place of section names (always hashed) of
    // one to nine characters.
    TV730IniFile ini;
    const QString letters = QStringLiteral("abcdefghi");
    for (qsizetype length = 1; length <= letters.size(); ++length)
        ini.WriteInteger(letters.first(length), "k", int(length));
    for (qsizetype length = 1; length <= letters.size(); ++length)
        for (qsizetype at = 0; at < length; ++at) {
            QString looked = letters.first(length);
            looked[at] = looked[at].toUpper();
            EXPECT_EQ(ini.ReadInteger(looked, "k", -1), length) << looked.toStdString();
        }
}

// Names of one length are told apart word by word: each pair differs in one
// character whose ASCII case bit alone (or a surrogate's low half) makes the
// difference, and must stay two keys wherever they are looked up.
TEST(V730IniFile, NamesOfOneLengthThatDifferStayApart)
{
    const struct
    {
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {u"a@", u"a`"},           // "@" and "`" differ in the case bit only
        {u"abcd[", u"abcd{"},
        {u"Key[0", u"Key{0"},      // the same inside a word of four
        {u"Key10", u"Key11"},
        {u"abc𐐀", u"abc𐐁"},  // two Deseret capitals
        {u"ключ1", u"ключ2"},
    };
    for (const auto& c : cases) {
        const QString first = QString::fromUtf16(c.first);
        const QString second = QString::fromUtf16(c.second);
        ASSERT_NE(first.compare(second, Qt::CaseInsensitive), 0) << "not a case of different names";
        TV730IniFile ini;
        for (int i = 0; i < 40; ++i)
            ini.WriteInteger("big", QStringLiteral("Filler%1").arg(i), i);
        for (const QString section : {"small", "big"}) {
            ini.WriteString(section, first, "1");
            ini.WriteString(section, second, "2");
            EXPECT_EQ(ini.ReadString(section, first, "none"), "1") << first.toStdString() << " in " << section.toStdString();
            EXPECT_EQ(ini.ReadString(section, second, "none"), "2") << second.toStdString() << " in " << section.toStdString();
        }
        ini.WriteString(first, "k", "1");
        ini.WriteString(second, "k", "2");
        EXPECT_EQ(ini.ReadString(first, "k", "none"), "1") << "section " << first.toStdString();
        EXPECT_EQ(ini.ReadString(second, "k", "none"), "2") << "section " << second.toStdString();
    }
}

TEST(V730IniFile, KeyWithEqualsSignIsNeverFound)
{
    TV730IniFile ini;
    ini.WriteString("s", "a=b", "1");
    ini.WriteString("s", "a=b", "2");
    EXPECT_EQ(ini.ReadSectionValues("s"), QStringList({"a=b=1", "a=b=2"}));
    EXPECT_EQ(ini.ReadString("s", "a", ""), "b=1");
    EXPECT_FALSE(ini.ValueExists("s", "a=b"));
}

TEST(V730IniFile, UpdateFileWritesWindows1251WithCrLf)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("dialect.ini");
    ASSERT_TRUE(QFile::copy(fixture("dialect.ini"), name));
    {
        TV730IniFile ini(name, true);
        EXPECT_EQ(ReadFileBytes(name), ReadFileBytes(fixture("dialect.ini"))) << "nothing is written before UpdateFile";
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadFileBytes(name), ReadFileBytes(fixture("dialect-slash.expected.ini")));

    TV730IniFile again(name, true);
    again.WriteString("/devices", "Name", QString::fromUtf8("Ввод 2"));
    again.UpdateFile();
    EXPECT_TRUE(ReadFileBytes(name).contains(Encode1251(QString::fromUtf8("Name=\"Ввод 2\"\r\n"))));
    EXPECT_EQ(TV730IniFile(name, true).ReadString("/devices", "Name", ""), QString::fromUtf8("Ввод 2"));
}

TEST(V730IniFile, FileFailures)
{
    QTemporaryDir tmp;
    const TV730IniFile missing(tmp.filePath("missing.ini"), true);
    EXPECT_TRUE(missing.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.filePath("missing.ini")));

    TV730IniFile nowhere(tmp.filePath("no/such/folder/x.ini"));
    nowhere.WriteString("s", "k", "v");
    try {
        nowhere.UpdateFile();
        ADD_FAILURE() << "UpdateFile into a missing folder succeeded";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Не удалось записать файл: ") + tmp.filePath("no/such/folder/x.ini") + ".");
    }

    // A folder of the file's name is no file: the content starts empty, and
    // writing over it fails without touching it.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("dir.ini"));
    TV730IniFile folder(tmp.filePath("dir.ini"));
    EXPECT_TRUE(folder.ReadSections().isEmpty());
    folder.WriteString("s", "k", "v");
    EXPECT_THROW(folder.UpdateFile(), EVX730Excetion);
    EXPECT_TRUE(QFileInfo(tmp.filePath("dir.ini")).isDir());
}

TEST(V730IniFile, IsNanDouble)
{
    EXPECT_TRUE(IsNanDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(IsNanDouble(std::numeric_limits<double>::signaling_NaN()));
    EXPECT_TRUE(IsNanDouble(-std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(IsNanDouble(std::bit_cast<double>(0x7FF0000000000001ull)));
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0, -0.0,
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()})
        EXPECT_FALSE(IsNanDouble(v)) << v;
}

TEST(V730IniFile, FileWithUtf8MarkLoadsAndIsWrittenAsWindows1251)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("bom.ini");
    ASSERT_TRUE(QFile::copy(fixture("bom.ini"), name));
    TV730IniFile ini(name, true);
    EXPECT_EQ(ini.ReadSections(), QStringList({"/a", "/b"}));
    EXPECT_EQ(ini.ReadString("/a", QString::fromUtf8("имя"), ""), QString::fromUtf8("Счётчик №1"));
    EXPECT_EQ(ini.ReadInteger("/a", QString::fromUtf8("Порт"), 0), 5);
    EXPECT_EQ(ini.ReadString("/b", "k", ""), QString::fromUtf8("Ёж"));
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(name), ReadFileBytes(fixture("bom-expected.ini")));
}

TEST(V730IniFile, ContentWindows1251LacksIsNeverWritten)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("bom.ini");
    ASSERT_TRUE(QFile::copy(fixture("bom-unencodable.ini"), name));
    const QByteArray before = ReadFileBytes(name);
    const TV730IniFile ini(name, true);
    EXPECT_EQ(ini.ReadString("/b", QString::fromUtf8("Отметка"), ""), QString::fromUtf8("✓ готово"));
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "a character Windows-1251 lacks was written";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Не удалось записать файл: ") + name
                                   + QString::fromUtf8(". В параметре Отметка секции /b есть символы, которых нет в "
                                                       "кодировке Windows-1251."));
    }
    EXPECT_EQ(ReadFileBytes(name), before);

    // The same for a value or a section name that an edit put in.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
        const char* where;
    } cases[] = {
        {"/a", "k", "日本", "В параметре k секции /a"},
        {"/новая✓", "k", "v", "В имени секции /новая✓"},
    };
    for (const auto& c : cases) {
        TV730IniFile edited(tmp.filePath("edited.ini"));
        edited.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        try {
            edited.UpdateFile();
            ADD_FAILURE() << c.value;
        } catch (const EVX730Excetion& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.where))) << e.what();
        }
        EXPECT_FALSE(QFile::exists(tmp.filePath("edited.ini")));
    }
}

TEST(V730IniFile, WritesThatWouldReadBackAsOtherLinesAreRefused)
{
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"s", "k\r\n[x]", "v"},  {"s", "k\nother", "v"}, {"s", "k\r", "v"},   {"s", "[x]", "v"},
        {"s", " [x", "v"},       {"s", ";k", "v"},        {"s", "\t;k", "v"}, {"s", "k", "a b\r\n[x]"},
        {"s", "k", "a\nb=c"},    {"s", "k", "\"x\r\""},   {"s", "k", "a;\n"}, {"s\r\n[x]", "k", "v"},
        {"new\n", "k", "v"},
    };
    TV730IniFile ini;
    ini.SetText("[s]\r\nk=1\r\n");
    const QString before = ini.GetText();
    for (const auto& c : refused) {
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        try {
            ini.WriteString(section, key, QString::fromUtf8(c.value));
            ADD_FAILURE() << c.key << " " << c.value;
        } catch (const EVX730Excetion& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8("Недопустимые символы в параметре ") + key
                                       + QString::fromUtf8(" секции ") + section);
            EXPECT_FALSE(e.Message().contains(QString::fromUtf8(c.value))) << "the value may be a password";
        }
        EXPECT_EQ(ini.GetText(), before) << c.key << " " << c.value;
    }
    // The typed writers go through the same check.
    EXPECT_THROW(ini.WriteInteger("s", "[k]", 1), EVX730Excetion);
    EXPECT_THROW(ini.WriteBool("s\n", "k", true), EVX730Excetion);
    EXPECT_EQ(ini.GetText(), before);

    // What trimming drops never reaches the line, and "[" or ";" inside a key
    // or anywhere in a value is harmless.
    ini.WriteString("s", "k", "\r\nv\r\n");
    ini.WriteString("s", "a[b", "[x]");
    ini.WriteString("s", "a;b", ";v");
    EXPECT_EQ(ini.GetText(), "[s]\r\nk=v\r\na[b=[x]\r\na;b=\";v\"\r\n\r\n");
}

namespace {

// The content as a plain list that edits change the slow, obvious way; the
// INI class must give the same text and find the same values.
struct TReferenceIni
{
    struct TSection
    {
        QString name;
        QStringList lines;
    };
    std::vector<TSection> sections;

    static QString nameOfLine(const QString& line) { return line.section(u'=', 0, 0); }

    TSection* find(const QString& name)
    {
        for (TSection& s : sections)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return &s;
        return nullptr;
    }
    static qsizetype findKey(const TSection& s, const QString& key)
    {
        for (qsizetype i = 0; i < s.lines.size(); ++i)
            if (s.lines[i].contains(u'=') && nameOfLine(s.lines[i]).compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void write(const QString& section, const QString& key, const QString& value)
    {
        TSection* s = find(section);
        if (s == nullptr) {
            sections.push_back({section, {}});
            s = &sections.back();
        }
        const qsizetype k = findKey(*s, key);
        if (k >= 0)
            s->lines[k] = key + u'=' + value;
        else
            s->lines.append(key + u'=' + value);
    }
    void deleteKey(const QString& section, const QString& key)
    {
        if (TSection* s = find(section)) {
            const qsizetype k = findKey(*s, key);
            if (k >= 0)
                s->lines.removeAt(k);
        }
    }
    void erase(const QString& section)
    {
        if (TSection* s = find(section))
            sections.erase(sections.begin() + (s - sections.data()));
    }
    QString read(const QString& section, const QString& key)
    {
        const TSection* s = find(section);
        const qsizetype k = s == nullptr ? -1 : findKey(*s, key);
        return k < 0 ? QStringLiteral("none") : s->lines[k].section(u'=', 1);
    }
    QString text() const
    {
        QString t;
        for (const TSection& s : sections) {
            t += u'[' + s.name + QStringLiteral("]\r\n");
            for (const QString& line : s.lines)
                t += line + QStringLiteral("\r\n");
            t += QStringLiteral("\r\n");
        }
        return t;
    }
};

} // namespace

// Enough edits of few names, repeated ones among them, that deleted lines and
// replaced texts are cleared away several times on the way.
TEST(V730IniFile, ManyEditsMatchAPlainModel)
{
    TReferenceIni model;
    model.sections = {{"a", {"k=1", "K=2", "note", "m=3"}}, {"b", {"k=b1"}}, {"A", {"k=A1", "k=A2"}}};
    TV730IniFile ini;
    ini.SetText(model.text());
    ASSERT_EQ(ini.GetText(), model.text());

    QRandomGenerator random(40);
    const auto section = [&] { return QStringLiteral("%1").arg(QChar(u"aAbBcd"[random.bounded(6)])); };
    const auto key = [&] { return QStringLiteral("%1%2").arg(QChar(u"kKm"[random.bounded(3)])).arg(random.bounded(40)); };
    for (int step = 0; step < 60000; ++step) {
        const QString s = section();
        const QString k = key();
        switch (random.bounded(10)) {
        case 0:
            ini.EraseSection(s);
            model.erase(s);
            break;
        case 1: case 2: case 3: case 4:
            ini.DeleteKey(s, k);
            model.deleteKey(s, k);
            break;
        default: {
            const QString v = QString::number(step);
            ini.WriteString(s, k, v);
            model.write(s, k, v);
        }
        }
        ASSERT_EQ(ini.ReadString(s, k, "none"), model.read(s, k)) << "step " << step;
        if (step % 997 == 0) {
            ASSERT_EQ(ini.GetText(), model.text()) << "step " << step;
        }
    }
    EXPECT_EQ(ini.GetText(), model.text());
    TV730IniFile copy = ini;
    copy.WriteString("copy", "k", "1");
    EXPECT_EQ(ini.GetText(), model.text());
}

// Lines keep their lengths in a few bits where they fit and apart where they
// do not: each length at the edge of its room and past it must read back,
// also after a compaction has moved every line.
TEST(V730IniFile, LinesOfEveryLengthKeepTheirParts)
{
    const struct
    {
        QString name;
        QString gap; // "=" with the blanks around it in the file
        QString value;
    } cases[] = {
        {"short", "=", "v"},
        {"empty", "=", ""},
        {QString(4095, u'n'), "=", "v"},
        {QString(4096, u'n'), "=", "v"},
        {"longValue1", "=", QString(16383, u'v')},
        {"longValue2", "=", QString(16384, u'v')},
        {"gap8", "   =\t   ", "v"},
        {"gap9", "    =    ", "v"},
        {"gapWide", QString(300, u' ') + u'=', "v w"},
        {QString(5000, u'm'), "\t=", QString(20000, u'w')},
    };
    const QString bare(70000, u'b');
    QString file = "[/s]\r\n";
    QString expected = "[/s]\r\n";
    for (const auto& c : cases) {
        file += c.name + c.gap + c.value + "\r\n";
        expected += c.name + u'=' + c.value + "\r\n";
    }
    file += bare + "\r\n";
    expected += bare + "\r\n";
    // Enough lines to delete that the deletes compact the content.
    QString filler;
    for (int k = 0; k < 10000; ++k)
        filler += QStringLiteral("f%1=%1\r\n").arg(k);
    const QString tail = "\r\n[/t]\r\nlast=1\r\n\r\n";

    TV730IniFile ini;
    ini.LoadBytes(Encode1251(file + filler + "[/t]\r\nlast=1\r\n"));
    const auto check = [&](const char* when) {
        for (const auto& c : cases)
            EXPECT_EQ(ini.ReadString("/s", c.name, "none"), c.value)
                << when << ": name of " << c.name.size() << ", value of " << c.value.size();
        const QStringList values = ini.ReadSectionValues("/s");
        ASSERT_GE(values.size(), qsizetype(std::size(cases)) + 1) << when;
        EXPECT_EQ(values[qsizetype(std::size(cases))], bare) << when;
        EXPECT_EQ(ini.ReadString("/t", "last", "none"), "1") << when;
    };
    check("loaded");
    EXPECT_EQ(ini.GetText(), expected + filler + tail);

    for (int k = 0; k < 10000; ++k)
        ini.DeleteKey("/s", QStringLiteral("f%1").arg(k));
    check("compacted");
    EXPECT_EQ(ini.GetText(), expected + tail);

    ini.WriteString("/s", "short", QString(16384, u'x'));
    ini.WriteString("/s", QString(4096, u'n'), "nowShort");
    expected.replace("short=v\r\n", "short=" + QString(16384, u'x') + "\r\n");
    expected.replace(QString(4096, u'n') + "=v\r\n", QString(4096, u'n') + "=nowShort\r\n");
    EXPECT_EQ(ini.GetText(), expected + tail);
}

// A section of few lines is searched line by line; past a count it gets a
// key table, built when a load completes the section (at the size its lines
// need, shrunk when names repeat) or when a write adds the line that crosses
// the count. Sections on either side of the count, of distinct and of
// repeated names, are emptied key by key and filled again across it, and
// every name must read as a plain model reads it right after each edit.
TEST(V730IniFile, SectionsCrossingTheKeyTableCountFindEveryKey)
{
    const struct
    {
        const char* what;
        QString (*name)(int line);
    } kinds[] = {
        {"distinct", [](int line) { return QStringLiteral("k%1").arg(line); }},
        {"two alternating", [](int line) { return QString(line % 2 == 0 ? "k" : "K1"); }},
        {"one repeated", [](int) { return QStringLiteral("K"); }},
    };
    for (const auto& kind : kinds)
        for (const int lines : {31, 32, 33, 34, 49, 97}) {
            SCOPED_TRACE(std::string(kind.what) + ", lines: " + std::to_string(lines));
            TReferenceIni model;
            model.sections = {{"/s", {"bare"}}, {"/t", {"k0=t"}}};
            for (int line = 0; line < lines; ++line)
                model.sections[0].lines.append(kind.name(line) + u'=' + QString::number(line));
            TV730IniFile ini;
            ini.LoadBytes(Encode1251(model.text()));
            ASSERT_EQ(ini.GetText(), model.text());
            const auto checkAll = [&](const char* when, int step) {
                for (int line = 0; line <= lines; ++line) {
                    const QString key = kind.name(line);
                    ASSERT_EQ(ini.ReadString("/S", key.toUpper(), "none"), model.read("/s", key))
                        << when << " " << step << ", key " << key.toStdString();
                }
                ASSERT_EQ(ini.ReadString("/t", "k0", "none"), "t") << when << " " << step;
            };
            checkAll("loaded", 0);
            for (int line = 0; line < lines; ++line) {
                ini.DeleteKey("/s", kind.name(line));
                model.deleteKey("/s", kind.name(line));
                checkAll("deleted", line);
            }
            for (int line = 0; line < lines + 2; ++line) {
                const QString value = QStringLiteral("w%1").arg(line);
                ini.WriteString("/s", kind.name(line), value);
                model.write("/s", kind.name(line), value);
                checkAll("written", line);
            }
            EXPECT_EQ(ini.GetText(), model.text());
        }
}

TEST(V730IniFile, ReadValuesReadsEachKeyAsReadStringDoes)
{
    TV730IniFile ini;
    ini.SetText(QStringLiteral("[s]\r\nnoequals\r\nb=\"x y\" ; c\r\nA=1\r\na=2\r\nEmpty=\r\nCut=;c\r\n"
                               "Quoted=\"\"\r\nK\u212Aey=k\r\n[S]\r\nA=other\r\n[t]\r\n"));
    const QString keys[] = {"a", "B", "empty", "cut", "quoted", "kkey", "missing"};
    QStringView values[std::size(keys)];
    ASSERT_TRUE(ini.ReadValues(u"S", keys, values)) << "the first section of the name";
    for (size_t k = 0; k < std::size(keys); ++k) {
        const QString read = ini.ReadString("s", keys[k], {});
        EXPECT_EQ(values[k].toString(), read) << keys[k].toStdString();
        EXPECT_EQ(values[k].isNull(), read.isNull()) << keys[k].toStdString() << ": null where the default comes back";
    }
    EXPECT_EQ(values[0], u"1") << "the first line of a name";
    EXPECT_EQ(values[1], u"x y");
    EXPECT_TRUE(values[2].isNull());
    EXPECT_FALSE(values[3].isNull()) << "a value cut to nothing is no default";

    EXPECT_TRUE(ini.ReadValues(u"t", keys, values));
    EXPECT_FALSE(ini.ReadValues(u"u", keys, values));
    for (const QStringView value : values)
        EXPECT_TRUE(value.isNull());
}

TEST(V730IniFile, ValuesOfReadValuesConvertAsTheReaders)
{
    TV730IniFile ini;
    ini.SetText(QStringLiteral("[s]\r\nF1=1,5\r\nF2=2.5e3\r\nF3=1.234,5\r\nF4=x\r\nI1=$FF\r\nI2=-7\r\nI3=0x\r\n"
                               "I4=2147483648\r\n"));
    const QString keys[] = {"F1", "F2", "F3", "F4", "I1", "I2", "I3", "I4", "none"};
    QStringView values[std::size(keys)];
    ASSERT_TRUE(ini.ReadValues(u"s", keys, values));
    for (size_t k = 0; k < std::size(keys); ++k) {
        EXPECT_EQ(IniFloatAnySeparator(values[k], -1), IniReadFloatAnySeparator(ini, "s", keys[k], -1)) << keys[k].toStdString();
        EXPECT_EQ(IniIntegerValue(values[k], -1), ini.ReadInteger("s", keys[k], -1)) << keys[k].toStdString();
    }
    EXPECT_EQ(IniFloatAnySeparator(values[0], -1), 1.5);
    EXPECT_EQ(IniIntegerValue(values[4], -1), 255);
}
