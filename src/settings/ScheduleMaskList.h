#pragma once

#include <QString>
#include <QStringList>

// Moments at which a controller service acts, as masks "dd.mm.yyyy
// hh:nn:ss" in which any digit may be "*" (any value), or interval items
// ("интервал: 30м").

// The mask every list is edited against, which also means "any moment".
inline constexpr char16_t kScheduleMask[] = u"**.**.**** **:**:**";

// The text with its Latin letters in lower case (Cyrillic ones stay).
QString LatinLowerCase(const QString& text);

// One list of masks being edited: the list, the text being edited and the
// selected line, with the rules for what may be added.
class TScheduleMaskList
{
public:
    QString GetMask() const { return QString::fromUtf16(kScheduleMask); }
    // The all-wildcard mask itself may be an item.
    bool AcceptFullWildcard = false;
    // No window attaches a special editor; "..." follows it.
    bool HasSpecialEditor = false;

    // Replaces the lines; the first is selected and copied into the text.
    void SetMasks(const QStringList& masks);
    const QStringList& GetMasks() const { return m_masks; }

    const QString& Text() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    int Selected() const { return m_selected; }
    // Selects the line and copies it into the text.
    void Select(int index);

    // Whether the text may be added.
    bool IsValidItem(const QString& text) const;
    static bool IsIntervalItem(const QString& text);

    bool CanAdd() const { return IsValidItem(m_text); }
    bool CanReplace() const { return !m_masks.isEmpty(); }
    bool CanDelete() const { return !m_masks.isEmpty(); }
    bool CanClear() const { return !m_masks.isEmpty(); }
    bool CanSpecialEdit() const { return HasSpecialEditor && !IsIntervalItem(m_text); }

    void Add();
    void Replace();
    void Delete();
    void Clear();

private:
    static bool fieldInRange(const QString& mask, int at, int length, int low, int high);

    QStringList m_masks;
    QString m_text;
    int m_selected = -1;
};

// The two lists of a schedule dialog and what it stores: the GPRS schedule
// ("scenon" and "scenoff", keys "Time1", "Time2", ...) or the planner masks
// ("startmask" and "stopmask", keys "1", "2", ...).
class TScheduleMaskDialog
{
public:
    enum class TKind
    {
        GprsSchedule,
        PlannerMask,
    };

    TScheduleMaskDialog(TKind kind, bool startOnly);

    TKind Kind() const { return m_kind; }
    QString Caption() const;
    QString FirstLabel() const;
    QString SecondLabel() const;
    // A start-only planner has no stop list.
    bool HasSecond() const { return !m_startOnly; }
    TScheduleMaskList& First() { return m_first; }
    TScheduleMaskList& Second() { return m_second; }

    // Fills the lists from the property's text (also Ctrl+Z).
    void Load(const QString& text);
    // Why OK cannot close, empty when it can.
    QString Check() const;
    // The property's new text.
    QString BuildText() const;

private:
    QString firstSection() const;
    QString secondSection() const;
    QString key(int n) const;

    TKind m_kind;
    bool m_startOnly;
    TScheduleMaskList m_first;
    TScheduleMaskList m_second;
};
