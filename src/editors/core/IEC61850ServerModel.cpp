/*
 * Turns the INI text of a server configuration into lists of items and the lists back into such
 * text. Load hands the text to an INI object, walks its sections in order and lets the
 * TModelLoader method chosen by the beginning of the section name build the item. Save goes the
 * other way with one TSectionWriter per item, and tests attribute lines with the same fit
 * functions the editor applies to typed text. The name lists tie positions to stored numbers and
 * bits, so a change in their order changes what a stored configuration means.
 */
#include "IEC61850ServerModel.h"

#include "IniReadBack.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

#include <QSet>

#include <algorithm>

#include <limits>
#include <unordered_set>

// The start value of a new TGOOSE's DstAddr, and what a loaded address falls back to. It has the
// 17-character upper-case form IECCheckedMacAddress accepts, so it loads back unchanged.
const QString TGOOSE::kDefaultDstAddr = QStringLiteral("01-0C-CD-01-00-00");

namespace {

const QString kName = QStringLiteral("Name");
const QString kMode = QStringLiteral("Mode");
const QString kParent = QStringLiteral("Parent");
const QString kDataSet = QStringLiteral("DataSet");
const QString kConfRev = QStringLiteral("ConfRev");
const QString kAppId = QStringLiteral("AppId");
const QString kIf = QStringLiteral("if");

const QString kNodeKind = QStringLiteral("LogicalNode");
const QString kDataSetKind = QStringLiteral("DataSet");
const QString kRCBKind = QStringLiteral("RCB");
const QString kGOOSEKind = QStringLiteral("GOOSE");
const QString kSUBGSEKind = QStringLiteral("SUBGSE");

// Key names match without regard to case, so "NAME" and "mode" count as the node's own keys, both
// when a section is read and when IECAttributeNameFits judges an attribute.
bool sameKey(QStringView a, const QString& b)
{
    // The length first: a load compares every attribute line with "Name"
    // and "Mode".
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Writes one section: its line, its key lines and the empty line after it.
class TSectionWriter
{
public:
    // Kind and number are joined to the section name, "RCB" and 2 giving "[RCB2]". The writer
    // holds a reference to the text, which must outlive it, and two writers alive on one text
    // would mix their lines.
    TSectionWriter(QString& text, const QString& kind, int n) : m_text(text), m_section(kind + QString::number(n))
    {
        m_text += u'[' + m_section + QStringLiteral("]\r\n");
    }
    // Ends the section when the writer leaves its scope. In Save that is the end of each loop
    // pass, so the empty line is out before the next section begins.
    ~TSectionWriter() { m_text += QStringLiteral("\r\n"); }
    TSectionWriter(const TSectionWriter&) = delete;
    TSectionWriter& operator=(const TSectionWriter&) = delete;

    void Put(const QString& key, const QString& value)
    {
        // In place: a save writes one line per mapped attribute.
        TV730IniFile::AppendKeyLine(m_text, m_section, key, value);
        m_text += u"\r\n";
    }
    // Callers cast narrower integers to qint64, because an int converts equally well to qint64 and
    // to bool and the call would be ambiguous. A plain char literal would pick the bool overload,
    // so texts are passed as QString.
    void Put(const QString& key, qint64 value) { Put(key, QString::number(value)); }
    void Put(const QString& key, bool value) { Put(key, value ? QStringLiteral("1") : QStringLiteral("0")); }

private:
    QString& m_text;
    QString m_section;
};

// True when normalising would change no line that holds something: every
// such line trimmed, no comment and no blank beside the first "=" of a key
// line. Save writes such text, which then goes to the INI class as it stands.
bool isNormal(QStringView text)
{
    // One walk over the characters, the first "=" of each line noted on the
    // way: a load of a large model comes here with tens of thousands of
    // short lines, where a search call per line and per character sought
    // would cost more than the walk.
    const auto space = [](char16_t c) { return QChar::isSpace(c); };
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype start = i;
        // Stays -1 on a line without "=". Only the first "=" is noted, so "Sig=a = b" counts as
        // normal in spite of the blanks around the second one.
        qsizetype eq = -1;
        for (; i < size && chars[i] != u'\r' && chars[i] != u'\n'; ++i) {
            if (chars[i] == u'=' && eq < 0)
                eq = i;
        }
        const qsizetype end = i;
        // CR LF is taken as one line end, and a lone CR or a lone LF ends a line too.
        if (i < size && chars[i] == u'\r')
            ++i;
        if (i < size && chars[i] == u'\n')
            ++i;
        if (end == start)
            continue;
        const char16_t first = chars[start];
        // The line is not empty here, so reading its first and last character stays inside the
        // text.
        if (space(first) || space(chars[end - 1]) || first == u';')
            return false;
        if (first == u'[' || eq < 0)
            continue;
        // A line whose only "=" is its first character has no key in front of it, and is passed
        // over without a look at what follows.
        if (eq == start && QStringView(chars + start + 1, chars + end).indexOf(u'=') < 0)
            continue;
        // "GoID =x" and "GoID= x" both send the text to normalising. The comparisons with start
        // and end keep the look to either side within the line, as in "GoID=", where nothing
        // follows.
        if ((eq > start && space(chars[eq - 1])) || (eq + 1 < end && space(chars[eq + 1])))
            return false;
    }
    return true;
}

// Takes the items of one text into a model, a section at a time.
class TModelLoader
{
public:
    TModelLoader(TIEC61850ServerModel& model, const TV730IniFile& ini) : m_model(model), m_ini(ini) {}

    // Each takes the section's item when it has a name.
    void Node(const QString& section);
    void DataSet(const QString& section);
    void RCB(const QString& section);
    void GOOSE(const QString& section);
    void SUBGSE(const QString& section);

private:
    const QString& attributeName(QStringView name);
    // A control block of the section's name (null without one), with the
    // parent, data set and revision every kind of block has.
    template <class TBlock>
    TBlock* controlBlock(TIECItemList<TBlock>& list, const QString& section) const
    {
        // The name is read before anything is added, so a section without one leaves the list as
        // it was.
        const QString name = readText(section, kName, {});
        if (name.isEmpty())
            return nullptr;
        TBlock& block = list.Add(name);
        // The block has just been made, so its own field values serve as the defaults: a section
        // without a Parent key keeps "LLN0", one without ConfRev keeps 1.
        block.Parent = readText(section, kParent, block.Parent);
        block.DataSet = readText(section, kDataSet, block.DataSet);
        block.ConfRev = readNumber(section, kConfRev, block.ConfRev);
        return &block;
    }
    QString readText(const QString& section, const QString& key, const QString& defaultValue) const
    {
        return IniValueAsReadBack(m_ini.ReadString(section, key, defaultValue));
    }
    // A number of the text within [low, high] (the field's width unless
    // given); the default for any other text.
    template <class T>
    T readNumber(const QString& section, const QString& key, T defaultValue,
                 qint64 low = std::numeric_limits<T>::min(), qint64 high = std::numeric_limits<T>::max()) const
    {
        // Handed in as the default to tell "no number" from a real one. It lies below the range of
        // the field types read here, so no value that fits is mistaken for it.
        constexpr qint64 kUnread = std::numeric_limits<qint64>::min();
        const qint64 value = m_ini.ReadInt64(section, key, kUnread);
        // The test is done in 64 bits before the cast, so a number too large is not cut down to a
        // wrong one: "300" for the 8-bit VlanPrio gives its default 4, not 44.
        return value == kUnread || value < low || value > high ? defaultValue : T(value);
    }

    struct THash
    {
        using is_transparent = void;
        // The hash and the comparison both work on views, and is_transparent lets m_names be
        // searched with a piece of the INI text. A QString is made only for a name not seen
        // before.
        std::size_t operator()(QStringView name) const { return qHash(name); }
    };
    struct TEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };

    // Both references must outlive the loader. Load keeps the INI object as a local made before
    // the loader.
    TIEC61850ServerModel& m_model;
    const TV730IniFile& m_ini;
    // Every node of a class carries its class's attribute names, so a large
    // model repeats a few names many thousand times: one string of each name
    // serves every node that has it.
    std::unordered_set<QString, THash, TEqual> m_names;
    // Points at the Tags of the node taken last. The model holds its nodes by unique_ptr, so
    // adding more nodes does not move that list; removing nodes during a load would leave the
    // pointer dangling.
    const TLNTags* m_previousTags = nullptr;
    // A node's attributes gather here, so that its list is made once at its
    // size.
    TLNTags m_tags;
};

// Gives a reference to a string held by the node before or by m_names. The caller copies it into
// m_tags at once, and a QString copy shares its characters, which is how the repeated names come
// to share one string.
const QString& TModelLoader::attributeName(QStringView name)
{
    // Nodes of one class list their attributes in one order: the name at the
    // same place in the node before is the usual match.
    const std::size_t at = m_tags.size();
    // The size of m_tags is the place the new attribute will take, so this must run before it is
    // appended. The third attribute of a node is compared with entry 2 of the node before. The
    // match is exact in case, so a name's spelling is kept as the text has it.
    if (m_previousTags && at < m_previousTags->size() && (*m_previousTags)[at].Attribute == name)
        return (*m_previousTags)[at].Attribute;
    auto found = m_names.find(name);
    if (found == m_names.end())
        found = m_names.insert(name.toString()).first;
    return *found;
}

// The name, attributes and signals in one pass over the section's lines; the
// name is the first "Name" line's, as a lookup would find it.
void TModelLoader::Node(const QString& section)
{
    std::optional<QString> name;
    m_tags.clear();
    // Lines come in text order, and that order becomes the order of Tags. A line without a value
    // is skipped.
    m_ini.ForEachSectionValue(section, [&](QStringView key, std::optional<QStringView> value, QStringView) {
        if (!value)
            return;
        if (sameKey(key, kName)) {
            // The first "Name" line decides even when its value is empty: a later one is then not
            // looked at, and the section is skipped below.
            if (!name)
                name = IniValueAsReadBack(*value);
        } else if (!sameKey(key, kMode)) {
            // Mode is left out here because it is read separately, with its range. Any other key
            // becomes an attribute, and a repeated one is kept as another entry.
            m_tags.push_back({attributeName(key), IniValueAsReadBack(*value)});
        }
    });
    if (!name || name->isEmpty())
        return;
    TLogicalNode& node = m_model.LogicalNodes.Add(*name);
    // Only 1 to 5 are taken. "Mode=7" or a text that is no number gives 1, "on", so the mode can
    // serve as a place in IECModeNames.
    node.Mode = readNumber<int>(section, kMode, 1, 1, 5);
    node.Tags.assign(std::make_move_iterator(m_tags.begin()), std::make_move_iterator(m_tags.end()));
    // Set only for a node that was taken; an unnamed section leaves the earlier node as the
    // pattern for the next one.
    m_previousTags = &node.Tags;
}

// Members are taken in the order of their lines and their keys are not looked at, so gaps in the
// numbering do no harm: "0=a" and "5=b" give two members, a and b. The set is added only after the
// walk, once its name is known.
void TModelLoader::DataSet(const QString& section)
{
    std::optional<QString> name;
    QStringList members;
    m_ini.ForEachSectionValue(section, [&](QStringView key, std::optional<QStringView> value, QStringView) {
        if (!value)
            return;
        if (!sameKey(key, kName))
            members << IniValueAsReadBack(*value);
        else if (!name)
            name = IniValueAsReadBack(*value);
    });
    if (name && !name->isEmpty())
        m_model.DataSets.Add(*name).Members = std::move(members);
}

// controlBlock has filled the shared fields by now; the rest are read over the new block's
// defaults, each held to the width of its field.
void TModelLoader::RCB(const QString& section)
{
    TRCB* rcb = controlBlock(m_model.RCBs, section);
    if (!rcb)
        return;
    rcb->RptId = readText(section, QStringLiteral("RptId"), rcb->RptId);
    rcb->Buffered = m_ini.ReadBool(section, QStringLiteral("Buffered"), rcb->Buffered);
    rcb->TrgOps = readNumber(section, QStringLiteral("TrgOps"), rcb->TrgOps);
    rcb->Options = readNumber(section, QStringLiteral("Options"), rcb->Options);
    rcb->BufTm = readNumber(section, QStringLiteral("BufTm"), rcb->BufTm);
    rcb->IntgPd = readNumber(section, QStringLiteral("IntgPd"), rcb->IntgPd);
}

void TModelLoader::GOOSE(const QString& section)
{
    TGOOSE* goose = controlBlock(m_model.GOOSEs, section);
    if (!goose)
        return;
    goose->GoID = readText(section, QStringLiteral("GoID"), goose->GoID);
    goose->VlanPrio = readNumber(section, QStringLiteral("VlanPrio"), goose->VlanPrio);
    goose->VlanId = readNumber(section, QStringLiteral("VlanId"), goose->VlanId);
    // The address is checked after reading, so a lower-case one is stored in upper case, and one
    // of another form is replaced by the default instead of being kept.
    const QString address = IECCheckedMacAddress(readText(section, QStringLiteral("DstAddr"), goose->DstAddr));
    goose->DstAddr = address.isEmpty() ? TGOOSE::kDefaultDstAddr : address;
    goose->If = readNumber(section, kIf, goose->If);
    goose->AppId = readNumber(section, kAppId, goose->AppId);
    goose->RetrStb = readNumber(section, QStringLiteral("RetrStb"), goose->RetrStb);
    goose->RetrEvent = readNumber(section, QStringLiteral("RetrEvent"), goose->RetrEvent);
    goose->RetrCnt = readNumber(section, QStringLiteral("RetrCnt"), goose->RetrCnt);
    goose->Enable = m_ini.ReadBool(section, QStringLiteral("Enable"), goose->Enable);
}

// If is a 32-bit field here but 8 bits wide in TGOOSE, so the same key is held to a different
// range in the two kinds.
void TModelLoader::SUBGSE(const QString& section)
{
    TSUBGSE* sub = controlBlock(m_model.SUBGSEs, section);
    if (!sub)
        return;
    sub->If = readNumber(section, kIf, sub->If);
    sub->AppId = readNumber(section, kAppId, sub->AppId);
}

} // namespace

// A name's place is its Mode less one: place 3, "test/blocked", is Mode 4. SetNodeModeIndex takes
// its upper limit from this list, while TModelLoader::Node has the limit 5 written out, so the two
// must change together.
const QStringList& IECModeNames()
{
    static const QStringList names{QStringLiteral("on"), QStringLiteral("blocked"), QStringLiteral("test"),
                                   QStringLiteral("test/blocked"), QStringLiteral("off")};
    return names;
}

// The order is the bit order of TrgOps: the default 1 is "Data changed" alone, and 9 is that and
// "Integrity". The editor unpacks five bits, as many as there are names.
const QStringList& RCBTriggerNames()
{
    static const QStringList names{QStringLiteral("Data changed"), QStringLiteral("Quality changed"),
                                   QStringLiteral("Data update"), QStringLiteral("Integrity"),
                                   QStringLiteral("General interrogation")};
    return names;
}

// Eight names for the low eight bits of Options. A value of 129, bits 0 and 7, stands for
// "Sequence number" and "Configuration Revision".
const QStringList& RCBOptionNames()
{
    static const QStringList names{QStringLiteral("Sequence number"),      QStringLiteral("Report Time Stamp"),
                                   QStringLiteral("Reason for inclusion"), QStringLiteral("Dataset Name"),
                                   QStringLiteral("Data reference"),       QStringLiteral("Buffer Overflow"),
                                   QStringLiteral("Entry Id"),             QStringLiteral("Configuration Revision")};
    return names;
}

// No entry is the beginning of another, so a node name matches at most one class. The order also
// settles the order of OfferedNodeNames.
const QStringList& IECNodeClasses()
{
    static const QStringList classes{
        QStringLiteral("LLN0"), QStringLiteral("LPHD1"), QStringLiteral("XCBR"), QStringLiteral("MMXU"),
        QStringLiteral("MMTR"), QStringLiteral("MSQI"),  QStringLiteral("MMXN"), QStringLiteral("MMTN"),
        QStringLiteral("CSWI"), QStringLiteral("CILO"),  QStringLiteral("GGIO")};
    return classes;
}

// The match is case-sensitive and at the beginning only: "MMXU2" gives "MMXU", while "LPHD" gives
// nothing because that class's text includes its digit.
QString IECNodeClassOf(const QString& nodeName)
{
    for (const QString& nodeClass : IECNodeClasses()) {
        if (nodeName.startsWith(nodeClass))
            return nodeClass;
    }
    return {};
}

// Expects the class itself, not a node's name, so callers go through IECNodeClassOf first. The
// lists are static, which lets a reference be returned, also for the empty one.
const QStringList& IECClassAttributes(const QString& nodeClass)
{
    static const QStringList lln0{
        "Mod.stVal",          "Beh.stVal",          "Health.stVal",          "Loc.stVal",
        "LocSta.stVal",       "Oper.ctlVal",        "Oper.origin.orCat",     "Mod.Oper.origin.orIdent",
        "Mod.Oper.ctlNum",    "Mod.Oper.T",         "Mod.Oper.Test",         "Mod.Oper.Check",
        "LocSta.Oper.ctlVal", "LocSta.Oper.origin.orCat", "LocSta.Oper.origin.orIdent", "LocSta.Oper.ctlNum",
        "LocSta.Oper.T",      "LocSta.Oper.Test",   "LocSta.Oper.Check",     "Mod.ctlModel",
        "LocSta.ctlModel",    "NamPlt.vendor",      "NamPlt.swRev",          "NamPlt.d",
        "NamPlt.configRev",   "NamPlt.ldNs",        "Mod.blkEna",            "Beh.blkEna",
        "Health.blkEna",      "Loc.blkEna",         "LocSta.blkEna"};
    static const QStringList lphd1{
        "PhyHealth.stVal",    "Proxy.stVal",          "Sim.stVal",              "WrmStr.stVal",
        "WacTrg.stVal",       "PwrSupAlm.stVal",      "RsStat.stVal",           "Sim.Oper.ctlVal",
        "Sim.Oper.origin.orCat", "Sim.Oper.origin.orIdent", "Sim.Oper.ctlNum",  "Sim.Oper.T",
        "Sim.Oper.Test",      "Sim.Oper.Check",       "RsStat.Oper.ctlVal",     "RsStat.Oper.origin.orCat",
        "RsStat.Oper.origin.orIdent", "RsStat.Oper.ctlNum", "RsStat.Oper.T",    "RsStat.Oper.Test",
        "RsStat.Oper.Check",  "Sim.ctlModel",         "RsStat.ctlModel",        "PhyNam.vendor",
        "PhyNam.hwRev",       "PhyNam.swRev",         "PhyNam.model",           "PhyHealth.blkEna",
        "Proxy.blkEna",       "Sim.blkEna",           "WrmStr.blkEna",          "WacTrg.blkEna",
        "PwrSupAlm.blkEna",   "RsStat.blkEna"};
    static const QStringList none;
    if (nodeClass == QLatin1String("LLN0"))
        return lln0;
    if (nodeClass == QLatin1String("LPHD1"))
        return lphd1;
    return none;
}

QString IECCheckedMacAddress(const QString& text)
{
    const QString address = text.toUpper();
    if (address.size() != 17)
        return {};
    // Six pairs and five dashes make the 17 characters, with the dashes at places 2, 5, 8, 11 and
    // 14, where i % 3 is 2. "01:0C:CD:01:00:00" has the length but fails at place 2.
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        const bool dash = i % 3 == 2;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return {};
    }
    return address;
}

// A line break inside a value would end its key line, and the rest would be read as a line of its
// own. An empty value fits.
bool IECValueFits(const QString& value)
{
    return std::none_of(value.begin(), value.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
}

bool IECAttributeNameFits(const QString& name)
{
    // One pass over the characters: a save checks every attribute of the
    // model.
    // The INI class trims control characters as blanks, QString spaces.
    const auto blank = [](QChar c) { return c.unicode() <= 32 || c.isSpace(); };
    // The test for empty comes first because front() and back() need a character. Blanks inside
    // the name are allowed; those at its ends would be trimmed, and a leading "[" or ";" would
    // make the line a section or a comment.
    if (name.isEmpty() || blank(name.front()) || blank(name.back()) || name.front() == u'['
        || name.front() == u';')
        return false;
    // The key ends at the first "=", so a name holding one would come back shortened, with its
    // rest in the signal.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c == u'=' || c == u'\r' || c == u'\n'; }))
        return false;
    // Written as an attribute, "name" or "MODE" would be taken by the loader for the node's own
    // key.
    return !sameKey(name, kName) && !sameKey(name, kMode);
}

// Destroys the items, so pointers got from Item or Find end here. The editor drops its pointer to
// the shown node before it loads.
void TIEC61850ServerModel::Clear()
{
    LogicalNodes.Clear();
    DataSets.Clear();
    RCBs.Clear();
    GOOSEs.Clear();
    SUBGSEs.Clear();
}

void TIEC61850ServerModel::Load(const QString& text)
{
    Clear();
    TV730IniFile ini;
    // Empty lines, which only normalising would drop, read as no key.
    if (isNormal(text))
        ini.SetText(text);
    else
        LoadMemIniFromText(text, &ini, true);
    using TLoad = void (TModelLoader::*)(const QString&);
    // Prefixes are in upper case because they are compared with the upper-cased section name. None
    // is the beginning of another, so their order does not matter. They must match the kind names
    // Save writes, apart from case.
    static const std::pair<QString, TLoad> kinds[] = {
        {QStringLiteral("LOGICALNODE"), &TModelLoader::Node}, {QStringLiteral("DATASET"), &TModelLoader::DataSet},
        {QStringLiteral("RCB"), &TModelLoader::RCB},          {QStringLiteral("GOOSE"), &TModelLoader::GOOSE},
        {QStringLiteral("SUBGSE"), &TModelLoader::SUBGSE}};
    TModelLoader loader(*this, ini);
    const QStringList sections = ini.ReadSections();
    // A repeated section name reads as its first section, which was taken.
    QSet<QString> seen;
    seen.reserve(sections.size());
    for (const QString& section : sections) {
        const QString upper = section.toUpper();
        // QSet's insert does not tell whether the value was new, so the size before and after
        // does. "[RCB0]" and "[rcb0]" count as one section.
        const qsizetype before = seen.size();
        seen.insert(upper);
        if (seen.size() == before)
            continue;
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const auto& entry) { return upper.startsWith(entry.first); });
        // A section of no known kind is passed over. The name goes on in its own spelling.
        if (kind != std::end(kinds))
            (loader.*kind->second)(section);
    }
}

// Items are numbered by their place in the list, so a section's number may differ from the one it
// was loaded with; an item is known by its Name key.
QString TIEC61850ServerModel::Save() const
{
    // Room for the attribute lines, the bulk of a large model, at once.
    qsizetype size = 0;
    for (int n = 0; n < LogicalNodes.Count(); ++n) {
        for (const TLNTag& tag : LogicalNodes.Item(n)->Tags)
            size += tag.Attribute.size() + tag.Signal.size() + 3;
    }
    QString text;
    // The 3 counted above for each attribute stands for "=", CR and LF, and 64 characters an item
    // are set aside for its other lines. A text that outgrows this is still written whole, at the
    // cost of a new allocation.
    text.reserve(size + 64 * qsizetype(ItemCount()));
    for (int n = 0; n < LogicalNodes.Count(); ++n) {
        const TLogicalNode& node = *LogicalNodes.Item(n);
        TSectionWriter section(text, kNodeKind, n);
        section.Put(kName, node.Name);
        section.Put(kMode, qint64(node.Mode));
        for (const TLNTag& tag : node.Tags) {
            // Tags may hold rows not filled in yet, since the editor lets an empty attribute
            // through; the empty name fails the test here.
            if (IECAttributeNameFits(tag.Attribute) && IECValueFits(tag.Signal))
                section.Put(tag.Attribute, tag.Signal);
        }
    }
    for (int n = 0; n < DataSets.Count(); ++n) {
        const TIECDataSet& set = *DataSets.Item(n);
        TSectionWriter section(text, kDataSetKind, n);
        section.Put(kName, set.Name);
        // The key is the member's place, counted from 0. It keeps the keys apart, and the order of
        // the lines is what restores the list.
        for (qsizetype m = 0; m < set.Members.size(); ++m)
            section.Put(QString::number(m), set.Members.at(m));
    }
    for (int n = 0; n < RCBs.Count(); ++n) {
        const TRCB& rcb = *RCBs.Item(n);
        TSectionWriter section(text, kRCBKind, n);
        section.Put(kName, rcb.Name);
        section.Put(kParent, rcb.Parent);
        section.Put(kDataSet, rcb.DataSet);
        section.Put(QStringLiteral("RptId"), rcb.RptId);
        section.Put(QStringLiteral("Buffered"), rcb.Buffered);
        section.Put(kConfRev, qint64(rcb.ConfRev));
        section.Put(QStringLiteral("TrgOps"), qint64(rcb.TrgOps));
        section.Put(QStringLiteral("Options"), qint64(rcb.Options));
        section.Put(QStringLiteral("BufTm"), qint64(rcb.BufTm));
        section.Put(QStringLiteral("IntgPd"), qint64(rcb.IntgPd));
    }
    for (int n = 0; n < GOOSEs.Count(); ++n) {
        const TGOOSE& goose = *GOOSEs.Item(n);
        TSectionWriter section(text, kGOOSEKind, n);
        section.Put(kName, goose.Name);
        section.Put(kParent, goose.Parent);
        section.Put(kDataSet, goose.DataSet);
        section.Put(QStringLiteral("GoID"), goose.GoID);
        section.Put(kConfRev, qint64(goose.ConfRev));
        section.Put(QStringLiteral("VlanPrio"), qint64(goose.VlanPrio));
        section.Put(QStringLiteral("VlanId"), qint64(goose.VlanId));
        section.Put(QStringLiteral("DstAddr"), goose.DstAddr);
        section.Put(kIf, qint64(goose.If));
        section.Put(kAppId, qint64(goose.AppId));
        section.Put(QStringLiteral("RetrStb"), qint64(goose.RetrStb));
        section.Put(QStringLiteral("RetrEvent"), qint64(goose.RetrEvent));
        section.Put(QStringLiteral("RetrCnt"), qint64(goose.RetrCnt));
        section.Put(QStringLiteral("Enable"), goose.Enable);
    }
    for (int n = 0; n < SUBGSEs.Count(); ++n) {
        const TSUBGSE& sub = *SUBGSEs.Item(n);
        TSectionWriter section(text, kSUBGSEKind, n);
        section.Put(kName, sub.Name);
        section.Put(kParent, sub.Parent);
        section.Put(kDataSet, sub.DataSet);
        section.Put(kConfRev, qint64(sub.ConfRev));
        section.Put(kIf, qint64(sub.If));
        section.Put(kAppId, qint64(sub.AppId));
    }
    return text;
}

int TIEC61850ServerModel::ItemCount() const
{
    return LogicalNodes.Count() + DataSets.Count() + RCBs.Count() + GOOSEs.Count() + SUBGSEs.Count();
}

QStringList TIEC61850ServerModel::OfferedNodeNames() const
{
    QStringList offered;
    // Nodes are counted by class, so names that begin with no known class play no part. An empty
    // model offers eleven names, from "LLN0", "LPHD1" and "XCBR1" to "GGIO1".
    for (const QString& nodeClass : IECNodeClasses()) {
        int count = 0;
        for (int n = 0; n < LogicalNodes.Count(); ++n) {
            if (IECNodeClassOf(LogicalNodes.Item(n)->Name) == nodeClass)
                ++count;
        }
        // These two class texts already end in their digit, so they are offered as they stand,
        // without a number.
        const bool single = nodeClass == QLatin1String("LLN0") || nodeClass == QLatin1String("LPHD1");
        if (!single)
            offered << nodeClass + QString::number(count + 1);
        else if (count == 0)
            offered << nodeClass;
    }
    return offered;
}
