/*
 * Fills the dispatcher's three frames from the configuration, stores edited rows back and saves
 * them, and carries out the commands of the running list. LoadLists must succeed first: it decides
 * the scheme, and with it which frames are editable, and sets the loaded flag that HasChanges and
 * Write depend on. Both of these go through writeList, one to ask and one to store. The handlers
 * installed on the running frame lead back to the restart, stop and log methods here, which report
 * their failures in a box.
 */
#include "ProcessListPresenter.h"

#include "ColumnFillers.h"
#include "DialogService.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730ConfigServices.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730Property.h"
#include "V730SubSystems.h"
#include "V730UsersProcesses.h"

namespace {

const QString kLoadFailure = QStringLiteral("Не удалось выполнить загрузку конфигурации.");

// May throw while reading or converting the value, so the command methods call it inside their try
// blocks.
QString valueText(const TV730PropertyList& copy, const QString& name)
{
    return VarToStr(copy.Get(name).GetValue());
}

} // namespace

TProcessListPresenter::TProcessListPresenter(TV730Config& config) : m_config(config)
{
    // These two handlers stay for the presenter's whole life, while the log handlers are set by
    // each load, as they depend on the scheme. They capture this, which is one reason the class
    // cannot be copied.
    Frame(Start).SetProcessHandlers([this](int p, TV730PropertyList& copy) { StopProcess(p, copy); },
                                    [this](int p, TV730PropertyList& copy) { RestartProcess(p, copy); });
}

TV730StartSubSystem* TProcessListPresenter::findStartSubSystem()
{
    // A missing list, a missing entry and an entry of another type all end as null. Saving and
    // comparing use this quiet form; loading uses startSubSystem, which throws instead.
    auto* subsystems = dynamic_cast<TV730SubSystemList*>(m_config.GetSubSystems());
    return subsystems ? dynamic_cast<TV730StartSubSystem*>(subsystems->FindByName(QStringLiteral("start")))
                      : nullptr;
}

TV730StartSubSystem& TProcessListPresenter::startSubSystem()
{
    TV730StartSubSystem* start = findStartSubSystem();
    if (start == nullptr)
        throw EVX730Excetion(QStringLiteral("Подсистема \"Диспетчер программ\" не найдена"));
    return *start;
}

bool TProcessListPresenter::SystemTabVisible() const
{
    // The system frame is loaded in the new scheme whatever ExclusiveMode says; only the
    // visibility of its tab depends on both.
    return m_newScheme && ExclusiveMode;
}

bool TProcessListPresenter::LoadLists()
{
    // Cleared first and set again as the last step. A load that fails halfway may leave some
    // frames filled, but HasChanges then reports nothing and Write stores none of their rows.
    m_loaded = false;
    try {
        TV730StartSubSystem& start = startSubSystem();
        TProcessListEditor& running = Frame(Start);
        m_newScheme = start.HasSystemProcesses();
        if (m_newScheme) {
            // In this scheme the running list is for viewing only; edits go to the system and user
            // frames.
            running.SetReadOnly(true);
            running.LoadProcesses(start.GetProcesses(), true);
            running.SetLogShowHandler([this](const QString& logFile, const QString&, const QString&) {
                ShowProcessLog(logFile);
            });
            running.SetLogParamHandler([this](const QString&, const QString& paramsFile, const QString& section) {
                EditProcessLogParams(paramsFile, section);
            });
            Frame(System).LoadProcesses(start.GetSystemProcesses(), false);
            Frame(User).LoadProcesses(start.GetUserProcesses(), false);
        } else {
            // Here the running list is itself the editable one, and only in ExclusiveMode.
            running.SetReadOnly(!ExclusiveMode);
            running.LoadProcesses(start.GetProcesses(), false);
            // The old scheme keeps no logs of its own.
            running.SetLogShowHandler({});
            running.SetLogParamHandler({});
        }
        m_controllerName = m_config.GetControllerName();
        m_selfDescription = m_config.GetSelfDescription();
        m_loadTime = TDateTime::Now();
        m_loaded = true;
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, kLoadFailure);
    }
    return m_loaded;
}

// With store false this only asks: true means that the rows differ or that the list still has
// unsaved changes. With store true it writes differing rows into the list, and true means that
// something was written. For equal rows over a changed list, asking gives true and storing gives
// false.
bool TProcessListPresenter::writeList(TFrame frame, bool store)
{
    TV730StartSubSystem* start = findStartSubSystem();
    if (start == nullptr)
        return false;
    // The cast gives the branches one pointer type; a frame that is neither Start nor User means
    // System.
    TV730ProcessList* list = frame == Start    ? start->GetProcesses()
                             : frame == User ? static_cast<TV730ProcessList*>(start->GetUserProcesses())
                                             : start->GetSystemProcesses();
    TProcessListEditor& editor = Frame(frame);
    // Rows stored by a write whose save failed are still to be saved.
    if (editor.IsSameAsList(list))
        return !store && list->GetChanged();
    if (store)
        editor.StoreProcesses(*list);
    return true;
}

bool TProcessListPresenter::HasChanges()
{
    if (!m_loaded)
        return false;
    try {
        if (!m_newScheme)
            return !Frame(Start).ReadOnly() && writeList(Start, false);
        // Both lists are asked, even when the system list already differs.
        const bool system = writeList(System, false);
        return writeList(User, false) || system;
    } catch (const std::exception&) {
        // The lists cannot be read again: what the frames hold is unsaved.
        return true;
    }
}

bool TProcessListPresenter::Write()
{
    // Without the dispatcher subsystem the method ends here, with neither a save nor a box.
    if (findStartSubSystem() == nullptr)
        return false;
    // Only what was shown is stored: a list whose load failed stays as the
    // controller has it.
    if (m_loaded) {
        if (m_newScheme) {
            writeList(System, true);
            writeList(User, true);
        } else if (!Frame(Start).ReadOnly()) {
            writeList(Start, true);
        }
    }
    // Runs even when no row was stored just now, so rows left over from an earlier failed save get
    // another try.
    if (m_config.SaveAll())
        return true;
    // This object is never thrown; it only carries the text to the error box.
    EVX730Excetion error(QStringLiteral("Не удалось выполнить запись конфигурации!"));
    ShowV730Error(m_owner, error, error.Message());
    return false;
}

void TProcessListPresenter::Refresh()
{
    try {
        m_config.Reset();
    } catch (std::exception& error) {
        // The frames and the loaded flag stay as they were, so edits survive a failed reset. After
        // a successful one LoadLists fills the frames anew.
        MessageBoxText(m_owner, m_caption, ExceptionMessage(error), MB_OK | MB_ICONERROR);
        return;
    }
    LoadLists();
}

void TProcessListPresenter::sendCommand(const QString& command, const QString& text, const QString& failure)
{
    try {
        // A false result becomes an exception so that both kinds of failure reach the same box,
        // and the success text appears only after the command was accepted.
        if (!WriteConsoleCommand(m_config, command))
            throw EVX730Excetion(QStringLiteral("Команда не передана в контроллер."));
        MessageBoxText(m_owner, m_caption, text, MB_OK | MB_ICONINFORMATION);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, failure);
    }
}

void TProcessListPresenter::RestartProcess(int position, TV730PropertyList& copy)
{
    QString text;
    // The text is built before anything is sent: if a value cannot be read, no command goes out.
    // The position is 1-based, so the third row sends "RestartPr 3".
    try {
        text = QStringLiteral("Команда на перезапуск процесса \"") + valueText(copy, QStringLiteral("Cmd")) + u' '
               + valueText(copy, QStringLiteral("Argv")) + QStringLiteral("\" отправлена в контроллер.");
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, QStringLiteral("Не удалось выполнить перезапуск просесса"));
        return;
    }
    sendCommand(QStringLiteral("RestartPr %1").arg(position), text,
                QStringLiteral("Не удалось выполнить перезапуск просесса"));
}

void TProcessListPresenter::StopProcess(int position, TV730PropertyList& copy)
{
    QString text;
    // As with a restart, an unreadable value stops the command before it is sent; the message
    // names the program without its arguments.
    try {
        text = QStringLiteral("Команда на остановку процесса \"") + valueText(copy, QStringLiteral("Cmd"))
               + QStringLiteral("\" отправлена в контроллер.");
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, QStringLiteral("Не удалось выполнить остановку просесса"));
        return;
    }
    sendCommand(QStringLiteral("StopPr %1").arg(position), text,
                QStringLiteral("Не удалось выполнить остановку просесса"));
}

void TProcessListPresenter::ShowProcessLog(const QString& logFile)
{
    try {
        // For "abc.log" the path becomes "/tmp/wqlogs/abc.log", and the bare name is passed along
        // as well.
        OpenRemoteFile(TRemoteFileOpening::Editor, QStringLiteral("/tmp/wqlogs/") + logFile, logFile);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error);
    }
}

void TProcessListPresenter::EditProcessLogParams(const QString& paramsFile, const QString& section)
{
    try {
        QString text;
        // A missing file is an empty one; any other failure stops here, since
        // starting empty would erase the other processes' sections.
        try {
            // A plain false is thrown as the general exception, which the handler for a missing
            // file does not take. It reaches the outer handler, and nothing is written.
            if (!m_config.ReadRemoteFile(paramsFile, text))
                throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл %1").arg(paramsFile));
        } catch (const EVX730FileNotExistsExcetion&) {
            text.clear();
        }
        TV730IniFile ini;
        LoadMemIniFromText(text, &ini, true);
        // Without a dialog, or when the user cancels, the remote file is left untouched.
        if (!m_logParamDialog || !m_logParamDialog(section, ini))
            return;
        // A size of 0 removes the whole section; a section without the key reads as 0 and goes
        // too.
        if (ini.ReadInteger(section, QStringLiteral("size"), 0) == 0)
            ini.EraseSection(section);
        // The complete file is written back, including the sections the dialog did not touch.
        if (!m_config.WriteRemoteFile(paramsFile, MemIniToText(&ini)))
            throw EVX730Excetion(QStringLiteral("Не удалось записать файл %1").arg(paramsFile));
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error);
    }
}
