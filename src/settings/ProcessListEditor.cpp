/*
 * Edits a list of processes on copies of their properties, so the real list stays untouched until
 * StoreProcesses writes the rows back. LoadProcesses clones each process into a row, and the cell
 * edits, additions, deletions and moves work on those rows and announce themselves through event
 * callbacks. A row's position plus one is the process Id that Restart and Stop pass on. Adding,
 * deleting or moving therefore disables these two until the next load of a list. Log file and
 * section names are derived from a row's program and arguments.
 */
#include "ProcessListEditor.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "V730Property.h"
#include "V730PropertyList.h"
#include "V730UsersProcesses.h"

#include <QSet>

#include <algorithm>

const QString TProcessListEditor::kLogParamsFile = QStringLiteral("/usr/moravel/cfg/sub/wqlog.ini");
const QString TProcessListEditor::kLogSectionPrefix = QStringLiteral("/sub/cfg/wqlog/");

namespace {

const QString kCmd = QStringLiteral("Cmd");
const QString kArgv = QStringLiteral("Argv");

QString valueText(const TV730PropertyList& list, const QString& name)
{
    const TV730CustomProperty* property = list.Find(name);
    return property ? VarToStr(property->GetValue()) : QString();
}

} // namespace

// The long name is looked for first, and the value must follow after a space. With "-b main/dev
// -v" and the names "--branch" and "-b", the value starts at 3, the next space is at 11, and the
// result is "main/dev". Without either option the result is empty.
QString GetCommandLineOption(const QString& argv, const QString& longName, const QString& shortName)
{
    qsizetype start = -1;
    for (const QString& option : {longName, shortName}) {
        const QString key = option + u' ';
        const qsizetype at = argv.indexOf(key);
        if (at >= 0) {
            start = at + key.size();
            break;
        }
    }
    if (start < 0)
        return {};
    const qsizetype end = argv.indexOf(u' ', start);
    // With no further space the value runs to the end of the text, which is what a length of -1
    // asks for.
    return argv.mid(start, end < 0 ? -1 : end - start);
}

// The program "/usr/bin/abc" with the arguments "-b a/b" gives "abc-a-b". The directory is cut off
// and slashes in the branch become dashes, so the name holds no slash.
QString GetProcessLogName(const QString& cmd, const QString& argv)
{
    if (cmd.isEmpty())
        return {};
    QString name = cmd.mid(cmd.lastIndexOf(u'/') + 1);
    if (!argv.isEmpty()) {
        QString branch = GetCommandLineOption(argv, QStringLiteral("--branch"), QStringLiteral("-b"));
        if (!branch.isEmpty())
            name += u'-' + branch.replace(u'/', u'-');
    }
    // The name is used both for a file and within a settings section name, where a line break or a
    // closing bracket would end the header early. Such a name is refused as a whole, not repaired.
    const bool unsafe = std::any_of(name.cbegin(), name.cend(),
                                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c == u']'; });
    return unsafe ? QString() : name;
}

// One line of the grid. Copy holds the values, while Cmd and Argv are texts kept for display and
// must be renewed when Copy changes. The row is held by pointer, so its address stays the same
// when the list grows or is reordered.
struct TProcessListEditor::TRow
{
    std::unique_ptr<TV730PropertyList> Copy;
    QString Cmd;
    QString Argv;
    QString Source;
    bool Changed = false;
};

TProcessListEditor::TProcessListEditor() = default;

TProcessListEditor::~TProcessListEditor()
{
    // Goes through clearRows so that a holder of a property copy is told before the copies are
    // destroyed.
    clearRows();
}

QString TProcessListEditor::LaunchTypeText(int launchType)
{
    switch (launchType) {
    case 1:
        return QStringLiteral("Системный");
    case 2:
        return QStringLiteral("Пользовательский");
    default:
        return QStringLiteral("Автоматический");
    }
}

// Whoever still shows a list obtained from Copy must let go of it in BeforeCopyFreed, as the
// pointer dangles afterwards. With no rows there is nothing to let go of and no call is made.
void TProcessListEditor::clearRows()
{
    if (m_rows.empty())
        return;
    if (m_events.BeforeCopyFreed)
        m_events.BeforeCopyFreed();
    m_rows.clear();
}

std::unique_ptr<TProcessListEditor::TRow> TProcessListEditor::newRow(std::unique_ptr<TV730PropertyList> copy)
{
    auto row = std::make_unique<TRow>();
    row->Copy = std::move(copy);
    TRow* target = row.get();
    // The handler keeps the row's plain address, so a row must stay the same object for as long as
    // its copy lives.
    row->Copy->SetOnChange([this, target](TV730CustomProperty& property) { onPropertyChanged(*target, property); });
    row->Cmd = valueText(*row->Copy, kCmd);
    row->Argv = valueText(*row->Copy, kArgv);
    return row;
}

void TProcessListEditor::LoadProcesses(TV730ProcessList* list, bool showType)
{
    m_showType = showType;
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    clearRows();
    if (list != nullptr) {
        // Processes are fetched by the Ids "1", "2" and so on, not by list position, and loading
        // stops at the first missing Id.
        for (int p = 1; p <= list->GetCount(); ++p) {
            TV730Process* process = list->FindById(QString::number(p));
            if (process == nullptr)
                break;
            std::unique_ptr<TRow> row = newRow(process->CloneProperties());
            row->Changed = process->IsNew() || process->GetChanged();
            if (showType)
                row->Source = LaunchTypeText(process->GetLaunchType());
            m_rows.push_back(std::move(row));
        }
        m_template = list->GetTemplate() ? list->GetTemplate()->CloneProperties() : nullptr;
        // Right after loading, the row positions match the Ids again, so Restart and Stop may be
        // used.
        setActionsEnabled(true);
    }
    if (m_events.AfterReset)
        m_events.AfterReset();
}

void TProcessListEditor::SetProcessHandlers(TProcessHandler stop, TProcessHandler restart)
{
    m_stop = std::move(stop);
    m_restart = std::move(restart);
}

// Compares by name and as text, so the order of the properties does not matter. With equal counts,
// finding each name of the first list in the second is enough.
bool TProcessListEditor::SameValues(const TV730PropertyList& first, const TV730PropertyList& second)
{
    if (first.GetCount() != second.GetCount())
        return false;
    for (int i = 0; i < first.GetCount(); ++i) {
        const TV730CustomProperty* property = first.GetItem(i);
        const TV730CustomProperty* other = second.Find(property->Name());
        if (other == nullptr || VarToStr(property->GetValue()) != VarToStr(other->GetValue()))
            return false;
    }
    return true;
}

// Position, order, Id and values must all agree: the first row needs the list's first item to have
// order 1 and Id "1".
bool TProcessListEditor::IsSameAsList(TV730ProcessList* list) const
{
    if (list == nullptr || list->GetCount() != RowCount())
        return false;
    for (int p = 1; p <= RowCount(); ++p) {
        TV730Process* process = list->GetItem(p - 1);
        if (process->Order() != p || process->Id() != QString::number(p)
            || !SameValues(*m_rows[size_t(p - 1)]->Copy, process->GetProperties()))
            return false;
    }
    return true;
}

void TProcessListEditor::StoreProcesses(TV730ProcessList& list)
{
    // The Ids are collected first and deleted afterwards, because deleting inside the loop would
    // shift the items being counted. With 3 rows, Ids "4" and "5" go; an Id that is not a positive
    // number is left alone.
    QStringList surplus;
    for (int i = 0; i < list.GetCount(); ++i) {
        const QString& id = list.GetItem(i)->Id();
        bool ok = false;
        const int number = id.toInt(&ok);
        if (ok && number > 0 && number > RowCount())
            surplus << id;
    }
    for (const QString& id : surplus)
        list.Delete(id);
    for (int p = 1; p <= RowCount(); ++p) {
        const QString id = QString::number(p);
        TV730Process* process = list.FindById(id);
        if (process == nullptr) {
            process = list.Add();
            // Positions are the Ids the controller's commands carry.
            if (process->Id() != id)
                process->SetId(id);
        }
        if (process->Order() != p)
            process->SetOrder(p);
        const TV730PropertyList& copy = *m_rows[size_t(p - 1)]->Copy;
        // Only a process whose values differ is assigned and reported as modified, so storing an
        // unedited row does not mark it.
        if (!SameValues(process->GetProperties(), copy)) {
            process->AssignProperties(copy);
            process->Modified(nullptr);
        }
    }
}

QString TProcessListEditor::Cell(int row, TProcessColumn column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    const TRow& r = *m_rows[size_t(row)];
    switch (column) {
    case TProcessColumn::Order:
        // Computed from the position, so rows need no renumbering after a move or a deletion.
        return QString::number(row + 1);
    case TProcessColumn::Cmd:
        return r.Cmd;
    case TProcessColumn::Argv:
        return r.Argv;
    case TProcessColumn::Source:
        return r.Source;
    }
    return {};
}

bool TProcessListEditor::Changed(int row) const
{
    return row >= 0 && row < RowCount() && m_rows[size_t(row)]->Changed;
}

TV730PropertyList* TProcessListEditor::Copy(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)]->Copy.get() : nullptr;
}

bool TProcessListEditor::CanEdit(TProcessColumn column) const
{
    return !m_readOnly && (column == TProcessColumn::Cmd || column == TProcessColumn::Argv);
}

void TProcessListEditor::SetCell(int row, TProcessColumn column, const QString& text)
{
    TV730PropertyList* copy = Copy(row);
    if (copy == nullptr || !CanEdit(column))
        return;
    copy->Get(column == TProcessColumn::Cmd ? kCmd : kArgv).SetValue(text);
    // Reads the value back from the copy, so the cell shows what the property holds rather than
    // the text typed. Marking the row as changed is left to the property's change handler.
    refreshRow(row);
}

// Searches by address because a row's index changes with each insertion, deletion or move. Gives
// -1 for a row that is not in the list yet.
int TProcessListEditor::rowOf(const TRow& row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == &row)
            return int(i);
    }
    return -1;
}

void TProcessListEditor::onPropertyChanged(TRow& row, TV730CustomProperty& property)
{
    if (property.Name().compare(kCmd, Qt::CaseInsensitive) == 0)
        row.Cmd = VarToStr(property.GetValue());
    else if (property.Name().compare(kArgv, Qt::CaseInsensitive) == 0)
        row.Argv = VarToStr(property.GetValue());
    row.Changed = true;
    const int index = rowOf(row);
    // A row still being built has no index, so its changes are recorded without an event.
    if (index >= 0 && m_events.RowChanged)
        m_events.RowChanged(index);
}

// Renews the display texts and announces the row, leaving the changed mark as it was. The index is
// not checked here; the callers do that.
void TProcessListEditor::refreshRow(int row)
{
    TRow& r = *m_rows[size_t(row)];
    const bool changed = r.Changed;
    r.Cmd = valueText(*r.Copy, kCmd);
    r.Argv = valueText(*r.Copy, kArgv);
    r.Changed = changed;
    if (m_events.RowChanged)
        m_events.RowChanged(row);
}

void TProcessListEditor::setActionsEnabled(bool enabled)
{
    if (m_actionsEnabled == enabled)
        return;
    m_actionsEnabled = enabled;
    if (m_events.ActionsChanged)
        m_events.ActionsChanged();
}

int TProcessListEditor::Add(int focused)
{
    if (!CanAdd())
        return -1;
    // The new row goes below the focused one, or to the end when the last row or none is focused.
    // With 4 rows, focus 1 gives 2, while focus 3 or -1 gives 4.
    const int row = focused >= 0 && focused < RowCount() - 1 ? focused + 1 : RowCount();
    // Built before BeforeInsert, so a failure to clone the template cannot leave a listener
    // waiting for AfterInsert.
    std::unique_ptr<TRow> added = newRow(m_template->Clone());
    added->Changed = true;
    if (m_events.BeforeInsert)
        m_events.BeforeInsert(row);
    m_rows.insert(m_rows.begin() + row, std::move(added));
    if (m_events.AfterInsert)
        m_events.AfterInsert();
    setActionsEnabled(false);
    return row;
}

int TProcessListEditor::Delete(int row)
{
    if (m_readOnly || row < 0 || row >= RowCount())
        return -1;
    const QString program = m_rows[size_t(row)]->Cmd;
    // A row without a program is removed without a question.
    if (!program.isEmpty()) {
        const QString text = QStringLiteral("Процесс \"") + program + QStringLiteral("\"\r\n")
                             + QStringLiteral("будет удален из спсика запуска.") + QStringLiteral("\r\n\r\n")
                             + QStringLiteral(" Уверены?");
        if (MessageBoxText(m_owner, QStringLiteral("Удаление процесса из списка запуска"), text,
                           MB_YESNO | MB_ICONWARNING)
            != IDYES)
            return -1;
    }
    // The copy's holder is told first, then the removal is announced, and only then is the row
    // destroyed.
    if (m_events.BeforeCopyFreed)
        m_events.BeforeCopyFreed();
    if (m_events.BeforeRemove)
        m_events.BeforeRemove(row);
    m_rows.erase(m_rows.begin() + row);
    if (m_events.AfterRemove)
        m_events.AfterRemove();
    setActionsEnabled(false);
    // The row to focus next: the one that moved into the gap, or the new last one. Deleting row 2
    // of 3 gives 1; deleting the only row gives -1, the same as a refusal.
    return std::min(row, RowCount() - 1);
}

void TProcessListEditor::swapRows(int a, int b)
{
    // Only the pointers trade places, so each copy's change handler still refers to its own row.
    // Both rows count as changed because their positions, and with them their Ids, are new.
    std::swap(m_rows[size_t(a)], m_rows[size_t(b)]);
    m_rows[size_t(a)]->Changed = true;
    m_rows[size_t(b)]->Changed = true;
    refreshRow(a);
    refreshRow(b);
    setActionsEnabled(false);
}

// Returns where the row is now, so the caller can keep the focus on it; a row that cannot move
// keeps its index.
int TProcessListEditor::MoveUp(int row)
{
    if (m_readOnly || row <= 0 || row >= RowCount())
        return row;
    swapRows(row - 1, row);
    return row - 1;
}

int TProcessListEditor::MoveDown(int row)
{
    if (m_readOnly || row < 0 || row >= RowCount() - 1)
        return row;
    swapRows(row, row + 1);
    return row + 1;
}

// The number passed on counts from 1 and names the right process only while the rows stand as
// loaded, hence the check of the enabled flag.
void TProcessListEditor::Restart(int row) const
{
    if (m_actionsEnabled && m_restart && Copy(row))
        m_restart(row + 1, *Copy(row));
}

void TProcessListEditor::Stop(int row) const
{
    if (m_actionsEnabled && m_stop && Copy(row))
        m_stop(row + 1, *Copy(row));
}

QString TProcessListEditor::LogName(int row) const
{
    return GetProcessLogName(Cell(row, TProcessColumn::Cmd), Cell(row, TProcessColumn::Argv));
}

// For the log name "abc-a-b" the handler gets the file "abc-a-b.log" and the section
// "/sub/cfg/wqlog/abc-a-b". An empty name, from a row out of range or a refused name, calls
// nothing.
void TProcessListEditor::runLogHandler(const TLogHandler& handler, int row) const
{
    const QString name = LogName(row);
    if (handler && !name.isEmpty())
        handler(name + QStringLiteral(".log"), kLogParamsFile, kLogSectionPrefix + name);
}

void TProcessListEditor::ShowLog(int row) const
{
    runLogHandler(m_logShow, row);
}

void TProcessListEditor::EditLogParams(int row) const
{
    runLogHandler(m_logParam, row);
}
