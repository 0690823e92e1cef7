#include "V730IniFile.h"

#include "FloatSpec.h"
#include "IniText_p.h"
#include "OtherUtils.h"
#include "V730Exception.h"

#include <bit>

namespace {

using Internal::ForEachIniLine;
using Internal::ParseIniInteger;

QStringView trimmed(QStringView text) { return Internal::TrimIniText(text); }

bool isBlankOrTab(QChar c) { return c == u' ' || c == u'\t'; }

// The value of a key line as the readers see it: trimmed, cut at the first ";"
// outside double quotes, then freed of one pair of enclosing quotes.
QString cleanValue(QStringView value, const QString& defaultValue)
{
    QStringView v = trimmed(value);
    if (v == defaultValue)
        return defaultValue;
    // Most values hold no double quote before their first ";": the ";" is then
    // the comment's start without a walk through the quotes.
    qsizetype cut = v.indexOf(u';');
    const qsizetype quote = v.indexOf(u'"');
    if (cut >= 0 && quote >= 0 && quote < cut) {
        bool inQuotes = false;
        cut = -1;
        for (qsizetype i = quote; i < v.size(); ++i) {
            if (v[i] == u'"') {
                inQuotes = !inQuotes;
            } else if (v[i] == u';' && !inQuotes) {
                cut = i;
                break;
            }
        }
    }
    if (cut >= 0)
        v = trimmed(v.first(cut));
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"')
        v = trimmed(v.sliced(1, v.size() - 2));
    return v.toString();
}

int digitsValue(QStringView text, qsizetype from, qsizetype count)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i)
        v = v * 10 + (text[i].unicode() - u'0');
    return v;
}

bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

// "yyyymmdd" from the first eight characters.
TDateTime parseDate(QStringView text)
{
    if (text.size() < 8)
        throw EConvertError(QStringLiteral("Недостаточная длина строкового представления даты"));
    if (!allDigits(text.first(8)))
        throw EConvertError(QStringLiteral("Неверный формат даты"));
    const auto date = TDateTime::FromDate(digitsValue(text, 0, 4), digitsValue(text, 4, 2), digitsValue(text, 6, 2));
    if (!date)
        throw EConvertError(QStringLiteral("Неверный формат даты"));
    return *date;
}

// "hhnnss" from the first six characters.
TDateTime parseTime(QStringView text)
{
    if (text.size() < 6)
        throw EConvertError(QStringLiteral("Недостаточная длина представления времени!"));
    if (!allDigits(text.first(6)))
        throw EConvertError(QStringLiteral("Неверный формат времени"));
    const auto time = TDateTime::FromTime(digitsValue(text, 0, 2), digitsValue(text, 2, 2), digitsValue(text, 4, 2));
    if (!time)
        throw EConvertError(QStringLiteral("Неверный формат времени"));
    return *time;
}

template <class Parse>
TDateTime readDateValue(const QString& text, TDateTime defaultValue, const Parse& parse)
{
    try {
        return parse(trimmed(QStringView(text)));
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

QString zeroPadded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString dateText(TDateTime value)
{
    const QDate d = value.Date();
    return zeroPadded(d.year(), 4) + zeroPadded(d.month(), 2) + zeroPadded(d.day(), 2);
}

QString timeText(TDateTime value)
{
    const QTime t = value.Time();
    return zeroPadded(t.hour(), 2) + zeroPadded(t.minute(), 2) + zeroPadded(t.second(), 2);
}

} // namespace

namespace Internal {

std::uint32_t TIniNameIndex::Hash(QStringView name)
{
    // FNV-1a over the case-folded code units. Surrogates are left out: the
    // case-insensitive comparison folds them as pairs, and leaving them out
    // keeps equal names at equal hashes.
    std::uint32_t h = 2166136261u;
    for (QChar c : name) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                u += 32;
        } else if (c.isSurrogate()) {
            continue;
        } else {
            u = char16_t(QChar::toCaseFolded(char32_t(u)));
        }
        h = (h ^ u) * 16777619u;
    }
    return h;
}

template <class NameAt>
int TIniNameIndex::Find(QStringView name, std::uint32_t hash, const NameAt& nameAt) const
{
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& s = m_slots[i];
        if (s.position < 0)
            return -1;
        if (s.hash == hash && nameAt(s.position).compare(name, Qt::CaseInsensitive) == 0)
            return s.position;
    }
}

template <class NameAt>
void TIniNameIndex::Insert(int position, std::uint32_t hash, const NameAt& nameAt)
{
    if ((m_count + 1) * 4 > int(m_slots.size()) * 3)
        grow();
    const std::size_t mask = m_slots.size() - 1;
    const QStringView name = nameAt(position);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        TSlot& s = m_slots[i];
        if (s.position < 0) {
            s = {hash, position};
            ++m_count;
            return;
        }
        if (s.hash == hash && nameAt(s.position).compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
}

void TIniNameIndex::Clear()
{
    m_slots.clear();
    m_count = 0;
}

void TIniNameIndex::grow()
{
    std::vector<TSlot> old(m_slots.empty() ? 8 : m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const TSlot& s : old) {
        if (s.position < 0)
            continue;
        std::size_t i = s.hash & mask;
        while (m_slots[i].position >= 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

} // namespace Internal

using Internal::TIniNameIndex;

TV730IniFile::TV730IniFile(const QString& fileName, bool slashSections)
    : m_fileName(fileName), m_slashSections(slashSections)
{
    loadFile();
}

TV730IniFile::TLine TV730IniFile::splitLine(qsizetype offset, QStringView text)
{
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return TLine {offset, text.size(), -1, 0, {}};
    return TLine {offset, eq, offset + eq + 1, text.size() - eq - 1, {}};
}

TV730IniFile::TLine TV730IniFile::ownLine(QString text)
{
    TLine line = splitLine(0, text);
    line.own = std::move(text);
    return line;
}

QStringView TV730IniFile::textOf(const TLine& line) const
{
    return line.own.isNull() ? QStringView(m_buffer) : QStringView(line.own);
}

QStringView TV730IniFile::nameOf(const TLine& line) const
{
    return textOf(line).sliced(line.nameOffset, line.nameLength);
}

QStringView TV730IniFile::valueOf(const TLine& line) const
{
    return textOf(line).sliced(line.valueOffset, line.valueLength);
}

auto TV730IniFile::lineNames(const TSection& section) const
{
    return [this, &section](int i) { return nameOf(section.lines[std::size_t(i)]); };
}

void TV730IniFile::loadFile()
{
    m_buffer = Internal::LoadIniFileText(m_fileName);
    int open = -1;
    ForEachIniLine(QStringView(m_buffer), [&](QStringView raw) { addLoadedLine(raw, open); });
}

// Each loaded line is looked at trimmed: an empty or comment line stays as it
// was, a section line changes only when a "/" is put in, any other line is
// taken trimmed and without the blanks around its first "=".
void TV730IniFile::addLoadedLine(QStringView raw, int& openSection)
{
    const QStringView t = trimmed(raw);
    if (t.isEmpty() || t.front() == u';') {
        addBufferLine(raw, openSection);
        return;
    }
    if (t.front() == u'[') {
        if (m_slashSections && !(t.size() >= 2 && t[1] == u'/')) {
            const QString line = QStringLiteral("[/") + t.sliced(1).toString();
            if (opensOrJoinsSection(line, openSection))
                addLine(m_sections[std::size_t(openSection)], ownLine(line));
        } else {
            addBufferLine(raw, openSection);
        }
        return;
    }
    const qsizetype eq = t.indexOf(u'=', 1);
    if (eq < 0) {
        addBufferLine(t, openSection);
        return;
    }
    qsizetype before = eq;
    while (isBlankOrTab(t[before - 1]))
        --before;
    qsizetype after = eq + 1;
    while (after < t.size() && isBlankOrTab(t[after]))
        ++after;
    if (openSection < 0)
        return;
    TSection& section = m_sections[std::size_t(openSection)];
    const qsizetype base = t.data() - m_buffer.constData();
    if (t.front() != u'=') {
        addLine(section, TLine {base, before, base + after, t.size() - after, {}});
    } else if (before == eq && after == eq + 1) {
        // The line's first "=" is its first character: its name is empty and
        // its value the rest, untouched.
        addBufferLine(t, openSection);
    } else {
        QString line = t.toString();
        line.remove(eq + 1, after - eq - 1);
        line.remove(before, eq - before);
        addLine(section, ownLine(std::move(line)));
    }
}

// Empty and comment lines are dropped, "[name]" opens a section; true when
// the line belongs to the open section (there is one).
bool TV730IniFile::opensOrJoinsSection(QStringView line, int& openSection)
{
    if (line.isEmpty() || line.front() == u';')
        return false;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
        addSection(line.sliced(1, line.size() - 2).toString());
        openSection = int(m_sections.size()) - 1;
        return false;
    }
    return openSection >= 0;
}

void TV730IniFile::addBufferLine(QStringView line, int& openSection)
{
    if (opensOrJoinsSection(line, openSection))
        addLine(m_sections[std::size_t(openSection)], splitLine(line.data() - m_buffer.constData(), line));
}

void TV730IniFile::addSection(QString name)
{
    const std::uint32_t hash = TIniNameIndex::Hash(name);
    m_sections.push_back(TSection {std::move(name), {}, {}});
    m_sectionIndex.Insert(int(m_sections.size()) - 1, hash,
                          [this](int i) { return QStringView(m_sections[std::size_t(i)].name); });
}

void TV730IniFile::addLine(TSection& section, TLine line)
{
    section.lines.push_back(std::move(line));
    const TLine& added = section.lines.back();
    if (added.HasValue())
        section.keys.Insert(int(section.lines.size()) - 1, TIniNameIndex::Hash(nameOf(added)), lineNames(section));
}

void TV730IniFile::reindexSections()
{
    m_sectionIndex.Clear();
    const auto names = [this](int i) { return QStringView(m_sections[std::size_t(i)].name); };
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.Insert(int(i), TIniNameIndex::Hash(m_sections[i].name), names);
}

void TV730IniFile::reindexKeys(TSection& section)
{
    section.keys.Clear();
    const auto names = lineNames(section);
    for (std::size_t i = 0; i < section.lines.size(); ++i)
        if (section.lines[i].HasValue())
            section.keys.Insert(int(i), TIniNameIndex::Hash(names(int(i))), names);
}

int TV730IniFile::findSection(QStringView name) const
{
    return m_sectionIndex.Find(name, TIniNameIndex::Hash(name),
                               [this](int i) { return QStringView(m_sections[std::size_t(i)].name); });
}

int TV730IniFile::findKey(const TSection& section, QStringView key) const
{
    return section.keys.Find(key, TIniNameIndex::Hash(key), lineNames(section));
}

const TV730IniFile::TLine* TV730IniFile::findLine(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    const TSection& sec = m_sections[std::size_t(s)];
    const int k = findKey(sec, key);
    return k < 0 ? nullptr : &sec.lines[std::size_t(k)];
}

void TV730IniFile::SetText(const QString& text)
{
    Clear();
    m_buffer = text;
    int open = -1;
    ForEachIniLine(QStringView(m_buffer), [&](QStringView line) { addBufferLine(line, open); });
}

QString TV730IniFile::GetText() const
{
    qsizetype size = 0;
    for (const TSection& s : m_sections) {
        size += s.name.size() + 6;
        for (const TLine& line : s.lines)
            size += line.nameLength + line.valueLength + 3;
    }
    QString text;
    text.reserve(size);
    for (const TSection& s : m_sections) {
        text += u'[';
        text += s.name;
        text += u"]\r\n";
        for (const TLine& line : s.lines) {
            text += nameOf(line);
            if (line.HasValue()) {
                text += u'=';
                text += valueOf(line);
            }
            text += u"\r\n";
        }
        text += u"\r\n";
    }
    return text;
}

void TV730IniFile::UpdateFile() const
{
    Internal::SaveIniFileText(m_fileName, GetText());
}

void TV730IniFile::Clear()
{
    m_buffer.clear();
    m_sections.clear();
    m_sectionIndex.Clear();
}

QString TV730IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TLine* line = findLine(section, key);
    return line == nullptr ? defaultValue : cleanValue(valueOf(*line), defaultValue);
}

void TV730IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A ";" is quoted too: written bare, "a;b" would read back as "a".
    const bool quote = value.contains(u' ') || value.contains(u'\t') || value.contains(u';');
    TLine line = ownLine(key + u'=' + (quote ? u'"' + value + u'"' : trimmed(QStringView(value)).toString()));
    int s = findSection(section);
    if (s < 0) {
        addSection(section);
        s = int(m_sections.size()) - 1;
    }
    TSection& sec = m_sections[std::size_t(s)];
    const int k = findKey(sec, key);
    // A key that was found holds no "=", so the replaced line keeps its name
    // and its place in the index.
    if (k >= 0)
        sec.lines[std::size_t(k)] = std::move(line);
    else
        addLine(sec, std::move(line));
}

int TV730IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int v;
    return ParseIniInteger(ReadString(section, key, QString()), v) ? v : defaultValue;
}

void TV730IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TV730IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TV730IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, BoolToDigitText(value));
}

double TV730IniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    return StrToFloatDefAnySeparator(ReadString(section, key, QString()), defaultValue);
}

void TV730IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FloatToStrGeneral(value, u'.'));
}

TDateTime TV730IniFile::ReadDate(const QString& section, const QString& key, TDateTime defaultValue) const
{
    return readDateValue(ReadString(section, key, QString()), defaultValue, parseDate);
}

void TV730IniFile::WriteDate(const QString& section, const QString& key, TDateTime value)
{
    WriteString(section, key, dateText(value));
}

TDateTime TV730IniFile::ReadTime(const QString& section, const QString& key, TDateTime defaultValue) const
{
    return readDateValue(ReadString(section, key, QString()), defaultValue, parseTime);
}

void TV730IniFile::WriteTime(const QString& section, const QString& key, TDateTime value)
{
    WriteString(section, key, timeText(value));
}

TDateTime TV730IniFile::ReadDateTime(const QString& section, const QString& key, TDateTime defaultValue) const
{
    return readDateValue(ReadString(section, key, QString()), defaultValue, [defaultValue](QStringView text) {
        if (text.size() == 8)
            return parseDate(text);
        if (text.size() < 14)
            return defaultValue;
        const TDateTime date = parseDate(text);
        const TDateTime time = parseTime(text.sliced(8));
        const auto both = TDateTime::FromDateTime(date.Date(), time.Time());
        return both ? *both : defaultValue;
    });
}

void TV730IniFile::WriteDateTime(const QString& section, const QString& key, TDateTime value)
{
    WriteString(section, key, dateText(value) + timeText(value));
}

QStringList TV730IniFile::ReadSections() const
{
    QStringList names;
    names.reserve(qsizetype(m_sections.size()));
    for (const TSection& s : m_sections)
        names.append(s.name);
    return names;
}

QStringList TV730IniFile::ReadSection(const QString& section) const
{
    QStringList names;
    const int s = findSection(section);
    if (s < 0)
        return names;
    for (const TLine& line : m_sections[std::size_t(s)].lines)
        if (line.HasValue())
            names.append(nameOf(line).toString());
    return names;
}

QStringList TV730IniFile::ReadSectionValues(const QString& section) const
{
    QStringList values;
    const int s = findSection(section);
    if (s < 0)
        return values;
    for (const TLine& line : m_sections[std::size_t(s)].lines) {
        if (line.HasValue())
            values.append(nameOf(line).toString() + u'=' + cleanValue(valueOf(line), QString()));
        else
            values.append(nameOf(line).toString());
    }
    return values;
}

bool TV730IniFile::SectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool TV730IniFile::ValueExists(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

void TV730IniFile::EraseSection(const QString& section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    m_sections.erase(m_sections.begin() + s);
    reindexSections();
}

void TV730IniFile::DeleteKey(const QString& section, const QString& key)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    TSection& sec = m_sections[std::size_t(s)];
    const int k = findKey(sec, key);
    if (k < 0)
        return;
    sec.lines.erase(sec.lines.begin() + k);
    reindexKeys(sec);
}

bool IsNanDouble(double value)
{
    const auto bits = std::bit_cast<quint64>(value);
    constexpr quint64 kExponent = 0x7FF0000000000000ull;
    constexpr quint64 kMantissa = 0x000FFFFFFFFFFFFFull;
    return (bits & kExponent) == kExponent && (bits & kMantissa) != 0;
}

double IniReadFloatAnySeparator(const TV730IniFile& ini, const QString& section, const QString& key,
                                double defaultValue)
{
    // The first "." and the first "," both become one separator before a
    // strict conversion; which one makes no difference, so it is "." here and
    // the process locale never takes part.
    QString text = ini.ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    double value;
    return TryParseFloat(text, u'.', value) ? value : defaultValue;
}

void IniWriteFloatSeparator(TV730IniFile& ini, const QString& section, const QString& key, double value,
                            QChar separator)
{
    ini.WriteString(section, key, FloatToStrGeneral(value, separator));
}

void IniWriteFloatDot(TV730IniFile& ini, const QString& section, const QString& key, double value)
{
    IniWriteFloatSeparator(ini, section, key, value, u'.');
}
