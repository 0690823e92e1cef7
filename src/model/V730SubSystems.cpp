#include "V730SubSystems.h"

#include "QVFSAdapter.h"
#include "V730ClassRegistry.h"
#include "V730ControlSubSystems.h"
#include "V730IniFile.h"
#include "V730Info.h"
#include "V730ModelText.h"
#include "V730Rules.h"
#include "V730UsersProcesses.h"

namespace {

// The subsystems that the controller runs whether or not the list names
// them: the list supplies their entries when their type is described.
struct TDefaultEntry
{
    const char* id;
    const char* code;
    // Only when the controller holds the subsystem's file.
    bool needsFile;
};

const TDefaultEntry kDefaultEntries[] = {
    {"control", "4", false}, {"controltu", "5", false}, {"raroze", "6", true},  {"zirured", "7", true},
    {"do2ddo", "9", false},  {"ddo2do", "10", false},   {"di2ddi", "11", false}, {"ddi2di", "12", false},
};

// The rule subsystems whose programs the starter runs while they have rules.
struct TRuleProgram
{
    const char* id;
    const char* program;
};

const TRuleProgram kRulePrograms[] = {{"raroze", "RaRoze"}, {"zirured", "ZiRured"}};
const QString kRuleOptions = QStringLiteral("--branch");
const QString kRuleBranch = QStringLiteral("/sub/cfg/1");

void writeEntry(TV730IniFile& ini, const QString& section, const QString& description, const QString& code)
{
    ini.WriteString(section, QStringLiteral("description"), description);
    for (const char* key : {"type", "roottype", "deftype"})
        ini.WriteString(section, QString::fromUtf8(key), code);
    ini.WriteInteger(section, QStringLiteral("enabled"), 1);
}

} // namespace

// ---- TV730CustomSubSystem ----------------------------------------------------

TV730SubSystemModel* TV730CustomSubSystem::GetModel() const
{
    return dynamic_cast<TV730SubSystemModel*>(Model());
}

QString TV730CustomSubSystem::GetCaption() const
{
    return QStringLiteral("конфигурации подсистемы: ") + Description();
}

bool TV730CustomSubSystem::ReadListEntry(const TV730IniFile& ini, const QString& section)
{
    InitEntry(ini.ReadString(section, QStringLiteral("description"), QString()),
              ini.ReadBool(section, QStringLiteral("enabled"), true));
    return true;
}

bool TV730CustomSubSystem::SaveLists(bool& /*saved*/)
{
    return true;
}

bool TV730CustomSubSystem::SaveCreated(TV730CustomObject* list, bool& saved)
{
    if (!list || !list->Loaded())
        return true;
    saved = true;
    return list->Save();
}

bool TV730CustomSubSystem::Save()
{
    if (!Erased()) {
        bool saved = false;
        if (!SaveLists(saved))
            return false;
        // The lists wrote the file this subsystem shares with them; it has
        // no settings of its own to store and upload once more.
        if (saved && Properties().GetCount() == 0)
            ClearFileFlags();
    }
    return TV730TypedDynListNode::Save();
}

// ---- TV730SubSystemList ------------------------------------------------------

TV730SubSystemModelList* TV730SubSystemList::GetModels()
{
    return dynamic_cast<TV730SubSystemModelList*>(TV730TypedDynList::GetModels());
}

TV730CustomSubSystem* TV730SubSystemList::FindByName(const QString& reference)
{
    return dynamic_cast<TV730CustomSubSystem*>(TV730TypedDynList::FindByName(reference));
}

TV730CustomSubSystem* TV730SubSystemList::GetItem(int index)
{
    return dynamic_cast<TV730CustomSubSystem*>(TV730TypedDynList::GetItem(index));
}

bool TV730SubSystemList::controllerHas(const QString& fileName)
{
    return Root() && !RemoteFolder().isEmpty() && Root()->GetFSAdapter().FileExists(RemoteFolder() + fileName, true);
}

void TV730SubSystemList::addDefaultEntries(TV730IniFile& ini)
{
    TV730SubSystemModelList* models = GetModels();
    const QString prefix = Section();
    for (const TDefaultEntry& entry : kDefaultEntries) {
        const QString id = QString::fromUtf8(entry.id);
        const QString section = prefix + id;
        const TV730SubSystemModel* model = models ? models->FindModel(QString::fromUtf8(entry.code)) : nullptr;
        if (!model || ini.SectionExists(section) || (entry.needsFile && !controllerHas(id + QStringLiteral(".ini"))))
            continue;
        writeEntry(ini, section, model->Description(), QString::fromUtf8(entry.code));
    }
    // The set points are always there, enabled, whatever the file says.
    writeEntry(ini, prefix + QStringLiteral("setpoint"), QStringLiteral("Уставки"), QStringLiteral("8"));
}

bool TV730SubSystemList::LoadFromIniFile(TV730IniFile& ini)
{
    // Into the object being read only: the file changes when the list is
    // stored.
    addDefaultEntries(ini);
    LoadEntriesInFileOrder(ini, TV730CustomSubSystem::StaticClass());
    return true;
}

void TV730SubSystemList::AfterLoad()
{
    // The controller runs its default subsystems without a list file too (a
    // new configuration has none): a missing file reads as an empty one, and
    // is written only when the list is stored.
    if (IsMissing()) {
        TV730IniFile empty;
        LoadFromIniFile(empty);
    }
    TV730TypedDynList::AfterLoad();
}

void TV730SubSystemList::adjustStartEntries()
{
    auto* start = dynamic_cast<TV730StartSubSystem*>(FindByName(QStringLiteral("start")));
    struct TPending
    {
        TV730DynList* rules;
        QString program;
        bool changed;
    };
    std::vector<TPending> pending;
    for (const TRuleProgram& program : kRulePrograms) {
        TV730CustomSubSystem* node = FindByName(QString::fromUtf8(program.id));
        TV730DynList* rules = node ? node->CreatedRuleList() : nullptr;
        if (rules && rules->Loaded() && rules->GetChanged())
            pending.push_back({rules, QString::fromUtf8(program.program), true});
    }
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    if (pending.empty() || !start || !info)
        return;
    // Both reads may fail; they come before any change, so that a failed
    // save leaves the entries as they were.
    TV730ProcessList* processes = start->GetProcesses();
    const QString userware = info->GetUserware();
    for (int i = 0; i < processes->GetCount();) {
        TV730Process* process = processes->GetItem(i);
        bool removed = false;
        for (TPending& rule : pending) {
            if (!rule.changed || !TV730ProcessList::IsStartEntryOf(*process, userware, rule.program))
                continue;
            rule.changed = false;
            if (rule.rules->GetCount() == 0)
                removed = processes->Remove(process);
            else if (!TV730ProcessList::ArgvHasBranch(VarToStr(process->GetValue(QStringLiteral("Argv"))),
                                                      kRuleBranch))
                process->SetValue(QStringLiteral("Argv"), kRuleOptions + u' ' + kRuleBranch);
            break;
        }
        if (!removed)
            ++i;
    }
    for (const TPending& rule : pending) {
        if (rule.changed && rule.rules->GetCount() > 0)
            processes->AddStartEntry(userware, rule.program, kRuleOptions, kRuleBranch);
    }
}

bool TV730SubSystemList::Save()
{
    adjustStartEntries();
    return TV730TypedDynList::Save();
}

void RegisterSubSystemClasses()
{
    SubSystemNodeClasses->Add(0, TV730CustomSubSystem::StaticClass());
    SubSystemNodeClasses->Add(1, TV730StartSubSystem::StaticClass());
    SubSystemNodeClasses->Add(2, TV730AuthSubSystem::StaticClass());
    SubSystemNodeClasses->Add(3, TV730ThruSubSystem::StaticClass());
    SubSystemNodeClasses->Add(4, TV730ControlExportSubSystem::StaticClass());
    SubSystemNodeClasses->Add(5, TV730ControlTCSubSystem::StaticClass());
    SubSystemNodeClasses->Add(6, TV730CalcSubSystem::StaticClass());
    SubSystemNodeClasses->Add(7, TV730LogicSubSystem::StaticClass());
    SubSystemNodeClasses->Add(8, TV730SubSystemSetPoint::StaticClass());
    SubSystemNodeClasses->Add(9, TV730DO2DDOSubSystem::StaticClass());
    SubSystemNodeClasses->Add(10, TV730DDO2DOSubSystem::StaticClass());
    SubSystemNodeClasses->Add(11, TV730DI2DDISubSystem::StaticClass());
    SubSystemNodeClasses->Add(12, TV730DDI2DISubSystem::StaticClass());
    RegisterV730Class(TV730SubSystemList::StaticClass());
}
