// The topology text: what a load takes from it, the exact bytes a save writes,
// escaping both ways, malformed texts, and the Windows-1251 files.

#include "V730RIMTopology.h"

#include "Cp1251.h"
#include "TestFiles.h"
#include "V730Exception.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Root ends with a line break and RootEnd does not, so the exact comparisons also settle that a
// saved text has no break at its end.
const QString Root = QStringLiteral("<configurator_state version=\"1.0\" encoding=\"utf-8\">\r\n");
const QString RootEnd = QStringLiteral("</configurator_state>");

// The text a save writes for these element lines.
QString Saved(const QStringList& lines)
{
    QString text = Root;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text + RootEnd;
}

// EXPECT is used because a googletest ASSERT cannot stand in a function that returns a value. The
// caller gets whatever error text the load wrote.
QString LoadError(TRIMConfig& config, const QString& text)
{
    QString error;
    EXPECT_FALSE(config.LoadFromXML(text, &error)) << text.toStdString();
    return error;
}

} // namespace

TEST(V730RIMTopologyXml, LoadsEveryKindAndWritesItBackInListOrder)
{
    // One element a line with an XML declaration, a skipped element with
    // content, stats on a meter, duplicate node and repeater ids (in another
    // case) and rows without a route number.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<configurator_state version=\"1.0\" encoding=\"utf-8\">\n"
        "  <plm_net unit_id=\"10-70\" l_address=\"2\" address_485=\"7\" l_group=\"1\" phase=\"A\" stats=\"ok\"/>\n"
        "  <plm_net unit_id=\"9-70\" l_address=\"1\" address_485=\"8\" l_group=\"1\" phase=\"B\"/>\n"
        "  <stats><plm_net unit_id=\"5-70\"/></stats>\n"
        "  <node node_id=\"2\" repeator1=\"9-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>\n"
        "  <node node_id=\"10\" repeator1=\"10-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>\n"
        "  <node node_id=\"2\" repeator1=\"dropped\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>\n"
        "  <repitor unit_id=\"9-70\" node_id=\"10\"/>\n"
        "  <repitor unit_id=\"9-70\" node_id=\"dropped\"/>\n"
        "  <repitor unit_id=\"10-70\" node_id=\"2\"/>\n"
        "  <route route_id=\"2\" node_id=\"2\" index_r=\"0\" mask=\"1\"/>\n"
        "  <route node_id=\"10\" index_r=\"0\" mask=\"0\"/>\n"
        "  <route route_id=\"\" node_id=\"10\" index_r=\"1\" mask=\"0\"/>\n"
        "  <list_route unit_id=\"9-70\" ind_relaying=\"0\" route=\"2\"/>\n"
        "  <list_route unit_id=\"10-70\" ind_relaying=\"1\" route=\"2\"/>\n"
        "</configurator_state>\n");
    // The input is indented and uses bare line feeds, whereas the save writes no indentation and
    // ends its lines with CR LF, so the text below cannot be a mere copy of the input.
    TRIMConfig config;
    ASSERT_TRUE(config.LoadFromXML(text));

    EXPECT_EQ(config.PlmNets().GetCount(), 2) << "elements inside a skipped element are not records";
    EXPECT_EQ(config.Nodes().GetCount(), 2);
    EXPECT_EQ(config.Repitors().GetCount(), 2);
    EXPECT_EQ(config.Nodes().FindById("2")->GetRepeater(0), "9-70") << "the first node of an id stays";
    EXPECT_EQ(config.Repitors().FindById("9-70")->node_id(), "10");
    // The stats text is loaded but absent from the saved text below, so it does not survive a save
    // and reload, and it leaves the check state at none. In that text meters are ordered by serial
    // number, 9 before 10, but nodes and repeaters by text, "10" before "2".
    EXPECT_EQ(config.PlmNets().FindById("10-70")->stats(), "ok");
    EXPECT_EQ(config.PlmNets().FindById("10-70")->CheckState(), TPlmNet::CheckNone);

    // Rows without a route number take the smallest one free at their turn:
    // 1 (2 is taken), then 3.
    EXPECT_EQ(config.SaveToXML(),
              Saved({"<plm_net unit_id=\"9-70\" l_address=\"1\" address_485=\"8\" l_group=\"1\" phase=\"B\"/>",
                     "<plm_net unit_id=\"10-70\" l_address=\"2\" address_485=\"7\" l_group=\"1\" phase=\"A\"/>",
                     "<node node_id=\"10\" repeator1=\"10-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                     "<node node_id=\"2\" repeator1=\"9-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                     "<repitor unit_id=\"10-70\" node_id=\"2\"/>",
                     "<repitor unit_id=\"9-70\" node_id=\"10\"/>",
                     "<route route_id=\"1\" node_id=\"10\" index_r=\"0\" mask=\"0\"/>",
                     "<route route_id=\"2\" node_id=\"2\" index_r=\"0\" mask=\"1\"/>",
                     "<route route_id=\"3\" node_id=\"10\" index_r=\"1\" mask=\"0\"/>",
                     "<list_route unit_id=\"10-70\" ind_relaying=\"1\" route=\"2\"/>",
                     "<list_route unit_id=\"9-70\" ind_relaying=\"0\" route=\"2\"/>"}));
}

TEST(V730RIMTopologyXml, DuplicateIdsCompareWithoutCaseAndMissingAttributesAreEmpty)
{
    TRIMConfig config;
    // The root may have any name, here x. The second node and the second repeater differ from the
    // first in case alone and are dropped with their values.
    ASSERT_TRUE(config.LoadFromXML("<x><node node_id=\"a\"/><node node_id=\"A\" repeator1=\"m\"/>"
                                   "<repitor unit_id=\"r-1\"/><repitor unit_id=\"R-1\" node_id=\"a\"/></x>"));
    ASSERT_EQ(config.Nodes().GetCount(), 1);
    ASSERT_EQ(config.Repitors().GetCount(), 1);
    const TNode* node = config.Nodes().GetItem(0);
    EXPECT_EQ(node->node_id(), "a");
    // The text is empty because the kept node has no repeator1 attribute. The "m" belonged to the
    // dropped duplicate.
    EXPECT_EQ(node->GetRepeater(0), "");
    // A slot is free only when it holds "n", so four empty slots give 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(node->UsedMask(), 15) << "empty slot texts count as used";
    EXPECT_EQ(config.Repitors().GetItem(0)->node_id(), "");
}

TEST(V730RIMTopologyXml, EqualKeysKeepTheirFileOrder)
{
    TRIMConfig config;
    // The ids 7-70, 007-5 and 7 all have the serial number 7. The phases record the file order so
    // that it can be checked after sorting.
    ASSERT_TRUE(config.LoadFromXML("<r><plm_net unit_id=\"7-70\" phase=\"first\"/><plm_net unit_id=\"x\"/>"
                                   "<plm_net unit_id=\"007-5\" phase=\"second\"/><plm_net unit_id=\"7\" phase=\"third\"/></r>"));
    QStringList order;
    for (const TPlmNet* meter : config.PlmNets().Items())
        order << meter->unit_id();
    EXPECT_EQ(order, (QStringList{"x", "7-70", "007-5", "7"})) << "x has serial number 0";
    // Among equal keys the lookup returns the earliest one in the file. Kind 99 is not compared.
    EXPECT_EQ(config.PlmNets().FindById("7-99")->phase(), "first");
}

TEST(V730RIMTopologyXml, TheWalkStopsAtTheFirstNodeWithoutAttributes)
{
    const QString meter = QStringLiteral("<plm_net unit_id=\"%1\"/>");
    // The fragment goes between two meters. A count of 2 means the walk got past it, 1 that it
    // ended there without reporting an error. In the rows with 2, the unit 9 inside the fragment
    // is not read as a meter; if it were, the count would be 3.
    struct Case
    {
        const char* between;
        int meters;
    } cases[] = {
        {"\r\n\t ", 2},
        {"<other a=\"1\"><plm_net unit_id=\"9\"/></other>", 2},
        {"<PLM_NET unit_id=\"9\"/>", 2},
        {"<!-- comment -->", 1},
        {"text", 1},
        {"<![CDATA[ ]]>", 1},
        {"<?pi data?>", 1},
        {"&#65;", 1},
    };
    for (const Case& c : cases) {
        TRIMConfig config;
        // The load succeeds even where the walk stops early, so the count is the one sign that the
        // second meter was not read.
        ASSERT_TRUE(config.LoadFromXML("<root>\n" + meter.arg(1) + QString::fromUtf8(c.between) + meter.arg(2) + "</root>"))
            << c.between;
        EXPECT_EQ(config.PlmNets().GetCount(), c.meters) << c.between;
    }
    TRIMConfig config;
    // Comments outside the root do not disturb the load, and an empty root gives an empty model.
    ASSERT_TRUE(config.LoadFromXML("<!-- before --><root/><!-- after -->"));
    EXPECT_EQ(config.SaveToXML(), Root + RootEnd);
}

TEST(V730RIMTopologyXml, MalformedTextsNameTheirLineAndKeepTheModel)
{
    // Each case starts from a model that already holds a meter, so a failed load that clears or
    // half fills it shows up in the saved text.
    const QString kept = QStringLiteral("<r><plm_net unit_id=\"1-70\" l_address=\"3\"/></r>");
    struct Case
    {
        const char* text;
        int line;
    } cases[] = {
        {"", 1},
        {"   \n  ", 2},
        {"<r>\n<plm_net unit_id=\"2\">\n</r>", 3},
        {"<r>\n<plm_net unit_id=\"A&B\"/>\n</r>", 2},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r><plm_net unit_id=\"&e;\"/></r>", 1},
        {"<r/>\n<r/>", 2},
        {"<r/>\ntail", 2},
        {"<r>\n\n<plm_net unit_id=\"&undeclared;\"/></r>", 3},
        {"<r><plm_net unit_id=\"1\" unit_id=\"2\"/></r>", 1},
        {"<r>\n<plm_net unit_id=\"1\"/>", 2},
    };
    for (const Case& c : cases) {
        TRIMConfig config;
        ASSERT_TRUE(config.LoadFromXML(kept));
        const QString before = config.SaveToXML();
        // LoadError also expects the load to fail, so both the result and the message are checked.
        EXPECT_EQ(LoadError(config, QString::fromUtf8(c.text)),
                  QString::fromUtf8("Не удалось загрузить топологию сети: ошибка XML в строке %1.").arg(c.line))
            << c.text;
        EXPECT_EQ(config.SaveToXML(), before) << c.text;
    }
}

TEST(V730RIMTopologyXml, ValuesAreEscapedAndReadBackEqual)
{
    TRIMConfig config;
    // The sample holds the characters with a meaning in XML, the tab and both line break
    // characters, and letters outside ASCII.
    const QString awkward = QString::fromUtf8("a&b<c>d\"e'f\tg\nh\ri  Ё");
    ASSERT_TRUE(config.SyncDevice("5-70", awkward, "", "x'y", false, "", ""));
    const QString saved = config.SaveToXML();
    // An apostrophe needs no escape because values stand in double quotes. Tab, line feed and
    // carriage return become character references, since an XML parser turns the raw characters in
    // an attribute into spaces and the value would not read back equal.
    EXPECT_EQ(saved, Saved({QString::fromUtf8("<plm_net unit_id=\"5-70\" l_address=\"\" address_485=\"a&amp;b&lt;c&gt;"
                                              "d&quot;e'f&#9;g&#10;h&#13;i  Ё\" l_group=\"\" phase=\"x'y\"/>")}));

    TRIMConfig again;
    ASSERT_TRUE(again.LoadFromXML(saved));
    EXPECT_EQ(again.PlmNets().GetItem(0)->address_485(), awkward);
    EXPECT_EQ(again.PlmNets().GetItem(0)->phase(), "x'y");
    // Saving again must give the same text, so escapes are not applied a second time to
    // themselves.
    EXPECT_EQ(again.SaveToXML(), saved);
}

TEST(V730RIMTopologyXml, CharactersXmlCannotCarryBecomeQuestionMarks)
{
    TRIMConfig config;
    QString value = QStringLiteral("a");
    value += QChar(0x01);
    value += QChar(0xFFFE);
    value += QChar(0xD800);  // a lone surrogate
    // The "b" keeps the lone surrogate apart from the valid pair that follows. That pair forms a
    // real character and must stay.
    value += QStringLiteral("b");
    value += QString::fromUcs4(U"\U0001F600");
    ASSERT_TRUE(config.SyncDevice("5-70", value, "", "", false, "", ""));
    const QString saved = config.SaveToXML();
    EXPECT_TRUE(saved.contains(QStringLiteral("address_485=\"a???b") + QString::fromUcs4(U"\U0001F600") + "\""))
        << saved.toStdString();

    TRIMConfig again;
    ASSERT_TRUE(again.LoadFromXML(saved));
    // Question marks are ordinary text, so a second save changes nothing more.
    EXPECT_EQ(again.SaveToXML(), saved);
}

TEST(V730RIMTopologyXml, RecordsAndListsAsElementText)
{
    TRIMConfig config;
    // The value is loaded as "a&" and written escaped again. The records arrive as b, a& and are
    // listed in sorted order.
    ASSERT_TRUE(config.LoadFromXML("<r><repitor unit_id=\"b\" node_id=\"1\"/><repitor unit_id=\"a&amp;\" node_id=\"2\"/></r>"));
    // A single record has no line break after it, while ToText ends every record with CR LF.
    EXPECT_EQ(config.Repitors().GetItem(0)->ToXML(), "<repitor unit_id=\"a&amp;\" node_id=\"2\"/>");
    EXPECT_EQ(config.Repitors().ToText(),
              "<repitor unit_id=\"a&amp;\" node_id=\"2\"/>\r\n<repitor unit_id=\"b\" node_id=\"1\"/>\r\n");
    EXPECT_EQ(config.Routes().ToText(), "");
}

TEST(V730RIMTopologyXml, FilesAreWindows1251AndAFailedWriteKeepsTheOldFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("rim1.xml");
    TRIMConfig config;
    ASSERT_TRUE(config.SyncDevice("5-70", "1", "", QString::fromUtf8("фаза А"), false, "", ""));
    config.SaveToXMLFile(path);
    const QByteArray bytes = ReadFileBytes(path);
    // The bytes on disk are the saved text in Windows-1251, even though the root element's
    // encoding attribute reads utf-8.
    EXPECT_EQ(bytes, Encode1251(config.SaveToXML()));
    // The Cyrillic phase takes one byte a letter: ф is F4, а is E0, з is E7 and the capital А is
    // C0.
    EXPECT_TRUE(bytes.contains("phase=\"\xF4\xE0\xE7\xE0 \xC0\""));

    TRIMConfig loaded;
    loaded.LoadFromXMLFile(path);
    EXPECT_EQ(loaded.PlmNets().GetItem(0)->phase(), QString::fromUtf8("фаза А"));

    const QString missing = tmp.filePath("none.xml");
    try {
        // The file variant reports failure by exception, unlike LoadFromXML, which returns false.
        // ADD_FAILURE marks the test as failed if nothing is thrown.
        loaded.LoadFromXMLFile(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Не удалось загрузить файл: ") + missing + ".");
    }
    // The meter loaded earlier is still there, so a failed open leaves the model alone.
    EXPECT_EQ(loaded.PlmNets().GetCount(), 1);

    const QString broken = tmp.filePath("broken.xml");
    WriteFileBytes(broken, "<r>\r\n<plm_net/>\r\n");
    try {
        loaded.LoadFromXMLFile(broken);
        ADD_FAILURE() << "a broken file loaded";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Не удалось загрузить топологию сети: ошибка XML в строке 3."));
    }
    EXPECT_EQ(loaded.PlmNets().GetCount(), 1);

    // The write goes through a temporary file beside the target whose name is
    // longer than the target's: at the longest name a folder allows, only the
    // temporary file cannot be made, and the old file must stay as it was.
    const QString longest = tmp.filePath(QString(251, u'r') + ".xml");
    WriteFileBytes(longest, "old");
    try {
        config.SaveToXMLFile(longest);
        ADD_FAILURE() << "the write succeeded";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Не удалось записать файл: ") + longest + ".");
    }
    // The old content shows that the target is not opened or emptied before the temporary file
    // exists.
    EXPECT_EQ(ReadFileBytes(longest), "old");
}
