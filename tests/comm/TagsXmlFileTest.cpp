/*
 * Tests the reading of controller tags from a mirrored tags.xml in a temporary folder. The
 * controller's file is a bare run of tag elements; WrapTagsXmlFile adds a declaration and a root,
 * and ReadTagsXml needs that wrapped form. ReadControllerTime is run on the unwrapped text, while
 * ReadTSState wraps the file itself. Values may use a decimal comma, and text is in windows-1251.
 * The last test goes the other way and writes the file that sets the controller's clock.
 */
#include "TagsXmlFile.h"

#include "ControllerFileTree.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray kDeclaration = R"(<?xml version="1.0" encoding="windows-1251" standalone="yes"?>)";

// A file that cannot be opened reads as empty, so a comparison with empty bytes would not tell the
// two apart.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper alone; the calling test records the failure and runs
// on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A mirror whose current-values folder holds the tags file of a test.
class TagsXmlMirror : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the first GetLocalControllerPath call, which builds its paths on this folder.
        controller.LocalMirrorDir = dir.path() + '/';
        ASSERT_TRUE(QDir().mkpath(GetLocalControllerPath(kFolderCurTag)));
    }
    QString TagsFile() const { return GetLocalControllerPath(kFolderCurTag) + "tags.xml"; }
    void PutTags(const QByteArray& body) { WriteBytes(TagsFile(), body); }

    QTemporaryDir dir;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
};

TEST_F(TagsXmlMirror, WrapMakesOneDocumentOnce)
{
    WrapTagsXmlFile(TagsFile());
    EXPECT_FALSE(QFileInfo::exists(TagsFile())) << "a missing file stays missing";

    // The input mixes line ends and lacks the last one. Wrapping turns each into CR LF and keeps
    // the blank line.
    PutTags("<tag N=\"a\"/>\n<tag N=\"b\"/>\r\n\r\n<tag N=\"c\"/>");
    WrapTagsXmlFile(TagsFile());
    const QByteArray wrapped = kDeclaration + "\r\n<tags>\r\n<tag N=\"a\"/>\r\n<tag N=\"b\"/>\r\n\r\n"
                                              "<tag N=\"c\"/>\r\n</tags>\r\n";
    EXPECT_EQ(ReadBytes(TagsFile()), wrapped);
    WrapTagsXmlFile(TagsFile());
    EXPECT_EQ(ReadBytes(TagsFile()), wrapped) << "not wrapped a second time";

    // The declaration is recognised by exact letter case. This upper-case one counts as plain
    // content, so the file is wrapped and the old line ends up inside the root.
    const QByteArray otherCase = QByteArray(kDeclaration).toUpper() + "\r\n<tag N=\"a\"/>\r\n";
    PutTags(otherCase);
    WrapTagsXmlFile(TagsFile());
    EXPECT_EQ(ReadBytes(TagsFile()), kDeclaration + "\r\n<tags>\r\n" + otherCase + "</tags>\r\n");
}

TEST_F(TagsXmlMirror, ReadTagsXmlMatchesNamePartsAndReadsAttributes)
{
    // The first tag also carries an unknown attribute, a lower-case n and a child element; none of
    // them may disturb N or add an entry.
    PutTags("<tag N=\"self\\pin$1\\DI\" V=\"1\" R=\"20240305142530123456\" S=\"20240305142531500000\" "
            "E=\"e\" C=\"c\" X=\"ignored\" n=\"lower\"><inner/></tag>\r\n"
            "<tag N=\"self\\pin$2\\DI\" V=\"0\"/>\r\n<!-- note -->\r\n"
            "<tag N=\"" + Encode1251(u"self\\Счётчик\\AI") + "\" V=\"3,5\"/>\r\n");
    WrapTagsXmlFile(TagsFile());

    // The first part matches pin$1 and pin$2, the second just pin$1, so two tags give three
    // entries, in file order.
    const TXMLTagList tags = ReadTagsXml(TagsFile(), {"self\\pin$", "self\\pin$1"});
    ASSERT_EQ(tags.size(), 3);
    EXPECT_EQ(tags[0].N, "self\\pin$1\\DI");
    EXPECT_EQ(tags[1].N, "self\\pin$1\\DI") << "one entry for every matching part";
    EXPECT_EQ(tags[2].N, "self\\pin$2\\DI");
    EXPECT_EQ(tags[0].V, "1");
    // The stamp has six fraction digits and the text keeps three: 123456 becomes 123.
    EXPECT_EQ(tags[0].R, "05.03.2024 14:25:30,123");
    EXPECT_EQ(tags[0].S, "05.03.2024 14:25:31,500");
    EXPECT_NEAR(tags[0].STime.Value(),
                TDateTime::FromDateTime(QDate(2024, 3, 5), QTime(14, 25, 31, 500))->Value(), 1e-9);
    EXPECT_EQ(tags[0].E, "e");
    EXPECT_EQ(tags[0].C, "c");
    EXPECT_TRUE(tags[2].R.isEmpty()) << "an absent attribute leaves its field empty";
    EXPECT_EQ(tags[2].STime, TDateTime());

    // The part is Unicode and the file windows-1251, so a match shows that the name was decoded. V
    // stays as text, comma included.
    const TXMLTagList cyrillic = ReadTagsXml(TagsFile(), {QString::fromUtf8("Счётчик")});
    ASSERT_EQ(cyrillic.size(), 1);
    EXPECT_EQ(cyrillic[0].V, "3,5");
    EXPECT_TRUE(ReadTagsXml(TagsFile(), {"SELF"}).isEmpty()) << "parts are matched with letter case";
}

TEST_F(TagsXmlMirror, ReadTagsXmlGivesNothingForABrokenOrForeignDocument)
{
    // Several rows hold a complete matching tag before the document breaks, so an empty list shows
    // that partial results are thrown away. The DTD row would match "a" if its entity were
    // expanded.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"bare tags, never wrapped", "<tag N=\"a\"/>\r\n<tag N=\"a\"/>\r\n"},
        {"another root", kDeclaration + "\r\n<values><tag N=\"a\"/></values>\r\n"},
        {"cut off", kDeclaration + "\r\n<tags><tag N=\"a\"/>\r\n<tag N=\"a\""},
        {"unclosed root", kDeclaration + "\r\n<tags><tag N=\"a\"/>\r\n"},
        {"an entity from a DTD", kDeclaration + "\r\n<!DOCTYPE tags [<!ENTITY x \"a\">]>\r\n"
                                                "<tags><tag N=\"&x;\"/></tags>\r\n"},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        PutTags(row.bytes);
        EXPECT_TRUE(ReadTagsXml(TagsFile(), {"a"}).isEmpty()) << row.what;
    }
    EXPECT_TRUE(ReadTagsXml(dir.filePath("missing.xml"), {"a"}).isEmpty());
}

TEST_F(TagsXmlMirror, ControllerTimeFromBothStampForms)
{
    const TDateTime expected = *TDateTime::FromDateTime(QDate(2024, 3, 5), QTime(14, 25, 30, 123));
    for (const char* value : {"20240305142530123456", "20240305142530.123456"}) {
        // The wanted tag is not the first and has V before N, so neither position may matter.
        PutTags(QByteArray("<tag N=\"self\\Other\\AI\" V=\"1\"/>\r\n<tag V=\"") + value
                + "\" N=\"self\\SrvTSCurrentTime\\AI\"/>\r\n");
        EXPECT_EQ(ReadControllerTime(TagsFile()), expected) << value;
    }

    // Input without a usable stamp gives the zero time and no exception. The short value has 14
    // digits, the date and time without a fraction.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } zeros[] = {
        {"empty", ""},
        {"no tag", "<tag V=\"20240305142530123456\" N=\"self\\Other\\AI\"/>"},
        {"no <", "V=\"20240305142530123456\" N=\"self\\SrvTSCurrentTime\\AI\""},
        {"short value", "<tag N=self\\SrvTSCurrentTime\\AI V=\"20240305142530\"/>"},
    };
    for (const auto& row : zeros) {
        PutTags(row.bytes);
        EXPECT_EQ(ReadControllerTime(TagsFile()), TDateTime()) << row.what;
    }
    EXPECT_EQ(ReadControllerTime(dir.filePath("missing.xml")), TDateTime());

    // Long enough to be parsed, but the month digits are 00. Unlike the rows above this throws, so
    // a caller must be ready for both outcomes.
    PutTags("<tag V=\"20240005142530123456\" N=\"self\\SrvTSCurrentTime\\AI\"/>");
    EXPECT_THROW(ReadControllerTime(TagsFile()), EConvertError) << "month 0";
}

TEST_F(TagsXmlMirror, TimeCorrectionRemainNeedsExactlyOneNumber)
{
    // The number is scaled by a million, with comma or point accepted: 1,25 gives 1250000. A
    // result of 0 is ambiguous, and the found flag alone separates a real 0 from text, a duplicate
    // tag or no tag.
    const struct
    {
        QByteArray tags;
        int remain;
        bool found;
    } rows[] = {
        {"<tag N=\"self\\SrvTSCorrectionRemain\\AI\" V=\"1,25\"/>", 1250000, true},
        {"<tag N=\"self\\SrvTSCorrectionRemain\\AI\" V=\"-0.5\"/>", -500000, true},
        {"<tag N=\"self\\SrvTSCorrectionRemain\\AI\" V=\"0\"/>", 0, true},
        {"<tag N=\"self\\SrvTSCorrectionRemain\\AI\" V=\"much\"/>", 0, false},
        {"<tag N=\"self\\SrvTSCorrectionRemain\\AI\" V=\"1\"/><tag N=\"self\\SrvTSCorrectionRemain\\AI\" V=\"2\"/>", 0,
         false},
        {"<tag N=\"self\\Other\\AI\" V=\"1\"/>", 0, false},
    };
    for (const auto& row : rows) {
        PutTags(row.tags);
        // Starts as the opposite of the expected value, so a flag that is never written fails the
        // test.
        bool found = !row.found;
        EXPECT_EQ(ReadTimeCorrectionRemain(&found), row.remain) << row.tags.constData();
        EXPECT_EQ(found, row.found) << row.tags.constData();
    }
    QFile::remove(TagsFile());
    bool found = true;
    EXPECT_EQ(ReadTimeCorrectionRemain(&found), 0);
    EXPECT_FALSE(found);
}

TEST_F(TagsXmlMirror, TSStateSetsRegistersOneToSix)
{
    // The digit after pin$ picks the register, and pin$1 goes to index 0. Pins 7 and x have no
    // register and must be skipped, not written past the sixth.
    PutTags("<tag N=\"self\\pin$1\\DI\" V=\"1\" R=\"20240305142530123456\"/>\r\n"
            "<tag N=\"self\\pin$6\\DI\" V=\"0,6\"/>\r\n"
            "<tag N=\"self\\pin$7\\DI\" V=\"1\"/>\r\n"
            "<tag N=\"self\\pin$x\\DI\" V=\"1\"/>\r\n"
            "<tag N=\"self\\pin$3\\DI\" V=\"on\"/>\r\n");
    TV730TSState registers;
    // Pin 2 has no tag in the file, so this entry shows what happens to old contents: the text
    // survives and Present is 0.
    registers[1] = {0, 1, "kept"};
    ReadTSState(registers);
    EXPECT_EQ(registers[0].Present, 1);
    EXPECT_EQ(registers[0].Value, 1);
    EXPECT_EQ(registers[0].RText, "05.03.2024 14:25:30,123");
    EXPECT_EQ(registers[1].Present, 0);
    EXPECT_EQ(registers[1].RText, "kept");
    // A tag with an unreadable value still counts as present, so Present does not promise a
    // meaningful Value.
    EXPECT_EQ(registers[2].Present, 1);
    EXPECT_EQ(registers[2].Value, 0) << "not a number";
    EXPECT_EQ(registers[3].Present, 0);
    EXPECT_EQ(registers[4].Present, 0);
    EXPECT_EQ(registers[5].Present, 1);
    // The value 0,6 arrives as 1, not cut to 0.
    EXPECT_EQ(registers[5].Value, 1);
    EXPECT_EQ(registers[5].RText, "");
    EXPECT_TRUE(ReadBytes(TagsFile()).startsWith(kDeclaration)) << "the mirrored file is wrapped";
}

TEST_F(TagsXmlMirror, SetDateTimeFileHoldsMicrosecondsPlusOne)
{
    const QString file = GetLocalControllerPath(kFolderCurTag) + "SrvTsDateTime.txt";
    // Longer than the 18 bytes written next, so a file that was not truncated would show a
    // leftover tail.
    WriteBytes(file, "old content that is longer\r\n");
    WriteSetDateTimeFile(*TDateTime::FromDateTime(QDate(2024, 3, 5), QTime(14, 25, 30, 250)));
    // The time is taken as UTC: 14:25:30 on that day is 1709648730 s since 1970, the 250 ms add
    // 250000 microseconds, and 1 is added at the end.
    EXPECT_EQ(ReadBytes(file), "1709648730250001\r\n");
}

} // namespace
