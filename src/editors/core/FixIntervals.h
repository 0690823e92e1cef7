#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TV730Config;
class TWQTagInfoList;

// One interval of periodic fixation: its calendar kind, period and offset in
// seconds and the signals fixed at that rhythm.
class TFixElement
{
public:
    static constexpr int kNewKind = 2;
    static constexpr int kNewPeriod = 600;

    int Kind = kNewKind;
    int Period = kNewPeriod;
    int Offset = 0;
    QString ErrorText;

    const QStringList& Signals() const { return m_signals; }
    // The names sorted as text, case ignored.
    void SetSignals(QStringList names);
    // A ticked signal joins once; an unticked one leaves. A name written
    // with "/" is the same signal as with "\".
    void Tick(const QString& fullName, bool on);
    bool Holds(const QString& fullName) const;

private:
    // Where a signal stands in m_signals, by the hash of its key ("\\" for
    // "/"): open addressing over slots of a few bytes, so that the set stays
    // small, grows without reading the names again and ticking thousands of
    // signals stays linear.
    struct TSlot
    {
        quint32 Hash = 0;
        qint32 Index = -1; // -1: free
    };

    static quint32 keyHash(const QString& key);
    // The key's slot, or the free slot where it would go.
    size_t slotOf(const QString& key, quint32 hash) const;
    void place(TSlot slot);
    // Slots for the signals as they stand, at least the given number.
    void rebuildSlots(size_t atLeast);

    static constexpr size_t kFirstSlots = 16;

    QStringList m_signals;
    // A power of two of them, at most three quarters taken.
    std::vector<TSlot> m_slots = std::vector<TSlot>(kFirstSlots);
};

// The texts of an interval's row in the list.
struct TFixRowTexts
{
    QString Interval;
    QString Period;
    QString Signals;
    QString Error;
};

// The periodic fixation setting of the archive service: the intervals of the
// text and whatever else the text holds, which goes back unchanged.
class TFixIntervals
{
public:
    static constexpr int kEditorVersion = 1;
    static constexpr int kMaxIntervals = 10;
    static constexpr int kMaxSignals = 10000;

    // The six kind names in their order.
    static const QStringList& KindNames();
    // The kind's name; "Тип*" and the number outside the table.
    static QString KindName(int kind);
    // Days, hours, minutes and seconds written together ("1ч.30мин.").
    static QString Duration(int seconds);

    // Stops after the version when the text comes from a newer editor.
    void LoadIntervals(const QString& text);
    QString SaveIntervals() const;
    bool IsNewer() const { return m_version > kEditorVersion; }

    int Count() const { return int(m_items.size()); }
    TFixElement& Item(int index) { return *m_items.at(size_t(index)); }
    // Recomputes the row's error text and gives its texts.
    TFixRowTexts Refresh(int index);

    // A new interval at the end; false when the list is full.
    bool Add();
    void Delete(int index);

    // The inspector's three rows applied to the interval: an unknown kind name
    // keeps the kind, a period that is no number gives 3600, an offset 0.
    void ApplyEdits(int index, const QString& kindName, const QString& period, const QString& offset);
    // Ticks in the list exactly the interval's signals, adding a record for a
    // name the list lacks.
    void ShowSignals(int index, TWQTagInfoList& list, TV730Config* config) const;

private:
    std::vector<std::unique_ptr<TFixElement>> m_items;
    QString m_leftover;
    int m_version = 0;
};
