/*
 * Stands between the tabs of an editor and the server model: it keeps one selected place per tab,
 * asks for names and copies fields both ways. The attributes of the selected logical node are
 * edited in a table, and each post copies all its rows back into the node through syncNode.
 * m_shownNode says which node the rows belong to, and is null while the table is cleared or
 * filled. The other kinds are read into field structs and stored whole, with data sets given as
 * places in a list of choices. PrepareTab makes that list, so it must run before a tab's fields
 * are read or stored.
 */
#include "IEC61850SlaveMapEditor.h"

#include "TagSetTable.h"

#include <algorithm>

// The field name that ties the table column to the code: BuildColumns creates it, showNode fills
// it and syncNode reads it.
const QString TIEC61850SlaveMapEditor::kNodeField = QStringLiteral("IECTag");
// Storing a control block writes this as its Parent, so another parent from a loaded text lasts
// only until the block is first stored.
const QString TIEC61850SlaveMapEditor::kParentEntry = QStringLiteral("LLN0");
const QString TIEC61850SlaveMapEditor::kUnfitNameText = QStringLiteral("Название не может содержать перевод строки!");
// Lists for the user the conditions IECAttributeNameFits tests, so the two should change together.
const QString TIEC61850SlaveMapEditor::kUnfitAttributeText = QStringLiteral(
    "Недопустимое название атрибута: оно не может содержать \"=\" и перевод строки, начинаться с \"[\" или \";\", "
    "иметь пробелы по краям или быть Name или Mode!");
const QString TIEC61850SlaveMapEditor::kUnfitSignalText =
    QStringLiteral("Сигнал не может содержать перевод строки!");

// The texts of adding, renaming and deleting one kind of item.
struct TIEC61850SlaveMapEditor::TKindTexts
{
    // The first five texts are empty for logical nodes, which AddItem and RenameItem refuse.
    // DeleteQuestion ends in a blank because the item's name is put right after it.
    QString AddCaption;
    QString AddPrompt;
    QString RenameCaption;
    QString RenamePrompt;
    QString Taken;
    QString DeleteQuestion;
};

namespace {

// The value is limited in 64 bits before it is narrowed. high must lie between 0 and the largest
// qint32: with 7, an input of -3 gives 0 and 9 gives 7.
qint32 clamped(qint64 value, qint64 high)
{
    return qint32(std::clamp<qint64>(value, 0, high));
}

// Check i becomes bit i, so the first and fourth of five checks give 1 + 8 = 9. N may be at most
// 16, the width of the result.
template <size_t N>
quint16 bitsOf(const std::array<bool, N>& checks)
{
    quint16 bits = 0;
    for (size_t i = 0; i < N; ++i) {
        if (checks[i])
            bits |= quint16(1u << i);
    }
    return bits;
}

// The reverse of bitsOf for the N lowest bits; higher ones are not carried. With five checks, 33
// sets only the first one, and packing them again gives 1.
template <size_t N>
std::array<bool, N> checksOf(quint16 bits)
{
    std::array<bool, N> checks{};
    for (size_t i = 0; i < N; ++i)
        checks[i] = (bits >> i) & 1u;
    return checks;
}

} // namespace

// The texts are static, so the reference stays good after the call. SUBGSE leaves the switch for
// the last return, which gives the function a result on every path.
const TIEC61850SlaveMapEditor::TKindTexts& TIEC61850SlaveMapEditor::textsOf(TIECTab tab)
{
    static const TKindTexts node{{}, {}, {}, {}, {}, QStringLiteral("Вы действительно хотите удалить логический узел ")};
    static const TKindTexts dataSet{QStringLiteral("Новый Data Set"),
                                    QStringLiteral("Введите название нового набора данных"),
                                    QStringLiteral("Смена названия Data Set"),
                                    QStringLiteral("Введите новое название набора данных"),
                                    QStringLiteral("Такой набор данных уже есть!"),
                                    QStringLiteral("Вы действительно хотите удалить набор данных ")};
    static const TKindTexts rcb{QStringLiteral("Новый RCB"),
                                QStringLiteral("Введите название нового отчета"),
                                QStringLiteral("Смена названия RCB"),
                                QStringLiteral("Введите новое название отчета"),
                                QStringLiteral("Такой отчет уже есть!"),
                                QStringLiteral("Вы действительно хотите удалить отчет ")};
    static const TKindTexts goose{QStringLiteral("Новый GOOSE"),
                                  QStringLiteral("Введите название нового GOOSE"),
                                  QStringLiteral("Смена названия GOOSE"),
                                  QStringLiteral("Введите новое название GOOSE"),
                                  QStringLiteral("Такой GOOSE уже есть!"),
                                  QStringLiteral("Вы действительно хотите удалить GOOSE ")};
    static const TKindTexts subgse{QStringLiteral("Новый SUBGSE"),
                                   QStringLiteral("Введите название нового SUBGSE"),
                                   QStringLiteral("Смена названия SUBGSE"),
                                   QStringLiteral("Введите новое название SUBGSE"),
                                   QStringLiteral("Такой SUBGSE уже есть!"),
                                   QStringLiteral("Вы действительно хотите удалить SUBGSE ")};
    switch (tab) {
    case TIECTab::LogicalNode:
        return node;
    case TIECTab::DataSet:
        return dataSet;
    case TIECTab::RCB:
        return rcb;
    case TIECTab::GOOSE:
        return goose;
    case TIECTab::SUBGSE:
        break;
    }
    return subgse;
}

TIEC61850SlaveMapEditor::TIEC61850SlaveMapEditor(TTagSetTable& nodeTable, IIECMapQuestions& questions)
    : m_table(nodeTable), m_questions(questions)
{
    // The handlers hold this object's address, so the editor must stay where it is while they are
    // set. The first two answer whether a typed text is accepted; the third carries posted rows
    // into the model.
    m_table.OnTextTyped = [this](const QString& field, const QString& text) { return typeAttribute(field, text); };
    m_table.OnTagTyped = [this](const QString& text) { return typeSignal(text); };
    m_table.OnPosted = [this] { syncNode(); };
}

TIEC61850SlaveMapEditor::~TIEC61850SlaveMapEditor()
{
    // The table is held by reference and can live on, and a handler left in it would call into a
    // destroyed editor. The table itself must still exist here.
    m_table.OnTextTyped = nullptr;
    m_table.OnTagTyped = nullptr;
    m_table.OnPosted = nullptr;
}

// Sets up the fields the other methods reach by name, so it has to be done before a node is shown
// in the table.
void TIEC61850SlaveMapEditor::BuildColumns(TTagSetTable& table)
{
    const int band = table.AddBand(QStringLiteral("Список элементов"), true);
    table.AddTextColumn(band, kNodeField, true, Qt::AlignLeft, QStringLiteral("Сигнал IEC61850"));
    table.AddTagColumn(band, QStringLiteral("Сигнал"));
}

bool TIEC61850SlaveMapEditor::LoadMap(const QString& text)
{
    // Loading destroys the old nodes, so the pointer goes first. Should clearing the table cause a
    // post, syncNode then finds no node and writes nothing.
    m_shownNode = nullptr;
    m_table.Clear();
    m_model.Load(text);
    // No tab has a selection after a load; PrepareTab picks the first item when its tab is
    // prepared.
    m_selected.fill(-1);
    return true;
}

QString TIEC61850SlaveMapEditor::SaveMap()
{
    // A row still being edited is not in the model yet. Posting it runs syncNode, so the text
    // holds what the user typed last.
    m_table.GetDataSet().Post();
    return m_model.Save();
}

// Places in the result are places in the model's list, which is why the selection can be used with
// both. Items that share a name keep separate entries.
QStringList TIEC61850SlaveMapEditor::Names(TIECTab tab) const
{
    switch (tab) {
    case TIECTab::LogicalNode:
        return m_model.LogicalNodes.Names();
    case TIECTab::DataSet:
        return m_model.DataSets.Names();
    case TIECTab::RCB:
        return m_model.RCBs.Names();
    case TIECTab::GOOSE:
        return m_model.GOOSEs.Names();
    case TIECTab::SUBGSE:
        break;
    }
    return m_model.SUBGSEs.Names();
}

void TIEC61850SlaveMapEditor::PrepareTab(TIECTab tab)
{
    // Done before the lists are made, so an attribute just typed is already in its node when the
    // tree copies the names.
    m_table.GetDataSet().Post();
    switch (tab) {
    case TIECTab::LogicalNode:
        m_nodeMenu = m_model.OfferedNodeNames();
        break;
    case TIECTab::DataSet:
        // The tree is a copy, built afresh at each call; it does not follow later changes to the
        // nodes.
        m_nodeTree.clear();
        for (int n = 0; n < m_model.LogicalNodes.Count(); ++n) {
            const TLogicalNode& node = *m_model.LogicalNodes.Item(n);
            TIECNodeEntry entry{node.Name, {}};
            for (const TLNTag& tag : node.Tags)
                entry.Attributes << tag.Attribute;
            m_nodeTree.push_back(std::move(entry));
        }
        break;
    default:
        // A copy of the names as they are now. After a data set is added, renamed or deleted, the
        // tab must be prepared again before its indexes are right.
        m_dataSetChoices[size_t(tab)] = m_model.DataSets.Names();
        break;
    }
    // Keeps an existing selection, and takes the first item when there is none but the list has
    // something.
    if (Selected(tab) < 0 && !Names(tab).isEmpty())
        Select(tab, 0);
}

void TIEC61850SlaveMapEditor::Select(TIECTab tab, int index)
{
    // Must come before the switch, while m_shownNode is still the node whose row is being edited.
    m_table.GetDataSet().Post();
    // A place outside the list becomes -1, "nothing selected". For logical nodes showNode then
    // empties the table.
    if (index < 0 || index >= Names(tab).size())
        index = -1;
    m_selected[size_t(tab)] = index;
    if (tab == TIECTab::LogicalNode)
        showNode(index);
}

// ---- Adding, renaming, deleting ---------------------------------------------------

bool TIEC61850SlaveMapEditor::nameTaken(TIECTab tab, const QString& name) const
{
    return Names(tab).contains(name);
}

bool TIEC61850SlaveMapEditor::askName(TIECTab tab, const QString& caption, const QString& prompt, QString& name)
{
    // Cancelling and an empty name both end without a message, while a taken name or one with a
    // line break is reported. name is both the text offered and the answer.
    if (!m_questions.InputText(caption, prompt, name) || name.isEmpty())
        return false;
    if (nameTaken(tab, name)) {
        m_questions.ShowError(textsOf(tab).Taken);
        return false;
    }
    if (!IECValueFits(name)) {
        m_questions.ShowError(kUnfitNameText);
        return false;
    }
    return true;
}

void TIEC61850SlaveMapEditor::addItem(TIECTab tab, const QString& name)
{
    switch (tab) {
    case TIECTab::LogicalNode:
        m_model.LogicalNodes.Add(name);
        break;
    case TIECTab::DataSet:
        m_model.DataSets.Add(name);
        break;
    case TIECTab::RCB:
        m_model.RCBs.Add(name);
        break;
    case TIECTab::GOOSE:
        m_model.GOOSEs.Add(name);
        break;
    case TIECTab::SUBGSE:
        m_model.SUBGSEs.Add(name);
        break;
    }
    // Items are added at the end, so the last place is the new one. Select posts the open row
    // first; the node shown until now has not moved, because the list holds its items by pointer.
    Select(tab, int(Names(tab).size()) - 1);
}

bool TIEC61850SlaveMapEditor::AddItem(TIECTab tab)
{
    const TKindTexts& texts = textsOf(tab);
    QString name;
    // Logical nodes are not named by a question; they come through AddNode.
    if (tab == TIECTab::LogicalNode || !askName(tab, texts.AddCaption, texts.AddPrompt, name))
        return false;
    addItem(tab, name);
    return true;
}

void TIEC61850SlaveMapEditor::AddNode(const QString& name)
{
    addItem(TIECTab::LogicalNode, name);
    // Rebuilt because the counts have changed: "LLN0" leaves the menu once it is added. The name
    // is used before this, so it may refer to an entry of the old menu.
    m_nodeMenu = m_model.OfferedNodeNames();
}

bool TIEC61850SlaveMapEditor::RenameItem(TIECTab tab)
{
    const int index = Selected(tab);
    if (tab == TIECTab::LogicalNode || index < 0)
        return false;
    // A copy, since the item's name is overwritten below and the old one is still needed to find
    // the references.
    const QString old = Names(tab).at(index);
    QString name = old;
    const TKindTexts& texts = textsOf(tab);
    // An unchanged name leaves here quietly; further down it would be found in the list and
    // reported as taken.
    if (!m_questions.InputText(texts.RenameCaption, texts.RenamePrompt, name) || name.isEmpty() || name == old)
        return false;
    if (nameTaken(tab, name)) {
        m_questions.ShowError(texts.Taken);
        return false;
    }
    if (!IECValueFits(name)) {
        m_questions.ShowError(kUnfitNameText);
        return false;
    }
    switch (tab) {
    case TIECTab::DataSet:
        m_model.DataSets.Item(index)->Name = name;
        // Control blocks point at a data set by name only, so they must be changed along with it.
        renameReferences(old, name);
        break;
    case TIECTab::RCB:
        m_model.RCBs.Item(index)->Name = name;
        break;
    case TIECTab::GOOSE:
        m_model.GOOSEs.Item(index)->Name = name;
        break;
    default:
        m_model.SUBGSEs.Item(index)->Name = name;
        break;
    }
    return true;
}

// A report or GOOSE naming the old name would point at nothing.
void TIEC61850SlaveMapEditor::renameReferences(const QString& from, const QString& to)
{
    // The three lists hold unrelated types, but each of them has a DataSet field, which is all
    // this needs. Names are compared exactly.
    const auto follow = [&](auto& list) {
        for (int i = 0; i < list.Count(); ++i) {
            if (list.Item(i)->DataSet == from)
                list.Item(i)->DataSet = to;
        }
    };
    follow(m_model.RCBs);
    follow(m_model.GOOSEs);
    follow(m_model.SUBGSEs);
}

void TIEC61850SlaveMapEditor::deleteItem(TIECTab tab, int index)
{
    switch (tab) {
    case TIECTab::LogicalNode:
        // The node is about to be destroyed. The pointer goes before the table is cleared and the
        // node removed, so that no post can write through it.
        m_shownNode = nullptr;
        m_table.Clear();
        m_model.LogicalNodes.RemoveAt(index);
        // LLN0 and LPHD1 are offered again once theirs is gone.
        m_nodeMenu = m_model.OfferedNodeNames();
        break;
    case TIECTab::DataSet:
        m_model.DataSets.RemoveAt(index);
        break;
    case TIECTab::RCB:
        m_model.RCBs.RemoveAt(index);
        break;
    case TIECTab::GOOSE:
        m_model.GOOSEs.RemoveAt(index);
        break;
    case TIECTab::SUBGSE:
        m_model.SUBGSEs.RemoveAt(index);
        break;
    }
}

bool TIEC61850SlaveMapEditor::DeleteItem(TIECTab tab)
{
    const int index = Selected(tab);
    if (index < 0)
        return false;
    // Ends an open row edit before the question, so the answer "no" leaves the typed row in the
    // node.
    m_table.GetDataSet().Post();
    if (!m_questions.AskYesNo(textsOf(tab).DeleteQuestion + Names(tab).at(index) + QStringLiteral(" ?")))
        return false;
    deleteItem(tab, index);
    // The place would now mean the next item or none. No neighbour is chosen here; PrepareTab or
    // Select does that.
    m_selected[size_t(tab)] = -1;
    return true;
}

// ---- Logical Node tab ---------------------------------------------------------------

void TIEC61850SlaveMapEditor::showNode(int index)
{
    // Stays null until the rows are in. Each Post below runs syncNode, which would otherwise
    // replace Tags while the loop walks it: after the first of three rows the node would be left
    // with one attribute.
    m_shownNode = nullptr;
    m_table.Clear();
    if (index < 0)
        return;
    TLogicalNode* node = m_model.LogicalNodes.Item(index);
    TTagSetDataSet& data = m_table.GetDataSet();
    for (const TLNTag& tag : node->Tags) {
        data.Append();
        m_table.SetFieldText(kNodeField, tag.Attribute);
        m_table.SetTag(tag.Signal);
        data.Post();
    }
    data.First();
    // From here on a post belongs to this node.
    m_shownNode = node;
}

// Builds the whole list anew from the rows, so their order and number carry over without tracking
// single changes. Runs on each post, and directly after a deletion. Rows with an empty attribute
// are carried too; Save leaves them out.
void TIEC61850SlaveMapEditor::syncNode()
{
    if (!m_shownNode)
        return;
    TTagSetDataSet& data = m_table.GetDataSet();
    // Field places are the same for all rows, so they are looked up once before the loop.
    const int attribute = data.FieldIndex(kNodeField);
    const int signal = data.FieldIndex(TTagSetTable::kTagField);
    TLNTags tags;
    tags.reserve(size_t(data.RecordCount()));
    for (int row = 0; row < data.RecordCount(); ++row)
        tags.push_back({data.Value(row, attribute).toString(), data.Value(row, signal).toString()});
    m_shownNode->Tags = std::move(tags);
}

// Mode counts from 1 and the list of names from 0: Mode 5, "off", is place 4. Without a shown node
// the result is -1.
int TIEC61850SlaveMapEditor::NodeModeIndex() const
{
    return m_shownNode ? m_shownNode->Mode - 1 : -1;
}

void TIEC61850SlaveMapEditor::SetNodeModeIndex(int index)
{
    // A place of -1, as for no choice, leaves the mode as it is.
    if (m_shownNode && index >= 0 && index < IECModeNames().size())
        m_shownNode->Mode = index + 1;
}

const QStringList& TIEC61850SlaveMapEditor::AttributeMenu() const
{
    // Without a shown node the empty class is passed, which gives the empty list.
    return IECClassAttributes(m_shownNode ? IECNodeClassOf(m_shownNode->Name) : QString());
}

void TIEC61850SlaveMapEditor::AddAttributeRow(const QString& attribute)
{
    if (!m_shownNode)
        return;
    TTagSetDataSet& data = m_table.GetDataSet();
    data.Append();
    m_table.SetFieldText(kNodeField, attribute);
    // Posting carries the new row into the node through syncNode, with no signal set yet.
    data.Post();
}

void TIEC61850SlaveMapEditor::DeleteAttributeRow()
{
    TTagSetDataSet& data = m_table.GetDataSet();
    if (!m_shownNode || data.IsEmpty())
        return;
    data.Delete();
    // OnPosted reports posts, and a deletion is not one, so the rows are copied back here.
    syncNode();
}

// Changes the attribute of the current row and leaves its signal alone. An empty table has no
// current row, so one is added instead.
void TIEC61850SlaveMapEditor::ChooseAttribute(const QString& attribute)
{
    if (!m_shownNode)
        return;
    if (m_table.GetDataSet().IsEmpty()) {
        AddAttributeRow(attribute);
        return;
    }
    m_table.SetFieldText(kNodeField, attribute);
    m_table.GetDataSet().Post();
}

QString TIEC61850SlaveMapEditor::QuotedSignal(const QString& text)
{
    QString quoted = text;
    if (!quoted.startsWith(u'\''))
        quoted.prepend(u'\'');
    // The size is tested because a lone quote both begins and ends the text and would pass as
    // complete. So abc and 'abc both become 'abc', and an empty text or a single ' becomes ''.
    if (quoted.size() < 2 || !quoted.endsWith(u'\''))
        quoted.append(u'\'');
    return quoted;
}

bool TIEC61850SlaveMapEditor::typeAttribute(const QString& fieldName, const QString& text)
{
    // Other fields and an empty text are let through. False refuses the typed text, after the
    // message has told why.
    if (fieldName.compare(kNodeField, Qt::CaseInsensitive) != 0 || text.isEmpty() || IECAttributeNameFits(text))
        return true;
    m_questions.ShowError(kUnfitAttributeText);
    return false;
}

bool TIEC61850SlaveMapEditor::typeSignal(const QString& text)
{
    if (!IECValueFits(text)) {
        m_questions.ShowError(kUnfitSignalText);
        return false;
    }
    // The editor hands back the shown text also when nothing was typed.
    if (text == m_table.GetFieldText(TTagSetTable::kTagTextField, {}))
        return true;
    // An emptied cell takes the signal away; quoting it would store a pair of quotes instead.
    if (text.isEmpty()) {
        m_table.SetTag({});
        return true;
    }
    // Typed text is kept as a quoted text, not as a tag name. That is why the unchanged text had
    // to be let go above: a shown tag name would be quoted and lose its tag. Both fields are
    // written so that what is shown agrees with what syncNode stores.
    const QString quoted = QuotedSignal(text);
    m_table.SetFieldText(TTagSetTable::kTagField, quoted);
    m_table.SetFieldText(TTagSetTable::kTagTextField, quoted);
    return true;
}

// ---- Data Set tab -------------------------------------------------------------------

template <class T>
T* TIEC61850SlaveMapEditor::selectedItem(const TIECItemList<T>& list, TIECTab tab) const
{
    // The list is const here but its items are not, since Item hands out a plain T*. The Store
    // methods and ShownDataSet change the model through the result, which is null without a
    // selection.
    const int index = Selected(tab);
    return index < 0 ? nullptr : list.Item(index);
}

TIECDataSet* TIEC61850SlaveMapEditor::ShownDataSet() const
{
    return selectedItem(m_model.DataSets, TIECTab::DataSet);
}

void TIEC61850SlaveMapEditor::AddMember(const QString& node, const QString& attribute)
{
    TIECDataSet* set = ShownDataSet();
    const QString member = node + u'.' + attribute;
    // A member already in the set is not added again. "LLN0" and "Mod.stVal" make
    // "LLN0.Mod.stVal".
    if (set && !set->Members.contains(member))
        set->Members << member;
}

void TIEC61850SlaveMapEditor::RemoveMember(int index)
{
    TIECDataSet* set = ShownDataSet();
    if (set && index >= 0 && index < set->Members.size())
        set->Members.removeAt(index);
}

// Returns where the member is afterwards, so the caller can keep it selected. Of three members,
// place 0 with step 1 gives 1, and place 2 with step 1 stays 2.
int TIEC61850SlaveMapEditor::MoveMember(int index, int step)
{
    TIECDataSet* set = ShownDataSet();
    if (!set || index < 0 || index >= set->Members.size())
        return index;
    const int to = index + step;
    if (to < 0 || to >= set->Members.size())
        return index;
    set->Members.move(index, to);
    return to;
}

// ---- RCB, GOOSE and SUBGSE tabs -----------------------------------------------------

QString TIEC61850SlaveMapEditor::dataSetOf(TIECTab tab, int index) const
{
    // An index outside the choices, such as -1, gives the empty name, the counterpart of
    // dataSetIndex.
    const QStringList& choices = DataSetChoices(tab);
    return index >= 0 && index < choices.size() ? choices.at(index) : QString();
}

int TIEC61850SlaveMapEditor::dataSetIndex(TIECTab tab, const QString& name) const
{
    // A name missing from the choices gives -1 just as an empty one does, and storing that index
    // writes an empty name.
    return name.isEmpty() ? -1 : int(DataSetChoices(tab).indexOf(name));
}

// Without a selected report the result is a struct with its default values.
TRCBFields TIEC61850SlaveMapEditor::RCBFields() const
{
    TRCBFields fields;
    if (const TRCB* rcb = selectedItem(m_model.RCBs, TIECTab::RCB)) {
        fields.DataSetIndex = dataSetIndex(TIECTab::RCB, rcb->DataSet);
        fields.RptId = rcb->RptId;
        fields.ConfRev = rcb->ConfRev;
        fields.Buffered = rcb->Buffered;
        fields.BufTm = rcb->BufTm;
        fields.IntgPd = rcb->IntgPd;
        fields.Triggers = checksOf<5>(rcb->TrgOps);
        fields.Options = checksOf<8>(rcb->Options);
    }
    return fields;
}

// Writes all fields together, so the caller should start from what RCBFields gave and change only
// what was edited.
void TIEC61850SlaveMapEditor::StoreRCB(const TRCBFields& fields)
{
    TRCB* rcb = selectedItem(m_model.RCBs, TIECTab::RCB);
    if (!rcb)
        return;
    rcb->Parent = kParentEntry;
    rcb->DataSet = dataSetOf(TIECTab::RCB, fields.DataSetIndex);
    // A text with a line break is dropped and the old one stays, while the remaining fields are
    // still stored.
    if (IECValueFits(fields.RptId))
        rcb->RptId = fields.RptId;
    rcb->ConfRev = clamped(fields.ConfRev, kMaxNumber);
    rcb->Buffered = fields.Buffered;
    rcb->BufTm = clamped(fields.BufTm, kMaxNumber);
    rcb->IntgPd = clamped(fields.IntgPd, kMaxNumber);
    rcb->TrgOps = bitsOf(fields.Triggers);
    rcb->Options = bitsOf(fields.Options);
}

TGOOSEFields TIEC61850SlaveMapEditor::GOOSEFields() const
{
    TGOOSEFields fields;
    if (const TGOOSE* goose = selectedItem(m_model.GOOSEs, TIECTab::GOOSE)) {
        fields.DataSetIndex = dataSetIndex(TIECTab::GOOSE, goose->DataSet);
        fields.GoID = goose->GoID;
        fields.ConfRev = goose->ConfRev;
        fields.VlanPrio = goose->VlanPrio;
        fields.VlanId = goose->VlanId;
        fields.AppId = goose->AppId;
        fields.Mac = goose->DstAddr;
        fields.RetrStb = goose->RetrStb;
        fields.RetrEvent = goose->RetrEvent;
        fields.RetrCnt = goose->RetrCnt;
        fields.If = goose->If;
        fields.Enable = goose->Enable;
    }
    return fields;
}

void TIEC61850SlaveMapEditor::StoreGOOSE(const TGOOSEFields& fields)
{
    TGOOSE* goose = selectedItem(m_model.GOOSEs, TIECTab::GOOSE);
    if (!goose)
        return;
    goose->Parent = kParentEntry;
    goose->DataSet = dataSetOf(TIECTab::GOOSE, fields.DataSetIndex);
    if (IECValueFits(fields.GoID))
        goose->GoID = fields.GoID;
    goose->ConfRev = clamped(fields.ConfRev, kMaxNumber);
    // Limited before the cast, since 300 cut to 8 bits would turn into 44.
    goose->VlanPrio = quint8(clamped(fields.VlanPrio, kMaxVlanPrio));
    goose->VlanId = quint16(clamped(fields.VlanId, kMaxVlanId));
    goose->AppId = quint16(clamped(fields.AppId, kMaxAppId));
    const QString address = IECCheckedMacAddress(fields.Mac);
    // An address of another form leaves the stored one in place, so DstAddr keeps the layout
    // SetMacByte counts on.
    if (!address.isEmpty())
        goose->DstAddr = address;
    goose->If = quint8(clamped(fields.If, 1));
    goose->RetrStb = clamped(fields.RetrStb, kMaxNumber);
    goose->RetrEvent = clamped(fields.RetrEvent, kMaxNumber);
    goose->RetrCnt = clamped(fields.RetrCnt, kMaxNumber);
    goose->Enable = fields.Enable;
}

bool TIEC61850SlaveMapEditor::SetMacByte(TGOOSEFields& fields, int byte, const QString& text)
{
    const TGOOSE* goose = selectedItem(m_model.GOOSEs, TIECTab::GOOSE);
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    // At most two hex digits keep the value within one byte. On refusal neither fields nor the
    // model is changed.
    if (!goose || (byte != 5 && byte != 6) || !ok || text.trimmed().size() > 2)
        return false;
    QString address = goose->DstAddr;
    // Byte n begins at (n - 1) * 3, so byte 5 is at 12 and byte 6 at 15. The value is padded to
    // two digits: "a" as byte 5 turns "01-0C-CD-01-00-00" into "01-0C-CD-01-0A-00".
    address.replace(byte == 5 ? 12 : 15, 2, QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
    fields.Mac = address;
    // The address is built from the stored one, so other text in fields.Mac is replaced. The
    // remaining fields are stored along with it and must be up to date.
    StoreGOOSE(fields);
    return true;
}

TSUBGSEFields TIEC61850SlaveMapEditor::SUBGSEFields() const
{
    TSUBGSEFields fields;
    if (const TSUBGSE* sub = selectedItem(m_model.SUBGSEs, TIECTab::SUBGSE)) {
        fields.DataSetIndex = dataSetIndex(TIECTab::SUBGSE, sub->DataSet);
        fields.ConfRev = sub->ConfRev;
        fields.AppId = sub->AppId;
        fields.If = sub->If;
    }
    return fields;
}

// Follows the same pattern as the other two Store methods. If needs no cast, being 32 bits wide
// here, but is held to 0 or 1 as well.
void TIEC61850SlaveMapEditor::StoreSUBGSE(const TSUBGSEFields& fields)
{
    TSUBGSE* sub = selectedItem(m_model.SUBGSEs, TIECTab::SUBGSE);
    if (!sub)
        return;
    sub->Parent = kParentEntry;
    sub->DataSet = dataSetOf(TIECTab::SUBGSE, fields.DataSetIndex);
    sub->ConfRev = clamped(fields.ConfRev, kMaxNumber);
    sub->AppId = quint16(clamped(fields.AppId, kMaxAppId));
    sub->If = clamped(fields.If, 1);
}
