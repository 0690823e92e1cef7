/*
 * Edits lists of schedule masks and converts a pair of such lists to and from the INI text of a
 * property. Load fills both lists from numbered keys, the user's changes go through the list's
 * Select, Add, Replace, Delete and Clear, and BuildText numbers the lines afresh. Add and Replace
 * admit a text only through IsValidItem; SetMasks takes stored lines unchecked. The selected index
 * is -1 or a line of the list, and each change of the list sets it again. The dialog's kind picks
 * the section names, the key form and the captions.
 */
#include "ScheduleMaskList.h"

#include "V730IniFile.h"
#include "V730MemIni.h"

#include <algorithm>

namespace {

const QString kIntervalPrefix = QStringLiteral("интервал: ");

bool isAllowed(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u' ' || c == u'*' || c == u'-' || c == u'.' || c == u':';
}

} // namespace

// Shifts only A to Z, by the fixed distance between the two Latin cases, so the length stays the
// same and Cyrillic letters such as those of the interval prefix pass through unchanged.
QString LatinLowerCase(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

// ---- TScheduleMaskList -------------------------------------------------------

void TScheduleMaskList::SetMasks(const QStringList& masks)
{
    m_masks = masks;
    // Cleared first, because an empty list never reaches Select and would otherwise keep the text
    // of the old one.
    m_text.clear();
    m_selected = -1;
    if (!m_masks.isEmpty())
        Select(0);
}

void TScheduleMaskList::Select(int index)
{
    // An index outside the list, -1 included, changes neither the selection nor the text.
    if (index < 0 || index >= m_masks.size())
        return;
    m_selected = index;
    m_text = m_masks[index];
}

bool TScheduleMaskList::IsIntervalItem(const QString& text)
{
    return text.contains(kIntervalPrefix);
}

bool TScheduleMaskList::fieldInRange(const QString& mask, int at, int length, int low, int high)
{
    QString field = mask.mid(at, length);
    // Must be read before the replace below, which changes the field itself. A field with a "*"
    // then only has to convert: "3*" becomes 30 and passes without the range test, while "32" for
    // a day fails against 1 to 31.
    const bool wild = field.contains(u'*');
    bool ok = false;
    const int value = field.replace(u'*', u'0').toInt(&ok);
    return ok && (wild || (value >= low && value <= high));
}

bool TScheduleMaskList::IsValidItem(const QString& text) const
{
    const QString mask = GetMask();
    // The bare mask is refused as an item unless the list accepts it as "any moment".
    if (text.compare(mask, Qt::CaseInsensitive) == 0 && !(AcceptFullWildcard && text == mask))
        return false;
    // The selected line counts as a duplicate too, so replacing a line with its own text does
    // nothing.
    if (m_masks.contains(text, Qt::CaseInsensitive))
        return false;
    if (IsIntervalItem(text)) {
        QString rest = text;
        // "интервал: 30м" loses the prefix, then the unit letter, and leaves "30", which is valid;
        // "интервал: 0с" leaves "0" and fails. A number too large for int fails the conversion.
        rest.remove(kIntervalPrefix, Qt::CaseInsensitive);
        for (QChar letter : {u'с', u'м', u'ч', u'д'})
            rest.remove(letter);
        // Digits only: the number conversion would also take blanks, a line
        // break among them, and a sign.
        const bool digits = !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        bool ok = false;
        const int count = rest.toInt(&ok);
        return digits && ok && count > 0;
    }
    // The length has to match before the fields are cut out, since they are taken at fixed
    // positions of "dd.mm.yyyy hh:nn:ss".
    if (text.size() != mask.size() || !std::all_of(text.begin(), text.end(), isAllowed))
        return false;
    // "05.**.2024 12:30:00" passes with the month open to any value; "**.13.2024 00:00:00" fails
    // at the month.
    return fieldInRange(text, 0, 2, 1, 31) && fieldInRange(text, 3, 2, 1, 12) && fieldInRange(text, 6, 4, 1980, 9999) &&
           fieldInRange(text, 11, 2, 0, 23) && fieldInRange(text, 14, 2, 0, 59) && fieldInRange(text, 17, 2, 0, 59);
}

void TScheduleMaskList::Add()
{
    if (!IsValidItem(m_text))
        return;
    m_masks.append(m_text);
    // The new line becomes the selected one, so a following Replace or Delete acts on it.
    m_selected = int(m_masks.size()) - 1;
}

void TScheduleMaskList::Replace()
{
    // Lowered before the check, so the text that is tested is exactly the one stored.
    const QString lower = LatinLowerCase(m_text);
    if (m_selected < 0 || m_selected >= m_masks.size() || !IsValidItem(lower))
        return;
    m_masks[m_selected] = lower;
    m_text = lower;
}

void TScheduleMaskList::Delete()
{
    if (m_selected < 0 || m_selected >= m_masks.size())
        return;
    m_masks.removeAt(m_selected);
    // The line that moves up takes over the selection. Deleting the last of three lines (index 2)
    // selects index 1, and deleting the only line gives -1. The edited text stays and can be added
    // again.
    m_selected = std::min(m_selected, int(m_masks.size()) - 1);
}

void TScheduleMaskList::Clear()
{
    m_masks.clear();
    m_selected = -1;
}

// ---- TScheduleMaskDialog -----------------------------------------------------

TScheduleMaskDialog::TScheduleMaskDialog(TKind kind, bool startOnly)
    : m_kind(kind), m_startOnly(kind == TKind::PlannerMask && startOnly)
{
    // Only the first list of the GPRS schedule takes the full wildcard; the second keeps the
    // default and refuses it.
    m_first.AcceptFullWildcard = kind == TKind::GprsSchedule;
}

QString TScheduleMaskDialog::Caption() const
{
    return m_kind == TKind::GprsSchedule ? QStringLiteral("Расписание GPRS-соединений") : QStringLiteral("Расписание");
}

QString TScheduleMaskDialog::FirstLabel() const
{
    return m_kind == TKind::GprsSchedule ? QStringLiteral("Установка GPRS соединения") : QStringLiteral("Время старта:");
}

QString TScheduleMaskDialog::SecondLabel() const
{
    return m_kind == TKind::GprsSchedule ? QStringLiteral("Отключение GPRS соединения")
                                         : QStringLiteral("Время остановки:");
}

QString TScheduleMaskDialog::firstSection() const
{
    return m_kind == TKind::GprsSchedule ? QStringLiteral("scenon") : QStringLiteral("startmask");
}

QString TScheduleMaskDialog::secondSection() const
{
    return m_kind == TKind::GprsSchedule ? QStringLiteral("scenoff") : QStringLiteral("stopmask");
}

QString TScheduleMaskDialog::key(int n) const
{
    return (m_kind == TKind::GprsSchedule ? QStringLiteral("Time") : QString()) + QString::number(n);
}

void TScheduleMaskDialog::Load(const QString& text)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    const auto read = [&](const QString& section) {
        QStringList masks;
        // Reading ends at the first missing or empty key: with keys 1, 2 and 4 only two masks are
        // loaded.
        for (int n = 1;; ++n) {
            const QString value = ini.ReadString(section, key(n), QString());
            if (value.isEmpty())
                break;
            masks.append(value);
        }
        return masks;
    };
    m_first.SetMasks(read(firstSection()));
    m_second.SetMasks(HasSecond() ? read(secondSection()) : QStringList());
}

QString TScheduleMaskDialog::Check() const
{
    // Only the first list is required; an empty second one does not stop OK.
    if (!m_first.GetMasks().isEmpty())
        return {};
    return m_kind == TKind::GprsSchedule ? QStringLiteral("Не задано ни одного момента установки соединения")
                                         : QStringLiteral("Не задано расписание старта");
}

QString TScheduleMaskDialog::BuildText() const
{
    // Starts from an empty INI, so keys of deleted lines and unrelated sections of the loaded text
    // do not return. Keys run from 1 without gaps, as Load needs them.
    TV730IniFile ini;
    const QStringList& first = m_first.GetMasks();
    for (qsizetype i = 0; i < first.size(); ++i)
        ini.WriteString(firstSection(), key(int(i) + 1), first[i]);
    // A start-only planner still stores one stop mask per start: "any
    // moment", which never stops it.
    const QStringList second = HasSecond() ? m_second.GetMasks() : QStringList(first.size(), m_first.GetMask());
    for (qsizetype i = 0; i < second.size(); ++i)
        ini.WriteString(secondSection(), key(int(i) + 1), second[i]);
    return MemIniToText(&ini);
}
