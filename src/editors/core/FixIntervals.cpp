/*
 * Turns the text of the fixation setting into intervals and back, and gives each interval a name
 * list with a hash index beside it. Loading takes the numbered sections out of the parsed text and
 * keeps the remainder, which saving uses as its base. The index holds positions in the name list,
 * so a change that moves names must rebuild it. Error texts change only in Refresh: loading,
 * adding, deleting and applying edits call it, but after Tick or SetSignals on an item the caller
 * has to.
 */
#include "FixIntervals.h"

#include "IniReadBack.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "WQTagInfoList.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

const QString kVersionSection = QStringLiteral("#");
const QString kVersionKey = QStringLiteral("EditorVersion");
const QString kKind = QStringLiteral("astro");
const QString kPeriod = QStringLiteral("period");
const QString kOffset = QStringLiteral("offset");
constexpr int kDefaultPeriod = 3600;

QString tagSection(const QString& section)
{
    return section + QStringLiteral("/tag");
}

QString signalKey(const QString& fullName)
{
    return QString(fullName).replace(u'/', u'\\');
}

// A name the text repeats stands for one section: every copy goes.
void eraseAll(TV730IniFile& ini, const QString& section)
{
    while (ini.SectionExists(section))
        ini.EraseSection(section);
}

} // namespace

// ---- Interval ------------------------------------------------------------------------

quint32 TFixElement::keyHash(const QString& key)
{
    // Only 32 bits are kept, so equal hashes do not prove equal names and slotOf still compares
    // the keys.
    return quint32(qHash(key, QHashSeed::globalSeed()));
}

size_t TFixElement::slotOf(const QString& key, quint32 hash) const
{
    // The size is a power of two, so the mask acts as a remainder: with 16 slots a hash of 37
    // starts at slot 5. The search steps on past other keys, wraps at the end and stops at a free
    // slot, which exists because at least a quarter stay free.
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    // A name is read only when the hashes agree.
    while (m_slots[at].Index >= 0
           && !(m_slots[at].Hash == hash && signalKey(m_signals[m_slots[at].Index]) == key))
        at = (at + 1) & mask;
    return at;
}

void TFixElement::place(TSlot slot)
{
    // No names are compared here, so a key placed twice takes two slots. Tick looks the key up
    // before it places it.
    const size_t mask = m_slots.size() - 1;
    size_t at = slot.Hash & mask;
    while (m_slots[at].Index >= 0)
        at = (at + 1) & mask;
    m_slots[at] = slot;
}

void TFixElement::rebuildSlots(size_t atLeast)
{
    // The one added leaves room for the next signal. Sixteen slots may hold 12, so 11 signals
    // still fit while 12 need 32 slots.
    size_t size = kFirstSlots;
    while (size < atLeast || size / 4 * 3 < size_t(m_signals.size()) + 1)
        size *= 2;
    m_slots.assign(size, TSlot());
    for (qsizetype i = 0; i < m_signals.size(); ++i)
        place({keyHash(signalKey(m_signals[i])), qint32(i)});
}

void TFixElement::SetSignals(QStringList names)
{
    // Sorting ignores case but the keys do not: "A" and "a" stand side by side as two signals.
    // Repeated names are kept.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_signals = std::move(names);
    rebuildSlots(kFirstSlots);
}

bool TFixElement::Holds(const QString& fullName) const
{
    const QString key = signalKey(fullName);
    return m_slots[slotOf(key, keyHash(key))].Index >= 0;
}

void TFixElement::Tick(const QString& fullName, bool on)
{
    const QString key = signalKey(fullName);
    const quint32 hash = keyHash(key);
    const size_t at = slotOf(key, hash);
    if (on) {
        if (m_slots[at].Index >= 0)
            return;
        // With 16 slots the thirteenth signal brings the doubling. The position found above
        // belongs to the old table, so the new signal is then placed afresh.
        if (size_t(m_signals.size()) + 1 > m_slots.size() / 4 * 3) {
            // Doubled, the slots keep their hashes: no name is read.
            std::vector<TSlot> old = std::exchange(m_slots, std::vector<TSlot>(m_slots.size() * 2));
            for (const TSlot& slot : old) {
                if (slot.Index >= 0)
                    place(slot);
            }
            place({hash, qint32(m_signals.size())});
        } else {
            m_slots[at] = {hash, qint32(m_signals.size())};
        }
        // The slot already holds the size before this append, which is the new name's position.
        // The name goes to the end, so the list is no longer sorted after a tick.
        m_signals << fullName;
        return;
    }
    if (m_slots[at].Index < 0)
        return;
    // Every copy of the name goes, in either spelling. The names behind it move up, which makes
    // their stored positions wrong, and a slot freed in the middle of a run would cut off the keys
    // behind it; so the whole index is rebuilt, at no less than its present size.
    m_signals.removeIf([&key](const QString& name) { return signalKey(name) == key; });
    rebuildSlots(m_slots.size());
}

// ---- Texts ---------------------------------------------------------------------------

const QStringList& TFixIntervals::KindNames()
{
    // The position in this list is the kind number stored in the text, so the order must not
    // change. Refresh repeats the upper bound 5 as a literal.
    static const QStringList names{QStringLiteral("Отключено"), QStringLiteral("Минута"), QStringLiteral("Час"),
                                   QStringLiteral("День"),      QStringLiteral("Месяц"),  QStringLiteral("Год")};
    return names;
}

QString TFixIntervals::KindName(int kind)
{
    return kind >= 0 && kind < KindNames().size() ? KindNames().at(kind) : QStringLiteral("Тип*%1").arg(kind);
}

QString TFixIntervals::Duration(int seconds)
{
    // Each part is what the larger units leave over: 93784 seconds give 1 day, 2 hours, 3 minutes
    // and 4 seconds. Parts that are zero are left out, except that a duration of 0 is written as
    // zero seconds.
    const int days = seconds / 86400;
    const int hours = seconds % 86400 / 3600;
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    QString text;
    if (days > 0)
        text += QString::number(days) + QStringLiteral("дн.");
    if (hours > 0)
        text += QString::number(hours) + QStringLiteral("ч.");
    if (minutes > 0)
        text += QString::number(minutes) + QStringLiteral("мин.");
    if (rest > 0 || (days == 0 && hours == 0 && minutes == 0))
        text += QString::number(rest) + QStringLiteral("сек.");
    return text;
}

// ---- Text in and out -------------------------------------------------------------------

void TFixIntervals::LoadIntervals(const QString& text)
{
    m_items.clear();
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    // A text without a version key counts as version 0 and is read.
    m_version = ini.ReadInteger(kVersionSection, kVersionKey, 0);
    if (IsNewer())
        return;
    // Intervals are numbered from 1 and the first missing number ends them; sections beyond a gap
    // stay in the remainder. Missing keys give kind 0, period 3600 and offset 0, not the values of
    // a new TFixElement.
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        if (!ini.SectionExists(section))
            break;
        auto element = std::make_unique<TFixElement>();
        element->Kind = ini.ReadInteger(section, kKind, 0);
        element->Period = ini.ReadInteger(section, kPeriod, kDefaultPeriod);
        element->Offset = ini.ReadInteger(section, kOffset, 0);
        // Erased only after its keys are read, so that the remainder holds nothing of the loaded
        // intervals.
        eraseAll(ini, section);
        const QString tags = tagSection(section);
        QStringList names;
        for (int k = 1;; ++k) {
            // The first missing or empty name ends the signals, even if higher numbers follow.
            const QString name = IniValueAsReadBack(ini.ReadString(tags, QString::number(k), {}));
            if (name.isEmpty())
                break;
            names << name;
        }
        eraseAll(ini, tags);
        element->SetSignals(std::move(names));
        m_items.push_back(std::move(element));
        Refresh(Count() - 1);
    }
    m_leftover = MemIniToText(&ini);
}

QString TFixIntervals::SaveIntervals() const
{
    TV730IniFile ini;
    LoadMemIniFromText(m_leftover, &ini, false);
    // Replaces whatever version the remainder carries from the loaded text.
    ini.WriteInteger(kVersionSection, kVersionKey, kEditorVersion);
    for (int n = 1; n <= Count(); ++n) {
        const QString section = QString::number(n);
        // A section the loaded text kept beyond a gap must not lend its keys
        // to the interval written under its number.
        eraseAll(ini, section);
        eraseAll(ini, tagSection(section));
        // Sections count from 1 and items from 0. Numbers follow the present order, so deleting
        // the second of three intervals writes the third as section 2.
        const TFixElement& element = *m_items[size_t(n - 1)];
        ini.WriteInteger(section, kKind, element.Kind);
        ini.WriteInteger(section, kPeriod, element.Period);
        ini.WriteInteger(section, kOffset, element.Offset);
        const QStringList& names = element.Signals();
        for (int k = 0; k < names.size(); ++k)
            ini.WriteString(tagSection(section), QString::number(k + 1), names.at(k));
    }
    return MemIniToText(&ini);
}

// ---- Rows ------------------------------------------------------------------------------

TFixRowTexts TFixIntervals::Refresh(int index)
{
    // The first condition that holds gives the text, so an interval beyond the limit reports that
    // even when its period is wrong too. Index 10 is the eleventh interval; loading can produce
    // it, Add cannot. Exactly 10000 signals are still accepted.
    TFixElement& element = Item(index);
    const QString notProcessed = QStringLiteral("Выбранный интервал не будет обрабатываться и фиксировать сигналы!");
    if (index >= kMaxIntervals)
        element.ErrorText = QStringLiteral("Слишком много интервалов! ") + notProcessed;
    else if (element.Signals().size() > kMaxSignals)
        element.ErrorText = QStringLiteral("Выбрано слишком много сигналов! Не все сигналы будут фиксироваться!");
    else if (element.Period < 1)
        element.ErrorText = QStringLiteral("Период должен быть не меньше, чем 1 секунда! ") + notProcessed;
    else if (element.Kind < 0 || element.Kind > 5)
        element.ErrorText = QStringLiteral("Не правильный интервал \"") + KindName(element.Kind) + QStringLiteral("\"! ")
                            + notProcessed;
    else
        element.ErrorText.clear();

    TFixRowTexts texts;
    // Kind 2 with an offset of 1800 reads "Час (+30мин.)"; an offset of zero or less is not shown.
    texts.Interval = KindName(element.Kind);
    if (element.Offset > 0)
        texts.Interval += QStringLiteral(" (+") + Duration(element.Offset) + u')';
    texts.Period = Duration(element.Period);
    texts.Signals = QString::number(element.Signals().size());
    if (!element.ErrorText.isEmpty())
        texts.Signals += QStringLiteral(", ошибка!");
    texts.Error = element.ErrorText;
    return texts;
}

bool TFixIntervals::Add()
{
    if (Count() >= kMaxIntervals)
        return false;
    m_items.push_back(std::make_unique<TFixElement>());
    Refresh(Count() - 1);
    return true;
}

void TFixIntervals::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    // Rows behind it move up: the limit of intervals counts positions.
    for (int i = index; i < Count(); ++i)
        Refresh(i);
}

void TFixIntervals::ApplyEdits(int index, const QString& kindName, const QString& period, const QString& offset)
{
    TFixElement& element = Item(index);
    // A kind outside the table is displayed as "Тип*7", which is not found here, so 7 survives an
    // edit of the other rows.
    const qsizetype kind = KindNames().indexOf(kindName);
    if (kind >= 0)
        element.Kind = int(kind);
    bool ok = false;
    // Zero and negative numbers are numbers and are stored; for the period, Refresh then reports
    // the error.
    const int periodValue = period.trimmed().toInt(&ok);
    element.Period = ok ? periodValue : kDefaultPeriod;
    const int offsetValue = offset.trimmed().toInt(&ok);
    element.Offset = ok ? offsetValue : 0;
    Refresh(index);
}

void TFixIntervals::ShowSignals(int index, TWQTagInfoList& list, TV730Config* config) const
{
    // All ticks are cleared first, since the loop below only sets them.
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->CheckState = kTagUnchecked;
    for (const QString& name : m_items.at(size_t(index))->Signals()) {
        // Lookups and added records use the backslash spelling, whichever one the interval holds.
        const QString fullName = signalKey(name);
        TWQTagInfo* record = list.FindByName(fullName);
        if (!record) {
            auto added = std::make_unique<TWQTagInfo>();
            added->FullName = fullName;
            list.ParseTagName(config, *added);
            // The pointer is taken before release gives the record up to the list, because the
            // tick is still set through it.
            record = added.get();
            list.Add(added.release());
        }
        record->CheckState = kTagChecked;
    }
}
