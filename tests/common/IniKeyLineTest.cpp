// An INI file another program owns edited in place: the key's line set, every
// other byte kept; what would not read back refused with the file unchanged.

#include "IniKeyLine.h"

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A file another program owns keeps every byte but the key's line: its line
// breaks, empty lines, comments and blanks, and its other sections.
TEST(IniKeyLine, OnlyTheKeysLineChanges)
{
    // The rows fix these rules. Section and key names match in any letter case, and the first
    // match wins. A replaced line is written afresh as key=value, so its indent, spacing and
    // trailing comment go. A missing key goes after the section's last key line, before any blank
    // lines or comments that follow, or directly under the header if there is no key line. A
    // missing section is added at the end.
    const struct
    {
        const char* Name;
        const char* File;
        const char* Value;
        // Added lines use the line break the file already has, and CRLF when the file is empty. A
        // key added after a last line without a break leaves the end without one too.
        const char* Expected;
    } cases[] = {
        {"the key's line replaced, LF lines", "; zones\n[/s]\nability = 0\n  Demand = old ; was\n[/s/list]\n1=a\n",
         "new", "; zones\n[/s]\nability = 0\ndemand=new\n[/s/list]\n1=a\n"},
        {"a value with a blank is quoted", "[/s]\r\ndemand=old\r\n", "America/New York",
         "[/s]\r\ndemand=\"America/New York\"\r\n"},
        {"a missing key after the section's last line", "[/s]\r\nability=0\r\n\r\n; list\r\n[/t]\r\n", "x",
         "[/s]\r\nability=0\r\ndemand=x\r\n\r\n; list\r\n[/t]\r\n"},
        {"a missing key in a section without lines", "[/t]\n[/s]", "x", "[/t]\n[/s]\ndemand=x"},
        {"the first of a repeated section", "[/S]\rdemand=1\r[/s]\rdemand=2\r", "x", "[/S]\rdemand=x\r[/s]\rdemand=2\r"},
        {"the same key in another section stays", "[/t]\ndemand=1\n", "x", "[/t]\ndemand=1\n[/s]\ndemand=x\n"},
        {"a new section after a last line without its break", "[/t]\r\nk=1", "x", "[/t]\r\nk=1\r\n[/s]\r\ndemand=x\r\n"},
        {"an empty file", "", "x", "[/s]\r\ndemand=x\r\n"},
        {"a section line with blanks around is no section", " [/s]\n[/s]\ndemand=1\n", "x", " [/s]\n[/s]\ndemand=x\n"},
        {"a commented-out key stays", "[/s]\n;demand=1\n", "x", "[/s]\ndemand=x\n;demand=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray written = IniWithKeyLine(QByteArray(c.File), "/s", "demand", QString::fromUtf8(c.Value));
        EXPECT_EQ(written, QByteArray(c.Expected));
        TV730IniFile read;
        // Reading the result back checks the quoting as well: the quotes around America/New York
        // must be gone from the value.
        read.LoadBytes(written);
        EXPECT_EQ(read.ReadString("/s", "demand", "?"), QString::fromUtf8(c.Value)) << "the load finds the line written";
    }

    // Windows-1251 stays so, a file with the UTF-8 mark stays UTF-8.
    EXPECT_EQ(IniWithKeyLine(Encode1251(u"[/s]\nимя=Ёж\n"), "/s", "demand", QString::fromUtf8("Ёлка")),
              Encode1251(u"[/s]\nимя=Ёж\ndemand=Ёлка\n"));
    EXPECT_EQ(IniWithKeyLine(QByteArray("\xEF\xBB\xBF[/s]\n") + QString::fromUtf8("имя=Ёж\n").toUtf8(), "/s", "demand",
                             QString::fromUtf8("Ω")),
              QByteArray("\xEF\xBB\xBF[/s]\n") + QString::fromUtf8("имя=Ёж\ndemand=Ω\n").toUtf8());
}

TEST(IniKeyLine, TheFileKeepsWhatWouldNotReadBack)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("tz.ini");
    const QByteArray before = "[/s]\ndemand=old\n";
    WriteFileBytes(name, before);
    // A line break would split the value over two lines. Ω has no code in Windows-1251, which is
    // the encoding used here because the file lacks the UTF-8 mark.
    for (const QString& value : {QStringLiteral("a\nb"), QString::fromUtf8("Ω")}) {
        SCOPED_TRACE(value.toStdString());
        try {
            IniUpdateKeyLine(name, "/s", "demand", value);
            // Unlike FAIL, this does not leave the test, so the file's bytes are still compared
            // and the next value is still tried.
            ADD_FAILURE() << "written";
        } catch (const EVX730Excetion& error) {
            // The text after the path gives the reason, which differs between the two values, so
            // just the beginning is compared.
            EXPECT_TRUE(error.Message().startsWith("Не удалось записать файл: " + name + ". ")) << error.Message().toStdString();
        }
        EXPECT_EQ(ReadFileBytes(name), before);
    }
    IniUpdateKeyLine(name, "/s", "demand", "new");
    EXPECT_EQ(ReadFileBytes(name), "[/s]\ndemand=new\n");
    // A missing file is created with the section and the key, but a missing folder is not created
    // and raises the exception, as the last check shows.
    const QString made = tmp.filePath("new.ini");
    IniUpdateKeyLine(made, "/s", "demand", "x");
    EXPECT_EQ(ReadFileBytes(made), "[/s]\r\ndemand=x\r\n");
    EXPECT_THROW(IniUpdateKeyLine(tmp.filePath("no/folder/x.ini"), "/s", "demand", "x"), EVX730Excetion);
}
