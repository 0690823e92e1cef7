/*
 * Fetches a controller's journal and turns it into grid rows, the kind number choosing the source,
 * the columns and the row builder. Open clears the shared state, fetches, sets up the columns and
 * fills the grid; Refresh repeats just the fetch and the fill. A fetch leaves its result in local
 * files, in the global Primary record or in the JournalShared object, and rows() picks it up from
 * there, so the fetch has to come first. The JournalRows functions work on text, bytes or values
 * passed to them and need no connection. Write goes the other way and sends the edited time
 * correction to the controller.
 */
#include "ControllerJournal.h"

#include "ControllerConfigReader.h"
#include "ControllerConfigRecords.h"
#include "ControllerFileTree.h"
#include "Cp1251.h"
#include "DialogService.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "OtherUtils.h"
#include "TagsXmlFile.h"
#include "V730Archives.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "WQDataList.h"
#include "WQTagValues.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using TRow = TJournalTableModel::TRow;
using TRows = QList<TRow>;

const QString kGprsState = QStringLiteral("self\\GPRS\\State\\DI");
const QString kGprsSim = QStringLiteral("self\\GPRS\\SimN\\AI");
const QString kGprsTx = QStringLiteral("self\\GPRS\\Traffic\\TX\\AI");
const QString kGprsRx = QStringLiteral("self\\GPRS\\Traffic\\RX\\AI");
const QString kConnected = QStringLiteral("GPRS соединение установлено");
const QString kNotConnected = QStringLiteral("GPRS соединение отсутствует");

// The largest count of seconds whose microseconds a date can show (the end
// of the year 9999).
constexpr double kLastSecond = 253402300799.0;

// A file that cannot be opened reads as empty, so the row builders treat a missing file and an
// empty one alike.
QByteArray readLocal(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number of a text truncated to a whole one; 0 for a text that is none
// or too large to hold.
qint64 truncated(const QString& text)
{
    const double value = std::trunc(StrToFloatDefAnySeparator(text, 0));
    // The limit lies below 2^53 (about 9.007e15), so a whole number that passes is exact in a
    // double and fits a qint64. The fraction is cut towards zero: 12.9 gives 12 and -12.9 gives
    // -12.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
        return 0;
    return qint64(value);
}

// A disp.log entry's time: seconds since 1970 with either separator.
QString powerEventTime(const QString& text)
{
    const double seconds = TextToFloatDef(text, -1);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. A text
    // that is no number arrives as -1 and ends here as well.
    if (!(seconds >= 0 && seconds <= kLastSecond))
        return QStringLiteral("Время прочитанно некорректно");
    // Rounding keeps a product that falls just short of a whole microsecond from losing one.
    return DateTimeToTextMs(UnixMicroToDateTime(std::llround(seconds * 1000000)));
}

// The entry of a disp.log line: after "EVD=", the separator before the
// time's integer part becomes "=". None when the line has no entry or the
// entry no such separator.
std::optional<QString> powerEntry(QString line)
{
    // A CR before the line feed ends the line, it is no part of the entry.
    if (line.endsWith(u'\r'))
        line.chop(1);
    const qsizetype at = line.indexOf(QLatin1String("EVD="));
    // An "EVD=" with nothing after it counts as no entry.
    if (at < 0 || at + 4 >= line.size())
        return std::nullopt;
    QString entry = line.mid(at + 4);
    const qsizetype point = entry.lastIndexOf(u'.');
    if (point < 0)
        return std::nullopt;
    // Walks left from the last point over the digits of the whole seconds and replaces the first
    // other character. "EVD=1001,0,1700000000.5" gives "1001,0=1700000000.5": the comma after the
    // code survives, and PowerEvents relies on it to tell the events apart. If digits reach back
    // to the start of the entry, there is no separator and the line is dropped.
    for (qsizetype i = point - 1; i >= 0; --i) {
        const QChar c = entry[i];
        if (c >= u'0' && c <= u'9')
            continue;
        entry[i] = u'=';
        return entry;
    }
    return std::nullopt;
}

TRows sortedByNumber(TRows rows)
{
    // Column 0 is compared as a number, so 10 comes after 9 and not after 1; rows with equal
    // numbers keep their order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRow& a, const TRow& b) { return a.value(0).toInt() < b.value(0).toInt(); });
    return rows;
}

} // namespace

// Looks up the layout of a journal kind. Types has one letter per grid column, beginning with the
// number column, so it is one longer than Captions; Hidden counts columns the same way, which
// makes 4 and 5 of kind 14 the two byte counts. The list is static, so the returned pointer stays
// valid; a number that is not listed, such as 16, gives null.
const TJournalKind* FindJournalKind(int kind)
{
    static const QList<TJournalKind> kinds = {
        {10, QStringLiteral("nss"), {QStringLiteral("Время"), QStringLiteral("Событие")}, true, {}},
        {11,
         QStringLiteral("nsss"),
         {QStringLiteral("Дата и время (старые)"), QStringLiteral("Дата и время (новые)"), QStringLiteral("Событие")},
         true,
         {}},
        {12, QStringLiteral("nss"), {QStringLiteral("Время"), QStringLiteral("Значение")}, true, {}},
        {13,
         QStringLiteral("nsss"),
         {QStringLiteral("Время"), QStringLiteral("Событие"), QStringLiteral("Номер сессии")},
         true,
         {}},
        {14,
         QStringLiteral("nsssss"),
         {QStringLiteral("Время"), QStringLiteral("Описание"), QStringLiteral("Номер SIM карты"),
          QStringLiteral("Принято байт"), QStringLiteral("Передано байт")},
         false,
         {4, 5}},
        {15, QStringLiteral("nsss"), {QStringLiteral("Описание"), QStringLiteral("Версия"), QStringLiteral("Дата")},
         false, {}},
        {17,
         QStringLiteral("nSS"),
         {QStringLiteral("Интервал на который нужно скорректировать время"), QStringLiteral("Милисекунды")},
         false,
         {}},
        {18, QStringLiteral("ns"), {QStringLiteral("Серийный номер контроллера")}, true, {}},
        {19,
         QStringLiteral("nssssss"),
         {QStringLiteral("Описание"), QStringLiteral("Файл"), QStringLiteral("Версия"), QStringLiteral("Дата"),
          QStringLiteral("CRC"), QStringLiteral("Тип")},
         false,
         {}},
        {20,
         QStringLiteral("nssssss"),
         {QStringLiteral("Описание"), QStringLiteral("Файл"), QStringLiteral("Версия"), QStringLiteral("Дата"),
          QStringLiteral("CRC"), QStringLiteral("Тип")},
         true,
         {}},
    };
    const auto found = std::find_if(kinds.begin(), kinds.end(), [kind](const TJournalKind& k) { return k.Kind == kind; });
    return found != kinds.end() ? &*found : nullptr;
}

// ---- Rows ----------------------------------------------------------------------

TRows JournalRows::PowerEvents(const QString& dispLog)
{
    QStringList entries;
    QStringList lines = dispLog.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : std::as_const(lines)) {
        if (const std::optional<QString> entry = powerEntry(line))
            entries.append(*entry);
    }
    TRows rows;
    // The row number is the entry's place among the parsed entries, so gaps can appear: if the
    // second of three entries has another code, the rows are numbered 1 and 3.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        QString event;
        if (entry.contains(QLatin1String("1001,")))
            event = QStringLiteral("Включение");
        else if (entry.contains(QLatin1String("1002,")))
            event = QStringLiteral("Выключение");
        else
            continue;  // the number is taken all the same
        const QString time = entry.mid(entry.indexOf(u'=') + 1);
        rows.append({int(i + 1), powerEventTime(time), event});
    }
    return rows;
}

TRows JournalRows::ClockChanges(const QByteArray& archive)
{
    TRows rows;
    for (const TXMLTag& tag : ReadTagsXmlBytes(archive, {QStringLiteral("self\\EVD")})) {
        bool ok = false;
        const int code = tag.C.trimmed().toInt(&ok);
        // Other codes, and texts that are no whole number, are left out. Since the row number
        // comes from the rows kept so far, this leaves no gaps, unlike in PowerEvents.
        if (!ok || (code != 1008 && code != 1009 && code != 1108 && code != 1109))
            continue;
        TWQDataItem item;
        item.Code = code;
        item.Value = StrToFloatDefAnySeparator(tag.V, 0);
        item.Value2 = StrToFloatDefAnySeparator(tag.E, 0);
        // An infinite value or NaN would spoil the day arithmetic below.
        if (!std::isfinite(item.Value))
            continue;
        QString before = tag.S;
        // For these two codes the old time is worked out from the new one: the value is in
        // seconds, so 3600 takes off 3600 / 86400, about 0.0417 of a day. For the other two codes
        // both time columns show the same text.
        if (code == 1009 || code == 1109) {
            // Only an offset within the dates' range gives an old time.
            const double days = tag.STime.Value() - item.Value / 86400;
            // The last second counts from 1970, so it is converted to days and shifted by the
            // epoch's day number to compare with a TDateTime value. The negated test refuses NaN
            // as well.
            if (!(days > 0 && days < kLastSecond / 86400 + kUnixEpochDays))
                continue;
            before = DateTimeToTextMs(TDateTime(days));
        }
        int state = 0;
        QString event;
        FormatEventDValue(item, state, event);
        rows.append({int(rows.size() + 1), before, tag.S, event});
    }
    return rows;
}

TRows JournalRows::GprsJournal(const QByteArray& archive)
{
    TRows rows;
    for (const TXMLTag& tag : ReadTagsXmlBytes(archive, {kGprsState, kGprsSim, kGprsTx, kGprsRx})) {
        // A text that is no number becomes 0, which for the state tag reads as not connected.
        const qint64 n = truncated(tag.V);
        QString event;
        // Four names were asked for and three are tested, so the last branch takes what remains as
        // the SIM card number.
        if (tag.N.contains(kGprsState))
            event = n == 1 ? kConnected : kNotConnected;
        else if (tag.N.contains(kGprsRx))
            event = QStringLiteral("Принято: ") + QString::number(n) + QStringLiteral(" байт.");
        else if (tag.N.contains(kGprsTx))
            event = QStringLiteral("Отправлено: ") + QString::number(n) + QStringLiteral(" байт.");
        else
            event = QStringLiteral("Выбрана SIM карта номер ") + QString::number(n) + u'.';
        rows.append({int(rows.size() + 1), tag.S, event, QString::number(truncated(tag.E))});
    }
    return rows;
}

TRows JournalRows::GprsState(const QByteArray& tags)
{
    // Every element: a file of values without a GPRS connection still shows
    // that there is none.
    const TXMLTagList all = ReadTagsXmlBytes(tags, {QString()});
    // Without a single element there is nothing to judge by, so the grid stays empty instead of
    // reporting a missing connection.
    if (all.isEmpty())
        return {};
    // The last element of each name.
    auto last = [&all](const QString& name) -> const TXMLTag* {
        // Searching from the end lets a later element win over earlier ones of the same name. The
        // name must match exactly here, while GprsJournal accepts one that contains it.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->N == name)
                return &*it;
        }
        return nullptr;
    };
    const TXMLTag* state = last(kGprsState);
    const TXMLTag* sim = last(kGprsSim);
    const TXMLTag* rx = last(kGprsRx);
    const TXMLTag* tx = last(kGprsTx);
    const QString session = state ? state->E : QString();
    // A byte count is shown only if it belongs to the session of the state element: with the state
    // in session 7 and a counter from session 6 the cell stays empty. Without a state both counts
    // stay empty.
    auto sameSession = [&](const TXMLTag* tag) {
        return tag && state && truncated(tag->E) == truncated(session) ? QString::number(truncated(tag->V)) : QString();
    };
    // One row is returned whichever elements are present: a missing state reads as not connected,
    // and a missing SIM element leaves its cell empty.
    return {{1, state ? state->R : QString(), state && truncated(state->V) == 1 ? kConnected : kNotConnected,
             sim ? QString::number(truncated(sim->V)) : QString(), sameSession(rx), sameSession(tx)}};
}

TRows JournalRows::InputStates(const TV730TSState& state)
{
    TRows rows;
    // An input that was not read still gets its row, so the row number is always the register's
    // index plus one.
    for (size_t i = 0; i < state.size(); ++i) {
        const TV730TSRegister& input = state[i];
        if (input.Present)
            rows.append({int(i + 1), input.RText, input.Value ? QStringLiteral("Замкнуто") : QStringLiteral("Разомкнуто")});
        else
            rows.append({int(i + 1), QStringLiteral("--.--.-- --:--:--"), QStringLiteral("Значение не прочитано.")});
    }
    return rows;
}

TRows JournalRows::TimeCorrection(qint64 micro)
{
    // The sign goes into the interval text only, and the milliseconds are shown without one. For
    // -90500000 the row holds "- " with the time text of 90 seconds, and 500. Microseconds below a
    // whole millisecond are dropped.
    const qint64 size = micro < 0 ? -micro : micro;
    const qint64 seconds = size / 1000000;
    const qint64 ms = size / 1000 % 1000;
    const QString interval = (micro < 0 ? QStringLiteral("- ") : QString()) +
                             TimeToShortText(TDateTime(double(seconds) / 86400));
    return {{1, interval, QString::number(ms)}};
}

QString JournalRows::ShortVersion(const QString& version, bool extended)
{
    // Splits at the last point: "1.2.3" becomes "1.2", or "1.2.[3]" when extended. A version
    // without a point is returned unchanged.
    const qsizetype point = version.lastIndexOf(u'.');
    if (point < 0)
        return version;
    const QString head = version.left(point);
    return extended ? head + QStringLiteral(".[") + version.mid(point + 1) + u']' : head;
}

// The reverse of JournalRows::TimeCorrection, giving microseconds, or none for input that cannot
// be read or does not fit. An interval of "- 00:01:30" with "500" gives -(90 * 1000000 + 500 *
// 1000) = -90500000.
std::optional<qint32> ParseCorrection(const QString& interval, const QString& milliseconds)
{
    int sign = 1;
    QString kept;
    // Characters other than signs, digits and colons are dropped, so the space after the minus
    // does no harm; of several signs the last one counts. isDigit also accepts the digits of other
    // scripts, hence the limit to ASCII.
    for (const QChar c : interval) {
        if (c == u'-')
            sign = -1;
        else if (c == u'+')
            sign = 1;
        else if (c.isDigit() && c.unicode() < 128)
            kept.append(c);
        else if (c == u':')
            kept.append(c);
    }
    bool ok = false;
    const int ms = milliseconds.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    TDateTime time;
    try {
        time = ShortTextToTime(kept);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    // Whole units added as integers: a product of floats loses a
    // microsecond for some inputs.
    const QTime clock = time.Time();
    // The hours are widened to qint64 before the multiplication, because a full day's 86399
    // seconds times 1000000 would overflow an int. The sign covers the milliseconds too.
    const qint64 micro = sign * ((qint64(clock.hour()) * 3600 + clock.minute() * 60 + clock.second()) * 1000000 +
                                 qint64(ms) * 1000);
    // The result has to fit 32 bits, which allows a little under 36 minutes either way: 00:35:47
    // with 483 ms gives 2147483000 and passes, with 484 ms it is refused.
    if (micro < std::numeric_limits<qint32>::min() || micro > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(micro);
}

// One object serves the journals of all windows. It is created on the first call and carries the
// archive path, the inputs and the correction from the fetch to the fill.
TJournalShared& JournalShared()
{
    static TJournalShared shared;
    return shared;
}

// ---- The presenter ----------------------------------------------------------------

TControllerJournal::TControllerJournal(int kind, TV730Config* config) : m_kind(kind), m_config(config)
{
}

QString TControllerJournal::ControllerName()
{
    return Primary.Name;
}

QString TControllerJournal::Caption(const QString& menuCaption) const
{
    // Only kinds 11 and 13 cover a chosen day. The day is set during Open, so before that the
    // plain menu caption is returned.
    if ((m_kind != 11 && m_kind != 13) || !m_day)
        return menuCaption;
    return menuCaption + QStringLiteral(" за ") + m_day->toString(QStringLiteral("dd")) + u' ' +
           MonthNameByNumber(m_day->month(), true) + u' ' + m_day->toString(QStringLiteral("yyyy")) +
           QStringLiteral(" года");
}

bool TControllerJournal::Open()
{
    // The refresh flag stays: a window opened while another one refreshes
    // must not let that refresh nest.
    TJournalShared& shared = JournalShared();
    // A fetch that ends with a missing file still lets the grid be filled, so values left by an
    // earlier journal would show up in this one.
    shared.ArchivePath.clear();
    shared.TimeCorrection = 0;
    shared.Inputs = TV730TSState();
    // Opening asks for the day again, while Refresh keeps the one chosen.
    m_day.reset();
    // On failure the model is left as it was, without new columns or rows.
    if (!FetchJournalData())
        return false;
    SetupColumns();
    FillJournal();
    return true;
}

void TControllerJournal::SetupColumns()
{
    const TJournalKind* kind = FindJournalKind(m_kind);
    if (!kind)
        return;
    m_model.CreateColumns(kind->Types);
    m_model.SetCaption(0, QStringLiteral("№"));
    // The captions leave out the number column, so caption i belongs to column i + 1. The columns
    // have to exist before they are titled or hidden.
    for (qsizetype i = 0; i < kind->Captions.size(); ++i)
        m_model.SetCaption(int(i + 1), kind->Captions[i]);
    for (const int column : kind->Hidden)
        m_model.SetColumnHidden(column, true);
}

// Wraps fetch() so that its exceptions become a result: a missing file counts as success, another
// standard exception is shown to the user and counts as failure. A plain false from fetch() passes
// through without a message.
bool TControllerJournal::FetchJournalData()
{
    try {
        return fetch();
    } catch (const EVX730FileNotExistsExcetion&) {
        // The controller has no such file: the grid shows what is left.
        return true;
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e);
        return false;
    }
}

bool TControllerJournal::fetch()
{
    Q_ASSERT(MainFormProtocol);
    IMainFormProtocol& protocol = *MainFormProtocol;
    // The controller's settings are read only while Primary holds no configuration. If that fails,
    // the fetch stops for whichever kind is open.
    if (Primary.Configuration.isEmpty()) {
        if (!protocol.ReadControllerSettings() || ReadPrimaryIni() != 0)
            return false;
    }
    // Each file is fetched afresh: an old copy would show another
    // controller's record as this one's.
    auto getFile = [&protocol](const QString& local, const QString& remote, const QString& name) {
        QFile::remove(local + name);
        return protocol.GetFile(local, remote, name, false);
    };
    switch (m_kind) {
    case 10:
        return getFile(GetLocalControllerPath(kFolderLog), GetRemoteControllerPath(kFolderLog),
                       QStringLiteral("disp.log"));
    case 11:
    case 13: return fetchDayArchive();
    // Counts as fetched whatever arrives, as InputStates marks an input that was not read in its
    // own row.
    case 12: protocol.GetTSState(JournalShared().Inputs); return true;
    case 14:
        return getFile(GetLocalControllerPath(kFolderCurTag), GetRemoteControllerPath(kFolderCurTag),
                       QStringLiteral("tags.xml"));
    // This journal shows fields of Primary, which is filled by now, so there is no file to get.
    case 15: return true;
    case 17: return protocol.GetTimeCorrection(JournalShared().TimeCorrection) == 0;
    case 18: return getFile(LocalMirrorRoot(), QStringLiteral("/usr/moravel/"), QStringLiteral("serial.ini"));
    case 19:
        return getFile(GetLocalControllerPath(kFolderCfg), GetRemoteControllerPath(kFolderCfg),
                       QStringLiteral("versionm.ini"));
    case 20:
        return getFile(GetLocalControllerPath(kFolderCfg), GetRemoteControllerPath(kFolderCfg),
                       QStringLiteral("version.ini"));
    default: return false;
    }
}

bool TControllerJournal::fetchDayArchive()
{
    // Cleared before the first possible return, so that after a cancelled or failed fetch
    // dayArchive() yields no bytes instead of those of an earlier day.
    JournalShared().ArchivePath.clear();
    if (!m_day) {
        // The user is asked once per Open; a refresh finds the day set and skips the question. A
        // missing callback counts as a cancelled choice.
        m_day = AskDay ? AskDay() : std::nullopt;
        if (!m_day)
            return false;
    }
    if (!m_config)
        return false;
    const std::optional<TDateTime> day = TDateTime::FromDate(m_day->year(), m_day->month(), m_day->day());
    if (!day)
        return false;
    TV730Archives& archives = m_config->GetArchives();
    // The day is forgotten before its file is requested, so that a refresh does not get the
    // earlier answer back.
    archives.ForgetDay(*day);
    const QString path = archives.GetDayFile(*day);
    if (path.isEmpty())
        return false;
    JournalShared().ArchivePath = path;
    return true;
}

QByteArray TControllerJournal::dayArchive() const
{
    const QString& path = JournalShared().ArchivePath;
    return path.isEmpty() ? QByteArray() : readLocal(path);
}

void TControllerJournal::FillJournal()
{
    TRows filled = rows();
    const TJournalKind* kind = FindJournalKind(m_kind);
    if (kind && kind->SortedByNumber)
        filled = sortedByNumber(std::move(filled));
    m_model.SetRows(std::move(filled));
}

// Builds the rows from what fetch() left behind. The local paths and file names must match those
// used there, since nothing else connects the two. The disp.log text is decoded from code page
// 1251 here, while the XML files are passed on as raw bytes.
TRows TControllerJournal::rows()
{
    switch (m_kind) {
    case 10:
        return JournalRows::PowerEvents(
            Decode1251(readLocal(GetLocalControllerPath(kFolderLog) + QStringLiteral("disp.log"))));
    case 11: return JournalRows::ClockChanges(dayArchive());
    case 12: return JournalRows::InputStates(JournalShared().Inputs);
    case 13: return JournalRows::GprsJournal(dayArchive());
    case 14: return JournalRows::GprsState(readLocal(GetLocalControllerPath(kFolderCurTag) + QStringLiteral("tags.xml")));
    case 15:
        return {{1, ControllerName(), JournalRows::ShortVersion(Primary.Version, ExclusiveMode), Primary.Date}};
    case 17: return JournalRows::TimeCorrection(JournalShared().TimeCorrection);
    case 18: {
        const QString path = LocalMirrorRoot() + QStringLiteral("serial.ini");
        // Without the file the grid stays empty, where reading on would give a row with an empty
        // serial number.
        if (!QFile::exists(path))
            return {};
        const TV730IniFile ini(path);
        return {{1, ini.ReadString(QStringLiteral("SERIAL"), QStringLiteral("Serial"), QString())}};
    }
    case 19: return versionRows(true);
    case 20: return versionRows(false);
    default: return {};
    }
}

TRows TControllerJournal::versionRows(bool metrology)
{
    const QString path =
        GetLocalControllerPath(kFolderCfg) + (metrology ? QStringLiteral("versionm.ini") : QStringLiteral("version.ini"));
    if (!QFile::exists(path))
        return {};
    const TV730IniFile ini(path);
    // The cells follow the captions of kinds 19 and 20 in FindJournalKind, after the row number,
    // so a new order in one place needs the same change in the other.
    auto row = [&ini](int number, const QString& section, const QString& file) -> TRow {
        return {number,
                ini.ReadString(section, QStringLiteral("Name"), QString()),
                file,
                ini.ReadString(section, QStringLiteral("Version"), QString()),
                ini.ReadString(section, QStringLiteral("Date"), QString()),
                ini.ReadString(section, QStringLiteral("CRC"), QString()) + u'h',
                ini.ReadString(section, QStringLiteral("CRCMethod"), QString())};
    };
    // The metrology file gives a single row from one fixed section, with the file name taken from
    // its "file" key. In the other file each section is named after a file, and the last part of
    // that name is shown.
    if (metrology) {
        const QString section = QStringLiteral("/versionm/metrology");
        return {row(1, section, ini.ReadString(section, QStringLiteral("file"), QStringLiteral("metrology")))};
    }
    TRows rows;
    for (const QString& section : ini.ReadSections()) {
        // A section without keys gets no row and uses up no number.
        if (ini.ReadSection(section).isEmpty())
            continue;
        rows.append(row(int(rows.size() + 1), section, ExtractUnixFileName(section)));
    }
    return rows;
}

void TControllerJournal::Refresh()
{
    TJournalShared& shared = JournalShared();
    // The flag is shared by all journals, so a refresh started while another is under way returns
    // at once, even from a different window.
    if (shared.Refreshing)
        return;
    const TScopedGlobal<bool> refreshing(shared.Refreshing, true);
    // The result is not looked at: the grid is refilled either way. For a day journal whose fetch
    // failed the path is already cleared, so its grid becomes empty.
    FetchJournalData();
    FillJournal();
}

void TControllerJournal::Write()
{
    // Only the time correction can be written, and it needs the row that FillJournal made.
    if (m_kind != 17 || m_model.rowCount() == 0)
        return;
    // Columns 1 and 2 hold the interval and the milliseconds, as JournalRows::TimeCorrection lays
    // them out in its single row.
    const std::optional<qint32> correction =
        ParseCorrection(m_model.index(0, 1).data().toString(), m_model.index(0, 2).data().toString());
    // Input that cannot be read, or that exceeds 32 bits, is reported and nothing is sent to the
    // controller.
    if (!correction) {
        message(QStringLiteral("Неверно задана дельта коррекции."));
        return;
    }
    Q_ASSERT(MainFormProtocol);
    message(MainFormProtocol->SetTimeCorrection(*correction) == 0
                ? QStringLiteral("Дельта коррекции записана успешно!!!")
                : QStringLiteral("Не удалось записать значение дельты коррекции!!!"));
}

void TControllerJournal::message(const QString& text)
{
    MessageBoxText(m_owner, ApplicationTitle(), text, MB_OK);
}
