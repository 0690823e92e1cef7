/*
 * Turns a list of map nodes into XML bytes and back. Save writes one empty element per node with
 * its data in attributes, and Load walks the token stream and has readNode check and convert those
 * attributes. Every refusal goes through fail, which throws, so a caller of Load gets either the
 * full list or an exception, not a partial list. A change to an attribute's name or form has to be
 * made in both Save and readNode.
 */
#include "RIMMapFile.h"

#include "V730Exception.h"

#include <QXmlStreamReader>
#include <cctype>
#include <QXmlStreamWriter>

namespace {

const QString kRoot = QStringLiteral("rim_map");
const QString kNode = QStringLiteral("node");
const QString kVersion = QStringLiteral("1");

// Because it is marked noreturn, readFlag can end with this call and needs no return value after
// it.
[[noreturn]] void fail(const QString& why)
{
    throw EVX730Excetion(QStringLiteral("Неверный формат файла объектов карты: %1").arg(why));
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

int coordinate(const QXmlStreamAttributes& attributes, const QString& name)
{
    bool ok = false;
    // A missing attribute gives an empty view, which does not convert, so it is refused just like
    // text that is not a number.
    const int value = attributes.value(name).toInt(&ok);
    if (!ok || value < -RIMMapFile::MaxCoordinate || value > RIMMapFile::MaxCoordinate)
        fail(QStringLiteral("координата %1").arg(name));
    return value;
}

bool readFlag(const QXmlStreamAttributes& attributes, const QString& name)
{
    // Only the exact texts that flag() writes are accepted; "true" or a missing attribute is
    // refused.
    const QStringView value = attributes.value(name);
    if (value == u"1")
        return true;
    if (value == u"0")
        return false;
    fail(QStringLiteral("признак %1").arg(name));
}

QString colourText(quint32 rgb)
{
    // The mask drops anything above the low 24 bits and the padding keeps six digits, so 0xFF
    // becomes "#0000FF".
    return u'#' + QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

quint32 readColour(const QXmlStreamAttributes& attributes, const QString& name)
{
    const QStringView text = attributes.value(name);
    bool ok = text.size() == 7 && text.startsWith(u'#');
    // The test for ASCII comes first because isxdigit is undefined for values beyond unsigned
    // char. A wrong length has already cleared ok, so the loop is then skipped.
    for (qsizetype i = 1; ok && i < text.size(); ++i)
        ok = text[i].unicode() < 128 && isxdigit(text[i].unicode()) != 0;
    if (!ok)
        fail(QStringLiteral("цвет %1").arg(name));
    // Six verified hex digits cannot fail to convert, so no result flag is needed: "#0000FF" gives
    // 255.
    return text.mid(1).toUInt(nullptr, 16);
}

TRIMMapNodeData readNode(const QXmlStreamAttributes& attributes)
{
    TRIMMapNodeData node;
    node.Text = attributes.value(QStringLiteral("text")).toString();
    bool ok = false;
    node.Tag = attributes.value(QStringLiteral("tag")).toInt(&ok);
    if (!ok)
        fail(QStringLiteral("tag"));
    const int left = coordinate(attributes, QStringLiteral("left"));
    const int top = coordinate(attributes, QStringLiteral("top"));
    const int width = coordinate(attributes, QStringLiteral("width"));
    const int height = coordinate(attributes, QStringLiteral("height"));
    // The coordinate check allows negative values, so sizes need this extra test; a width or
    // height of zero is accepted.
    if (width < 0 || height < 0)
        fail(QStringLiteral("размер"));
    node.Bounds = QRect(left, top, width, height);
    node.Pen = readColour(attributes, QStringLiteral("pen"));
    node.Brush = readColour(attributes, QStringLiteral("brush"));
    node.Movable = readFlag(attributes, QStringLiteral("movable"));
    node.Resizable = readFlag(attributes, QStringLiteral("resizable"));
    node.Selectable = readFlag(attributes, QStringLiteral("selectable"));
    node.CaptionShown = readFlag(attributes, QStringLiteral("caption"));
    return node;
}

} // namespace

QByteArray RIMMapFile::Save(const QList<TRIMMapNodeData>& nodes)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(kRoot);
    writer.writeAttribute(QStringLiteral("version"), kVersion);
    for (const TRIMMapNodeData& node : nodes) {
        // The attributes written next belong to this element, until the next element or the root's
        // end is written.
        writer.writeEmptyElement(kNode);
        writer.writeAttribute(QStringLiteral("text"), node.Text);
        writer.writeAttribute(QStringLiteral("tag"), QString::number(node.Tag));
        writer.writeAttribute(QStringLiteral("left"), QString::number(node.Bounds.left()));
        writer.writeAttribute(QStringLiteral("top"), QString::number(node.Bounds.top()));
        // Width is stored rather than the right edge, since QRect::right() is left + width - 1;
        // readNode rebuilds the rectangle from the same four values.
        writer.writeAttribute(QStringLiteral("width"), QString::number(node.Bounds.width()));
        writer.writeAttribute(QStringLiteral("height"), QString::number(node.Bounds.height()));
        writer.writeAttribute(QStringLiteral("pen"), colourText(node.Pen));
        writer.writeAttribute(QStringLiteral("brush"), colourText(node.Brush));
        writer.writeAttribute(QStringLiteral("movable"), flag(node.Movable));
        writer.writeAttribute(QStringLiteral("resizable"), flag(node.Resizable));
        writer.writeAttribute(QStringLiteral("selectable"), flag(node.Selectable));
        writer.writeAttribute(QStringLiteral("caption"), flag(node.CaptionShown));
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

QList<TRIMMapNodeData> RIMMapFile::Load(const QByteArray& bytes)
{
    QList<TRIMMapNodeData> nodes;
    QXmlStreamReader reader(bytes);
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("DTD"));
        case QXmlStreamReader::StartElement:
            if (!rootSeen) {
                // The first element must be the root with the exact version text; a second
                // "rim_map" further in falls to the last branch and is refused.
                if (reader.name() != kRoot || reader.attributes().value(QStringLiteral("version")) != kVersion)
                    fail(QStringLiteral("корневой элемент"));
                rootSeen = true;
            } else if (reader.name() == kNode) {
                // Tested before the append, so exactly MaxNodes nodes still load and the next one
                // is refused.
                if (nodes.size() >= MaxNodes)
                    fail(QStringLiteral("слишком много узлов"));
                nodes.append(readNode(reader.attributes()));
            } else {
                fail(QStringLiteral("элемент %1").arg(reader.name()));
            }
            break;
        case QXmlStreamReader::Characters:
            // The line breaks and indents that Save's auto formatting puts between elements arrive
            // here and must pass.
            if (!reader.isWhitespace())
                fail(QStringLiteral("текст"));
            break;
        default:
            break;
        }
    }
    // A parse error also makes atEnd() true, so the loop ends normally on a malformed or cut-off
    // file; without this test the nodes read so far would be returned as a complete list.
    if (reader.hasError())
        fail(reader.errorString());
    if (!rootSeen)
        fail(QStringLiteral("нет корневого элемента"));
    return nodes;
}
