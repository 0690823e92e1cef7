/*
 * Declares the settings of users and start-up processes and moves their lists to and from ini
 * files. The user list reads two layouts, a login held directly in the base section or numbered
 * entries, and writes back the numbered one. A process entry is put together from a folder, a
 * program, options and a branch, and the matching tests recognise it later by the same parts. The
 * start subsystem holds three process lists, and whether the one named "start" is present decides
 * which of them get saved.
 */
#include "V730UsersProcesses.h"

#include "V730ChoiceLists.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730ModelText.h"
#include "V730PasswordProperties.h"
#include "V730ScalarProperties.h"

#include <limits>

namespace {

// A double, so that one constant bounds both the integer and the float properties; it holds the
// largest 32-bit int exactly.
constexpr double kMaxInt = std::numeric_limits<int>::max();

const QString kMainGroup = QStringLiteral("Основные");
const QString kStartGroup = QStringLiteral("Запуск");
const QString kControlGroup = QStringLiteral("Контроль");

// What may reach the controller's command line unquoted.
bool isCommandText(const QString& text)
{
    // Only Latin letters, digits and / . _ - pass, so "/usr/bin/prog-1" is accepted, while a
    // space, a quote or a Cyrillic letter refuses the whole text. An empty text passes, as the
    // loop has nothing to test.
    for (const QChar c : text) {
        const bool latin = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!latin && !digit && c != u'/' && c != u'.' && c != u'_' && c != u'-')
            return false;
    }
    return true;
}

} // namespace

// ---- Users -------------------------------------------------------------------

TV730User::TV730User(const TV730Construction& construction) : TV730DynListNode(construction)
{
    TV730PropertyList& p = Properties();
    p.AddNew<TV730StringProperty>(QStringLiteral("login"), kMainGroup, QStringLiteral("Имя"), nullptr, QString())
        ->SetRequired(true);
    // Read-only for the editor; the list's AfterLoad has to lift the flag to set the role itself.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("role"), kMainGroup, QStringLiteral("Уровень доступа"), 0, 0, 1,
                                   UserRoleValues)
        ->SetReadOnly(true);
    const QString passwordGroup = QStringLiteral("Смена пароля");
    p.AddNew<TV730DelusionPasswordProperty>(QStringLiteral("delusion"), passwordGroup,
                                            QStringLiteral("1|Новый пароль"), QString());
    // The partner name must equal the key of the property declared just above. StoreToIniFile of
    // the list spells the same key too, so a rename has to reach all three places.
    p.AddNew<TV730ConfirmPasswordProperty>(QStringLiteral("NewPswd2"), passwordGroup,
                                           QStringLiteral("2|Подтверждение пароля"), QString())
        ->SetPartnerName(QStringLiteral("delusion"));
}

TV730UserList::TV730UserList(const TV730Construction& construction) : TV730EntryList(construction)
{
    // Belongs to the list and not to a user, so it is read from and written to the base section.
    Properties()
        .AddNew<TV730IntegerProperty>(QStringLiteral("timeout"), kMainGroup, QStringLiteral("Таймаут"), 600, 0, kMaxInt,
                                      nullptr)
        ->SetHidden(true);
}

// Reads the list's own settings first, then picks the layout: a non-empty "login" in the base
// section means a single user described right there, otherwise the parent reads the entries.
bool TV730UserList::LoadFromIniFile(TV730IniFile& ini)
{
    const QString base = BaseSection();
    Properties().LoadFromIni(ini, base, this);
    m_singleUser = !ini.ReadString(base, QStringLiteral("login"), QString()).isEmpty();
    if (!m_singleUser)
        return TV730EntryList::LoadFromIniFile(ini);
    // The sole user gets Id "1" and order 1, and reads its entry from the base section instead of
    // a numbered one.
    std::unique_ptr<TV730DynListNode> user = newNode(QStringLiteral("1"), false);
    user->ReadListEntry(ini, base);
    user->SetOrder(1);
    Insert(std::move(user));
    return true;
}

// Completes the change from the single-user layout: the sole user gets role 1, the top of its
// range, and the list is reported as changed because it now differs from its file. The flag is
// cleared first, so this happens once per load.
void TV730UserList::AfterLoad()
{
    TV730EntryList::AfterLoad();
    if (!m_singleUser)
        return;
    m_singleUser = false;
    // Item 0 exists here, because the single-user load has just inserted it. The read-only flag is
    // lifted for this one write and then put back as it was.
    TV730CustomProperty& role = GetItem(0)->GetProperty(QStringLiteral("role"));
    const bool readOnly = role.ReadOnly();
    role.SetReadOnly(false);
    role.SetValue(1);
    role.SetReadOnly(readOnly);
    Modified(nullptr);
}

bool TV730UserList::StoreToIniFile(TV730IniFile& ini)
{
    const QString base = BaseSection();
    // A "login" left in the base section would make the next load take the file for the
    // single-user layout and ignore the numbered entries.
    ini.DeleteKey(base, QStringLiteral("login"));
    ini.DeleteKey(base, QStringLiteral("delusion"));
    if (!StoreNumbered(ini))
        return false;
    // After the erasing: with a numeric subsystem Id the base section itself
    // looks like an entry.
    Properties().StoreToIni(ini, base);
    return true;
}

// ---- Processes ---------------------------------------------------------------

TV730Process::TV730Process(const TV730Construction& construction) : TV730DynListNode(construction)
{
    TV730PropertyList& p = Properties();
    p.AddNew<TV730StringProperty>(QStringLiteral("Cmd"), kMainGroup, QStringLiteral("Модуль"), nullptr, QString());
    p.AddNew<TV730StringProperty>(QStringLiteral("Argv"), kMainGroup, QStringLiteral("Параметры"), nullptr,
                                  QString());
    p.AddNew<TV730IntegerProperty>(QStringLiteral("launchtype"), QStringLiteral("_Скрытый"),
                                   QStringLiteral("Тип запуска процесса"), 0, kNoBound, kNoBound, nullptr)
        ->SetHidden(true);
    p.AddNew<TV730FloatMinEmptyProperty>(QStringLiteral("WaitStartTimeOut"), kStartGroup,
                                         QStringLiteral("Время ожидания перед запуском, с"), -1, -1, kMaxInt, nullptr);
    p.AddNew<TV730BoolProperty>(QStringLiteral("Demon"), kMainGroup, QStringLiteral("Служба"), false);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("RestartCount"), kStartGroup,
                                           QStringLiteral("Количество попыток запуска"), 0, 0, kMaxInt, nullptr);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("ReactionNoStart"), kStartGroup,
                                           QStringLiteral("Реакция на ошибку запуска"), 0, -1, kMaxInt,
                                           StartFailureReactionValues);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("Mode"), kControlGroup, QStringLiteral("Режим контроля"), 1,
                                           -1, kMaxInt, ProcessControlModeValues);
    p.AddNew<TV730FloatMinEmptyProperty>(QStringLiteral("AnswerTimeOut"), kControlGroup,
                                         QStringLiteral("Время ожидания отклика программы, с"), 0, 0, kMaxInt, nullptr);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("ReactionNoCheck"), kControlGroup,
                                           QStringLiteral("Реакция на отсутствие пинга и в ОЗУ"), 2, -1, kMaxInt,
                                           ProcessReactionValues);
}

// Gives 0, the declared default, when the property is missing.
int TV730Process::GetLaunchType()
{
    TV730CustomProperty* launchType = FindProperty(QStringLiteral("launchtype"));
    return launchType ? VarToInt(launchType->GetValue()) : 0;
}

bool TV730Process::WriteListEntry(TV730IniFile& ini, const QString& section)
{
    if (!TV730DynListNode::WriteListEntry(ini, section))
        return false;
    // Must follow the parent's writing, so that the key is gone whether the parent wrote it or the
    // section already had it.
    ini.DeleteKey(section, QStringLiteral("launchtype"));
    return true;
}

// Tests the texts before adding anything, so a refusal is logged, returns null and leaves the list
// unchanged. The folder and program are joined as they stand, so the folder has to bring its own
// trailing "/": "/usr/bin/" and "prog" give "/usr/bin/prog".
TV730Process* TV730ProcessList::AddStartEntry(const QString& userware, const QString& program,
                                              const QString& options, const QString& branch)
{
    for (const QString& text : {userware, program, branch}) {
        if (!isCommandText(text)) {
            ModelHost().Log(QStringLiteral("Недопустимый текст \"%1\" в строке запуска программы %2: запись "
                                           "запуска не добавлена")
                                .arg(PrintableText(text), PrintableText(program)));
            return nullptr;
        }
    }
    TV730Process* process = Add();
    process->SetValue(QStringLiteral("Cmd"), userware + program);
    // Without options the branch stands alone, with no leading space. Options ending in "--branch"
    // and the branch "/exports/cfg/3" give "--branch /exports/cfg/3", the form ArgvHasBranch looks
    // for.
    process->SetValue(QStringLiteral("Argv"), options.isEmpty() ? branch : options + u' ' + branch);
    return process;
}

// Undoes the joining done by AddStartEntry: what follows the folder must equal the program in
// full, so "prog2" does not count as "prog". Blanks around the stored command are ignored.
bool TV730ProcessList::IsStartEntryOf(TV730Process& process, const QString& userware, const QString& program)
{
    QString rest;
    return StartsWithRest(VarToStr(process.GetValue(QStringLiteral("Cmd"))).trimmed(), userware, rest)
           && rest == program;
}

bool TV730ProcessList::ArgvHasBranch(const QString& argv, const QString& branch)
{
    return TextNamesBranch(argv, QStringLiteral("--branch ") + branch);
}

TV730StartSubSystem::~TV730StartSubSystem() = default;

TV730ProcessList* TV730StartSubSystem::GetProcesses()
{
    // Called for its effect, not its result: the "start" list is fetched and m_hasSystemList set
    // before the subsystem's own list is.
    HasSystemProcesses();
    return OwnList<TV730ProcessList, TV730Process>(m_processes, Id());
}

TV730UsrProcessList* TV730StartSubSystem::GetUserProcesses()
{
    return OwnList<TV730UsrProcessList, TV730Process>(m_userProcesses, QStringLiteral("startusr"));
}

// Each call also refreshes m_hasSystemList, which is true when the "start" list is not missing.
TV730SysProcessList* TV730StartSubSystem::GetSystemProcesses()
{
    TV730SysProcessList* list = OwnList<TV730SysProcessList, TV730Process>(m_systemProcesses, QStringLiteral("start"));
    m_hasSystemList = !list->IsMissing();
    return list;
}

bool TV730StartSubSystem::HasSystemProcesses()
{
    GetSystemProcesses();
    return m_hasSystemList;
}

// Saves the lists of the layout in force. With no list fetched yet it returns true and leaves the
// saved flag as the caller set it.
bool TV730StartSubSystem::SaveLists(bool& saved)
{
    // Nothing read, nothing to save: the layout is not worth a download.
    if (!m_processes && !m_userProcesses && !m_systemProcesses)
        return true;
    // This may fetch the "start" list, which is why the test for no lists at all comes first.
    if (!HasSystemProcesses())
        return SaveCreated(m_processes.get(), saved);
    // The own list is not part of this layout: the preset list belongs to the
    // firmware, and what the operator adds goes to "startusr".
    bool result = SaveCreated(m_systemProcesses.get(), saved);
    // The call stands before the && so that the user list is still saved when saving the system
    // list has failed; the result is true only if both succeed.
    return SaveCreated(m_userProcesses.get(), saved) && result;
}
