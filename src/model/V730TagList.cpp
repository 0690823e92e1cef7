/*
 * Keeps the controller's signals and their additional texts in memory, and reads and writes
 * tags.ini. The list owns its signals in number order and has a second index of plain pointers in
 * name order. Added signals wait in a pending list until something needs the full name order,
 * while lookups by name search both places. Whatever changes the signals must keep these
 * containers in step, raise the name generation when name positions move, and take a new change
 * stamp. The additional texts are separate records sorted by signal number, which find their
 * signals through the root's tag list.
 */
#include "V730TagList.h"

#include "Cp1251.h"
#include "FileUtils.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730LocalCopy.h"
#include "V730ModelText.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>

namespace {

const QString kExtInfoSection = QStringLiteral("/Tags/ExtInfo/");

// Compares numbers alone, so signals of equal number count as equivalent and the stable sort and
// upper_bound keep them in the order they came.
bool numberBefore(const Internal::TOwnedTag& a, const Internal::TOwnedTag& b)
{
    return a->Number() < b->Number();
}

// The number order against a number, either way round.
struct TNumberOrder
{
    bool operator()(const Internal::TOwnedTag& item, int number) const { return item->Number() < number; }
    bool operator()(int number, const Internal::TOwnedTag& item) const { return number < item->Number(); }
};

// Plain QString order: by code unit, with case and without locale. The searches in m_byName must
// compare in the same way, and it puts names with a common prefix next to each other, which
// TagsWithPrefixes needs.
bool nameBefore(const TV730Tag* a, const TV730Tag* b)
{
    return a->Name() < b->Name();
}

// Characters of code 32 or less go at both ends.
QStringView trimBlanks(QStringView text)
{
    // The result is a view into the caller's text and lives no longer than that text; a line of
    // blanks only gives an empty view.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

// The sections of tags.ini: "tags" holds the signals that are on, "tagsoff"
// those that are off; the lines of any other section are ignored.
enum class TTagsSection
{
    kOther,
    kOn,
    kOff,
};

QString asciiLower(QStringView text)
{
    QString lower = text.toString();
    for (QChar& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

// A section header is "[" with its "]" at the third character or later; the
// name (after "[/" when there is one) compares without case, in ASCII only.
bool readSectionHeader(QStringView line, TTagsSection& section)
{
    if (!line.startsWith(u'['))
        return false;
    const qsizetype close = line.indexOf(u']');
    // Keeps the length below from going negative: "[/]" has its bracket at index 2 and gives an
    // empty name, thus another section. "[]" is no header and leaves the section as it was.
    if (close < 2)
        return false;
    // For "[/Tags]" the bracket is at 6 and the start at 2, which leaves the four characters
    // "Tags". Text after the bracket is ignored.
    const qsizetype start = line[1] == u'/' ? 2 : 1;
    const QString name = asciiLower(line.sliced(start, close - start));
    if (name == u"tags")
        section = TTagsSection::kOn;
    else if (name == u"tagsoff")
        section = TTagsSection::kOff;
    else
        section = TTagsSection::kOther;
    return true;
}

// "number=name" with the "=" at the second character or later; false for any
// other line and for a number that is not above 0.
bool readEntry(QStringView line, int& number, QString& name)
{
    // The first "=" separates, so a name may contain more of them: "7=a=b" is number 7 with the
    // name "a=b". An empty name is accepted too.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 1)
        return false;
    if (!TryTextToInt(trimBlanks(line.first(equals)), number) || number <= 0)
        return false;
    name = trimBlanks(line.sliced(equals + 1)).toString();
    return true;
}

// What a reader of tags.ini keeps: every entry of the "on" section, and an
// entry of the "off" section only when no entry before it has its number or
// its name.
class TTagsFileKeys
{
public:
    // Must be asked in file order. With off 5=A, on 5=B, off 6=B the first is taken as nothing
    // precedes it, the second because it is on, and the third is refused because the name B is
    // known. A refused entry does not register its number or name.
    bool Takes(int number, const QString& name, bool enabled)
    {
        if (!enabled && (m_numbers.contains(number) || m_names.contains(name)))
            return false;
        m_numbers.insert(number);
        m_names.insert(name);
        return true;
    }

private:
    QSet<int> m_numbers;
    QSet<QString> m_names;
};

// The decimal digits of a number.
int writeNumber(int number, char (&digits)[16])
{
    // Sixteen characters hold any int (at most 11 with the sign), so the conversion cannot run out
    // of room. No terminator is written; the result is the length.
    return int(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
}

// "number=name" CR LF of every signal of the state, whatever its number or
// name: a list read from a file whose "off" section came first may hold an
// off signal of an on signal's number, and the save must not drop it. The
// lines go straight into text from at; their length is known beforehand.
QChar* writeLines(QChar* out, const std::vector<Internal::TOwnedTag>& tags, bool enabled)
{
    // Nothing here checks for the end of the buffer: GetText must have counted exactly these
    // characters. The returned position is where the next part goes on.
    char digits[16];
    for (const Internal::TOwnedTag& tag : tags) {
        if (tag->GetEnabled() != enabled)
            continue;
        const int length = writeNumber(tag->Number(), digits);
        for (int i = 0; i < length; ++i)
            *out++ = QLatin1Char(digits[i]);
        *out++ = u'=';
        out = std::copy(tag->Name().begin(), tag->Name().end(), out);
        *out++ = u'\r';
        *out++ = u'\n';
    }
    return out;
}

} // namespace

QString TagNameKind(const QString& name)
{
    // Without a backslash lastIndexOf gives -1, so the text from 0, the whole name, is the kind.
    return name.mid(name.lastIndexOf(u'\\') + 1);
}

QString TagNameWithKind(const QString& name, const QString& kind)
{
    const qsizetype separator = name.lastIndexOf(u'\\');
    // The separator stays: "a\b\DO" with the kind "CMD" becomes "a\b\CMD". A name without a
    // backslash is replaced as a whole.
    return separator < 0 ? kind : name.left(separator + 1) + kind;
}

bool IsValidTagName(const QString& name)
{
    // Control characters, CR and LF among them, would break the one-line entries of tags.ini. An
    // empty name passes, as there is no character to object to.
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

void CheckTagName(const QString& name)
{
    if (!IsValidTagName(name))
        throw EVX730Excetion(QStringLiteral("Недопустимые символы в имени сигнала \"%1\"").arg(PrintableText(name)));
}

QString FormatTagName(const QString& pattern, char16_t directive, const QString& argument)
{
    QString name;
    if (!FormatWithArgument(pattern, directive, argument, name))
        throw EConvertError(
            QStringLiteral("Формат '%1' неверный или несовместим с аргументом").arg(PrintableText(pattern)));
    return name;
}

// ---- TV730Tag ----------------------------------------------------------------

void TV730Tag::SetEnabled(bool enabled)
{
    const quint8 wanted = enabled ? kTagOn : kTagOff;
    // A state that is already right marks nothing, so the list does not count as changed.
    if (State() == wanted)
        return;
    SetState(wanted);
    // A signal not yet added to a list has no owner to tell.
    if (m_ownerList)
        m_ownerList->Modified(nullptr);
}

// ---- TV730TagsSet ------------------------------------------------------------

TV730SimpleTag* TV730TagsSet::Add(const QString& name)
{
    return AddTag(std::make_unique<TV730SimpleTag>(name));
}

TV730SimpleTag* TV730TagsSet::AddTag(std::unique_ptr<TV730SimpleTag> tag)
{
    // upper_bound puts a new signal after those of equal name, and FindByName goes on returning
    // the earliest. The position is found before the pointer is moved, because the search reads
    // the name through it.
    const auto at = std::upper_bound(m_tags.begin(), m_tags.end(), tag->Name(),
                                     [](const QString& name, const std::unique_ptr<TV730SimpleTag>& item) {
                                         return name < item->Name();
                                     });
    // The returned pointer outlives later insertions: the vector moves its unique_ptrs, not the
    // signals.
    return m_tags.insert(at, std::move(tag))->get();
}

TV730SimpleTag* TV730TagsSet::FindByName(const QString& name) const
{
    const auto at = std::lower_bound(m_tags.begin(), m_tags.end(), name,
                                     [](const std::unique_ptr<TV730SimpleTag>& item, const QString& key) {
                                         return item->Name() < key;
                                     });
    return at != m_tags.end() && (*at)->Name() == name ? at->get() : nullptr;
}

std::unique_ptr<TV730TagsSet> TV730TagsSet::Clone() const
{
    auto clone = std::make_unique<TV730TagsSet>();
    // Only name and state are copied. The source is sorted, so appending in its order keeps the
    // clone searchable.
    clone->m_tags.reserve(m_tags.size());
    for (const std::unique_ptr<TV730SimpleTag>& tag : m_tags)
        clone->m_tags.push_back(std::make_unique<TV730SimpleTag>(tag->Name(), tag->State()));
    return clone;
}

// ---- Internal::TTagBlock -----------------------------------------------------

namespace Internal {

// Takes raw memory for the signals; LoadFromText constructs them in place and TTagDeleter destroys
// them.
TTagBlock::TTagBlock(size_t capacity) : Slots(std::allocator<TV730Tag>().allocate(capacity)), Capacity(capacity)
{
}

TTagBlock::~TTagBlock()
{
    // Releases memory only. By now the deleter has run the destructors of the signals, and the
    // capacity must be the one allocated.
    std::allocator<TV730Tag>().deallocate(Slots, Capacity);
}

quint64 NextTagChangeStamp()
{
    // One counter for the whole process, so stamps of different objects can be compared: the later
    // change has the greater stamp. The first stamp is 1, which leaves 0 below them all.
    static std::atomic<quint64> last{0};
    return ++last;
}

void TTagDeleter::operator()(TV730Tag* tag) const
{
    // A signal without a block was allocated singly, as those passed to AddTag are. One in a block
    // is destroyed in place, and the memory goes with the last signal of the block: a single
    // survivor keeps it all.
    if (!Block) {
        delete tag;
        return;
    }
    tag->~TV730Tag();
    if (--Block->Live == 0)
        delete Block;
}

} // namespace Internal

// ---- TV730TagList ------------------------------------------------------------

TV730TagList::TV730TagList(const TV730Construction& construction)
    : TV730CustomObject(construction), m_generation(Internal::NextTagChangeStamp())
{
}

quint64 TV730TagList::Generation() const
{
    // Covers the additional texts as well: both stamps come from the same counter, so the greater
    // one belongs to the latest change of either.
    return std::max(m_generation, m_extInfo ? m_extInfo->Generation() : 0);
}

void TV730TagList::NoteChanged()
{
    // Takes a stamp without marking the list as modified. Loading uses this, since freshly read
    // data is nothing to save.
    m_generation = Internal::NextTagChangeStamp();
}

void TV730TagList::Modified(TV730CustomProperty* source)
{
    // The stamp comes first, so that code told of the change by the base already sees a new
    // Generation.
    NoteChanged();
    TV730CustomObject::Modified(source);
}

TV730TagList::~TV730TagList() = default;

int TV730TagList::GetCount()
{
    EnsureLoaded();
    // The number index holds the pending signals too, so counting needs no merge of names.
    return int(m_byNumber.size());
}

TV730Tag* TV730TagList::GetTag(int index)
{
    EnsureLoaded();
    // at() throws for an index out of range; a negative one turns into a huge size_t and throws as
    // well.
    return m_byNumber.at(size_t(index)).get();
}

TV730Tag* TV730TagList::GetTagInNameOrder(int index)
{
    EnsureLoaded();
    // Positions in name order mean something only once the pending signals are merged. The merge
    // raises the name generation, which makes older cursors start afresh.
    indexNames();
    return m_byName.at(size_t(index));
}

// Meant for a run of lookups in ascending name order, where the search goes on from the last
// position instead of covering the whole index.
TV730Tag* TV730TagList::FindTag(const QString& name, TNameCursor& cursor)
{
    EnsureLoaded();
    const size_t count = m_byName.size();
    const auto before = [&name](const TV730Tag* item) { return item->Name() < name; };
    // Every name before the cursor is below this one: the search starts
    // there, in steps that double until they pass the name.
    size_t low = 0;
    size_t high = count;
    // The cursor counts only if the index has not changed since and the name lies at or after its
    // position; otherwise the whole index is searched.
    if (cursor.Generation == m_nameGeneration && cursor.At <= count
        && (cursor.At == 0 || before(m_byName[cursor.At - 1]))) {
        low = high = cursor.At;
        // From position 10 to a name at 17 the probes hit 10, 12, 15 and 20. The last is not below
        // the name, which leaves 16 to 19 for the binary search.
        for (size_t step = 1; high < count && before(m_byName[high]); step *= 2) {
            low = high + 1;
            high = std::min(count, low + step);
        }
    }
    const auto at = std::partition_point(m_byName.begin() + qsizetype(low), m_byName.begin() + qsizetype(high), before);
    // Set for a missing name too: the place where it would stand is a valid start for the next
    // greater one.
    cursor = {size_t(at - m_byName.begin()), m_nameGeneration};
    if (at != m_byName.end() && (*at)->Name() == name)
        return *at;
    return m_unindexedNames.value(name, nullptr);
}

std::vector<TV730Tag*> TV730TagList::TagsWithPrefixes(const QStringList& prefixes)
{
    EnsureLoaded();
    indexNames();
    // Index ranges of the name index, joined where they overlap (a prefix
    // that begins with another).
    std::vector<std::pair<size_t, size_t>> ranges;
    for (const QString& prefix : prefixes) {
        const auto first = std::lower_bound(m_byName.begin(), m_byName.end(), prefix,
                                            [](const TV730Tag* item, const QString& key) { return item->Name() < key; });
        auto last = first;
        // Names with the prefix form one run that begins at the lower bound, so the first name
        // without it ends the range.
        while (last != m_byName.end() && (*last)->Name().startsWith(prefix))
            ++last;
        if (first != last)
            ranges.emplace_back(size_t(first - m_byName.begin()), size_t(last - m_byName.begin()));
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<TV730Tag*> tags;
    // Everything below done has been dealt with. With the ranges 0 to 10 and 3 to 6 (ends
    // excluded) the first gives ten signals and sets done to 10; the second would start at 10,
    // past its end, and adds none. The result is thus in name order without repeats, whatever the
    // order of the prefixes.
    size_t done = 0;
    for (const auto& [first, last] : ranges) {
        for (size_t i = std::max(first, done); i < last; ++i)
            tags.push_back(m_byName[i]);
        done = std::max(done, last);
    }
    return tags;
}

TV730Tag* TV730TagList::FindTag(const QString& name)
{
    // Does not merge the pending names, so adding and looking up in turn costs no rebuild of the
    // index for each signal.
    EnsureLoaded();
    const auto at = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                                     [](const TV730Tag* item, const QString& key) { return item->Name() < key; });
    if (at != m_byName.end() && (*at)->Name() == name)
        return *at;
    // A merge puts the indexed signals of a name before the added ones.
    return m_unindexedNames.value(name, nullptr);
}

TV730Tag* TV730TagList::FindByNumber(int number)
{
    EnsureLoaded();
    // Numbers may repeat in a file; lower_bound then gives the first signal of the number.
    const auto at = std::lower_bound(m_byNumber.begin(), m_byNumber.end(), number, TNumberOrder());
    return at != m_byNumber.end() && (*at)->Number() == number ? at->get() : nullptr;
}

int TV730TagList::NextNumber()
{
    EnsureLoaded();
    if (m_byNumber.empty())
        return 1;
    // The index is sorted, so the last signal has the highest number. Gaps are not filled: after
    // 1, 2 and 9 comes 10.
    const int highest = m_byNumber.back()->Number();
    if (highest == std::numeric_limits<int>::max())
        throw EVX730Excetion(QStringLiteral("Нет свободного номера для нового сигнала"));
    return highest + 1;
}

// Takes over a signal whose number is already set, since that decides its place. Marking the list
// as modified is left to the caller.
TV730Tag* TV730TagList::insert(std::unique_ptr<TV730Tag> tag)
{
    TV730Tag* inserted = tag.get();
    inserted->m_ownerList = this;
    m_unindexed.push_back(inserted);
    // Only the first pending signal of a name is kept here, the one that the merged index would
    // also find first.
    if (!m_unindexedNames.contains(inserted->Name()))
        m_unindexedNames.insert(inserted->Name(), inserted);
    Internal::TOwnedTag owned(tag.release());
    // std::move is only a cast, so owned still holds the signal while upper_bound reads its
    // number; the insertion itself empties it.
    m_byNumber.insert(std::upper_bound(m_byNumber.begin(), m_byNumber.end(), owned, numberBefore), std::move(owned));
    return inserted;
}

void TV730TagList::indexNames()
{
    // With nothing pending the index and its generation stay, and cursors remain usable.
    if (m_unindexed.empty())
        return;
    // Stable both ways: among equal names the indexed signals come first,
    // then the added ones in the order of their addition, as one sorted
    // insertion after the other would have placed them.
    std::stable_sort(m_unindexed.begin(), m_unindexed.end(), nameBefore);
    std::vector<TV730Tag*> merged;
    merged.reserve(m_byName.size() + m_unindexed.size());
    std::merge(m_byName.begin(), m_byName.end(), m_unindexed.begin(), m_unindexed.end(), std::back_inserter(merged),
               nameBefore);
    m_byName = std::move(merged);
    // Positions have shifted, so cursors taken before the merge must not be used as a start.
    ++m_nameGeneration;
    m_unindexed.clear();
    m_unindexedNames.clear();
}

TV730Tag* TV730TagList::AddTag(std::unique_ptr<TV730Tag> tag)
{
    EnsureLoaded();
    CheckTagName(tag->Name());
    // Any number the signal had is replaced. The name check and NextNumber may throw; both come
    // before the insertion, so the list is then unchanged.
    tag->m_number = NextNumber();
    TV730Tag* added = insert(std::move(tag));
    Modified(nullptr);
    return added;
}

TV730Tag* TV730TagList::AddNew(const QString& nameTemplate)
{
    // The number in the name is the one the first signal is about to receive.
    const QString name = FormatTagName(nameTemplate, u'd', QString::number(NextNumber()));
    QStringList names = {name};
    const QString kind = TagNameKind(name);
    // These two kinds bring companions with them. If the next number is 12, the "DO" signal gets
    // 12, "CMD" 13 and "CNT" 14, all with the same path before the last backslash. The comparison
    // is case-sensitive.
    if (kind == u"DO" || kind == u"DDO")
        names << TagNameWithKind(name, QStringLiteral("CMD")) << TagNameWithKind(name, QStringLiteral("CNT"));
    // Every name is checked before the first is added: all or nothing.
    for (const QString& each : names)
        CheckTagName(each);
    TV730Tag* first = nullptr;
    for (const QString& each : names) {
        auto tag = std::make_unique<TV730Tag>(each);
        // The mark is what lets RemoveMarked and RemoveMarkedByNumber take the signal away again;
        // they refuse signals without it.
        tag->MarkForRemoval();
        TV730Tag* added = AddTag(std::move(tag));
        if (!first)
            first = added;
    }
    return first;
}

void TV730TagList::RemoveTag(TV730Tag* tag)
{
    RemoveTags({tag});
}

// Destroys the signals, so the caller's pointers to those the list owned are invalid afterwards.
// The pointers passed in must be live, as their owner is read.
void TV730TagList::RemoveTags(const std::vector<TV730Tag*>& tags)
{
    EnsureLoaded();
    // Empties the pending containers first. The erasures below cover just the two indexes, and a
    // pending pointer would otherwise outlive its signal.
    indexNames();
    // Only a tag this list owns goes. Its owner is cleared first, so that
    // each index drops what goes in one pass, however many go (a deleted half
    // of a configuration is a hundred thousand signals).
    bool any = false;
    for (TV730Tag* tag : tags) {
        // A signal named twice has no owner at its second turn and is passed over, like one of
        // another list.
        if (tag->m_ownerList == this) {
            tag->m_ownerList = nullptr;
            any = true;
        }
    }
    if (!any)
        return;
    const auto released = [](const TV730Tag* tag) { return tag->m_ownerList == nullptr; };
    // The name index goes first: the test reads the signal, and erasing from m_byNumber destroys
    // it.
    std::erase_if(m_byName, released);
    ++m_nameGeneration;
    std::erase_if(m_byNumber, [&released](const Internal::TOwnedTag& item) { return released(item.get()); });
    Modified(nullptr);
}

bool TV730TagList::RemoveMarked(const QString& name)
{
    TV730Tag* tag = FindTag(name);
    // Looks at the first signal of the name only. An unknown or unmarked one gives false and
    // leaves the list unmodified.
    if (!tag || !tag->RemovalMark())
        return false;
    RemoveTag(tag);
    return true;
}

bool TV730TagList::RemoveMarkedByNumber(int number)
{
    TV730Tag* tag = FindByNumber(number);
    if (!tag || !tag->RemovalMark())
        return false;
    RemoveTag(tag);
    return true;
}

TV730TagExtInfoList* TV730TagList::GetExtInfo()
{
    EnsureLoaded();
    // Made on first request; the list keeps ownership. The root is passed on because the records
    // reach the signals through Root()->GetTagList().
    if (!m_extInfo) {
        TV730CreateParams params;
        params.Root = Root();
        m_extInfo = TV730CustomObject::Create<TV730TagExtInfoList>(params);
    }
    return m_extInfo.get();
}

QString TV730TagList::GetText()
{
    EnsureLoaded();
    const QStringView onHeader = u"[/Tags]\r\n";
    const QStringView offHeader = u"\r\n[/TagsOff]\r\n";
    // The length is counted first, so the text is allocated once and filled in place. Signal 12
    // named "abc" takes 2 + 1 + 3 + 2 = 8 characters: digits, "=", name and line end. A change of
    // the line format must be made both here and in writeLines.
    qsizetype size = onHeader.size() + offHeader.size();
    char digits[16];
    for (const Internal::TOwnedTag& tag : m_byNumber)
        size += writeNumber(tag->Number(), digits) + 1 + tag->Name().size() + 2;
    QString text(size, Qt::Uninitialized);
    QChar* out = std::copy(onHeader.begin(), onHeader.end(), text.data());
    out = writeLines(out, m_byNumber, true);
    out = std::copy(offHeader.begin(), offHeader.end(), out);
    // A signal is either on or off, so the two passes together write each one once, as counted.
    out = writeLines(out, m_byNumber, false);
    Q_ASSERT(out == text.data() + text.size());
    return text;
}

void TV730TagList::LoadFromText(const QString& text)
{
    struct TEntry
    {
        int Number;
        QString Name;
        quint8 State;
    };
    std::vector<TEntry> entries;
    TTagsSection section = TTagsSection::kOther;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = trimBlanks(QStringView(text).sliced(start, end - start));
        // CR, LF and the pair CR LF each end one line. After a CR the position moves on by one,
        // and an LF found there is skipped as part of the same line end.
        start = end < text.size() && text[end] == u'\r' ? end + 1 : end;
        if (start < text.size() && text[start] == u'\n')
            ++start;
        // The header test comes before the section test, since a header is what leads out of an
        // ignored section. It also sets the section as a side effect, and a line starting with ";"
        // never reaches it.
        if (line.isEmpty() || line.startsWith(u';') || readSectionHeader(line, section)
            || section == TTagsSection::kOther)
            continue;
        int number = 0;
        QString name;
        if (!readEntry(line, number, name))
            continue;
        entries.push_back({number, std::move(name), section == TTagsSection::kOn ? kTagOn : kTagOff});
    }
    TTags tags;
    tags.reserve(entries.size());
    // A block is released by the deleter of its last signal, so one without signals would never be
    // freed.
    if (!entries.empty()) {
        auto* block = new Internal::TTagBlock(entries.size());
        for (TEntry& entry : entries) {
            // Live is both the next free slot and the count of constructed signals, so it goes up
            // right after the construction. The vector was reserved for all entries and does not
            // reallocate in this loop.
            TV730Tag* tag = new (block->Slots + block->Live) TV730Tag(std::move(entry.Name), entry.State);
            ++block->Live;
            tag->m_number = entry.Number;
            tag->m_ownerList = this;
            tags.emplace_back(tag, Internal::TTagDeleter{block});
        }
    }
    // Only an "off" entry can be left out, and only one whose number or name
    // another entry has: the check runs on the sorted indexes, and a file of
    // a quarter of a million signals needs no sets.
    std::vector<TV730Tag*> fileOrder;
    if (std::any_of(tags.begin(), tags.end(), [](const Internal::TOwnedTag& tag) { return !tag->GetEnabled(); })) {
        fileOrder.reserve(tags.size());
        // The order of the file is noted before replaceAll sorts. The pointers remain valid, since
        // sorting moves the owners and not the signals.
        for (const Internal::TOwnedTag& tag : tags)
            fileOrder.push_back(tag.get());
    }
    replaceAll(std::move(tags));
    // Must follow replaceAll: sharesKey compares neighbours in the sorted indexes.
    if (!fileOrder.empty() && sharesKey())
        dropShadowedOffEntries(fileOrder);
}

bool TV730TagList::sharesKey() const
{
    // Equal keys are neighbours in a sorted index, so one pass over each is enough. Two "on"
    // signals sharing a key also count: true only means that the entries need a closer check.
    const auto sameNumber = std::adjacent_find(
        m_byNumber.begin(), m_byNumber.end(),
        [](const Internal::TOwnedTag& a, const Internal::TOwnedTag& b) { return a->Number() == b->Number(); });
    if (sameNumber != m_byNumber.end())
        return true;
    return std::adjacent_find(m_byName.begin(), m_byName.end(),
                              [](const TV730Tag* a, const TV730Tag* b) { return a->Name() == b->Name(); })
           != m_byName.end();
}

void TV730TagList::dropShadowedOffEntries(const std::vector<TV730Tag*>& fileOrder)
{
    TTagsFileKeys keys;
    QSet<const TV730Tag*> dropped;
    // Replays the file from its start, because whether an "off" entry stays depends on what came
    // before it.
    for (const TV730Tag* tag : fileOrder) {
        if (!keys.Takes(tag->Number(), tag->Name(), tag->GetEnabled()))
            dropped.insert(tag);
    }
    if (dropped.isEmpty())
        return;
    // Both indexes keep their order: each was sorted stably from file order.
    std::erase_if(m_byName, [&dropped](const TV730Tag* tag) { return dropped.contains(tag); });
    ++m_nameGeneration;
    NoteChanged();
    // The dropped signals are destroyed here, after m_byName has let go of them.
    std::erase_if(m_byNumber, [&dropped](const Internal::TOwnedTag& tag) { return dropped.contains(tag.get()); });
}

void TV730TagList::replaceAll(TTags tags)
{
    // The file is written in number order: most reads find it sorted.
    if (!std::is_sorted(tags.begin(), tags.end(), numberBefore))
        std::stable_sort(tags.begin(), tags.end(), numberBefore);
    // Sorted on the texts themselves, one indirection less a comparison.
    std::vector<std::pair<QStringView, TV730Tag*>> named;
    named.reserve(tags.size());
    // Filled in number order and then sorted stably, so among signals of equal name the lowest
    // number comes first and is the one FindTag returns.
    for (const Internal::TOwnedTag& tag : tags)
        named.emplace_back(tag->Name(), tag.get());
    // QStringView compares by code unit like QString, so this order agrees with nameBefore and the
    // later searches.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TV730Tag*> byName;
    byName.reserve(tags.size());
    for (const auto& [name, tag] : named)
        byName.push_back(tag);
    m_byName = std::move(byName);
    ++m_nameGeneration;
    NoteChanged();
    m_unindexed.clear();
    m_unindexedNames.clear();
    // The former signals are destroyed here, last, when neither the name index nor the pending
    // containers point to them.
    m_byNumber = std::move(tags);
}

bool TV730TagList::LoadFromFile()
{
    // A list without a file counts as loaded and stays as it is.
    if (LocalFile().isEmpty())
        return true;
    QString text;
    // On failure the signals in memory are untouched, as the text is parsed only after a complete
    // read.
    if (!LoadTextFromFile(LocalFile(), text))
        return false;
    LoadFromText(text);
    return true;
}

bool TV730TagList::StoreToFile()
{
    // Without a remote folder the text is saved directly to the file. Otherwise the folder is
    // created first, and the local copy is stored in code page 1251 only if that succeeded.
    const bool stored = RemoteFolder().isEmpty()
                            ? SaveTextToFile(LocalFile(), GetText(), false, false)
                            : CreateFolderPath(QFileInfo(LocalFile()).path())
                                  && StoreLocalCopy(LocalFile(), Encode1251(GetText()));
    // Failure is reported by exception, so this never returns false.
    if (!stored)
        throw EVX730Excetion(QStringLiteral("Не удалось сохранить файл %1!").arg(LocalFile()));
    return true;
}

bool TV730TagList::Save()
{
    // When the list is not saved, its signals keep their "new" flag and the additional texts are
    // not saved either.
    if (!TV730CustomObject::Save())
        return false;
    for (const Internal::TOwnedTag& tag : m_byNumber)
        tag->SetIsNew(false);
    // The additional texts are saved only if someone asked for them through GetExtInfo; otherwise
    // there is nothing to do.
    return !m_extInfo || m_extInfo->Save();
}

// ---- TV730TagExtInfoList -----------------------------------------------------

int TV730TagExtInfoList::GetCount()
{
    EnsureLoaded();
    return int(m_records.size());
}

const TV730TagExtInfo& TV730TagExtInfoList::GetItem(int index)
{
    EnsureLoaded();
    // The reference points into the vector and is good only until a record is inserted or the
    // records are reloaded.
    return m_records.at(size_t(index));
}

TV730TagExtInfo* TV730TagExtInfoList::find(int number)
{
    // Does not load by itself: callers run EnsureLoaded first. The result becomes invalid with the
    // next insertion.
    const auto at = std::lower_bound(m_records.begin(), m_records.end(), number,
                                     [](const TV730TagExtInfo& record, int key) { return record.Number < key; });
    return at != m_records.end() && at->Number == number ? &*at : nullptr;
}

const TV730TagExtInfo* TV730TagExtInfoList::Find(int number)
{
    EnsureLoaded();
    return find(number);
}

// The member pointer selects Name or Val, so both share one path for creating records and noting
// changes.
void TV730TagExtInfoList::setText(int number, QString TV730TagExtInfo::*field, const QString& text)
{
    EnsureLoaded();
    TV730TagExtInfo* record = find(number);
    if (!record) {
        // An empty text for a signal without a record changes nothing, so no record is made for
        // it.
        if (text.isEmpty())
            return;
        const auto at = std::upper_bound(m_records.begin(), m_records.end(), number,
                                         [](int key, const TV730TagExtInfo& item) { return key < item.Number; });
        // Inserted at its place by number, since find searches by halves. Both texts start empty,
        // so the non-empty text always differs below and is stored.
        record = &*m_records.insert(at, TV730TagExtInfo{number, {}, {}});
    }
    // Setting the same text again takes no stamp and does not mark the records as modified.
    if (record->*field == text)
        return;
    record->*field = text;
    // Comes from the counter the signal list uses, which is how its Generation notices this
    // change.
    m_generation = Internal::NextTagChangeStamp();
    Modified(nullptr);
}

QString TV730TagExtInfoList::getText(int number, QString TV730TagExtInfo::*field)
{
    EnsureLoaded();
    const TV730TagExtInfo* record = find(number);
    return record ? record->*field : QString();
}

QString TV730TagExtInfoList::getTextByTag(const QString& tagName, QString TV730TagExtInfo::*field,
                                          const QString& missing)
{
    EnsureLoaded();
    TV730TagList* tags = Root() ? Root()->GetTagList() : nullptr;
    const TV730Tag* tag = tags ? tags->FindTag(tagName) : nullptr;
    // The missing text stands for an unknown signal or an absent list. A known signal without a
    // record gives an empty string instead.
    return tag ? getText(tag->Number(), field) : missing;
}

void TV730TagExtInfoList::SetName(int number, const QString& text)
{
    setText(number, &TV730TagExtInfo::Name, text);
}

QString TV730TagExtInfoList::GetName(int number)
{
    return getText(number, &TV730TagExtInfo::Name);
}

QString TV730TagExtInfoList::GetNameByTag(const QString& tagName, const QString& missing)
{
    return getTextByTag(tagName, &TV730TagExtInfo::Name, missing);
}

void TV730TagExtInfoList::SetVal(int number, const QString& text)
{
    setText(number, &TV730TagExtInfo::Val, text);
}

QString TV730TagExtInfoList::GetVal(int number)
{
    return getText(number, &TV730TagExtInfo::Val);
}

QString TV730TagExtInfoList::GetValByTag(const QString& tagName, const QString& missing)
{
    return getTextByTag(tagName, &TV730TagExtInfo::Val, missing);
}

bool TV730TagExtInfoList::LoadFromIniFile(TV730IniFile& ini)
{
    std::vector<TV730TagExtInfo> records;
    for (const QString& section : ini.ReadSections()) {
        int number = 0;
        // "/Tags/ExtInfo/12" gives number 12, with the prefix compared without case. Number 0 is
        // accepted here, unlike in tags.ini, where numbers start at 1.
        if (!section.startsWith(kExtInfoSection, Qt::CaseInsensitive)
            || !TryTextToInt(section.mid(kExtInfoSection.size()), number) || number < 0)
            continue;
        records.push_back({number, ini.ReadString(section, QStringLiteral("Name"), QString()),
                           ini.ReadString(section, QStringLiteral("Val"), QString())});
    }
    // One record a number: the first, as the INI reader finds the first of
    // two equal sections.
    std::stable_sort(records.begin(), records.end(),
                     [](const TV730TagExtInfo& a, const TV730TagExtInfo& b) { return a.Number < b.Number; });
    records.erase(std::unique(records.begin(), records.end(),
                              [](const TV730TagExtInfo& a, const TV730TagExtInfo& b) { return a.Number == b.Number; }),
                  records.end());
    m_records = std::move(records);
    // A stamp without Modified: the records were replaced, but they match the file and need no
    // saving.
    m_generation = Internal::NextTagChangeStamp();
    return true;
}

bool TV730TagExtInfoList::StoreToIniFile(TV730IniFile& ini)
{
    // Starts from an empty file, so sections of records no longer written do not linger.
    ini.Clear();
    TV730TagList* tags = Root() ? Root()->GetTagList() : nullptr;
    for (const TV730TagExtInfo& record : m_records) {
        // A text whose signal has been removed is not written, though its record stays in memory.
        if (!tags || !tags->FindByNumber(record.Number))
            continue;
        const QString section = kExtInfoSection + QString::number(record.Number);
        // Empty texts are left out, so a record with both empty leaves no section behind; reading
        // supplies the empty string as the default.
        if (!record.Name.isEmpty())
            ini.WriteString(section, QStringLiteral("Name"), record.Name);
        if (!record.Val.isEmpty())
            ini.WriteString(section, QStringLiteral("Val"), record.Val);
    }
    return true;
}
