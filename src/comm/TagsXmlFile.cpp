/*
 * Reads the controller's tags.xml and turns its text into tags, times, a correction value and
 * input registers. Bare elements are first wrapped into a document with a declaration and the root
 * "tags"; ReadTagsDocument then decodes, parses and filters them by name. The readers of the
 * mirrored file go through MirroredTagsFile, which wraps the file on disk, whereas
 * ReadTagsXmlBytes wraps a copy in memory. ReadControllerTime searches the plain text instead, so
 * it needs no root element.
 */
#include "TagsXmlFile.h"

#include "ControllerFileTree.h"
#include "Cp1251.h"
#include "FileUtils.h"
#include "OtherUtils.h"
#include "V730Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cmath>

namespace {

const QByteArray kDeclaration = QByteArrayLiteral(R"(<?xml version="1.0" encoding="windows-1251" standalone="yes"?>)");
const QString kTagsFile = QStringLiteral("tags.xml");

// The lines of a text as the program's string lists see them: CR LF, LF or CR
// ends a line, and a break at the end adds no empty line.
QList<QByteArray> SplitLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        // CR LF counts as one break, or it would yield an extra empty line: "a", CR LF, "b", LF
        // gives "a" and "b", while two LF in a row keep the empty line between them.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

// The number of V in either decimal separator; no value when it is none.
std::optional<double> NumberOf(const QString& text)
{
    // NaN serves as the failure mark because an ordinary number, 0 included, can be a real value.
    const double value = StrToFloatDefAnySeparator(text, std::nan(""));
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

// Moves to the document element. A DTD could declare entities; tags.xml never
// has one, so a document with one is refused.
bool ReadRootElement(QXmlStreamReader& reader)
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD: return false;
        case QXmlStreamReader::StartElement: return true;
        default: break;
        }
    }
    return false;
}

TXMLTagList ReadTagsDocument(const QByteArray& document, const QStringList& parts)
{
    QXmlStreamReader reader(Decode1251(document));
    if (!ReadRootElement(reader) || reader.name() != QLatin1String("tags"))
        return {};
    TXMLTagList tags;
    while (reader.readNextStartElement()) {
        // The attributes are taken before the skip, which moves the reader past this element and
        // its children.
        const TXMLTag tag = ParseTagsXmlElement(reader.attributes());
        reader.skipCurrentElement();
        for (const QString& part : parts) {
            if (tag.N.contains(part))
                tags.append(tag);
        }
    }
    // Reads past the root's end as well: an error found there, such as a second root element,
    // discards the whole list rather than giving the tags of a damaged file.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return {};
    return tags;
}

QString MirroredTagsFile()
{
    // The file is wrapped on disk before its path is given out, because the bare form has no root
    // and would yield no tags; once wrapped, it is not written again.
    const QString file = GetLocalControllerPath(kFolderCurTag) + kTagsFile;
    WrapTagsXmlFile(file);
    return file;
}

} // namespace

QByteArray WrapTagsXmlBytes(const QByteArray& bytes)
{
    const QList<QByteArray> lines = SplitLines(bytes);
    if (!lines.isEmpty() && lines.first() == kDeclaration)
        return bytes;
    // Line ends are unified to CR LF. Empty input becomes a document with an empty root, so it
    // still parses and yields no tag.
    QByteArray text = kDeclaration + "\r\n<tags>\r\n";
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    text += "</tags>\r\n";
    return text;
}

void WrapTagsXmlFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Closed before the replacement, since Windows may refuse to replace a file that is still
    // open.
    file.close();
    const QByteArray text = WrapTagsXmlBytes(bytes);
    if (text == bytes)
        return;
    // Written whole or not at all: a half-wrapped file would lose the values.
    QSaveFile out(fileName);
    // After a short write there is no commit, and QSaveFile then drops its temporary file and
    // leaves the old one in place.
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
        out.commit();
}

TXMLTagList ReadTagsXml(const QString& fileName, const QStringList& parts)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadTagsDocument(file.readAll(), parts);
}

TXMLTagList ReadTagsXmlBytes(const QByteArray& bytes, const QStringList& parts)
{
    return ReadTagsDocument(WrapTagsXmlBytes(bytes), parts);
}

TXMLTag ParseTagsXmlElement(const QXmlStreamAttributes& attributes)
{
    TXMLTag tag;
    for (const QXmlStreamAttribute& a : attributes) {
        const QStringView name = a.qualifiedName();
        const QString value = a.value().toString();
        if (name == u"R") {
            tag.R = StampToText(value);
        } else if (name == u"S") {
            tag.S = StampToText(value);
            tag.STime = Stamp20ToDateTime(value);
        } else if (name == u"N") {
            tag.N = value;
        } else if (name == u"V") {
            tag.V = value;
        } else if (name == u"E") {
            tag.E = value;
        } else if (name == u"C") {
            tag.C = value;
        }
    }
    return tag;
}

QString StampToText(const QString& stamp)
{
    return DateTimeToTextMs(Stamp20ToDateTime(stamp));
}

TDateTime ReadControllerTime(const QString& fileName)
{
    QString text;
    if (!LoadTextFromFile(fileName, text) || text.isEmpty())
        return {};
    const qsizetype name = text.indexOf(QLatin1String("self\\SrvTSCurrentTime\\AI"));
    if (name < 0)
        return {};
    // Goes back from the name to the "<" of its element and takes the first quoted value after it,
    // so the stamp has to be the element's first attribute.
    const qsizetype open = text.lastIndexOf(u'<', name);
    if (open < 0)
        return {};
    const qsizetype quote = text.indexOf(u'"', open);
    if (quote < 0 || text.size() - (quote + 1) < 18)
        return {};
    // Eighteen characters cover both forms: 14 digits of date and time, perhaps a separator, and
    // three digits of milliseconds. "20240305101530123456" has a digit at index 14 and gives 123
    // from there; "20240305101530.123" gives the same 123 from index 15.
    const QString value = text.mid(quote + 1, 18);
    // Characters that form no number take the fallback, so an unreadable month or day becomes 1
    // and an unreadable time part 0.
    auto number = [&](int from, int count, int fallback) {
        bool ok = false;
        const int v = value.mid(from, count).toInt(&ok);
        return ok ? v : fallback;
    };
    // A 20-character stamp has the fraction right after the seconds; the
    // other form puts a separator there.
    const int msFrom = value[14].isDigit() ? 14 : 15;
    const auto date = TDateTime::FromDate(number(0, 4, 0), number(4, 2, 1), number(6, 2, 1));
    const auto time = TDateTime::FromTime(number(8, 2, 0), number(10, 2, 0), number(12, 2, 0),
                                          number(msFrom, 3, 0));
    if (!date || !time)
        throw EConvertError(QStringLiteral("Неверный формат даты"));
    return TDateTime(date->Value() + time->Value());
}

int ReadTimeCorrectionRemain(bool* found)
{
    // Two matching tags count as none, as nothing tells which one holds. The value is scaled by a
    // million below: "1.5" gives 1500000.
    const TXMLTagList tags = ReadTagsXml(MirroredTagsFile(), {QStringLiteral("self\\SrvTSCorrectionRemain\\AI")});
    const std::optional<double> value = tags.size() == 1 ? NumberOf(tags.first().V) : std::nullopt;
    if (found)
        *found = value.has_value();
    // Halves go to the even neighbour under the default rounding mode.
    return value ? int(std::lrint(*value * 1000000)) : 0;
}

void ReadTSState(TV730TSState& registers)
{
    for (const TXMLTag& tag : ReadTagsXml(MirroredTagsFile(), {QStringLiteral("self\\pin$")})) {
        bool ok = false;
        // In a name that begins "self\pin$3\" the second part is "pin$3", and dropping its four
        // leading characters leaves 3. What is no number becomes 7, which the range check below
        // skips.
        int number = tag.N.section(u'\\', 1, 1).mid(4).toInt(&ok);
        if (!ok)
            number = 7;
        if (number < 1 || number > 6)
            continue;
        TV730TSRegister& reg = registers[number - 1];
        reg.Present = 1;
        // A V that is no number counts as 0, though the register is still marked present.
        reg.Value = quint8(std::lrint(NumberOf(tag.V).value_or(0)));
        reg.RText = tag.R;
    }
}

void WriteSetDateTimeFile(TDateTime t)
{
    const QString file = GetLocalControllerPath(kFolderCurTag) + QStringLiteral("SrvTsDateTime.txt");
    // The old file goes first, so that a failed save does not leave an earlier time standing as
    // the command.
    QFile::remove(file);
    SaveTextToFile(file, QString::number(DateTimeToUnixMicro(t) + 1) + QStringLiteral("\r\n"), false, false);
}
