#include "V730IniFile.h"

#include "Cp1251.h"
#include "FloatFormat.h"
#include "IniText_p.h"
#include "OtherUtils.h"
#include "TextLines.h"
#include "V730Exception.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using Internal::ParseIniInt64;
using Internal::ParseIniInteger;

QStringView trimmed(QStringView text) { return Internal::TrimIniText(text); }

bool isBlankOrTab(QChar c) { return c == u' ' || c == u'\t'; }

// The value of a key line as the readers see it, from the trimmed value: cut
// at the first ";" outside double quotes, then freed of one pair of enclosing
// quotes.
QStringView cleanTrimmedValue(QStringView v)
{
    // Most values are short and hold no double quote before their first ";":
    // one walk finds that ";" (the comment's start) or the first quote.
    qsizetype cut = -1;
    qsizetype quote = -1;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u';') {
            cut = i;
            break;
        }
        if (v[i] == u'"') {
            quote = i;
            break;
        }
    }
    if (quote >= 0) {
        bool inQuotes = false;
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
    return v;
}

QString cleanValue(QStringView value, const QString& defaultValue)
{
    const QStringView v = trimmed(value);
    return v == defaultValue ? defaultValue : cleanTrimmedValue(v).toString();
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

namespace {

// Four UTF-16 units in one word, each case-folded as the case-insensitive
// comparison folds it. Surrogates count as zero: that comparison folds them as
// pairs, and names it finds equal hold surrogates at the same places.
std::uint64_t foldedQuad(const char16_t* units, qsizetype count)
{
    std::uint64_t quad = 0;
    for (qsizetype i = 0; i < count; ++i) {
        char16_t u = units[i];
        if (QChar::isSurrogate(u))
            u = 0;
        else if (u >= 0x80)
            u = char16_t(QChar::toCaseFolded(char32_t(u)));
        else if (u >= u'A' && u <= u'Z')
            u += 32;
        quad |= std::uint64_t(u) << (16 * i);
    }
    return quad;
}

// The same word for four ASCII units at once: each unit from "A" to "Z" gains
// 0x20. No unit is 0x80 or more, so the sums stay inside their lanes.
std::uint64_t lowerAsciiQuad(std::uint64_t quad)
{
    constexpr std::uint64_t kLanes = 0x0001000100010001ull;
    const std::uint64_t fromA = quad + (0x80 - u'A') * kLanes;
    const std::uint64_t pastZ = quad + (0x80 - u'Z' - 1) * kLanes;
    return quad | (((fromA & ~pastZ) & (0x80 * kLanes)) >> 2);
}

// Names compared equal without regard to case have equal lengths. The
// index compares the name looked up with every record its probe meets, so
// names of one length that differ (keys numbered alike, sections of one path)
// are told apart four ASCII units a word; the first word holding other units
// hands the rest to the case-folding comparison, from the start of a
// surrogate pair, so that a pair is folded whole.
// Two different ASCII units that stay different without regard to case.
bool asciiUnitsDiffer(char16_t a, char16_t b)
{
    const char16_t lower = a | 0x20;
    return a != b && (a | b) < 0x80 && (lower != (b | 0x20) || lower < u'a' || lower > u'z');
}

bool sameName(QStringView a, QStringView b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const char16_t* ua = a.utf16();
    const char16_t* ub = b.utf16();
    // Names numbered alike differ at their ends: the last unit settles most
    // such pairs at once.
    if (size > 0 && asciiUnitsDiffer(ua[size - 1], ub[size - 1]))
        return false;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t qa;
        std::uint64_t qb;
        std::memcpy(&qa, ua + i, sizeof qa);
        std::memcpy(&qb, ub + i, sizeof qb);
        if (qa == qb)
            continue;
        qa = qFromLittleEndian(qa);
        qb = qFromLittleEndian(qb);
        if (((qa | qb) & 0xFF80FF80FF80FF80ull) != 0)
            break;
        if (lowerAsciiQuad(qa) != lowerAsciiQuad(qb))
            return false;
    }
    for (; i < size; ++i) {
        const char16_t ca = ua[i];
        const char16_t cb = ub[i];
        if (ca == cb)
            continue;
        if ((ca | cb) >= 0x80)
            break;
        if (asciiUnitsDiffer(ca, cb))
            return false;
    }
    if (i == size)
        return true;
    if (i > 0 && QChar::isHighSurrogate(ua[i - 1]))
        --i;
    return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
}

} // namespace

bool SameIniName(QStringView a, QStringView b)
{
    return sameName(a, b);
}

std::uint32_t TIniNameIndex::Hash(QStringView name)
{
    // Names are hashed four units a word: a load hashes every key line, and
    // a unit at a time cost more than the rest of the line's work.
    const char16_t* units = name.utf16();
    const qsizetype size = name.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ std::uint64_t(size);
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t quad;
        std::memcpy(&quad, units + i, sizeof quad);
        quad = qFromLittleEndian(quad);
        quad = (quad & 0xFF80FF80FF80FF80ull) == 0 ? lowerAsciiQuad(quad) : foldedQuad(units + i, 4);
        h = (h ^ quad) * 0xFF51AFD7ED558CCDull;
    }
    if (i < size)
        h = (h ^ foldedQuad(units + i, size - i)) * 0xFF51AFD7ED558CCDull;
    // The finaliser of MurmurHash3: the slot is taken from the low bits, and
    // the products above move no high bit down.
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return std::uint32_t(h);
}

void TIniNameIndex::Clear()
{
    m_flat = {};
    m_segments.clear();
    m_size = 0;
    m_count = 0;
}

TIniNameIndex::TSlot& TIniNameIndex::slot(std::size_t i)
{
    return m_size <= kSegmentSlots ? m_flat[i] : m_segments[i >> kSegmentBits][i & (kSegmentSlots - 1)];
}

const TIniNameIndex::TSlot& TIniNameIndex::slot(std::size_t i) const
{
    return m_size <= kSegmentSlots ? m_flat[i] : m_segments[i >> kSegmentBits][i & (kSegmentSlots - 1)];
}

// Almost every table fits one segment: those are walked as a plain array, as
// every line of a load is looked up and placed.
template <class Self, class Fn>
decltype(auto) TIniNameIndex::withSlots(Self& self, const Fn& fn)
{
    if (self.m_size <= kSegmentSlots) {
        auto* flat = self.m_flat.data();
        return fn([flat](std::size_t i) -> auto& { return flat[i]; });
    }
    return fn([&self](std::size_t i) -> auto& { return self.m_segments[i >> kSegmentBits][i & (kSegmentSlots - 1)]; });
}

template <class Match>
std::size_t TIniNameIndex::slotOf(std::uint32_t hash, const Match& match) const
{
    if (m_size == 0)
        return kNone;
    return withSlots(*this, [&](const auto& at) {
        const std::size_t mask = m_size - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const TSlot s = at(i);
            if (s == kEmpty)
                return kNone;
            if (match(s))
                return i;
        }
    });
}

namespace {

// Puts the record into the first empty slot from its home.
template <class At>
void placeAt(const At& at, std::size_t mask, std::uint32_t hash, qint32 position)
{
    std::size_t i = hash & mask;
    while (at(i) >= 0)
        i = (i + 1) & mask;
    at(i) = position;
}

} // namespace

template <class Match, class Next>
int TIniNameIndex::Find(std::uint32_t hash, const Match& match, const Next& next) const
{
    const std::size_t i = slotOf(hash, match);
    return i == kNone ? -1 : next(slot(i));
}

template <class Match, class Next, class HashOf>
void TIniNameIndex::Append(int position, std::uint32_t hash, const Match& match, const Next& next,
                           const HashOf& hashOf)
{
    const std::size_t found = slotOf(hash, match);
    if (found != kNone) {
        TSlot& last = slot(found);
        next(position) = next(last);
        next(last) = position;
        last = position;
        return;
    }
    if ((std::size_t(m_count) + 1) * 4 > std::size_t(m_size) * 3)
        grow(hashOf);
    withSlots(*this, [&](const auto& at) { placeAt(at, m_size - 1, hash, position); });
    next(position) = position;
    ++m_count;
}

template <class Match, class Next, class HashOf>
void TIniNameIndex::RemoveFirst(std::uint32_t hash, const Match& match, const Next& next, const HashOf& hashOf)
{
    const std::size_t i = slotOf(hash, match);
    if (i == kNone)
        return;
    const int last = slot(i);
    const int first = next(last);
    if (first == last)
        eraseSlot(i, hashOf);
    else
        next(last) = next(first);
    next(first) = -1;
}

// The size a growth leaves for that many names: the least that keeps the
// table at most three quarters full.
std::size_t TIniNameIndex::sizeFor(std::size_t count)
{
    std::size_t size = 8;
    while (count * 4 > size * 3)
        size *= 2;
    return size;
}

void TIniNameIndex::Reserve(std::size_t count)
{
    Q_ASSERT(m_size == 0);
    allocate(sizeFor(count));
}

// Empty slots for a table of the size; a larger table keeps the segments it
// has and gains the missing ones.
void TIniNameIndex::allocate(std::size_t size)
{
    if (size <= kSegmentSlots) {
        m_flat.assign(size, kEmpty);
    } else {
        if (!m_flat.empty())
            m_segments.push_back(std::exchange(m_flat, {}));
        while (m_segments.size() * kSegmentSlots < size)
            m_segments.emplace_back(kSegmentSlots, kEmpty);
    }
    m_size = std::uint32_t(size);
}

template <class HashOf>
void TIniNameIndex::grow(const HashOf& hashOf)
{
    const std::size_t oldSize = m_size;
    const std::size_t size = oldSize == 0 ? 8 : oldSize * 2;
    if (size > kSegmentSlots) {
        allocate(size);
        rehashInPlace(oldSize, hashOf);
        return;
    }
    rebuild(size, hashOf);
}

template <class HashOf>
void TIniNameIndex::ShrinkToFit(const HashOf& hashOf)
{
    const std::size_t size = sizeFor(m_count);
    if (size < m_size)
        rebuild(size, hashOf);
}

// Places the slots anew in a table of the size: for a table of one segment
// at most, which costs less so than keeping track of the slots in place, and
// for a table that shrinks.
template <class HashOf>
void TIniNameIndex::rebuild(std::size_t size, const HashOf& hashOf)
{
    TIniNameIndex fresh;
    fresh.allocate(size);
    withSlots(fresh, [&](const auto& at) {
        for (std::size_t i = 0; i < m_size; ++i)
            if (const TSlot s = slot(i); s != kEmpty)
                placeAt(at, size - 1, hashOf(s), s);
    });
    fresh.m_count = m_count;
    *this = std::move(fresh);
}

// The old slots sit in the lower half of the doubled table, each still
// waiting for its place under the new mask. A waiting slot goes to the first
// slot from its home that is empty or waiting itself (swapping with the
// latter, which then waits in its stead), so every placed slot is reached
// from its home over placed slots only, which never move again: the table
// ends as linear probing wants it without a second array.
template <class HashOf>
void TIniNameIndex::rehashInPlace(std::size_t oldSize, const HashOf& hashOf)
{
    std::vector<bool> waiting(oldSize);
    for (std::size_t i = 0; i < oldSize; ++i)
        waiting[i] = slot(i) != kEmpty;
    const auto free = [&](std::size_t j) { return slot(j) == kEmpty || (j < oldSize && waiting[j]); };
    const std::size_t mask = m_size - 1;
    for (std::size_t i = 0; i < oldSize; ++i) {
        while (waiting[i]) {
            TSlot& moving = slot(i);
            std::size_t target = hashOf(moving) & mask;
            while (!free(target))
                target = (target + 1) & mask;
            if (target == i) {
                waiting[i] = false;
            } else if (slot(target) == kEmpty) {
                slot(target) = moving;
                moving = kEmpty;
                waiting[i] = false;
            } else {
                std::swap(slot(target), moving);
                waiting[target] = false;
            }
        }
    }
}

// Linear probing without tombstones: the slots after the erased one that
// could not sit in their home slot move back into the gap.
template <class HashOf>
void TIniNameIndex::eraseSlot(std::size_t i, const HashOf& hashOf)
{
    const std::size_t mask = m_size - 1;
    for (std::size_t j = (i + 1) & mask; slot(j) != kEmpty; j = (j + 1) & mask) {
        const std::size_t home = hashOf(slot(j)) & mask;
        const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
        if (movable) {
            slot(i) = slot(j);
            i = j;
        }
    }
    slot(i) = kEmpty;
    --m_count;
}

} // namespace Internal

using Internal::TIniNameIndex;
using Internal::sameName;

namespace {

// Pieces are 32-bit offsets: a text this long or longer is refused.
constexpr qsizetype kMaxText = std::numeric_limits<qint32>::max();

// A compaction copies every live record, so it waits until the dead ones are
// as many as the live ones (and not too few to matter).
constexpr qsizetype kCompactionFloor = 4096;

bool worthCompacting(qsizetype dead, qsizetype total)
{
    return dead > kCompactionFloor && dead * 2 > total;
}

bool holdsLineBreak(QStringView text)
{
    // One pass: keys and values are short, and a save checks every line.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
}

} // namespace

TV730IniFile::TV730IniFile(const QString& fileName, bool slashSections)
    : m_fileName(fileName), m_slashSections(slashSections)
{
    loadFile();
}

// The place of a piece's character "by" further on; added text counts down.
qint32 TV730IniFile::shifted(qint32 at, qint32 by)
{
    return at >= 0 ? at + by : at - by;
}

QStringView TV730IniFile::pieceOf(qint32 at, qint32 length) const
{
    return at >= 0 ? QStringView(m_buffer).sliced(at, length) : QStringView(m_added).sliced(~at, length);
}

qint32 TV730IniFile::bufferAt(QStringView piece) const
{
    return qint32(piece.data() - m_buffer.constData());
}

qint32 TV730IniFile::addText(QStringView text)
{
    if (m_added.size() + text.size() > kMaxText)
        throw EVX730Excetion(QStringLiteral("Слишком большой объём изменений файла: ") + m_fileName + u'.');
    const qint32 at = ~qint32(m_added.size());
    m_added += text;
    return at;
}

// Called before an edit looks anything up: a compaction renumbers records.
void TV730IniFile::makeRoom(qsizetype length)
{
    if (m_added.size() + length > kMaxText)
        compact();
}

void TV730IniFile::dropText(qint32 at, qint32 length)
{
    if (at < 0)
        m_addedDropped += length;
}

namespace {

// A word's fields for a line with a value; a line without one keeps its
// length in all the bits below the marks.
constexpr int kValueBits = 14;
constexpr int kNameBits = 12;
constexpr int kGapBits = 3;
constexpr quint32 kFieldMask = (1u << 29) - 1;

constexpr quint32 lowBits(int bits) { return (1u << bits) - 1; }

} // namespace

quint32 TV730IniFile::packShape(const TShape& shape, std::deque<TShape>& apart)
{
    if (!shape.HasValue() && quint32(shape.nameLength) <= kFieldMask)
        return quint32(shape.nameLength);
    if (shape.HasValue() && quint32(shape.valueLength) <= lowBits(kValueBits)
        && quint32(shape.nameLength) <= lowBits(kNameBits) && quint32(shape.valueGap - 1) <= lowBits(kGapBits))
        return TLine::kHasValue | quint32(shape.valueLength) | (quint32(shape.nameLength) << kValueBits)
            | (quint32(shape.valueGap - 1) << (kValueBits + kNameBits));
    apart.push_back(shape);
    return TLine::kApart | (shape.HasValue() ? TLine::kHasValue : 0) | quint32(apart.size() - 1);
}

TV730IniFile::TShape TV730IniFile::shapeOf(const TLine& line) const
{
    const quint32 fields = line.shape & kFieldMask;
    if (line.shape & TLine::kApart)
        return m_apartShapes[fields];
    if (!line.HasValue())
        return {qint32(fields), 0, -1};
    return {qint32((fields >> kValueBits) & lowBits(kNameBits)),
            qint32((fields >> (kValueBits + kNameBits)) & lowBits(kGapBits)) + 1, qint32(fields & lowBits(kValueBits))};
}

QStringView TV730IniFile::nameOf(const TLine& line) const
{
    return pieceOf(line.at, shapeOf(line).nameLength);
}

QStringView TV730IniFile::valueOf(const TLine& line) const
{
    const TShape shape = shapeOf(line);
    return pieceOf(shifted(line.at, shape.nameLength + shape.valueGap), shape.valueLength);
}

QStringView TV730IniFile::nameOf(const TSection& section) const
{
    return pieceOf(section.at, section.nameLength);
}

TV730IniFile::TShape TV730IniFile::splitShape(QStringView text)
{
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return {qint32(text.size()), 0, -1};
    return {qint32(eq), 1, qint32(text.size() - eq - 1)};
}

// The first of the section's lines that are not deleted for which pred(its
// position) holds, in file order, or -1.
template <class Pred>
int TV730IniFile::findLiveLine(const TSection& section, const Pred& pred) const
{
    const int last = section.lastLine;
    if (last < 0)
        return -1;
    for (int i = m_lines[std::size_t(last)].nextInSection;; i = m_lines[std::size_t(i)].nextInSection) {
        if (!m_lines[std::size_t(i)].Deleted() && pred(i))
            return i;
        if (i == last)
            return -1;
    }
}

template <class Fn>
void TV730IniFile::forEachLine(const TSection& section, const Fn& fn) const
{
    findLiveLine(section, [&](int i) {
        fn(m_lines[std::size_t(i)]);
        return false;
    });
}

void TV730IniFile::appendLine(std::deque<TLine>& lines, qint32& lastLine, TLine line)
{
    const qint32 position = qint32(lines.size());
    if (lastLine >= 0) {
        line.nextInSection = lines[std::size_t(lastLine)].nextInSection;
        lines[std::size_t(lastLine)].nextInSection = position;
    } else {
        line.nextInSection = position;
    }
    lines.push_back(line);
    lastLine = position;
}

void TV730IniFile::loadFile()
{
    // The bytes go before the content is built: a load holds one copy of the text.
    QString text = decodeFile(Internal::LoadIniFileBytes(m_fileName));
    takeText(std::move(text), true);
}

void TV730IniFile::LoadBytes(QByteArrayView bytes)
{
    takeText(decodeFile(bytes), true);
}

QString TV730IniFile::decodeFile(QByteArrayView bytes) const
{
    if (bytes.size() > kMaxText)
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: ") + m_fileName + u'.');
    const QByteArrayView utf8Mark("\xEF\xBB\xBF");
    return bytes.startsWith(utf8Mark) ? QString::fromUtf8(bytes.sliced(utf8Mark.size())) : Decode1251(bytes);
}

void TV730IniFile::takeText(QString text, bool normalise)
{
    if (text.size() > kMaxText)
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: ") + m_fileName + u'.');
    Clear();
    m_buffer = std::move(text);
    // A section's key table is built once the section is complete, at the
    // size its key lines need, while they are still in the cache: growing
    // it line by line would hash every name again at each growth.
    // The open section's size is counted on the way, so that its lines are
    // walked once more only to be indexed.
    int open = -1;
    TSectionSize size;
    ForEachLine(QStringView(m_buffer), [&](QStringView raw) {
        const int before = open;
        const std::size_t lines = m_lines.size();
        if (normalise)
            addLoadedLine(raw, open);
        else
            addPieceLine(bufferAt(raw), raw, open);
        if (open != before) {
            if (before >= 0)
                keyTableIfLong(before, size);
            size = {};
            return;
        }
        size.text += std::size_t(raw.size()) + 1;
        if (m_lines.size() != lines && m_lines.back().HasValue())
            ++size.keys;
    });
    if (open >= 0)
        keyTableIfLong(open, size);
}

// Each loaded line is looked at trimmed: an empty or comment line stays as it
// was, a section line changes only when a "/" is put in, any other line is
// taken trimmed and without the blanks around its first "=".
void TV730IniFile::addLoadedLine(QStringView raw, int& openSection)
{
    const QStringView t = trimmed(raw);
    if (t.isEmpty() || t.front() == u';') {
        addPieceLine(bufferAt(raw), raw, openSection);
        return;
    }
    if (t.front() == u'[') {
        if (m_slashSections && !(t.size() >= 2 && t[1] == u'/')) {
            // Only the changed name is kept apart: a file of short sections
            // must not cost a copy of each section line.
            if (t.size() >= 2 && t.back() == u']') {
                const QString name = u'/' + t.sliced(1, t.size() - 2).toString();
                openSection = addSection(addText(name), qint32(name.size()));
            } else {
                const QString line = QStringLiteral("[/") + t.sliced(1).toString();
                addPieceLine(addText(line), line, openSection);
            }
        } else {
            addPieceLine(bufferAt(raw), raw, openSection);
        }
        return;
    }
    const qsizetype eq = t.indexOf(u'=', 1);
    if (eq < 0) {
        addPieceLine(bufferAt(t), t, openSection);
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
    if (t.front() != u'=') {
        addLine(openSection, bufferAt(t), {qint32(before), qint32(after - before), qint32(t.size() - after)});
    } else if (before == eq && after == eq + 1) {
        // The line's first "=" is its first character: its name is empty and
        // its value the rest, untouched.
        addPieceLine(bufferAt(t), t, openSection);
    } else {
        QString line = t.toString();
        line.remove(eq + 1, after - eq - 1);
        line.remove(before, eq - before);
        addLine(openSection, addText(line), splitShape(line));
    }
}

// Empty and comment lines are dropped, "[name]" opens a section; true when
// the line belongs to the open section (there is one).
bool TV730IniFile::opensOrJoinsSection(qint32 at, QStringView line, int& openSection)
{
    if (line.isEmpty() || line.front() == u';')
        return false;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
        openSection = addSection(shifted(at, 1), qint32(line.size() - 2));
        return false;
    }
    return openSection >= 0;
}

void TV730IniFile::addPieceLine(qint32 at, QStringView line, int& openSection)
{
    if (opensOrJoinsSection(at, line, openSection))
        addLine(openSection, at, splitShape(line));
}

int TV730IniFile::addSection(qint32 at, qint32 length)
{
    TSection section;
    section.at = at;
    section.nameLength = length;
    m_sections.push_back(section);
    // Indexed at once, while the name is still in the cache.
    const int position = int(m_sections.size()) - 1;
    indexSection(position);
    return position;
}

void TV730IniFile::addLine(int section, qint32 at, const TShape& shape)
{
    const int position = int(m_lines.size());
    TSection& s = m_sections[std::size_t(section)];
    TLine line;
    line.at = at;
    line.shape = packShape(shape, m_apartShapes);
    appendLine(m_lines, s.lastLine, line);
    if (s.HasKeyTable())
        indexLine(section, position);
    else
        ++s.linesOrTable;
}

auto TV730IniFile::sectionMatch(QStringView name) const
{
    return [this, name](int i) {
        return sameName(nameOf(m_sections[std::size_t(i)]), name);
    };
}

// A key table holds only its own section's lines that are not deleted.
auto TV730IniFile::keyMatch(QStringView key) const
{
    return [this, key](int i) { return sameName(nameOf(m_lines[std::size_t(i)]), key); };
}

// The index links live in the records: edits change them through these.
auto TV730IniFile::sectionLinks()
{
    return [this](int i) -> qint32& { return m_sections[std::size_t(i)].nextOfName; };
}

auto TV730IniFile::lineLinks()
{
    return [this](int i) -> qint32& { return m_lines[std::size_t(i)].nextOfName; };
}

auto TV730IniFile::sectionHashes() const
{
    return [this](int i) { return TIniNameIndex::Hash(nameOf(m_sections[std::size_t(i)])); };
}

auto TV730IniFile::lineHashes() const
{
    return [this](int i) { return TIniNameIndex::Hash(nameOf(m_lines[std::size_t(i)])); };
}

void TV730IniFile::indexSection(int section)
{
    const QStringView name = nameOf(m_sections[std::size_t(section)]);
    m_sectionIndex.Append(section, TIniNameIndex::Hash(name), sectionMatch(name), sectionLinks(), sectionHashes());
}

// Only for a section that has a key table.
void TV730IniFile::indexLine(int section, int line)
{
    const TLine& l = m_lines[std::size_t(line)];
    if (!l.HasValue())
        return;
    const QStringView name = nameOf(l);
    m_keyTables[m_sections[std::size_t(section)].KeyTable()].Append(line, TIniNameIndex::Hash(name), keyMatch(name),
                                                                    lineLinks(), lineHashes());
}

bool TV730IniFile::wantsKeyTable(int section) const
{
    const TSection& s = m_sections[std::size_t(section)];
    return !s.HasKeyTable() && s.linesOrTable > kScanLines;
}

void TV730IniFile::keyTableIfLong(int section)
{
    if (!wantsKeyTable(section))
        return;
    TSectionSize size;
    forEachLine(m_sections[std::size_t(section)], [&](const TLine& line) {
        size.keys += line.HasValue() ? 1 : 0;
        size.text += std::size_t(shapeOf(line).Length()) + 1;
    });
    buildKeyTable(section, size);
}

void TV730IniFile::keyTableIfLong(int section, const TSectionSize& size)
{
    if (wantsKeyTable(section))
        buildKeyTable(section, size);
}

// The table starts at the size the section's key lines need if their names
// are distinct, so that building it hashes each name once, and shrinks when
// names repeat: kept at that size, a section of two names alternating on the
// shortest lines would cost more than its bound. The start is also held to
// an eighth of the section's text in slots, so that even the moment before
// the shrink stays within a small part of what the section's text may cost;
// a section of shorter lines grows the table as it goes.
void TV730IniFile::buildKeyTable(int section, const TSectionSize& size)
{
    TSection& s = m_sections[std::size_t(section)];
    s.linesOrTable = ~qint32(m_keyTables.size());
    TIniNameIndex& table = m_keyTables.emplace_back();
    table.Reserve(std::min(size.keys, size.text / 8));
    findLiveLine(s, [&](int i) {
        indexLine(section, i);
        return false;
    });
    table.ShrinkToFit(lineHashes());
}

void TV730IniFile::buildIndexes()
{
    // The section index grows as it goes: sized for every section, it would
    // cost most for files whose sections share few names.
    m_sectionIndex.Clear();
    m_keyTables.clear();
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        indexSection(int(s));
        keyTableIfLong(int(s));
    }
}

void TV730IniFile::compactIfWorthIt()
{
    if (worthCompacting(m_erasedSections, qsizetype(m_sections.size()))
        || worthCompacting(m_deletedLines, qsizetype(m_lines.size()))
        || worthCompacting(m_addedDropped, m_added.size()))
        compact();
}

// Copies the live records in file order, with the added texts they still
// use, and indexes them anew.
void TV730IniFile::compact()
{
    QString added;
    const auto keep = [&](qint32 at, qint32 length) {
        if (at >= 0)
            return at;
        const qint32 kept = ~qint32(added.size());
        added += pieceOf(at, length);
        return kept;
    };
    std::deque<TSection> sections;
    std::deque<TLine> lines;
    std::deque<TShape> apartShapes;
    for (const TSection& s : m_sections) {
        if (!s.Alive())
            continue;
        TSection copy {keep(s.at, s.nameLength), s.nameLength};
        forEachLine(s, [&](const TLine& line) {
            const TShape shape = shapeOf(line);
            TLine c;
            c.at = keep(line.at, shape.Length());
            c.shape = packShape(shape, apartShapes);
            appendLine(lines, copy.lastLine, c);
            ++copy.linesOrTable;
        });
        sections.push_back(copy);
    }
    m_added = std::move(added);
    m_addedDropped = 0;
    m_sections = std::move(sections);
    m_lines = std::move(lines);
    m_apartShapes = std::move(apartShapes);
    m_erasedSections = 0;
    m_deletedLines = 0;
    buildIndexes();
}

int TV730IniFile::findSection(QStringView name) const
{
    return m_sectionIndex.Find(TIniNameIndex::Hash(name), sectionMatch(name),
                               [this](int i) { return m_sections[std::size_t(i)].nextOfName; });
}

int TV730IniFile::findKey(int section, QStringView key) const
{
    const TSection& s = m_sections[std::size_t(section)];
    if (s.HasKeyTable())
        return m_keyTables[s.KeyTable()].Find(TIniNameIndex::Hash(key), keyMatch(key),
                                              [this](int i) { return m_lines[std::size_t(i)].nextOfName; });
    return findLiveLine(s, [&](int i) {
        const TLine& line = m_lines[std::size_t(i)];
        return line.HasValue() && sameName(nameOf(line), key);
    });
}

const TV730IniFile::TLine* TV730IniFile::findLine(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    const int k = findKey(s, key);
    return k < 0 ? nullptr : &m_lines[std::size_t(k)];
}

void TV730IniFile::SetText(const QString& text)
{
    takeText(text, false);
}

QString TV730IniFile::GetText() const
{
    qsizetype size = 0;
    for (const TSection& s : m_sections) {
        if (!s.Alive())
            continue;
        size += s.nameLength + 6;
        forEachLine(s, [&](const TLine& line) {
            const TShape shape = shapeOf(line);
            size += shape.nameLength + std::max(shape.valueLength, 0) + 3;
        });
    }
    QString text;
    text.reserve(size);
    for (const TSection& s : m_sections) {
        if (!s.Alive())
            continue;
        text += u'[';
        text += nameOf(s);
        text += u"]\r\n";
        forEachLine(s, [&](const TLine& line) {
            text += nameOf(line);
            if (line.HasValue()) {
                text += u'=';
                text += valueOf(line);
            }
            text += u"\r\n";
        });
        text += u"\r\n";
    }
    return text;
}

// Where the first character that Windows-1251 lacks stands, for the message.
QString TV730IniFile::unencodableWhere() const
{
    for (const TSection& s : m_sections) {
        if (!s.Alive())
            continue;
        const QString section = nameOf(s).toString();
        if (!IsEncodable1251(nameOf(s)))
            return QStringLiteral("В имени секции ") + section;
        QString where;
        forEachLine(s, [&](const TLine& line) {
            if (where.isEmpty() && (!IsEncodable1251(nameOf(line)) || (line.HasValue() && !IsEncodable1251(valueOf(line)))))
                where = QStringLiteral("В параметре ") + nameOf(line).toString() + QStringLiteral(" секции ") + section;
        });
        if (!where.isEmpty())
            return where;
    }
    return {};
}

void TV730IniFile::UpdateFile() const
{
    const QString text = GetText();
    if (!IsEncodable1251(text))
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл: ") + m_fileName + QStringLiteral(". ")
                             + unencodableWhere()
                             + QStringLiteral(" есть символы, которых нет в кодировке Windows-1251."));
    Internal::SaveIniFileText(m_fileName, text);
}

void TV730IniFile::Clear()
{
    m_buffer.clear();
    m_added.clear();
    m_addedDropped = 0;
    m_sections.clear();
    m_lines.clear();
    m_apartShapes.clear();
    m_erasedSections = 0;
    m_deletedLines = 0;
    m_sectionIndex.Clear();
    m_keyTables.clear();
}

QString TV730IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TLine* line = findLine(section, key);
    return line == nullptr ? defaultValue : cleanValue(valueOf(*line), defaultValue);
}

QString TV730IniFile::KeyLine(const QString& section, const QString& key, const QString& value)
{
    QString line;
    line.reserve(key.size() + value.size() + 3);
    AppendKeyLine(line, section, key, value);
    return line;
}

void TV730IniFile::AppendKeyLine(QString& text, const QString& section, const QString& key, const QString& value)
{
    // A ";" is quoted too: written bare, "a;b" would read back as "a". One
    // pass over the value and no allocation of its own: a save writes every
    // setting of thousands of objects through here.
    const bool quote = std::any_of(value.begin(), value.end(),
                                   [](QChar c) { return c == u' ' || c == u'\t' || c == u';'; });
    const QStringView written = quote ? QStringView(value) : trimmed(QStringView(value));
    const QStringView bareKey = trimmed(QStringView(key));
    // Such a line would read back as other lines, a section or a comment.
    if (holdsLineBreak(key) || holdsLineBreak(section) || holdsLineBreak(written) || bareKey.startsWith(u'[')
        || bareKey.startsWith(u';'))
        throw EVX730Excetion(QStringLiteral("Недопустимые символы в параметре ") + key + QStringLiteral(" секции ")
                             + section);
    text += key;
    text += u'=';
    if (quote)
        text += u'"';
    text += written;
    if (quote)
        text += u'"';
}

void TV730IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString text = KeyLine(section, key, value);
    makeRoom(section.size() + text.size());
    int s = findSection(section);
    if (s < 0)
        s = addSection(addText(section), qint32(section.size()));
    const qint32 at = addText(text);
    const TShape shape = splitShape(text);
    const int k = findKey(s, key);
    if (k < 0) {
        addLine(s, at, shape);
        keyTableIfLong(s);
        return;
    }
    // A key that was found holds no "=", so the new line has the old one's
    // name, case aside, and keeps its place in the index and the section.
    TLine& old = m_lines[std::size_t(k)];
    dropText(old.at, shapeOf(old).Length());
    old.at = at;
    old.shape = packShape(shape, m_apartShapes);
    compactIfWorthIt();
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

qint64 TV730IniFile::ReadInt64(const QString& section, const QString& key, qint64 defaultValue) const
{
    qint64 v;
    return ParseIniInt64(ReadString(section, key, QString()), v) ? v : defaultValue;
}

void TV730IniFile::WriteInt64(const QString& section, const QString& key, qint64 value)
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
    names.reserve(qsizetype(m_sections.size()) - m_erasedSections);
    for (const TSection& s : m_sections)
        if (s.Alive())
            names.append(nameOf(s).toString());
    return names;
}

QStringList TV730IniFile::ReadSection(const QString& section) const
{
    QStringList names;
    const int s = findSection(section);
    if (s < 0)
        return names;
    forEachLine(m_sections[std::size_t(s)], [&](const TLine& line) {
        if (line.HasValue())
            names.append(nameOf(line).toString());
    });
    return names;
}

QStringList TV730IniFile::ReadSectionValues(const QString& section) const
{
    QStringList values;
    ForEachSectionValue(section, [&](QStringView name, std::optional<QStringView> value, QStringView) {
        QString line;
        line.reserve(name.size() + (value ? value->size() + 1 : 0));
        line += name;
        if (value) {
            line += u'=';
            line += *value;
        }
        values.append(std::move(line));
    });
    return values;
}

bool TV730IniFile::ForEachSectionValue(
    const QString& section, const std::function<void(QStringView, std::optional<QStringView>, QStringView)>& fn) const
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    forEachLine(m_sections[std::size_t(s)], [&](const TLine& line) {
        if (line.HasValue()) {
            const QStringView value = valueOf(line);
            fn(nameOf(line), cleanTrimmedValue(trimmed(value)), value);
        } else {
            fn(nameOf(line), std::nullopt, {});
        }
    });
    return true;
}

bool TV730IniFile::ReadValues(QStringView section, std::span<const QString> keys,
                              std::span<QStringView> values) const
{
    Q_ASSERT(values.size() >= keys.size());
    std::fill(values.begin(), values.end(), QStringView());
    const int s = findSection(section);
    if (s < 0)
        return false;
    // The first line of a name is the one read, as findKey finds it. Lines
    // mostly stand in the order of the keys, so the search for a line's key
    // starts after the key of the line before.
    QVarLengthArray<bool, 32> found(qsizetype(keys.size()), false);
    const std::size_t count = keys.size();
    std::size_t left = count;
    std::size_t next = 0;
    findLiveLine(m_sections[std::size_t(s)], [&](int i) {
        const TLine& line = m_lines[std::size_t(i)];
        if (!line.HasValue())
            return false;
        const QStringView name = nameOf(line);
        for (std::size_t tried = 0, k = next; tried < count; ++tried, k = k + 1 == count ? 0 : k + 1) {
            if (keys[k].size() == name.size() && !found[qsizetype(k)] && sameName(name, keys[k])) {
                found[qsizetype(k)] = true;
                // Null where ReadString gives its default.
                const QStringView value = trimmed(valueOf(line));
                values[k] = value.isEmpty() ? QStringView() : cleanTrimmedValue(value);
                --left;
                next = k + 1 == count ? 0 : k + 1;
                break;
            }
        }
        return left == 0;
    });
    return true;
}

bool TV730IniFile::SectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool TV730IniFile::ValueExists(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

// The section's lines stay, marked, until the next compaction; its key
// table is of no more use and goes at once.
void TV730IniFile::EraseSection(const QString& section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    m_sectionIndex.RemoveFirst(TIniNameIndex::Hash(section), sectionMatch(section), sectionLinks(), sectionHashes());
    TSection& erased = m_sections[std::size_t(s)];
    findLiveLine(erased, [&](int i) {
        TLine& line = m_lines[std::size_t(i)];
        dropText(line.at, shapeOf(line).Length());
        line.shape |= TLine::kDeleted;
        ++m_deletedLines;
        return false;
    });
    dropText(erased.at, erased.nameLength);
    if (erased.HasKeyTable())
        m_keyTables[erased.KeyTable()] = TIniNameIndex {};
    erased.nameLength = -1;
    ++m_erasedSections;
    compactIfWorthIt();
}

void TV730IniFile::DeleteKey(const QString& section, const QString& key)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    const int k = findKey(s, key);
    if (k < 0)
        return;
    const TSection& owner = m_sections[std::size_t(s)];
    if (owner.HasKeyTable())
        m_keyTables[owner.KeyTable()].RemoveFirst(TIniNameIndex::Hash(key), keyMatch(key), lineLinks(), lineHashes());
    TLine& line = m_lines[std::size_t(k)];
    dropText(line.at, shapeOf(line).Length());
    line.shape |= TLine::kDeleted;
    ++m_deletedLines;
    compactIfWorthIt();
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
    return IniFloatAnySeparator(ini.ReadString(section, key, QString()), defaultValue);
}

double IniFloatAnySeparator(QStringView value, double defaultValue)
{
    // The first "." and the first "," both become one separator before a
    // strict conversion; which one makes no difference, so it is "." here and
    // the process locale never takes part.
    if (value.isEmpty())
        return defaultValue;
    double number;
    const qsizetype comma = value.indexOf(u',');
    if (comma < 0)
        return TryParseFloat(value, u'.', number) ? number : defaultValue;
    QString text = value.toString();
    text[comma] = u'.';
    return TryParseFloat(text, u'.', number) ? number : defaultValue;
}

int IniIntegerValue(QStringView value, int defaultValue)
{
    int number;
    return ParseIniInteger(value, number) ? number : defaultValue;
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
