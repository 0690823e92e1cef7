// The map objects file: what it keeps of each node, and the files it must
// refuse rather than half read.

#include "RIMMapFile.h"

#include "V730Exception.h"

#include <gtest/gtest.h>

namespace {

// Pen and brush get different values, so a mix-up of the two would show in the comparison.
// Selectable follows Movable and Resizable is its opposite, so a list with both kinds of node
// takes these three flags through both values.
TRIMMapNodeData Node(const QString& text, int tag, QRect bounds, bool movable)
{
    TRIMMapNodeData node;
    node.Text = text;
    node.Tag = tag;
    node.Bounds = bounds;
    node.Pen = 0x123456;
    node.Brush = 0xABCDEF;
    node.Movable = movable;
    node.Resizable = !movable;
    node.Selectable = movable;
    node.CaptionShown = false;
    return node;
}

TEST(RIMMapFileTest, NodesComeBackAsTheyWereSaved)
{
    // Quotes, angle brackets and the ampersand in the last text must survive the XML. Its corner
    // at -1000000 and 1000000 must still load, while the next test has a left of 1000001 refused.
    const QList<TRIMMapNodeData> nodes {Node("", 10, QRect(0, 0, 1024, 768), false),
                                        Node("VX730", 0, QRect(0, 0, 16, 16), true),
                                        Node("1001-12 \"<&>\"", 0, QRect(-1000000, 1000000, 16, 16), true)};
    const QByteArray saved = RIMMapFile::Save(nodes);
    EXPECT_TRUE(saved.contains("#123456")) << saved.toStdString();
    EXPECT_EQ(RIMMapFile::Load(saved), nodes);
    EXPECT_EQ(RIMMapFile::Save(RIMMapFile::Load(saved)), saved);
    EXPECT_TRUE(RIMMapFile::Load(RIMMapFile::Save({})).isEmpty());
}

TEST(RIMMapFileTest, AnythingButOurOwnFormatIsRefused)
{
    // The cases below edit this text with replace, which changes nothing when it finds no match,
    // so their search strings must keep to the spelling and spacing used here.
    const QByteArray node = R"(<node text="a" tag="0" left="1" top="2" width="16" height="16" pen="#000000" )"
                            R"(brush="#FFFFFF" movable="1" resizable="0" selectable="1" caption="0"/>)";
    const auto file = [](const QByteArray& body) { return "<rim_map version=\"1\">" + body + "</rim_map>"; };
    QByteArray tooMany = "<rim_map version=\"1\">";
    // Counting up to and including MaxNodes gives one node more than the limit.
    for (int i = 0; i <= RIMMapFile::MaxNodes; ++i)
        tooMany += node;
    tooMany += "</rim_map>";
    // The binary case passes its length because a plain C string would end at the zero byte inside
    // it.
    const QList<std::pair<const char*, QByteArray>> cases {
        {"empty", ""},
        {"binary stream of another program", QByteArray("TPF0\x0bTSimpleGraph\x00\x01", 18)},
        {"other root", "<map version=\"1\"/>"},
        {"other version", "<rim_map version=\"2\"/>"},
        {"DTD", "<!DOCTYPE rim_map [<!ENTITY x \"y\">]><rim_map version=\"1\"/>"},
        {"unknown element", file("<link/>")},
        {"text", file("x")},
        {"cut short", file(node).chopped(5)},
        {"named colour", file(QByteArray(node).replace("#000000", "red"))},
        {"short colour", file(QByteArray(node).replace("#000000", "#000"))},
        {"coordinate too far", file(QByteArray(node).replace("left=\"1\"", "left=\"1000001\""))},
        {"negative size", file(QByteArray(node).replace("width=\"16\"", "width=\"-1\""))},
        {"missing tag", file(QByteArray(node).replace("tag=\"0\" ", ""))},
        {"flag not 0 or 1", file(QByteArray(node).replace("movable=\"1\"", "movable=\"yes\""))},
        {"too many nodes", tooMany},
    };
    // The unedited node has to load, otherwise the edited ones could be refused for a reason other
    // than the edit.
    EXPECT_EQ(RIMMapFile::Load(file(node)).size(), 1);
    for (const auto& [name, bytes] : cases)
        EXPECT_THROW(RIMMapFile::Load(bytes), EVX730Excetion) << name;
}

} // namespace
