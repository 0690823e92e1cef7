/*
 * Lists the registry's controllers as a table and runs an update script against the marked ones,
 * one after another. StartMassUpdate narrows the list to the marked rows, checks that the script
 * compiles and starts TimerWork; each tick passes one row to UpdateController, and further passes
 * retry the rows that ended in an error. UpdateController makes the controller current in the
 * host, executes the script and reads the outcome from ResultState and ResultMessage. Results go
 * to the row, to an INI file and to the logs in the package's tmp folder. The script pumps events
 * while it runs, so a stop, a close or a registry replacement can arrive in the middle;
 * m_stopRequested, m_closed and m_refillPending carry these to a point where they can be handled.
 */
#include "MassUpdateModel.h"

#include "Cp1251.h"
#include "DateUtils.h"
#include "DialogService.h"
#include "FileUtils.h"
#include "MassUpdateScriptHost.h"
#include "MessageBoxes.h"
#include "ProfileIniFile.h"
#include "SafePath.h"
#include "ScriptEngine.h"
#include "V730CfgRegistry.h"
#include "V730Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace {

// Also compared with ResultMessage after a run: finding this text still there means the script
// reported nothing itself.
const QString kDashes = QString(63, u'-');
const QString kNoResult = QStringLiteral("Сценарий не выставил результат обновления!");
const QString kScriptFaulty = QStringLiteral("Ошибка в тексте сценария, обновление не возможно.");

QString timeStamp()
{
    const QDateTime now = TDateTime::Now().ToQDateTime();
    return now.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss  "));
}

// A line break inside a message would start a line of its own in a log or
// break an INI value.
QString oneLine(QString text)
{
    // Each character is replaced on its own, so a CR LF pair becomes two spaces and the text keeps
    // its length.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString tail(const QString& message)
{
    // The space belongs to the message, so a line without one ends at the tag: "[OK]", not "[OK]
    // ".
    return message.isEmpty() ? QString() : u' ' + message;
}

} // namespace

QString MassUpdateStateTag(int state)
{
    switch (state) {
    case kMassUpdateUndefine: return QStringLiteral("UNDEFINE");
    case kMassUpdateOK: return QStringLiteral("OK");
    case kMassUpdateError: return QStringLiteral("ERROR");
    case kMassUpdateFatal: return QStringLiteral("FATAL");
    default: break;
    }
    // The states in this range are the animation frames of a running update, so they share one
    // tag. A number that is neither named nor in the range is appended to ERROR, which keeps it
    // readable in the log.
    if (state >= kMassUpdateRunFirst && state <= kMassUpdateRunLast)
        return QStringLiteral("INF");
    return QStringLiteral("ERROR") + QString::number(state);
}

TMassUpdateModel::TMassUpdateModel(IMassUpdateHost& host, QObject* parent)
    : QAbstractTableModel(parent), m_host(host), m_engine(std::make_unique<TScriptEngine>())
{
    // The script host gets a reference to this model, and its unit must be in the engine before
    // the first Compile for scripts to use it.
    m_scriptHost = std::make_unique<TMassUpdateScriptHost>(*this);
    m_engine->AddUnit(m_scriptHost->Unit());
    // Each tick handles one row and decides itself whether to start the timer again, so a long
    // script cannot cause ticks to pile up.
    TimerWork.setSingleShot(true);
    TimerAnimateSelected.setInterval(kAnimateMs);
    connect(&TimerWork, &QTimer::timeout, this, [this] { TimerWorkTimer(); });
    connect(&TimerAnimateSelected, &QTimer::timeout, this, [this] { TimerAnimateSelectedTimer(); });
}

// Defined here because destroying the smart pointers needs the complete types from the headers
// included above.
TMassUpdateModel::~TMassUpdateModel() = default;

// ---- item model ----

int TMassUpdateModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TMassUpdateModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMassUpdateModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TRow& row = m_rows[std::size_t(index.row())];
    // Answered for each column, so a view can ask any cell of the row for the update state.
    if (role == StateRole)
        return row.State;
    // Only the exact text "True" counts as marked; an empty mark, "False" or "true" shows an
    // unchecked box.
    if (index.column() == ColProcess && role == Qt::CheckStateRole)
        return row.Mark == QLatin1String("True") ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case ColName: return row.Name;
    // No display text, so the cell shows the check box alone; the edit role still gives the stored
    // mark as it is.
    case ColProcess: return role == Qt::EditRole ? QVariant(row.Mark) : QVariant();
    case ColLink: return row.Link;
    case ColType: return row.Type;
    case ColMessage: return row.Message;
    case ColGUID: return row.GUID;
    default: return {};
    }
}

bool TMassUpdateModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The marks are frozen during a run because TimerWorkTimer reads them again for each row.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != ColProcess || Running())
        return false;
    QString mark;
    if (role == Qt::CheckStateRole)
        mark = value.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    else if (role == Qt::EditRole)
        mark = value.toString();
    else
        return false;
    m_rows[std::size_t(index.row())].Mark = mark;
    // Makes StartMassUpdate and FormClose call SaveSettings.
    SettingsModified = true;
    emit dataChanged(index, index, {Qt::CheckStateRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TMassUpdateModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == ColProcess && !Running())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TMassUpdateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by column number: a new column needs its caption at the same position, or the lookup
    // below reads past the array.
    static const char* const captions[] = {"Контроллер", "+", "Связь", "Тип", "Информация", "ID"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(captions[section]);
}

// ---- package ----

void TMassUpdateModel::SetPackageFile(const QString& path)
{
    // Only the paths change here; the rows keep their old results until FillControllerList runs.
    m_packageFile = path;
    if (path.isEmpty()) {
        m_settingsFile.clear();
        return;
    }
    const QFileInfo info(path);
    // Only the last suffix is replaced: for D:/upd/plant.v2.pkg the settings file is
    // D:/upd/plant.v2.cfg.
    m_settingsFile = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".cfg");
}

QString TMassUpdateModel::PackageFolder() const
{
    if (m_packageFile.isEmpty())
        return {};
    return QFileInfo(m_packageFile).path() + u'/';
}

QString TMassUpdateModel::GeneralLogFile() const
{
    if (m_packageFile.isEmpty())
        return {};
    return PackageFolder() + QStringLiteral("tmp/") + QFileInfo(m_packageFile).completeBaseName()
           + QStringLiteral(".log");
}

QString TMassUpdateModel::ResultsFile() const
{
    if (m_packageFile.isEmpty())
        return {};
    // An INI file with one section per controller id, holding state, info, name and type. For
    // D:/upd/plant.pkg it is D:/upd/tmp/plant.work, beside the general log plant.log.
    return PackageFolder() + QStringLiteral("tmp/") + QFileInfo(m_packageFile).completeBaseName()
           + QStringLiteral(".work");
}

// ---- the list ----

void TMassUpdateModel::FillControllerList(bool onlyMarked, bool fromSettings)
{
    // The focused id and the marks must be collected before the rows are cleared, since the rows
    // are their only source when the settings file is not used.
    beginResetModel();
    const QString focusedId =
        FocusedRow >= 0 && FocusedRow < int(m_rows.size()) ? m_rows[std::size_t(FocusedRow)].GUID : QString();
    QMap<QString, QString> marks;
    if (fromSettings) {
        try {
            const TProfileIniFile ini(m_settingsFile);
            // The settings file keys the marks by controller name, while marks carried over from
            // the present rows are keyed by id. The lookup below has to use the matching key.
            for (const QString& key : ini.ReadSection(QStringLiteral("Selected")))
                marks.insert(key, ini.ReadString(QStringLiteral("Selected"), key, {}));
        } catch (const std::exception&) {
            // An unreadable settings file marks nothing.
        }
    } else {
        for (const TRow& row : m_rows)
            if (!row.GUID.isEmpty())
                marks.insert(row.GUID, row.Mark);
    }
    m_rows.clear();
    // The registry is asked for on each fill and the rows copy its texts, so no row points into a
    // registry that may be replaced.
    if (TControllerList* registry = m_host.Registry()) {
        for (int i = 0; i < registry->GetCount(); ++i) {
            const TControllerItem* item = registry->GetItem(i);
            if (!item || item->GetNodeType() != kRegistryController)
                continue;
            TRow row;
            row.Name = item->Text(QStringLiteral("Name"));
            if (row.Name.isEmpty())
                continue;
            row.GUID = item->Id;
            // A controller without an entry gets an empty mark, which counts as not marked.
            row.Mark = marks.value(fromSettings ? row.Name : row.GUID);
            if (onlyMarked && row.Mark != QLatin1String("True"))
                continue;
            row.Link = item->Text(QStringLiteral("AccessCaption"));
            m_rows.push_back(row);
            const int index = int(m_rows.size()) - 1;
            LoadRowResult(index);
            // A running state read from the results file was left by an update that never stored
            // its outcome. Turning it into an error lets the work timer take the row again, as it
            // skips a running state.
            if (m_rows.back().State >= kMassUpdateRunFirst && m_rows.back().State <= kMassUpdateRunLast)
                SetRowResult(index, kMassUpdateError, QStringLiteral("Обновление было прервано."));
        }
    }
    sortRows();
    FocusedRow = m_rows.empty() ? -1 : 0;
    // Rows are matched by id because sorting and filtering move them. If the controller is gone,
    // the focus stays on the first row, or on -1 in an empty list.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (!focusedId.isEmpty() && m_rows[i].GUID == focusedId)
            FocusedRow = int(i);
    endResetModel();
}

void TMassUpdateModel::RegistryReplaced()
{
    if (Running()) {
        // A refill now would shift the rows under m_currentIndex and CurrentRow. EnableControls
        // does it when the run ends.
        m_refillPending = true;
        return;
    }
    FillControllerList(false, false);
}

void TMassUpdateModel::sortRows()
{
    // Stable, so controllers whose names differ only in case keep their registry order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const TRow& a, const TRow& b) {
        return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
    });
}

void TMassUpdateModel::LoadRowResult(int row)
{
    if (m_packageFile.isEmpty() || row < 0 || row >= int(m_rows.size()))
        return;
    TRow& r = m_rows[std::size_t(row)];
    if (r.GUID.isEmpty()) {
        r.State = kMassUpdateUndefine;
        r.Message.clear();
        return;
    }
    try {
        const TProfileIniFile ini(ResultsFile());
        // A controller with no section in the file gets state 0 and empty texts.
        r.State = ini.ReadInteger(r.GUID, QStringLiteral("state"), 0);
        r.Message = ini.ReadString(r.GUID, QStringLiteral("info"), {});
        r.Type = ini.ReadString(r.GUID, QStringLiteral("type"), {});
    } catch (const std::exception&) {
        // An unreadable results file leaves the row as it was.
    }
}

void TMassUpdateModel::SetRowResult(int row, int state, const QString& message)
{
    if (m_packageFile.isEmpty() || row < 0 || row >= int(m_rows.size()))
        return;
    const QString text = oneLine(message);
    QString info;
    // An undefined state gets no tag, and with no message the info stays empty. State OK with the
    // message "done" gives the time followed by "[OK] done".
    if (state != kMassUpdateUndefine)
        info = timeStamp() + u'[' + MassUpdateStateTag(state) + u']' + tail(text);
    else if (!text.isEmpty())
        info = timeStamp() + text;
    TRow& r = m_rows[std::size_t(row)];
    r.State = state;
    r.Message = info;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    if (r.GUID.isEmpty())
        return;
    try {
        CreateFolderPath(QFileInfo(ResultsFile()).path());
        TProfileIniFile ini(ResultsFile());
        // An undefined state without a message means reset: the section is erased, so the next
        // fill finds no old result. StartMassUpdate uses this for all rows of the run.
        if (!text.isEmpty() || state != kMassUpdateUndefine) {
            ini.WriteInteger(r.GUID, QStringLiteral("state"), state);
            ini.WriteString(r.GUID, QStringLiteral("info"), info);
            ini.WriteString(r.GUID, QStringLiteral("name"), oneLine(r.Name));
            ini.WriteString(r.GUID, QStringLiteral("type"), oneLine(r.Type));
        } else {
            ini.EraseSection(r.GUID);
        }
        ini.UpdateFile();
    } catch (const std::exception&) {
        // A results file that cannot be written is skipped; the list shows it.
    }
}

void TMassUpdateModel::SetRowType(int row, const QString& type)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // Held only in the row for now; the next SetRowResult that stores a result writes it to the
    // file.
    m_rows[std::size_t(row)].Type = type;
    emit dataChanged(index(row, ColType), index(row, ColType));
}

void TMassUpdateModel::setRowState(int row, int state)
{
    // Changes the row alone, without the results file, so the animation does not write to disk on
    // each frame.
    m_rows[std::size_t(row)].State = state;
    emit dataChanged(index(row, 0), index(row, 0), {StateRole});
}

// ---- logs ----

void TMassUpdateModel::AppendLogLine(const QString& fileName, const QString& line)
{
    if (!CreateFolderPath(QFileInfo(fileName).path()))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // The file is opened and closed for each line, so earlier lines are already handed over if the
    // program ends abruptly. The line end is written out because the file is not opened in text
    // mode.
    file.write(Encode1251(line) + "\r\n");
}

void TMassUpdateModel::LogGeneral(const QString& line)
{
    // An empty line stays truly empty, without a time stamp, and serves as a separator.
    const QString text = line.isEmpty() ? QString() : timeStamp() + oneLine(line);
    if (!m_packageFile.isEmpty())
        AppendLogLine(GeneralLogFile(), text);
    if (GeneralPaneLine)
        GeneralPaneLine(text);
}

void TMassUpdateModel::LogScript(const QString& line)
{
    const QString text = line.isEmpty() ? QString() : timeStamp() + oneLine(line);
    // WorkFolder is set only while UpdateController handles a controller; at other times the line
    // goes to the pane alone.
    if (!WorkFolder.isEmpty())
        AppendLogLine(WorkFolder + QStringLiteral("update.log"), text);
    if (ScriptPaneLine)
        ScriptPaneLine(text);
}

// ---- commands ----

void TMassUpdateModel::EnableControls(bool enable)
{
    m_controlsEnabled = enable;
    // Cleared both when a run starts and when it ends, so an old stop request cannot cancel the
    // next run.
    m_stopRequested = false;
    if (ControlsEnabled)
        ControlsEnabled(enable);
    // The flag is dropped before the refill, and a closed model is not refilled.
    if (enable && m_refillPending && !m_closed) {
        m_refillPending = false;
        FillControllerList(false, false);
    }
}

std::unique_ptr<TScriptProgram> TMassUpdateModel::compile()
{
    return m_engine->Compile(ScriptText);
}

void TMassUpdateModel::StartMassUpdate()
{
    if (Running() || m_closed)
        return;
    if (SettingsModified && SaveSettings)
        SaveSettings();
    if (MessageBoxText(nullptr, Caption, QStringLiteral("Запустить обновление выбранных контроллеров?"),
                       MB_ICONWARNING | MB_YESNO)
        != IDYES)
        return;
    if (ClearGeneralPane)
        ClearGeneralPane();
    if (!m_packageFile.isEmpty())
        QFile::remove(GeneralLogFile());
    m_firstPass = true;
    // Marks come from the rows, not from the settings file, so the boxes as they stand now decide.
    // Rows without a mark leave the list for the run.
    FillControllerList(true, false);
    if (ShowOnlyMarked)
        ShowOnlyMarked(true);
    if (m_rows.empty()) {
        LogGeneral(QStringLiteral("[ERROR] Ничего не выбрано, обновление не возможно."));
        // No marks are lost by this refill: the list is empty only because no row was marked.
        FillControllerList(false, false);
        if (ShowOnlyMarked)
            ShowOnlyMarked(false);
        return;
    }
    // A trial compile, so a faulty script stops here with its messages and the earlier results are
    // still in place. UpdateController compiles again for each controller.
    m_program = compile();
    if (!m_program->Messages().empty()) {
        for (const TScriptMessage& message : m_program->Messages())
            LogScript(message.AsInfo());
        LogGeneral(QStringLiteral("[ERROR] ") + kScriptFaulty);
        m_program.reset();
        return;
    }
    m_program.reset();
    // Without this reset, controllers that succeeded in an earlier run would be skipped by the
    // work timer.
    for (int i = 0; i < int(m_rows.size()); ++i)
        SetRowResult(i, kMassUpdateUndefine, {});
    EnableControls(false);
    m_total = int(m_rows.size());
    // Counts passes over the list: 3 gives up to three passes, while 0, 1 or a negative value
    // gives one.
    m_triesLeft = Tries < 0 ? 1 : Tries;
    m_okCount = m_fatalCount = 0;
    m_currentIndex = 0;
    LogGeneral(kDashes);
    LogGeneral(QStringLiteral("[BEGIN] Старт обновления."));
    LogGeneral(QStringLiteral("[INF] Выбрано контроллеров = ") + QString::number(m_rows.size()));
    LogGeneral(kDashes);
    TimerWork.start(1);
}

void TMassUpdateModel::TimerWorkTimer()
{
    TimerWork.stop();
    // The pause before the next controller; start() without an argument uses it.
    TimerWork.setInterval(PauseMs);
    if (m_currentIndex >= 0 && m_currentIndex < int(m_rows.size())) {
        const TRow& row = m_rows[std::size_t(m_currentIndex)];
        // Later passes take only rows that ended in an error. Successful and fatal ones are
        // skipped with a 1 ms wait, so each is counted once.
        if (row.Mark != QLatin1String("True")
            || (row.State != kMassUpdateUndefine && row.State != kMassUpdateError)) {
            TimerWork.setInterval(1);
        } else if (!m_stopRequested) {
            // Stored in the results file before the script starts: if the program ends midway, the
            // next fill reports the update as interrupted.
            SetRowResult(m_currentIndex, kMassUpdateRunFirst, QStringLiteral("Обновление..."));
            TimerAnimateSelected.start();
            // Returns only when the script has ended, but events are processed meanwhile, so the
            // stop and close flags have to be read again afterwards.
            UpdateController(m_currentIndex);
            TimerAnimateSelected.stop();
            if (m_closed)
                return;
            if (ResultState == kMassUpdateOK)
                ++m_okCount;
            if (ResultState == kMassUpdateFatal)
                ++m_fatalCount;
        }
        if (!m_stopRequested && m_currentIndex + 1 < int(m_rows.size())) {
            ++m_currentIndex;
            TimerWork.start();
            return;
        }
    }
    // Ends the run when nothing is left to retry. With 5 controllers, 3 successes and 2 fatal
    // results end it at once, while 3 and 1 leave one error for another pass if tries remain.
    if (m_stopRequested || m_triesLeft <= 1 || m_okCount + m_fatalCount >= m_total) {
        logSummary();
        EnableControls(true);
        return;
    }
    --m_triesLeft;
    m_currentIndex = 0;
    TimerWork.start();
    m_firstPass = false;
}

void TMassUpdateModel::logSummary()
{
    LogGeneral(kDashes);
    LogGeneral(QStringLiteral("[INF] Всего контроллеров для обновления = ") + QString::number(m_total));
    LogGeneral(QStringLiteral("[INF]               * обновлено успешно = ") + QString::number(m_okCount));
    // All that did not succeed, including controllers a stop left unreached: 10 chosen and 7
    // updated gives 3.
    LogGeneral(QStringLiteral("[INF]           * ошибки / не обновлено = ") + QString::number(m_total - m_okCount));
    LogGeneral(QStringLiteral("[END] Обновление завершено."));
    LogGeneral(kDashes);
}

void TMassUpdateModel::TimerAnimateSelectedTimer()
{
    if (m_currentIndex >= 0 && m_currentIndex < int(m_rows.size())) {
        const int state = m_rows[std::size_t(m_currentIndex)].State;
        if (state >= kMassUpdateRunFirst && state <= kMassUpdateRunLast) {
            // Steps through the running states and wraps from the last to the first.
            setRowState(m_currentIndex, state == kMassUpdateRunLast ? kMassUpdateRunFirst : state + 1);
            return;
        }
    }
    // Reached once the row has a final state or the index is out of range.
    TimerAnimateSelected.stop();
}

void TMassUpdateModel::UpdateController(int row)
{
    // The pessimistic result stands unless the run replaces it. A script that sets none therefore
    // counts as fatal and is not retried.
    ResultState = kMassUpdateFatal;
    ResultMessage = kNoResult;
    const TRow& r = m_rows[std::size_t(row)];
    // Copies, because the script and the log lines use them while events are being processed.
    CurrentName = r.Name;
    CurrentLink = r.Link;
    WorkFolder.clear();
    CurrentRow = row;
    m_program = compile();
    if (m_program->Messages().empty()) {
        CurrentGUID = r.GUID;
        bool runnable = true;
        try {
            // Each controller has its own folder under tmp, named by its id. An id that is refused
            // as a folder name ends this update with the exception's message.
            WorkFolder = SafeJoinName(PackageFolder() + QStringLiteral("tmp"), CurrentGUID) + u'/';
        } catch (const EVX730Excetion& e) {
            ResultMessage = e.Message();
            runnable = false;
        }
        // Without that controller current the script would act on the one
        // connected before.
        if (runnable && !m_host.SelectControllerById(CurrentGUID)) {
            ResultMessage = QStringLiteral("Контроллер не найден в реестре.");
            // Keeps the lines logged below out of this controller's update.log.
            WorkFolder.clear();
            runnable = false;
        }
        if (runnable) {
            if (ClearScriptPane)
                ClearScriptPane();
            // Retry passes append to the same update.log, so it shows all the attempts of one mass
            // run.
            if (m_firstPass)
                QFile::remove(WorkFolder + QStringLiteral("update.log"));
            LogScript(QStringLiteral("[UPDATE] \"") + CurrentName + QStringLiteral("\" (") + CurrentGUID + u')');
            LogScript(QStringLiteral("[LINK] ") + CurrentLink);
            TScriptExecuteOptions options;
            options.FileAccess = true;
            // Keeps the window alive during the script; it is also how the stop command, a close
            // and the animation timer get their turn.
            options.YieldHook = [] { QCoreApplication::processEvents(); };
            const TScriptRunResult result = m_program->Execute(options);
            if (result.State == EScriptRunState::Failed) {
                // A run-time error after a declared success is no success.
                LogScript(result.Message.AsInfo());
                // If the script has already reported a failure with its own message, that message
                // is kept, being more telling than the run-time error. The error itself is in the
                // script log either way.
                if (ResultState == kMassUpdateOK || ResultMessage == kNoResult) {
                    ResultState = kMassUpdateFatal;
                    ResultMessage = result.Message.AsInfo();
                }
            }
            if (m_stopRequested) {
                // A stop overrides even a declared success, and it is an error rather than fatal,
                // so the controller is not counted as finished.
                ResultState = kMassUpdateError;
                ResultMessage = QStringLiteral("Обновление прервано оператором!");
            }
        }
        // After a close nothing more is reported. In a mass run the file still holds the running
        // state, which the next fill turns into an interrupted update.
        if (!m_closed) {
            LogGeneral(u'[' + MassUpdateStateTag(ResultState) + QStringLiteral("] \"") + CurrentName + u'"'
                       + tail(ResultMessage));
            LogScript(u'[' + MassUpdateStateTag(ResultState) + u']' + tail(ResultMessage));
            SetRowResult(row, ResultState, ResultMessage);
        }
        WorkFolder.clear();
    } else {
        for (const TScriptMessage& message : m_program->Messages())
            LogScript(message.AsInfo());
        ResultMessage = kScriptFaulty;
        LogScript(QStringLiteral("[FATAL] ") + ResultMessage);
        SetRowResult(row, kMassUpdateFatal, ResultMessage);
        ResultState = kMassUpdateFatal;
    }
    // The program is released only here, after Execute has returned; FormClose leaves a running
    // one alone for this reason.
    m_program.reset();
    CurrentRow = -1;
    // The callers still touch members after this returns, so the callback must not destroy the
    // model on the spot.
    if (m_closed && ClosedAfterRun)
        ClosedAfterRun();
}

void TMassUpdateModel::RunSelected(const QString& caption)
{
    if (Running() || m_closed)
        return;
    if (FocusedRow < 0 || FocusedRow >= int(m_rows.size())) {
        MessageBoxText(nullptr, Caption, QStringLiteral("Контроллер не выбран. Cначала выберите контроллер."),
                       MB_ICONWARNING | MB_OK);
        return;
    }
    const QString text = caption + QStringLiteral(" \"") + m_rows[std::size_t(FocusedRow)].Name + u'"';
    if (MessageBoxText(nullptr, Caption, text + QStringLiteral("\r\n\r\nУверены?"), MB_ICONWARNING | MB_YESNO)
        != IDYES)
        return;
    // Marks the run as active before any event can be processed, so a registry replacement is
    // postponed and FocusedRow still names the confirmed controller.
    EnableControls(false);
    LogGeneral(QStringLiteral("[INF] ") + text);
    LogScript(QStringLiteral("[INF] ") + text);
    m_currentIndex = FocusedRow;
    // A single attempt that ignores the mark and the previous result, so an already updated
    // controller can be run again.
    UpdateController(FocusedRow);
    if (!m_closed)
        EnableControls(true);
}

void TMassUpdateModel::ActionStopExecute()
{
    if (!Running())
        return;
    // Between two controllers there is no program to stop; the flag alone makes the next timer
    // tick write the summary and finish.
    m_stopRequested = true;
    LogScript(QStringLiteral("[STOP] Остановить..."));
    LogGeneral(QStringLiteral("[STOP] Остановить..."));
    if (m_program)
        m_program->Stop();
    // Gives the owner the chance to break off waits that Stop on the program does not end.
    if (StopWaits)
        StopWaits();
}

// Kept means nothing has changed and the window stays. Closed means the model is finished, and
// AfterRun means a script is still on the call stack and the owner has to wait for ClosedAfterRun.
TMassUpdateClose TMassUpdateModel::FormClose()
{
    // The script and the settings exist nowhere else: a failed save keeps
    // the window, and a run goes on as if no close had been asked.
    if (SettingsModified && SaveSettings && !SaveSettings())
        return TMassUpdateClose::Kept;
    LogGeneral(QStringLiteral("[CLOSED] Инструмент обновления закрыт."));
    m_closed = true;
    TimerWork.stop();
    TimerAnimateSelected.stop();
    // This call may come from inside Execute, through the event processing of the yield hook, so
    // destroying the program here would pull it from under its own run.
    if (m_program && m_program->IsRunning()) {
        m_stopRequested = true;
        m_program->Stop();
        if (StopWaits)
            StopWaits();
        return TMassUpdateClose::AfterRun;
    }
    m_program.reset();
    return TMassUpdateClose::Closed;
}
