#pragma once

#include "DateUtils.h"
#include "Global.h"
#include "JournalTableModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class TV730Config;

// One journal or information record of the controller as the journals window
// shows it: the grid's type string, the captions after "№", and whether the
// rows go by their number.
struct TJournalKind
{
    int Kind = 0;
    QString Types;
    QStringList Captions;
    bool SortedByNumber = false;
    // Columns kept in the table but not shown.
    QList<int> Hidden;
};

// The kind's entry; null for a number that is no journal.
const TJournalKind* FindJournalKind(int kind);

// The rows of the controller's files, each a pure function of what was
// fetched: the files are outside input, and whatever they hold gives rows or
// none, never a failure.
namespace JournalRows {
// disp.log, power losses and returns: number, time text, event.
QList<TJournalTableModel::TRow> PowerEvents(const QString& dispLog);
// A day archive (bare elements or a document), the clock changes: number,
// old and new date and time, event.
QList<TJournalTableModel::TRow> ClockChanges(const QByteArray& archive);
// A day archive, the GPRS journal: number, time, event, session number.
QList<TJournalTableModel::TRow> GprsJournal(const QByteArray& archive);
// tags.xml, the GPRS connection state now: one row, or none without values.
QList<TJournalTableModel::TRow> GprsState(const QByteArray& tags);
// The six discrete inputs.
QList<TJournalTableModel::TRow> InputStates(const TV730TSState& state);
// The smooth correction in microseconds: "- " for a negative one, the
// whole seconds as "hh:nn:ss" and the milliseconds.
QList<TJournalTableModel::TRow> TimeCorrection(qint64 micro);
// The version of primary.ini, its build number shown only in the extended
// mode.
QString ShortVersion(const QString& version, bool extended);
} // namespace JournalRows

// The correction typed into kind 17's row, in microseconds: the interval's
// sign characters and time, plus the milliseconds. None when either does not
// convert or the sum leaves 32 bits.
std::optional<qint32> ParseCorrection(const QString& interval, const QString& milliseconds);

// The state the open journal windows share: the day archive last fetched,
// the correction last read, the discrete inputs last read, and whether a
// refresh runs.
struct TJournalShared
{
    QString ArchivePath;
    qint32 TimeCorrection = 0;
    TV730TSState Inputs;
    bool Refreshing = false;
};
TJournalShared& JournalShared();

// What the window "Журнал" does without its widgets: fetches what its kind
// needs through the main window's facade, fills the grid's model, refreshes,
// and writes the time correction of kind 17.
class TControllerJournal
{
public:
    TControllerJournal(int kind, TV730Config* config);

    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The date picker of the day archives; none when cancelled.
    std::function<std::optional<QDate>()> AskDay;

    int Kind() const { return m_kind; }
    TJournalTableModel& Model() { return m_model; }
    // The window's caption from the menu's: the two day-archive kinds add
    // " за ", the day, the month's name and the year.
    QString Caption(const QString& menuCaption) const;
    // primary.ini's Name.
    static QString ControllerName();

    // The opening: fetch, then the columns and the rows. False when the
    // window must close (what failed was shown).
    bool Open();
    // Fetches what the kind needs; false on failure (shown, unless it was a
    // cancelled date picker). A file missing on the controller is no failure.
    bool FetchJournalData();
    // Replaces the rows with what the fetched data holds.
    void FillJournal();
    void SetupColumns();

    // Fetch and fill again, unless another window's refresh runs.
    void Refresh();
    // Kind 17: sends the correction of the grid's row.
    void Write();

private:
    bool fetch();
    bool fetchDayArchive();
    QByteArray dayArchive() const;
    QList<TJournalTableModel::TRow> rows();
    QList<TJournalTableModel::TRow> versionRows(bool metrology);
    void message(const QString& text);

    int m_kind;
    TV730Config* m_config;
    QWidget* m_owner = nullptr;
    TJournalTableModel m_model;
    std::optional<QDate> m_day;
};
