/*
 * Turns a family's types.ini into type descriptions and lets those descriptions build the nodes of
 * their type. Loading the list walks the numbered sections, reads one description from each and
 * links it to a configuration template and a tag model looked up by name. The list owns these
 * shared objects; descriptions hold plain pointers to them. Templates and tag models read their
 * own files only on first use, so a missing file shows up there and not while the list loads. A
 * description picks the node class through its registry and passes itself on as the node's model.
 */
#include "V730TypeModels.h"

#include "FileUtils.h"
#include "SafePath.h"
#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730ModelText.h"
#include "V730TypedNodes.h"

#include <QFileInfo>

namespace {

// Published names match without regard to case, so "count" and "Count" reach the same value.
bool isName(const QString& name, const char16_t* published)
{
    return name.compare(QStringView(published), Qt::CaseInsensitive) == 0;
}

} // namespace

bool FormatWithId(const QString& pattern, const QString& id, QString& result)
{
    return FormatWithArgument(pattern, u's', id, result);
}

// ---- TV730CfgModel -----------------------------------------------------------

TV730CfgModel::TV730CfgModel(const TV730Construction& construction) : TV730Node(construction)
{
}

// Defined here because the header only forward-declares TV730IniFile, and the unique_ptr needs the
// complete type to delete it.
TV730CfgModel::~TV730CfgModel() = default;

TV730IniFile* TV730CfgModel::GetIni()
{
    EnsureLoaded();
    return m_ini.get();
}

bool TV730CfgModel::LoadFromFile()
{
    // Dropped before the read, so a failed reload leaves no old text behind. A pointer taken from
    // GetIni earlier is dead after this line.
    m_ini.reset();
    QString text;
    if (!LoadTextFromFile(LocalFile(), text))
        return false;
    m_ini = std::make_unique<TV730IniFile>();
    m_ini->SetText(text);
    return true;
}

// ---- TV730TagModel -----------------------------------------------------------

TV730TagModel::TV730TagModel(const TV730Construction& construction) : TV730Node(construction)
{
}

void TV730TagModel::SetFolder(const QString& folder)
{
    // An Id that is no plain file name leaves the path empty, and ensureRead then names the Id in
    // its error instead of a path. The folder has to be set before the first read, since a
    // finished read is not repeated.
    m_file = IsSafeFileName(Id()) ? SafeJoinName(folder, Id()) : QString();
}

void TV730TagModel::ensureRead()
{
    if (m_read)
        return;
    if (m_file.isEmpty() || !QFileInfo::exists(m_file))
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: %1.").arg(m_file.isEmpty() ? Id() : m_file));
    TV730IniFile ini(m_file, true);
    LoadFromIniFile(ini);
    // Set only after the whole read, so a read that throws is tried again on the next call.
    m_read = true;
}

bool TV730TagModel::LoadFromIniFile(TV730IniFile& ini)
{
    m_patterns.clear();
    // Three line forms are accepted. "abc" alone is a pattern with flags 1; "5=abc" has a mere
    // index as key, so the value "abc" is the pattern, again with flags 1; "abc=3" is the pattern
    // "abc" with flags 3. A key such as "-1" is not taken for an index.
    for (const QString& line : ini.ReadSectionValues(QStringLiteral("/Tags"))) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            m_patterns.push_back({line, 1});
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        int number = 0;
        if (TryTextToInt(key, number) && number >= 0)
            m_patterns.push_back({value, 1});
        else
            m_patterns.push_back({key, TextToIntDef(value, 1)});
    }
    return true;
}

const TV730TagModel::TPattern& TV730TagModel::pattern(int index)
{
    ensureRead();
    // A negative index becomes a huge size_t here, so at() throws for it just as for one past the
    // end. The reference holds until the patterns are read again.
    return m_patterns.at(size_t(index));
}

int TV730TagModel::GetCount()
{
    ensureRead();
    return int(m_patterns.size());
}

QString TV730TagModel::GetPattern(int index)
{
    return pattern(index).Pattern;
}

int TV730TagModel::GetFlags(int index)
{
    return pattern(index).Flags;
}

int TV730TagModel::GetState(int index, bool forTemplate)
{
    // Flags 1 give 1 for the template node but 0 for a node with an Id; flags 3 give 1 and 2;
    // flags 2 give 3 and 0.
    const int flags = GetFlags(index);
    if (forTemplate)
        return (flags & 1) != 0 ? 1 : 3;
    return (flags & 3) == 3 ? 2 : 0;
}

bool TV730TagModel::GetPublished(const QString& name, QVariant& value)
{
    if (!isName(name, u"Count"))
        return TV730Node::GetPublished(name, value);
    // Asking for the count reads the file if that has not happened yet, so even this query can
    // throw.
    value = GetCount();
    return true;
}

// ---- TV730CustomModel --------------------------------------------------------

TV730CustomModel::TV730CustomModel(const TV730Construction& construction) : TV730Node(construction)
{
}

// Needs the complete node class for m_prototype, which the header only forward-declares.
TV730CustomModel::~TV730CustomModel() = default;

std::unique_ptr<TV730TypedDynListNode> TV730CustomModel::CreateNode(const QString& id, bool isNew)
{
    const TV730NodeClassList* registry = NodeClasses();
    const TV730ClassInfo* nodeClass = registry ? registry->ChooseClass(m_typeCode, m_defType) : nullptr;
    if (!nodeClass)
        return nullptr;
    TV730CreateParams params;
    params.Root = Root();
    params.Id = id;
    params.IsNew = isNew;
    // The node's constructor takes its model from these parameters, so it must be set before the
    // object is made.
    params.Model = this;
    std::unique_ptr<TV730TypedDynListNode> node = CreateObjectAs<TV730TypedDynListNode>(*nodeClass, params);
    // A node with an Id stays unloaded until someone needs it; the template node is filled now, so
    // GetPrototype hands out finished properties.
    if (node && id.isEmpty())
        node->EnsureLoaded();
    return node;
}

TV730TypedDynListNode* TV730CustomModel::GetPrototype()
{
    // A failed creation leaves null and is tried again on the next call. The node points back to
    // this description, which owns it.
    if (!m_prototype)
        m_prototype = CreateNode(QString(), true);
    return m_prototype.get();
}

bool TV730CustomModel::ReadListEntry(const TV730IniFile& ini, const QString& section)
{
    ReadTypeKeys(ini, section);
    m_programName = ini.ReadString(section, QStringLiteral("program"), QString());
    m_singleAgent = ini.ReadBool(section, QStringLiteral("singleagent"), false);
    return true;
}

void TV730CustomModel::ReadTypeKeys(const TV730IniFile& ini, const QString& section)
{
    // A missing key reads as -1, which keeps it apart from the real code 0.
    m_rootType = ini.ReadInteger(section, QStringLiteral("roottype"), -1);
    m_typeCode = ini.ReadInteger(section, QStringLiteral("type"), -1);
    m_defType = ini.ReadInteger(section, QStringLiteral("deftype"), -1);
    m_description = ini.ReadString(section, QStringLiteral("description"), QString());
}

bool TV730CustomModel::GetPublished(const QString& name, QVariant& value)
{
    if (isName(name, u"RootType"))
        value = m_rootType;
    else if (isName(name, u"DefType"))
        value = m_defType;
    else if (isName(name, u"Description"))
        value = m_description;
    else if (isName(name, u"ProgramName"))
        value = m_programName;
    else if (isName(name, u"SingleAgent"))
        value = m_singleAgent;
    else
        return TV730Node::GetPublished(name, value);
    return true;
}

// ---- TV730CustomModelList ----------------------------------------------------

TV730CustomModelList::TV730CustomModelList(const TV730Construction& construction) : TV730List(construction)
{
}

TV730CustomModelList::~TV730CustomModelList() = default;

TV730CustomModel* TV730CustomModelList::FindModel(const QString& id)
{
    // The cast rests on the list holding only objects made from ModelClass(), as readModel inserts
    // them.
    return static_cast<TV730CustomModel*>(FindById(id));
}

TV730CustomModel* TV730CustomModelList::GetModel(int index)
{
    return static_cast<TV730CustomModel*>(GetItem(index));
}

TV730CfgModelList& TV730CustomModelList::GetCfgModels()
{
    // Made without loading the list, because readModel asks for it in the middle of a load.
    if (!m_cfgModels) {
        TV730CreateParams params;
        params.Root = Root();
        m_cfgModels = TV730CustomObject::Create<TV730CfgModelList>(params);
    }
    return *m_cfgModels;
}

TV730TagModelList& TV730CustomModelList::GetTagModels()
{
    if (!m_tagModels) {
        TV730CreateParams params;
        params.Root = Root();
        m_tagModels = TV730CustomObject::Create<TV730TagModelList>(params);
    }
    return *m_tagModels;
}

const QStringList& TV730CustomModelList::GetProgramNames()
{
    EnsureLoaded();
    return m_programNames;
}

std::unique_ptr<TV730TypedDynListNode> TV730CustomModelList::CreateUntypedNode(const QString& id)
{
    EnsureLoaded();
    if (!m_defaultModel)
        return nullptr;
    // The default description only serves to choose the class. The node is then detached from it,
    // so WriteListEntry writes no type keys for it.
    std::unique_ptr<TV730TypedDynListNode> node = m_defaultModel->CreateNode(id, false);
    if (node)
        node->BindModel(nullptr);
    return node;
}

std::unique_ptr<TV730CustomModel> TV730CustomModelList::newModel(const QString& id) const
{
    TV730CreateParams params;
    params.Root = Root();
    params.Id = id;
    return CreateObjectAs<TV730CustomModel>(ModelClass(), params);
}

bool TV730CustomModelList::LoadFromIniFile(TV730IniFile& ini)
{
    // Replaced on each load and kept outside the list, so FindModel does not return it. No section
    // is read into it, and a pointer from DefaultModel() does not outlive a reload.
    m_defaultModel = newModel(QStringLiteral("0"));
    m_programNames.clear();
    const QString prefix = Section();
    // The exports' type 8 has no place in a configuration.
    const bool skipsEight = prefix.contains(QStringLiteral("/exports/"));
    for (const QString& section : ini.ReadSections()) {
        QString id;
        int number = 0;
        // With the prefix "/a/", section "/a/12" gives the id "12", while "/a/12/b" leaves "12/b",
        // which is no number, and is skipped. The number is only a test; the Id keeps its text.
        if (!StartsWithRest(section, prefix, id) || !TryTextToInt(id, number) || (skipsEight && id == u"8"))
            continue;
        // One unreadable description is logged and the others still load. Insert is the last step
        // of readModel, so a failed description does not reach the list half-read.
        try {
            readModel(ini, section, id);
        } catch (const EVX730Excetion& e) {
            ModelHost().Log(QStringLiteral("Описание типа %1 пропущено: %2").arg(section, e.Message()));
        }
    }
    return true;
}

void TV730CustomModelList::readModel(const TV730IniFile& ini, const QString& section, const QString& id)
{
    std::unique_ptr<TV730CustomModel> model = newModel(id);
    model->ReadListEntry(ini, section);
    // A type that only holds a place in the numbering.
    if (model->ProgramName() == u"stub")
        return;
    // Without an "order" key a description goes behind those already read: the first gets 2, and
    // with three in the list the next gets 5.
    model->SetOrder(ini.ReadInteger(section, QStringLiteral("order"), int(NodesInOrder().size()) + 2));
    const QString program = model->ProgramName();
    if (!program.isEmpty() && !m_programNames.contains(program)) {
        m_programNames.append(program);
        m_programNames.sort();
    }
    const QString cfgName = ini.ReadString(section, QStringLiteral("cfgmodel"), QString());
    if (!cfgName.isEmpty())
        model->SetCfgModel(cfgModelNamed(cfgName));
    const QString tagName = ini.ReadString(section, QStringLiteral("tagmodel"), QString());
    if (!tagName.isEmpty())
        model->SetTagModel(tagModelNamed(tagName));
    Insert(std::move(model));
}

TV730CfgModel* TV730CustomModelList::cfgModelNamed(const QString& name)
{
    TV730CfgModelList& templates = GetCfgModels();
    if (auto* found = static_cast<TV730CfgModel*>(templates.FindById(name)))
        return found;
    TV730CreateParams params;
    params.Root = Root();
    params.Id = name;
    // The family decides the template class through CfgModelClass(), unlike tag models, which are
    // of one fixed class.
    std::unique_ptr<TV730CfgModel> made = CreateObjectAs<TV730CfgModel>(CfgModelClass(), params);
    return static_cast<TV730CfgModel*>(templates.Insert(std::move(made)));
}

TV730TagModel* TV730CustomModelList::tagModelNamed(const QString& name)
{
    TV730TagModelList& tagModels = GetTagModels();
    if (auto* found = static_cast<TV730TagModel*>(tagModels.FindById(name)))
        return found;
    TV730CreateParams params;
    params.Root = Root();
    params.Id = name;
    std::unique_ptr<TV730TagModel> made = TV730CustomObject::Create<TV730TagModel>(params);
    // The file is looked for beside this list's own local file. Only the path is set here; nothing
    // is read until the first pattern is asked for.
    made->SetFolder(QFileInfo(LocalFile()).path());
    return static_cast<TV730TagModel*>(tagModels.Insert(std::move(made)));
}
