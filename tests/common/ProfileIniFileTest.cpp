/*
 * Tests an ini file class that edits text in place, so that comments, order and unknown lines
 * survive a write. Text comes in through SetText or from the file named in the constructor, the
 * reads and writes work on it in memory, and nothing reaches the disk until UpdateFile. The tests
 * go from the reading rules through typed reads and edits to refused input, and end with the bytes
 * of a real file. Lookups ignore case and take the first match, which is why repeated sections and
 * keys turn up in many of the cases.
 */
#include "ProfileIniFile.h"

#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds an ini in memory with no file behind it, so that tests can compare GetText with the text
// they expect.
TProfileIniFile fromText(const char* text)
{
    TProfileIniFile ini;
    ini.SetText(QString::fromUtf8(text));
    return ini;
}

} // namespace

TEST(ProfileIniFile, ReadsTheProfileDialect)
{
    // The text packs the odd cases into one file: a key before the first header, comments with and
    // without indent, matched and unmatched quotes, a repeated key, a line without "=", and a
    // section that returns in another case.
    const TProfileIniFile ini = fromText(
        "orphan=before any section\r\n"
        "[Others]\r\n"
        "  RxTimeOut =  1500 \r\n"
        "; Signtes=9\r\n"
        "   ;Port=5\r\n"
        "Mail=a;b ; not a comment\r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Mixed=\"x'\r\n"
        "Inner=a\"b\"\r\n"
        "rxtimeout=2\r\n"
        "no equals sign\r\n"
        "[ Spaced ]\r\n"
        "k=1\r\n"
        "[others]\r\n"
        "Late=1\r\n");
    EXPECT_EQ(ini.ReadString("Others", "RxTimeOut", "d"), "1500") << "names and values are trimmed";
    EXPECT_EQ(ini.ReadString("OTHERS", "rxTIMEout", "d"), "1500") << "the first of a repeated key wins";
    EXPECT_EQ(ini.ReadString("Others", "Signtes", "d"), "d") << "a comment line is no key";
    EXPECT_EQ(ini.ReadString("Others", "Port", "d"), "d") << "an indented comment is still a comment";
    EXPECT_EQ(ini.ReadString("Others", "Mail", "d"), "a;b ; not a comment");
    EXPECT_EQ(ini.ReadString("Others", "Quoted", "d"), "  spaced  ") << "one pair of quotes goes, blanks inside stay";
    EXPECT_EQ(ini.ReadString("Others", "Single", "d"), "x");
    EXPECT_EQ(ini.ReadString("Others", "Mixed", "d"), "\"x'") << "the two quotes must match";
    EXPECT_EQ(ini.ReadString("Others", "Inner", "d"), "a\"b\"");
    EXPECT_EQ(ini.ReadString("Others", "Late", "d"), "d") << "the first of a repeated section wins";
    EXPECT_EQ(ini.ReadString("Spaced", "k", "d"), "1");
    EXPECT_EQ(ini.ReadString("", "orphan", "d"), "d") << "lines before the first section belong to none";
    // Listing shows what lookup passes over: the repeated section appears with its own spelling,
    // and below the repeated key does too. The line without "=" is not listed as a key.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Others", "Spaced", "others"}));
    EXPECT_EQ(ini.ReadSection("Others"), QStringList({"RxTimeOut", "Mail", "Quoted", "Single", "Mixed", "Inner",
                                                       "rxtimeout"}));
    EXPECT_EQ(ini.ReadSectionValues("Spaced"), QStringList({"k=1"}));
    EXPECT_TRUE(ini.ValueExists("others", "MAIL"));
    EXPECT_FALSE(ini.ValueExists("Others", "no equals sign"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST(ProfileIniFile, TypedReadsFallBackToTheDefault)
{
    const TProfileIniFile ini = fromText(
        "[N]\r\n"
        "dec=-42\r\nhex=0x1F\r\ndollar=$ff\r\nall=0xFFFFFFFF\r\n"
        "junk=12abc\r\nempty=\r\nfloat=1,5\r\nbig=99999999999\r\n"
        "comma=1500,5\r\ndot=1500.5\r\ntrue=true\r\nseven=7\r\nzero=0\r\n");
    // The default 5 differs from the parsed values, so falling back is visible. Hexadecimal input,
    // with 0x or $, may fill all 32 bits, which makes 0xFFFFFFFF read as -1, while a decimal
    // number beyond the range gives the default. "12abc" is refused as a whole and not read as 12.
    const struct
    {
        const char* key;
        int expected;
    } integers[] = {{"dec", -42}, {"hex", 31}, {"dollar", 255}, {"all", -1}, {"junk", 5},
                    {"empty", 5}, {"float", 5}, {"big", 5},     {"missing", 5}};
    for (const auto& row : integers)
        EXPECT_EQ(ini.ReadInteger("N", row.key, 5), row.expected) << row.key;

    // Both separators are read alike, whatever the file was written with.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "comma", 1), 1500.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "dot", 1), 1500.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "junk", 1), 1);

    EXPECT_TRUE(ini.ReadBool("N", "seven", false)) << "any integer but 0 is true";
    EXPECT_FALSE(ini.ReadBool("N", "zero", true));
    // The same key is read with both defaults, since one call alone could not tell a default from
    // a parsed word.
    EXPECT_TRUE(ini.ReadBool("N", "true", true)) << "a word is no integer: the default";
    EXPECT_FALSE(ini.ReadBool("N", "true", false));
}

// Each row edits one file; the rest of it must stay as it stood.
TEST(ProfileIniFile, WritesInPlaceAndKeepsEveryOtherLine)
{
    const struct
    {
        const char* name;
        const char* before;
        // Run on the ini loaded from before; the resulting text must equal after. In the first row
        // the key keeps the spelling KEY but loses its indent and blanks, and "; c" goes too,
        // because text after a semicolon is part of the value.
        std::function<void(TProfileIniFile&)> edit;
        const char* after;
    } rows[] = {
        {"existing key keeps the file's spelling", "[A]\r\n ; note\r\n  KEY = old ; c\r\nz=1\r\n",
         [](TProfileIniFile& ini) { ini.WriteString("a", "key", "new"); },
         "[A]\r\n ; note\r\nKEY=new\r\nz=1\r\n"},
        {"new key after the last non-empty line", "[A]\r\nx=1\r\n; tail\r\n\r\n\r\n[B]\r\n",
         [](TProfileIniFile& ini) { ini.WriteString("A", "y", "2"); },
         "[A]\r\nx=1\r\n; tail\r\ny=2\r\n\r\n\r\n[B]\r\n"},
        {"new key in an empty section", "[A]\r\n\r\n[B]\r\n", [](TProfileIniFile& ini) { ini.WriteInteger("A", "n", 3); },
         "[A]\r\nn=3\r\n\r\n[B]\r\n"},
        {"new section after one empty line", "[A]\r\nx=1", [](TProfileIniFile& ini) { ini.WriteBool("B", "f", true); },
         "[A]\r\nx=1\r\n\r\n[B]\r\nf=1\r\n"},
        {"no second empty line", "[A]\r\nx=1\r\n\r\n", [](TProfileIniFile& ini) { ini.WriteBool("B", "f", false); },
         "[A]\r\nx=1\r\n\r\n[B]\r\nf=0\r\n"},
        {"none in an empty file", "", [](TProfileIniFile& ini) { ini.WriteString("B", "k", "v"); },
         "[B]\r\nk=v\r\n"},
        {"a file made anew has its sections in writing order", "",
         [](TProfileIniFile& ini) {
             // A is written again after B exists. Its second key must join the first one under [A]
             // and not go to the end of the file.
             ini.WriteString("A", "1", "a");
             ini.WriteString("B", "2", "b");
             ini.WriteString("A", "3", "c");
         },
         "[A]\r\n1=a\r\n3=c\r\n\r\n[B]\r\n2=b\r\n"},
        {"erase takes the lines up to the next header", "top\r\n[A]\r\nx=1\r\n; c\r\n\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n",
         [](TProfileIniFile& ini) { ini.EraseSection("a"); }, "top\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n"},
        {"delete removes the first line of the key", "[A]\r\nx=1\r\ny=2\r\nX=3\r\n",
         [](TProfileIniFile& ini) { ini.DeleteKey("A", "x"); }, "[A]\r\ny=2\r\nX=3\r\n"},
        {"deleting what is missing changes nothing", "[A]\r\nx=1\r\n",
         [](TProfileIniFile& ini) {
             // Three ways to miss: an absent key in a present section, a key in an absent section,
             // and an absent section. None of them may create anything.
             ini.DeleteKey("A", "y");
             ini.DeleteKey("B", "x");
             ini.EraseSection("C");
         },
         "[A]\r\nx=1\r\n"},
        {"an appended key repeats one of its name, after the last non-empty line",
         "[A]\r\n1=a\r\n; tail\r\n\r\n[B]\r\n",
         [](TProfileIniFile& ini) {
             // The section is matched without regard to case, but the existing key 1 is not
             // replaced as WriteString would do. For the absent section C the first append creates
             // the header and the second adds a line below it.
             ini.AppendString("a", "1", "b");
             ini.AppendString("C", "1", "c");
             ini.AppendString("C", "1", "d");
         },
         "[A]\r\n1=a\r\n; tail\r\n1=b\r\n\r\n[B]\r\n\r\n[C]\r\n1=c\r\n1=d\r\n"},
        {"LF and CR line ends become CR LF", "[A]\nx=1\ry=2\n", [](TProfileIniFile&) {}, "[A]\r\nx=1\r\ny=2\r\n"},
        {"a float with the given separator, whole values plain", "[A]\r\n",
         [](TProfileIniFile& ini) {
             // The separator is used only where there is a fraction: 1500.5 gives "1500,5", while
             // 50000 gets neither a separator nor zeros after it.
             ini.WriteFloat("A", "f", 1500.5, u',');
             ini.WriteFloat("A", "w", 50000, u',');
         },
         "[A]\r\nf=1500,5\r\nw=50000\r\n"},
    };
    for (const auto& row : rows) {
        // The line-end row has an empty edit, so SetText and GetText alone must turn LF and CR
        // into CR LF. A last line without a line end gains one in the same way.
        TProfileIniFile ini = fromText(row.before);
        row.edit(ini);
        EXPECT_EQ(ini.GetText(), QString::fromUtf8(row.after)) << row.name;
    }
}

TEST(ProfileIniFile, RefusesLinesThatWouldReadBackAsOthers)
{
    // The rows put a line break into each of the three parts, make the key look like a header or a
    // comment, put "=" into it or leave it blank, and close the section name early. The first
    // value, if written, would open a section Others on a line of its own.
    const struct
    {
        QString section;
        QString key;
        QString value;
    } rows[] = {
        {"A", "k", "v\r\n[Others]"}, {"A", "k", "v\nx=1"},  {"A", "k\rx", "v"},   {"A", "[Others]", "v"},
        {"A", " ;k", "v"},           {"A", "k=x", "v"},     {"A", " ", "v"},      {"A\nB", "k", "v"},
        {"A]x", "k", "v"},
    };
    // Section A and key k are already there, so a write that checks too late would show up as a
    // replaced or added line.
    const char* original = "; keep\r\n[A]\r\nk=old\r\n";
    for (const auto& row : rows) {
        TProfileIniFile ini = fromText(original);
        EXPECT_THROW(ini.WriteString(row.section, row.key, row.value), EVX730Excetion)
            << row.section.toStdString() << "/" << row.key.toStdString();
        // WriteString and AppendString run on the same object, and the text is compared after
        // both, so neither may leave half an edit behind.
        EXPECT_THROW(ini.AppendString(row.section, row.key, row.value), EVX730Excetion)
            << row.section.toStdString() << "/" << row.key.toStdString();
        EXPECT_EQ(ini.GetText(), QString::fromUtf8(original)) << "nothing written";
    }
}

TEST(ProfileIniFile, FileRoundTripIsByteExactAndAFailedWriteNamesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("V730Config.ini");
    // Windows-1251 bytes, a comment, an unknown section and a value with ";".
    const QByteArray bytes = "; \xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8\r\n[Plugin]\r\nName=\xc8\xec\xff;2\r\n\r\n"
                             "[Others]\r\nRxTimeOut=1000\r\n";
    WriteFileBytes(path, bytes);

    // The constructor reads the file; the reads below come from memory.
    TProfileIniFile ini(path);
    // The bytes C8 EC FF are this name in Windows-1251, so the code page is converted on loading.
    // Comparing raw bytes after UpdateFile shows that it is converted back.
    EXPECT_EQ(ini.ReadString("Plugin", "Name", ""), QString::fromUtf8("Имя;2"));
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), bytes) << "an untouched file is written back byte for byte";

    // The new value is Cyrillic on purpose: it must be stored as the four bytes D2 E5 F1 F2, one
    // for each letter, while the other lines keep their bytes.
    ini.WriteString("Others", "RxTimeOut", QString::fromUtf8("Тест"));
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("; \xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8\r\n[Plugin]\r\nName=\xc8\xec\xff;2\r\n\r\n"
                                              "[Others]\r\nRxTimeOut=\xd2\xe5\xf1\xf2\r\n"));

    // Opening a file that does not exist is no error and gives an empty text; the section below
    // relies on that for its paths.
    const TProfileIniFile missing(dir.filePath("none.ini"));
    EXPECT_TRUE(missing.GetText().isEmpty());
    EXPECT_TRUE(TProfileIniFile().GetText().isEmpty());

    // A missing folder, or a folder where the file should be: the write
    // fails and names the file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.ini"));
    for (const QString& target : {dir.filePath("missing/x.ini"), dir.filePath("folder.ini")}) {
        // Only a source of text for the copy. It is not written to disk itself.
        TProfileIniFile ini(dir.filePath("none.ini"));
        ini.WriteString("A", "k", "v");
        // Construction and SetText stay outside the try, so the expected error can come only from
        // UpdateFile.
        TProfileIniFile copy(target);
        copy.SetText(ini.GetText());
        try {
            copy.UpdateFile();
            ADD_FAILURE() << "written: " << target.toStdString();
        } catch (const EVX730Excetion& e) {
            // The message holds the whole path as it was passed to the constructor.
            EXPECT_EQ(e.Message(), "Не удалось записать файл: " + target + ".");
        }
    }
    // The failed write must not have removed the folder or put a file in its place.
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.ini")).isDir());
}
