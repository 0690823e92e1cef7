/*
 * Implements nodes that get their class, template and signals from a type description, the lists
 * that hold them, and the matching of the controller's signal list to those nodes. A list load
 * reads each section, finds its description and has it create the node; properties follow later,
 * from the node's own file or the type's template. Setters record changes with the root and mark
 * the list modified. Saving forces RefreshTags, which collects the nodes' signal sets, settles the
 * signal list and then drops the editor's sets. Delete and SetModel can free a node, so old
 * pointers must not be used afterwards.
 */
#include "V730TypedNodes.h"

#include "Globalv.h"
#include "QVFSAdapter.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730DeviceProperties.h"
#include "V730IniFile.h"
#include "V730Info.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"
#include "V730TypeModels.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool isName(const QString& name, const char16_t* published)
{
    return name.compare(QStringView(published), Qt::CaseInsensitive) == 0;
}

// Returned rather than thrown, so that the throw stands where the change is refused.
EVX730Excetion readOnlyError(const QString& description)
{
    return EVX730Excetion(QStringLiteral("Объект \"%1\" доступен только для чтения!").arg(description));
}

bool isDigits(const QString& text)
{
    // Accepts ASCII digits only; an empty text is no number, and digits of other scripts are
    // refused.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The name without its extension.
QString baseName(const QString& fileName)
{
    // Only the last dot counts: "12.cfg" gives "12", but "12.cfg.bak" gives "12.cfg", which
    // isDigits then refuses.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

bool isClassNamed(const TV730ClassInfo& info, const QString& name)
{
    // Starts at the class itself and climbs through its parents, so a derived list class matches
    // as well.
    for (const TV730ClassInfo* at = &info; at; at = at->Parent()) {
        if (at->Name() == name)
            return true;
    }
    return false;
}

// The reconciliation of the signal list with the signal sets of one typed
// list's nodes, one step a method.
class TTagReconciliation
{
public:
    // The prefixes are fetched once, so marking and settling work on the same selection of
    // signals.
    TTagReconciliation(TV730TypedDynList& list, TV730TagList& tags)
        : m_list(list), m_tags(tags), m_ownPrefixes(list.OwnTagPrefixes())
    {
    }

    void Run()
    {
        // The order of the steps matters. Sets are read while nothing has changed yet, marks are
        // set before takeInSets clears them again, and signals are added or dropped only after the
        // walk that decides about them.
        readSets();
        // Taken before new signals are added, so it is the last one of the list as it came. It is
        // null for an empty list.
        m_last = m_tags.GetCount() > 0 ? m_tags.GetTag(m_tags.GetCount() - 1) : nullptr;
        markOwned();
        takeInSets();
        settleOwned();
        addCompanions();
        removeSetAside();
        // The removal marks changed hands without the list's operations.
        m_tags.NoteChanged();
    }

private:
    // A node, which the list owns, with the signal set this run works from.
    struct TDeclared
    {
        TV730TypedDynListNode* Node;
        std::unique_ptr<TV730TagsSet> Set;
    };

    // Every node's set, read and checked before anything changes.
    void readSets()
    {
        bool described = false;
        for (int i = 0; i < m_list.GetCount(); ++i) {
            TV730TypedDynListNode* node = m_list.GetItem(i);
            // Asked for without the list's states, so an on or off in the set comes from the type
            // or the editor. Otherwise takeIn would read the list's present state back as a
            // request.
            std::unique_ptr<TV730TagsSet> set = node->GetTagSet(false);
            for (int j = 0; j < set->GetCount(); ++j) {
                CheckTagName(set->GetItem(j)->Name());
                described = described || !set->GetItem(j)->Description().isEmpty();
            }
            m_declared.push_back({node, std::move(set)});
        }
        // Needed only when takeIn will store a description. Loading it here means that a failure
        // leaves the signal list as it was.
        if (described)
            m_tags.GetExtInfo()->EnsureLoaded();
    }

    void markOwned()
    {
        // Each owned signal starts as a candidate for removal; takeIn clears the mark of those
        // that a node still declares.
        for (TV730Tag* tag : m_tags.TagsWithPrefixes(m_ownPrefixes))
            tag->MarkForRemoval();
    }

    void takeInSets()
    {
        for (const TDeclared& declared : m_declared) {
            // A set is in name order, and its names mostly stand together
            // in the list's.
            TV730TagList::TNameCursor cursor;
            for (int i = 0; i < declared.Set->GetCount(); ++i)
                takeIn(*declared.Node, *declared.Set->GetItem(i), cursor);
        }
    }

    void takeIn(const TV730TypedDynListNode& node, const TV730SimpleTag& declared, TV730TagList::TNameCursor& cursor)
    {
        TV730Tag* tag = m_tags.FindTag(declared.Name(), cursor);
        if (tag) {
            // Only an explicit on or off changes a signal that is already listed. "On by type" and
            // "not set" leave it as the user has it.
            if (declared.State() == kTagOn || declared.State() == kTagOff)
                tag->SetEnabled(declared.State() == kTagOn);
        } else {
            // What the type declares of a stored node is on only when the
            // type or the editor switched it on; anything else is on unless
            // switched off.
            const bool enabled = node.IsNew() || !declared.FromModel()
                                     ? declared.State() != kTagOff
                                     : declared.State() == kTagOnByType || declared.State() == kTagOn;
            // A type pattern with flags 1 gives a stored node the state "not set", so its signal
            // starts off; with flags 3 it is "on by type" and starts on. For a new node both start
            // on, unless the editor chose otherwise.
            auto added = std::make_unique<TV730Tag>(declared.Name(), enabled ? kTagOn : kTagOff);
            added->SetIsNew(true);
            // Carried over because settleOwned spares a "CMD" or "CNT" that the type itself
            // declares, even when it has no output.
            added->SetFromModel(declared.FromModel());
            tag = m_tags.AddTag(std::move(added));
        }
        tag->ClearRemovalMark();
        if (!declared.Description().isEmpty())
            m_tags.GetExtInfo()->SetName(tag->Number(), declared.Description());
    }

    // Decides about the owned signals after the sets are in. Signals of deleted nodes go; of
    // existing nodes, only a "CMD" or "CNT" without an output can go, so another signal stays even
    // when it is still marked.
    void settleOwned()
    {
        // A deleted node's signals go together at the end: the look-ups
        // below ask only for signals of nodes that exist.
        std::vector<TV730Tag*> removals;
        for (TV730Tag* tag : m_tags.TagsWithPrefixes(m_ownPrefixes)) {
            // A deleted node's signals go; its companions too, so none is
            // asked for here.
            if (tag->RemovalMark() && !ownerExists(tag->Name())) {
                // Collected rather than removed on the spot, since the loop is still walking the
                // signals.
                removeOrSwitchOff(tag, &removals);
                continue;
            }
            const QStringView kind = kindOf(tag->Name());
            if (kind == u"DO" || kind == u"DDO" || kind == u"AO") {
                // An output hands its own on or off state to its companions: "DO" and "DDO" need a
                // "CMD" and a "CNT", "AO" only a "CMD".
                requireCompanion(TagNameWithKind(tag->Name(), QStringLiteral("CMD")), tag->GetEnabled());
                if (kind != u"AO")
                    requireCompanion(TagNameWithKind(tag->Name(), QStringLiteral("CNT")), tag->GetEnabled());
            } else if ((kind == u"CMD" || kind == u"CNT") && !tag->FromModel() && !hasOutput(tag->Name())) {
                // Only noted by name. Whether it really goes is settled in removeSetAside, which
                // looks it up afresh once removals and additions are done.
                m_setAside << tag->Name();
            }
        }
        m_tags.RemoveTags(removals);
    }

    bool hasOutput(const QString& companion)
    {
        // The reverse of requireCompanion: one output of the same base is enough to keep the
        // companion.
        for (const char16_t* kind : {u"DO", u"DDO", u"AO"}) {
            if (m_tags.FindTag(TagNameWithKind(companion, QString::fromUtf16(kind))))
                return true;
        }
        return false;
    }

    // The owner is named by the first element of the signal name, "dev$5"
    // or "self"; one answer serves every signal of the element.
    bool ownerExists(const QString& name)
    {
        // A name without a backslash is taken whole, because left() with -1 returns the full text.
        const QString element = name.left(name.indexOf(u'\\'));
        const auto known = m_owners.constFind(element);
        if (known != m_owners.constEnd())
            return *known;
        const qsizetype dollar = element.indexOf(u'$');
        const bool exists = m_list.FindByName(dollar < 0 ? element : element.mid(dollar + 1)) != nullptr;
        // Deleted owners are remembered too, so a negative answer also costs only one look-up.
        m_owners.insert(element, exists);
        return exists;
    }

    // The highest number is the controller's key for the next new signal:
    // its signal stays, switched off, so that the number is never handed out
    // again.
    void removeOrSwitchOff(TV730Tag* tag, std::vector<TV730Tag*>* removals = nullptr)
    {
        // Without a vector the signal is removed at once, which suits removeSetAside because it
        // walks names and not signals.
        if (tag == m_last)
            tag->SetEnabled(false);
        else if (removals)
            removals->push_back(tag);
        else
            m_tags.RemoveTag(tag);
    }

    void requireCompanion(const QString& name, bool enabled)
    {
        // A companion already in the list is not added again; it only follows the state of its
        // output.
        if (TV730Tag* companion = m_tags.FindTag(name)) {
            companion->SetEnabled(enabled);
            return;
        }
        // The "DDO" and the "DO" of one base ask for the same companions.
        if (!m_companionNames.contains(name) && IsValidTagName(name)) {
            // A name that is not valid for a signal is passed over without an error, and the
            // output stays without that companion.
            m_companionNames.insert(name);
            m_companions.push_back({name, enabled});
        }
    }

    void addCompanions()
    {
        // SetFromModel is not called here, unlike in takeIn: these signals exist for the sake of
        // an output and not because the type declares them.
        for (const auto& [name, enabled] : m_companions) {
            auto added = std::make_unique<TV730Tag>(name, enabled ? kTagOn : kTagOff);
            added->SetIsNew(true);
            m_tags.AddTag(std::move(added));
        }
    }

    void removeSetAside()
    {
        for (const QString& name : m_setAside) {
            TV730Tag* tag = m_tags.FindTag(name);
            // A companion that a node's set declares had its mark cleared in takeIn and stays. The
            // look-up may also find nothing.
            if (tag && tag->RemovalMark())
                removeOrSwitchOff(tag);
        }
    }

    // As TagNameKind, without a copy: every owned signal is asked.
    static QStringView kindOf(const QString& name) { return QStringView(name).sliced(name.lastIndexOf(u'\\') + 1); }

    TV730TypedDynList& m_list;
    TV730TagList& m_tags;
    const QStringList m_ownPrefixes;
    std::vector<TDeclared> m_declared;
    TV730Tag* m_last = nullptr;
    // Answers of ownerExists by name element. They hold for one run only, during which the nodes
    // do not change.
    QHash<QString, bool> m_owners;
    // Companions still to be added, in the order they were asked for, each with the state of its
    // output.
    std::vector<std::pair<QString, bool>> m_companions;
    QSet<QString> m_companionNames;
    QStringList m_setAside;
};

} // namespace

// ---- TV730TypedDynListNode ---------------------------------------------------

TV730TypedDynListNode::TV730TypedDynListNode(const TV730Construction& construction)
    : TV730DynListNode(construction), m_model(construction.Params().Model)
{
}

void TV730TypedDynListNode::AfterConstruction()
{
    TV730DynListNode::AfterConstruction();
    // Runs after construction, when an override in a derived class can be reached. It comes before
    // SetNode, so that properties added in it learn their node as well.
    OnCreate();
    // A node added by the user is not loaded before its first save: its
    // properties learn their node here, for the signal prefixes and captions
    // that name it.
    Properties().SetNode(this);
}

void TV730TypedDynListNode::CheckWritable() const
{
    // ExclusiveMode lifts the lock for the setters that go through this check.
    if (!ExclusiveMode && m_readOnly)
        throw readOnlyError(m_description);
}

void TV730TypedDynListNode::ApplyReadOnly(bool readOnly)
{
    // Sets the flag without CheckWritable and without marking the list modified, so loading can
    // use it too. The lock is passed on only to properties that exist at this moment.
    m_readOnly = readOnly;
    if (!readOnly)
        return;
    TV730PropertyList& properties = Properties();
    for (int i = 0; i < properties.GetCount(); ++i)
        properties.GetItem(i)->SetReadOnly(true);
}

void TV730TypedDynListNode::ownerModified()
{
    // A template node, or a replacement not yet inserted, has no list to notify.
    if (OwnerList())
        OwnerList()->Modified(nullptr);
}

void TV730TypedDynListNode::journal(const QString& key, int valueKind, const QVariant& newValue,
                                    const QVariant& oldValue)
{
    // The entry path tells the root which node changed. The caller passes the old value, so it has
    // to call this before it overwrites the field.
    if (Root())
        Root()->AddNodeChange({key, QString(), QStringLiteral("M"), valueKind, newValue, oldValue, ListEntryPath()});
}

void TV730TypedDynListNode::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    // Checks the present state: locking a writable node passes, while unlocking a locked one needs
    // ExclusiveMode.
    CheckWritable();
    ApplyReadOnly(readOnly);
    ownerModified();
}

void TV730TypedDynListNode::SetDescription(const QString& description)
{
    if (description == m_description)
        return;
    // Recorded while m_description still holds the old text.
    journal(QStringLiteral("Description"), TV730CustomProperty::kStringValue, description, m_description);
    m_description = description;
    ownerModified();
    // The description is the caption its signals are shown under.
    if (TV730TagList* tags = Root() ? Root()->GetTagListNoRefresh() : nullptr)
        tags->NoteChanged();
}

void TV730TypedDynListNode::SetEnabled(bool enabled)
{
    // A new node records its state even when it is unchanged, so the record of its creation
    // carries a value. Beyond this point only a real change counts.
    if (IsNew() || enabled != m_enabled)
        journal(QStringLiteral("Enabled"), TV730CustomProperty::kBooleanValue, enabled, m_enabled);
    if (enabled == m_enabled)
        return;
    CheckWritable();
    m_enabled = enabled;
    ownerModified();
}

// Changes the type by putting a node of the new type's class in this one's place. Callers must go
// on with the returned pointer: this node may be freed on success, and is itself returned when
// nothing was replaced.
TV730TypedDynListNode* TV730TypedDynListNode::SetModel(TV730CustomModel* model)
{
    if (model == m_model)
        return this;
    auto* owner = static_cast<TV730TypedDynList*>(OwnerList());
    Q_ASSERT(owner && model);
    // Q_ASSERT vanishes in release builds, so the same condition is tested again.
    if (!owner || !model)
        return this;
    std::unique_ptr<TV730TypedDynListNode> replacement = model->CreateNode(Id(), false);
    if (!replacement)
        return this;
    replacement->SetDescription(m_description);
    replacement->SetOrder(Order());
    replacement->SetEnabled(m_enabled);
    // Comes after SetEnabled, which refuses to change a locked node.
    replacement->SetReadOnly(m_readOnly);
    // Handed over only now: on a node already marked new, SetEnabled above would record even an
    // unchanged state.
    replacement->SetIsNew(IsNew());
    // The values go over by name; the replacement loads first, from the same
    // controller file since the Id is the same.
    replacement->AssignProperties(GetProperties());
    // A new node is freed by its removal and deletes nothing on the
    // controller: the file now belongs to the replacement.
    SetIsNew(true);
    // A copy, because the Id goes with this node. After Delete only local variables may be used.
    const QString id = Id();
    owner->Delete(id);  // frees this node
    TV730TypedDynListNode* inserted = replacement.get();
    owner->Insert(std::move(replacement));
    owner->Modified(nullptr);
    inserted->Modified(nullptr);
    return inserted;
}

QString TV730TypedDynListNode::ListEntryPath(const QString& section, const QString& id)
{
    // Brings three section forms to one path. With id "5", "/x/cfg/", "/x/list/" and "/x/" each
    // end as "/x/list/5".
    QString path = section.contains(QStringLiteral("cfg")) || section.contains(QStringLiteral("list"))
                       ? section + id
                       : section + QStringLiteral("list/") + id;
    return path.replace(QStringLiteral("/cfg/"), QStringLiteral("/list/"));
}

std::unique_ptr<TV730IniFile> TV730TypedDynListNode::CreateTemplateIni()
{
    auto ini = std::make_unique<TV730IniFile>();
    TV730CfgModel* cfgModel = m_model ? m_model->CfgModel() : nullptr;
    const TV730IniFile* source = cfgModel ? cfgModel->GetIni() : nullptr;
    // Without a template the result is an empty INI and not null, so LoadFromFile can use it
    // without a test.
    if (!source)
        return ini;
    QStringList lines = source->GetText().split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        // Only section headers are formatted, so a "%" in a value line stays as it is. A header
        // that cannot be formatted is left unchanged; the size test guards the access to line[1].
        if (!line.startsWith(u'[') || line.size() < 2 || !FormatWithId(line, Id(), line))
            continue;
        // Section names are looked up with a leading slash: for Id 7, "[a/%s]" becomes "[/a/7]",
        // the same as "[/a/%s]" would.
        if (line[1] != u'/')
            line.insert(1, u'/');
    }
    ini->SetText(lines.join(QStringLiteral("\r\n")));
    return ini;
}

void TV730TypedDynListNode::FillTagSet(TV730TagsSet& set, TV730PropertyList* /*properties*/)
{
    set.Clear();
    TV730TagModel* tagModel = m_model ? m_model->TagModel() : nullptr;
    if (!tagModel)
        return;
    // A node without an Id keeps the raw patterns and gets the template states. With Id 5,
    // "dev$%s\DO" becomes "dev$5\DO" and the state is the one for real nodes.
    const bool noId = Id().isEmpty();
    for (int i = 0; i < tagModel->GetCount(); ++i) {
        const QString pattern = tagModel->GetPattern(i);
        TV730SimpleTag* tag = set.Add(noId ? pattern : FormatTagName(pattern, u's', Id()));
        tag->SetFromModel(true);
        tag->SetState(quint8(tagModel->GetState(i, noId)));
    }
}

// Builds the set in layers, where a later one wins: the states of the type, then those kept from
// the editor, then on request those of the signal list. A signal on by type, switched off in the
// editor but enabled in the list comes out as on.
std::unique_ptr<TV730TagsSet> TV730TypedDynListNode::GetTagSet(bool withListStates, TV730PropertyList* properties)
{
    auto set = std::make_unique<TV730TagsSet>();
    FillTagSet(*set, properties);
    for (int i = 0; m_tagSet && i < set->GetCount(); ++i) {
        TV730SimpleTag* tag = set->GetItem(i);
        const TV730SimpleTag* kept = m_tagSet->FindByName(tag->Name());
        // "Not set" in the kept set is no choice, so the type's state stands. Kept names that the
        // set no longer declares are simply not looked up.
        if (kept && kept->State() != kTagNotSet)
            tag->SetState(kept->State());
    }
    TV730TagList* tagList = withListStates && Root() ? Root()->GetTagList() : nullptr;
    for (int i = 0; tagList && i < set->GetCount(); ++i) {
        TV730SimpleTag* tag = set->GetItem(i);
        if (const TV730Tag* listed = tagList->FindTag(tag->Name()))
            tag->SetState(listed->GetEnabled() ? kTagOn : kTagOff);
    }
    return set;
}

// The argument is both input and output. A stored node keeps a copy and leaves the caller's set
// alone, null drops the kept set, and a new node also gives the caller the formatted names back.
void TV730TypedDynListNode::SetTagSet(std::unique_ptr<TV730TagsSet>& set)
{
    if (!set || !IsNew()) {
        m_tagSet = set ? set->Clone() : nullptr;
        return;
    }
    // The editor of a new node works on the type's patterns.
    auto formatted = std::make_unique<TV730TagsSet>();
    for (int i = 0; i < set->GetCount(); ++i) {
        const TV730SimpleTag* tag = set->GetItem(i);
        // Only name and state go over; GetTagSet reads nothing else from the kept set.
        formatted->Add(FormatTagName(tag->Name(), u's', Id()))->SetState(tag->State());
    }
    // The copy for the caller must be made before the move empties formatted.
    set = formatted->Clone();
    m_tagSet = std::move(formatted);
}

bool TV730TypedDynListNode::LoadFromFile()
{
    if (!LocalFile().isEmpty())
        return TV730DynListNode::LoadFromFile();
    // A node without a local file takes its values from the type's template. The temporary INI
    // lives until the call returns.
    LoadFromIniFile(*CreateTemplateIni());
    return true;
}

bool TV730TypedDynListNode::LoadFromIniFile(TV730IniFile& ini)
{
    Properties().LoadFromIni(ini, Section() + Id(), this);
    return true;
}

bool TV730TypedDynListNode::StoreToIniFile(TV730IniFile& ini)
{
    Properties().StoreToIni(ini, Section() + Id());
    return true;
}

bool TV730TypedDynListNode::ReadListEntry(const TV730IniFile& ini, const QString& section)
{
    // The fields are set directly and not through the setters: loading must neither record a
    // change nor mark the list modified.
    m_description = ini.ReadString(section, QStringLiteral("description"), QString());
    m_enabled = ini.ReadBool(section, QStringLiteral("enabled"), true);
    ApplyReadOnly(ini.ReadBool(section, QStringLiteral("readonly"), false));
    return true;
}

bool TV730TypedDynListNode::WriteListEntry(TV730IniFile& ini, const QString& section)
{
    // A node without a description writes no type keys, so whatever the INI already holds for them
    // stays.
    if (m_model) {
        ini.WriteString(section, QStringLiteral("type"), m_model->Id());
        ini.WriteInteger(section, QStringLiteral("roottype"), m_model->RootType());
        ini.WriteInteger(section, QStringLiteral("deftype"), m_model->DefType());
    }
    TV730Node::WriteListEntry(ini, section);
    ini.WriteString(section, QStringLiteral("description"), m_description);
    ini.WriteBool(section, QStringLiteral("enabled"), m_enabled);
    // The key exists only for locked nodes and is deleted on unlocking; ReadListEntry takes a
    // missing key as writable.
    if (m_readOnly)
        ini.WriteBool(section, QStringLiteral("readonly"), true);
    else
        ini.DeleteKey(section, QStringLiteral("readonly"));
    return true;
}

bool TV730TypedDynListNode::GetPublished(const QString& name, QVariant& value)
{
    if (isName(name, u"Description"))
        value = m_description;
    else if (isName(name, u"Enabled"))
        value = m_enabled;
    else if (isName(name, u"ReadOnly"))
        value = m_readOnly;
    else if (isName(name, u"ModelCode"))
        value = m_modelCode;
    else
        return TV730DynListNode::GetPublished(name, value);
    return true;
}

bool TV730TypedDynListNode::SetPublished(const QString& name, const QVariant& value)
{
    // Goes through the setters, so a value written by name is recorded and checked like one set
    // directly. "ModelCode" has no branch here and is left to the base class.
    if (isName(name, u"Description"))
        SetDescription(VarToStr(value));
    else if (isName(name, u"Enabled"))
        SetEnabled(VarToBool(value));
    else if (isName(name, u"ReadOnly"))
        SetReadOnly(VarToBool(value));
    else
        return TV730DynListNode::SetPublished(name, value);
    return true;
}

void TV730TypedDynListNode::addScheduleChoice(const QString& name, const QString& subSection, const QString& caption,
                                              const QString& group)
{
    // Without a configuration the property gets no choice list and is a plain text.
    TV730Config* config = ConfigOf(Root());
    auto* property = Properties().AddNew<TV730StringProperty>(name, group, caption,
                                                              config ? &config->GetTimePlanValues() : nullptr, QString());
    // The property name is not the key in the file: a schedule choice is stored as "active", and
    // its subsection tells one from another.
    property->SetKey(QStringLiteral("active"));
    property->SetSubSection(subSection);
}

void TV730TypedDynListNode::AddTimePlanProperty(const QString& subSection, const QString& caption,
                                                const QString& group)
{
    addScheduleChoice(QStringLiteral("timeplan_active"), subSection, caption, group);
}

bool TV730TypedDynListNode::HasDayTariffs(int typeCode)
{
    // The meter types whose firmware takes tariff zones of one day instead
    // of a schedule.
    static const QSet<int> codes = [] {
        QSet<int> set;
        for (const auto& [first, last] :
             {std::pair{24, 24},   std::pair{28, 28},   std::pair{33, 33},   std::pair{35, 37},   std::pair{41, 41},
              std::pair{44, 44},   std::pair{51, 52},   std::pair{84, 86},   std::pair{102, 102}, std::pair{106, 106},
              std::pair{122, 123}, std::pair{126, 127}, std::pair{130, 131}, std::pair{134, 135}, std::pair{139, 139},
              std::pair{143, 146}, std::pair{148, 150}, std::pair{153, 153}, std::pair{158, 162}, std::pair{164, 165},
              std::pair{188, 188}, std::pair{192, 194}, std::pair{196, 196}, std::pair{212, 213}, std::pair{220, 220},
              std::pair{224, 225}}) {
            // Both ends belong to the range: {35, 37} adds 35, 36 and 37, {24, 24} only 24. The
            // set is filled once, on the first call.
            for (int code = first; code <= last; ++code)
                set.insert(code);
        }
        return set;
    }();
    return codes.contains(typeCode);
}

void TV730TypedDynListNode::AddTariffProperties()
{
    const QString group = QStringLiteral("Тарифное расписание");
    Properties().AddNew<TV730BoolProperty>(QStringLiteral("tariffplanneedprog"), group,
                                           QStringLiteral("01|Разрешить запись"), false);
    // A node without a description has no type code to look up and gets the schedule choice.
    if (!m_model || !HasDayTariffs(m_model->TypeCode())) {
        addScheduleChoice(QStringLiteral("tarif_active"), QStringLiteral("tarifplan"), QStringLiteral("02|Расписание"),
                          group);
        return;
    }
    for (int n = 1; n <= 4; ++n) {
        // The number before the bar starts at 02, since 01 belongs to the write permission above:
        // T1 is captioned "02|Тариф 1" and T4 "05|Тариф 4".
        auto* tariff = Properties().AddNew<TV730TarifSingleDayProperty>(
            Root(), QStringLiteral("T%1").arg(n), group, QStringLiteral("%1|Тариф %2").arg(n + 1, 2, 10, QLatin1Char('0')).arg(n),
            QString());
        tariff->SetMaxTariff(4);
    }
}

void TV730TypedDynListNode::AddIPProperties()
{
    const QString group = QStringLiteral("яIP123|IP");
    for (const auto& [name, caption] : {std::pair{u"ip", u"IP адрес"}, std::pair{u"port", u"IP порт"}}) {
        auto* property = Properties().AddNew<TV730StringProperty>(QString::fromUtf16(name), group,
                                                                  QString::fromUtf16(caption), nullptr, QString());
        property->SetSubSection(QStringLiteral("links"));
    }
}

void TV730TypedDynListNode::AddComPortProperties()
{
    AddSerialProperties(QStringLiteral("links"), QStringLiteral("яяComProps123|Порт"));
}

// The caller chooses subsection and group, so the same four settings can serve a port stored
// elsewhere than in "links".
void TV730TypedDynListNode::AddSerialProperties(const QString& subSection, const QString& group)
{
    const struct
    {
        const char16_t* name;
        const char16_t* caption;
        TV730ValueList* choices;
    } rows[] = {
        {u"speed", u"10|Скорость", OptionalBaudRateValues},
        {u"databits", u"20|Биты данных", OptionalDataBitsValues},
        {u"parity", u"30|Четность", OptionalParityValues},
        {u"stopbits", u"40|Стоп биты", OptionalStopBitsValues},
    };
    for (const auto& row : rows) {
        auto* property = Properties().AddNew<TV730StringProperty>(
            QString::fromUtf16(row.name), group, QString::fromUtf16(row.caption), row.choices, QString());
        property->SetSubSection(subSection);
    }
}

TV730ValueList* TV730TypedDynListNode::RootChoices(TV730RootChoice kind) const
{
    // A node without a root gets null, which a property takes as having no choice list.
    return Root() ? Root()->GetChoices(kind) : nullptr;
}

void TV730TypedDynListNode::AddSealResetPermission()
{
    // Uses the name and subsection of the yes/no permission in AddSealResetProperties, but with
    // the values 0 to 2. A node should therefore have one of the two, not both.
    auto* permission = Properties().AddNew<TV730IntegerProperty>(
        QStringLiteral("permission"), QStringLiteral("Общие"), QStringLiteral("Разрешить сброс электронных пломб"), 0,
        0, 2, SealResetValues);
    permission->SetSubSection(QStringLiteral("sealreset"));
    permission->SetHidden(true);
}

void TV730TypedDynListNode::AddSealResetProperties()
{
    const QString group = QStringLiteral("Общие параметры сброса электронных пломб");
    TV730CustomProperty* permission = Properties().AddNew<TV730BoolProperty>(
        QStringLiteral("permission"), group, QStringLiteral("01|Разрешить сброс"), false);
    // The interval is in seconds: the default of 86400 is one day, the least is 60, and there is
    // no upper bound.
    TV730CustomProperty* interval = Properties().AddNew<TV730IntegerProperty>(
        QStringLiteral("interval"), group, QStringLiteral("02|Интервал сброса, c"), 86400, 60, kNoBound, nullptr);
    for (TV730CustomProperty* property : {permission, interval}) {
        property->SetSubSection(QStringLiteral("sealreset"));
        property->SetHidden(true);
    }
}

// ---- TV730TypedDynList -------------------------------------------------------

TV730TypedDynList::TV730TypedDynList(const TV730Construction& construction) : TV730DynList(construction)
{
}

TV730TypedDynList::~TV730TypedDynList() = default;

TV730CustomModelList* TV730TypedDynList::GetModels()
{
    // A list class without a registered description list stays without one, so callers must be
    // ready for null. The search is repeated on the next call.
    if (!m_models && ModelListClasses) {
        if (const TV730ClassInfo* modelListClass = ModelListClasses->FindModelListClass(ClassType())) {
            TV730CreateParams params;
            params.Root = Root();
            m_models = CreateObjectAs<TV730CustomModelList>(*modelListClass, params);
        }
    }
    return m_models.get();
}

TV730TypedDynListNode* TV730TypedDynList::GetItem(int index)
{
    // The list holds typed nodes only: it makes them all through descriptions.
    return static_cast<TV730TypedDynListNode*>(TV730DynList::GetItem(index));
}

TV730TypedDynListNode* TV730TypedDynList::FindByName(const QString& reference)
{
    QString id;
    // The text after the first "$" is the Id, so "dev$5" gives "5".
    const qsizetype dollar = reference.indexOf(u'$');
    if (dollar >= 0) {
        id = reference.mid(dollar + 1);
    } else {
        QString path = reference;
        if (path.endsWith(u'/'))
            path.chop(1);
        // The last path element is the Id: "/a/b/5/" and "/a/b/5" give "5", and a bare "5" stays
        // whole because lastIndexOf returns -1.
        id = path.mid(path.lastIndexOf(u'/') + 1);
    }
    return static_cast<TV730TypedDynListNode*>(FindById(id));
}

TV730TypedDynListNode* TV730TypedDynList::AddNode(TV730CustomModel* model)
{
    const QString id = NextId();
    std::unique_ptr<TV730TypedDynListNode> node = model->CreateNode(id, true);
    if (!node)
        return nullptr;
    const std::vector<TV730Node*>& ordered = NodesInOrder();
    // The node goes to the end: order 1 in an empty list, 8 when the last node has 7.
    node->SetOrder(ordered.empty() ? 1 : ordered.back()->Order() + 1);
    auto* added = static_cast<TV730TypedDynListNode*>(Add(std::move(node)));
    Modified(nullptr);
    // The new node's signals are not in the signal list yet, so the next RefreshTags must not be
    // skipped.
    m_tagsRefreshed = false;
    if (Root())
        Root()->AddNodeChange({QStringLiteral("Add"), QString(), QStringLiteral("A"),
                               TV730CustomProperty::kBlobValue, QVariant(), QVariant(), added->ListEntryPath()});
    return added;
}

bool TV730TypedDynList::Remove(TV730DynListNode* node)
{
    // Refused before the base class changes anything. A null node passes this test and goes on to
    // the base.
    if (auto* typed = static_cast<TV730TypedDynListNode*>(node); typed && typed->ReadOnly())
        throw readOnlyError(typed->Description());
    const bool removed = TV730DynList::Remove(node);
    m_tagsRefreshed = false;
    return removed;
}

bool TV730TypedDynList::Delete(const QString& reference)
{
    // Takes the forms of reference that FindByName knows. Unlike Remove, it also records the
    // deletion with the root.
    TV730TypedDynListNode* node = FindByName(reference);
    if (!node)
        return false;
    if (node->ReadOnly())
        throw readOnlyError(node->Description());
    // Taken first: a new node is freed by its removal.
    const QString id = node->Id();
    const QString description = node->Description();
    const QString path = node->ListEntryPath();
    const bool removed = Remove(node);
    m_tagsRefreshed = false;
    // The path was computed before the removal, as the node may be gone by now. A node without an
    // Id leaves no record.
    if (!id.isEmpty() && Root())
        Root()->AddNodeChange({QStringLiteral("Delete"), description, QStringLiteral("D"),
                               TV730CustomProperty::kBlobValue, QVariant(), QVariant(), path});
    return removed;
}

bool TV730TypedDynList::IsOwnTag(const QString& name) const
{
    const QStringList prefixes = OwnTagPrefixes();
    return std::any_of(prefixes.begin(), prefixes.end(), [&name](const QString& prefix) { return name.startsWith(prefix); });
}

QStringList TV730TypedDynList::OwnTagPrefixes() const
{
    // A list without prefixes owns no signals, so IsOwnTag is false for each name. Lists whose
    // nodes have signals override this.
    return {};
}

void TV730TypedDynList::RefreshTags(bool force)
{
    // Adding and removing nodes clear the flag, so repeated calls in between cost nothing.
    if (!force && m_tagsRefreshed)
        return;
    // Fetched without a refresh, since a refresh is just what is under way. Without a list the
    // flag stays false and a later call tries again.
    TV730TagList* tags = Root() ? Root()->GetTagListNoRefresh() : nullptr;
    if (!tags)
        return;
    TTagReconciliation(*this, *tags).Run();
    // The editor's choices are in the signal list now. Kept any longer, they would override later
    // changes made there at the next refresh.
    ClearTagSets();
    // Set last, so a run that throws is repeated on the next call.
    m_tagsRefreshed = true;
}

void TV730TypedDynList::ClearTagSets()
{
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->ClearTagSet();
}

bool TV730TypedDynList::Save()
{
    if (!TV730DynList::Save())
        return false;
    // Forced because an edit of a node's properties or signal set does not clear the flag. A
    // failed save returns earlier and leaves the signals alone.
    RefreshTags(true);
    return true;
}

bool TV730TypedDynList::LoadFromIniFile(TV730IniFile& ini)
{
    // Reads "nextid"; a typed list has no node class, so the base makes no
    // node.
    TV730DynList::LoadFromIniFile(ini);
    const QString prefix = Section();
    TV730CustomModelList* models = GetModels();
    int highest = 0;
    int inserted = 0;
    for (const QString& section : ini.ReadSections()) {
        QString id;
        if (!StartsWithRest(section, prefix, id))
            continue;
        // Counts each section of the prefix, even one that yields no node, so its number is not
        // handed out again. An id that is no number counts as -1 and changes nothing.
        highest = std::max(highest, TextToIntDef(id, -1));
        if (!models)
            continue;
        const QString type = ini.ReadString(section, QStringLiteral("type"), QString());
        TV730CustomModel* model = type.isEmpty() ? nullptr : models->FindModel(type);
        // An entry with a missing or unknown type still becomes a node, without a description, as
        // long as the family has a default type.
        std::unique_ptr<TV730TypedDynListNode> node =
            model ? model->CreateNode(id, false) : models->CreateUntypedNode(id);
        if (!node)
            continue;
        // Keeps the type text of the file even when no description matches it.
        node->SetModelCode(type);
        node->ReadListEntry(ini, section);
        // Without an "order" key the nodes follow each other: the first gets 2, the second 3.
        node->SetOrder(ini.ReadInteger(section, QStringLiteral("order"), inserted + 2));
        Insert(std::move(node));
        ++inserted;
    }
    m_highestId = highest;
    // With the highest id 9 and a counter of 7, AfterLoad raises the counter to 10; with the
    // highest id 6, a counter of 7 is right and stays.
    m_correctNextId = highest >= NextIdValue();
    return true;
}

// A variant of the load for lists whose order is that of the file. The caller names the class for
// entries without a description, and the counter for new ids is not touched.
void TV730TypedDynList::LoadEntriesInFileOrder(TV730IniFile& ini, const TV730ClassInfo& untypedClass)
{
    TV730CustomModelList* models = GetModels();
    const QString prefix = Section();
    const QStringList sections = ini.ReadSections();
    for (qsizetype position = 0; position < sections.size(); ++position) {
        const QString& section = sections[position];
        QString id;
        if (!StartsWithRest(section, prefix, id) || id.isEmpty())
            continue;
        const QString type = ini.ReadString(section, QStringLiteral("type"), QString());
        TV730CustomModel* model = type.isEmpty() || !models ? nullptr : models->FindModel(type);
        std::unique_ptr<TV730TypedDynListNode> node;
        if (model) {
            node = model->CreateNode(id, false);
        } else {
            // No model is set, so the node has no description and takes nothing from a template.
            TV730CreateParams params;
            params.Root = Root();
            params.Id = id;
            node = CreateObjectAs<TV730TypedDynListNode>(untypedClass, params);
        }
        if (!node)
            continue;
        node->SetModelCode(type);
        node->ReadListEntry(ini, section);
        // The default is the position among all sections of the file, not only among the entries:
        // one in fourth place gets 3.
        node->SetOrder(ini.ReadInteger(section, QStringLiteral("order"), int(position)));
        Insert(std::move(node));
    }
}

void TV730TypedDynList::AfterLoad()
{
    TV730DynList::AfterLoad();
    // The counter is raised once the list counts as loaded, so that the list
    // reports itself changed and the next save writes the corrected counter.
    if (m_correctNextId)
        SetNextId(m_highestId + 1);
    // Cleared so that the correction is not applied a second time.
    m_correctNextId = false;
}

QStringList TV730TypedDynList::orphanFiles(const QString& folder, const QString& prefix)
{
    QStringList orphans;
    // Uses the root without a test; DeleteOrphanFiles checks it before calling.
    TQVFSAdapter& fs = Root()->GetFSAdapter();
    if (folder.isEmpty() || !fs.DirectoryExists(folder, true))
        return orphans;
    // The listing can be null, hence the test in the loop. Paths are only collected here, and
    // nothing is deleted while the listing is being read.
    const TFileList* listing = fs.GetDirList(folder, true);
    for (int i = 0; listing && i < listing->GetCount(); ++i) {
        const TFileInfo* entry = listing->GetItem(i);
        QString rest;
        if (FileInfoIsFolder(*entry) || !StartsWithRest(entry->Name, prefix, rest))
            continue;
        const QString id = baseName(rest);
        // With the prefix "_devices_cfg_", "_devices_cfg_12.dat" gives the id "12" and is an
        // orphan when there is no node 12. Files whose names are not pure numbers are left alone.
        if (isDigits(id) && !FindByName(id))
            orphans << EnsureSlashes(folder) + entry->Name;
    }
    return orphans;
}

void TV730TypedDynList::DeleteOrphanFiles()
{
    // A list without a folder on the controller has no node files to look for.
    if (RemoteFolder().isEmpty() || !Root())
        return;
    QStringList orphans = orphanFiles(RemoteFolder(), QString());
    // The polling program keeps one data file per device in the storage
    // folder.
    if (isClassNamed(ClassType(), QStringLiteral("TV730DeviceList")) && Root()->GetInfo())
        orphans << orphanFiles(Root()->GetInfo()->GetStorage(), QStringLiteral("_devices_cfg_"));
    Q_ASSERT(MainFormProtocol);
    for (const QString& path : orphans) {
        try {
            MainFormProtocol->DeleteFile(path, false);
        } catch (const EVX730AbortUserExcetion&) {
            // The user's abort must end the whole loop. This handler stands first so that the
            // general one below cannot swallow it.
            throw;
        } catch (const EVX730Excetion&) {
            // One file that cannot be deleted does not keep the others.
        }
    }
}

// ---- TV730TypedDynListInfo ---------------------------------------------------

TV730TypedDynListInfo::TV730TypedDynListInfo(IV730ConfigRoot* root, const TV730ClassInfo* listClass)
    : m_root(root), m_listClass(listClass)
{
}

TV730TypedDynListInfo::~TV730TypedDynListInfo() = default;

TV730TypedDynList* TV730TypedDynListInfo::GetList()
{
    // Made on the first call and kept here. Without a list class the result is null.
    if (!m_list && m_listClass) {
        TV730CreateParams params;
        params.Root = m_root;
        m_list = CreateObjectAs<TV730TypedDynList>(*m_listClass, params);
    }
    // Asked on each call, so a list already made but not yet loaded is loaded before it is handed
    // out.
    if (m_list)
        m_list->EnsureLoaded();
    return m_list.get();
}
