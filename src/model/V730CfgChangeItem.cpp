/*
 * Turns recorded configuration changes into the text lines of a journal file. The two Create
 * functions turn the old and new values into text when an entry is made; FormatChangeJournal later
 * walks the entries in order, drops redundant ones by key, kind and path, and calls FormatLine for
 * the rest. Descriptions and textual values are escaped when stored; path, key and user name when
 * the line is written. A text must pass through Escape once, since a second pass would turn "&lt;"
 * into "&amp;lt;".
 */
#include "V730CfgChangeItem.h"

#include "FloatFormat.h"
#include "V730Property.h"

#include <algorithm>

namespace {

// The keys whose lines name the key and carry the values.
const char16_t* const kAttributeKeys[] = {u"A", u"Ktt", u"Ktn", u"Enabled", u"Description"};

// The value as the line shows it: integers and floats as numbers (files hold
// "."), flags as "1" or "0", anything else as its escaped text. A value that
// is not of its kind is shown as its text.
QString valueText(const QVariant& value, int valueKind)
{
    // A conversion that throws EVX730Excetion ends at the last return, like a kind without a case;
    // other exceptions go on to the caller.
    try {
        switch (valueKind) {
        case TV730CustomProperty::kIntegerValue:
            return QString::number(VarToInt(value));
        case TV730CustomProperty::kFloatValue:
            return FloatToStrGeneral(VarToDouble(value));
        case TV730CustomProperty::kBooleanValue:
            return VarToBool(value) ? QStringLiteral("1") : QStringLiteral("0");
        default:
            break;
        }
    } catch (const EVX730Excetion&) {
    }
    return TV730CfgChangeItem::Escape(VarToStr(value));
}

// The value is inserted as it is, so it must already be escaped: "V" and "0" give V="0" with a
// blank in front.
QString attribute(const char* name, const QString& value)
{
    return u' ' + QString::fromLatin1(name) + QStringLiteral("=\"") + value + u'"';
}

} // namespace

std::unique_ptr<TV730CfgChangeItem> TV730CfgChangeItem::Create(const TV730CustomProperty& property,
                                                               const QString& kind, const QString& path)
{
    std::unique_ptr<TV730CfgChangeItem> item(new TV730CfgChangeItem);
    item->m_key = property.Name();
    item->m_valueKind = property.ValueKind();
    item->m_kind = kind;
    item->m_path = path;
    if (property.Name() != u"password" && !property.IsPassword()) {
        item->m_oldValue = valueText(property.GetInitialValue(), item->m_valueKind);
        item->m_newValue = valueText(property.GetValue(), item->m_valueKind);
    }
    return item;
}

std::unique_ptr<TV730CfgChangeItem> TV730CfgChangeItem::CreateWithValues(const QString& key,
                                                                         const QString& description,
                                                                         const QString& kind, int valueKind,
                                                                         const QVariant& newValue,
                                                                         const QVariant& oldValue, const QString& path)
{
    std::unique_ptr<TV730CfgChangeItem> item(new TV730CfgChangeItem);
    item->m_key = key;
    // Escaped here because FormatLine writes the description as stored. The key stays raw, since
    // it is compared with plain names such as u"Ktt".
    item->m_description = Escape(description);
    item->m_kind = kind;
    item->m_valueKind = valueKind;
    item->m_path = path;
    item->m_oldValue = valueText(oldValue, valueKind);
    item->m_newValue = valueText(newValue, valueKind);
    return item;
}

bool TV730CfgChangeItem::IsAttributeKey() const
{
    return std::any_of(std::begin(kAttributeKeys), std::end(kAttributeKeys),
                       [this](const char16_t* key) { return m_key == QStringView(key); });
}

QString TV730CfgChangeItem::Escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the source text keeps an inserted "&" from being escaped again: "a<b" becomes
    // "a&lt;b".
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&apos;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString TV730CfgChangeItem::FormatLine(const QString& userName) const
{
    const bool attributeKey = IsAttributeKey();
    // The path and the user name come from outside (node Ids of list files,
    // the login): escaped like the values, so that no text ends the attribute.
    QString line = QStringLiteral("<r S=\"$DATETIMETEMPLATEPE$\" N=\"self\\EVD\" C=\"1004\"");
    line += attribute("A", m_kind);
    // Key "Ktt" at path "n1" gives P="n1/Ktt"; a key outside kAttributeKeys gives just P="n1".
    line += attribute("P", Escape(attributeKey ? m_path + u'/' + m_key : m_path));
    if (attributeKey && m_valueKind != TV730CustomProperty::kDateTimeValue
        && m_valueKind != TV730CustomProperty::kBlobValue) {
        line += attribute("O", m_oldValue);
        line += attribute("M", m_newValue);
    }
    // An entry made by Create has no description, so with this kind its attribute is empty.
    if (m_kind == u"D")
        line += attribute("D", m_description);
    line += attribute("U", Escape(userName));
    line += attribute("V", QStringLiteral("0"));
    line += attribute("E", QStringLiteral("0"));
    return line + QStringLiteral(" />\n\r");
}

QStringList FormatChangeJournal(const TV730CfgChanges& changes, const QString& userName)
{
    QStringList lines;
    QString lastPath;
    QString lastAddPath;
    for (const std::unique_ptr<TV730CfgChangeItem>& item : changes) {
        const bool attributeKey = item->IsAttributeKey();
        // Skipping the updates below is harmless, as lastPath already holds this path. Two plain
        // "M" changes at "n1" give one line; with one at "n2" between them all three are written,
        // because just the latest path is remembered.
        if (item->Path() == lastPath && item->Kind() == u"M" && !attributeKey)
            continue;
        // A description dropped here still runs the updates below, so later plain "M" changes at
        // its path are skipped too.
        if (!(item->Key() == u"Description" && item->Path() == lastAddPath))
            lines << item->FormatLine(userName);
        // These three keys leave lastPath alone, so a "Ktt" entry does not suppress the first
        // plain change after it; "Enabled" and "Description" do.
        if (item->Key() != u"A" && item->Key() != u"Ktt" && item->Key() != u"Ktn")
            lastPath = item->Path();
        if (item->Kind() == u"A")
            lastAddPath = item->Path();
    }
    return lines;
}

QString ChangeJournalFileName(const QString& commandFolder, TDateTime saveTime)
{
    const QDate date = saveTime.Date();
    const QTime time = saveTime.Time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The year takes %1 first, then the five-argument arg fills %2 to %6 in one step. 9 h, 7 min,
    // 3 s and 45 ms end the stamp as "09-07-03.045".
    const QString stamp = QStringLiteral("%1-%2-%3-%4-%5-%6.%7")
                              .arg(date.year(), 4, 10, QLatin1Char('0'))
                              .arg(two(date.month()), two(date.day()), two(time.hour()), two(time.minute()),
                                   two(time.second()))
                              .arg(time.msec(), 3, 10, QLatin1Char('0'));
    QString name = commandFolder + QStringLiteral("/changelog/") + stamp + QStringLiteral(".xml");
    // A folder ending in "/" would otherwise give "//changelog/". The replacement covers the whole
    // name, the folder part included.
    return name.replace(QStringLiteral("//"), QStringLiteral("/"));
}
