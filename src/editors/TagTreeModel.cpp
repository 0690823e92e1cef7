/*
 * Presents a flat list of signal records to Qt views as a tree of devices, slots, groups and
 * signals, with three-state ticks, added columns, search and sorting. BuildTree makes the nodes in
 * one pass and links node and record both ways by raw pointers, so the list has to outlive the
 * tree built from it. Ticks reach the records at once, whereas edited descriptions and default
 * values stay in the nodes until SaveEdits. Cells are read through CellStyle, whose result also
 * feeds Find and the sort keys. Sorting moves the rows but keeps the built order in Order, and
 * edits in the sorted column start a zero-delay timer, so a burst of them costs one sort.
 */
#include "TagTreeModel.h"

#include "Globalv.h"
#include "WQDataModule.h"
#include "WQTagInfoList.h"

#include <QCollator>
#include <QFont>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace {

const QString kSystemCaption = QStringLiteral("Система");

// A record tick that is neither checked nor unchecked becomes "no state", which childrenState
// later turns into a mixed tick on the parent.
quint8 nodeCheckOf(quint8 recordCheck)
{
    switch (recordCheck) {
    case kTagChecked:
        return kNodeChecked;
    case kTagUnchecked:
        return kNodeUnchecked;
    default:
        return kNodeNoState;
    }
}

// What a signal's colSignal cell shows until edited.
QString signalText(const TWQTagInfo& record, bool editable, bool withUnits)
{
    // The user's description may be empty here; CellStyle then shows the record's own description
    // in its place.
    if (editable)
        return record.UserDescription;
    QString text = TagInfoDescription(record);
    if (withUnits && !record.UnitText().isEmpty())
        text += QStringLiteral(", ") + TagInfoUnitText(record, 0);
    return text;
}

} // namespace

// ---- Nodes -------------------------------------------------------------------

TTagTreeNode::TChildren& TTagTreeNode::MutableChildren()
{
    // Creates the node's store when there is none. Code that just reads goes through Children(),
    // so that leaves stay without one.
    return extra().Children;
}

std::vector<QVariant>& TTagTreeNode::MutableValues()
{
    return extra().Values;
}

QString TTagTreeNode::Text() const
{
    // While the follow flag is set the text is worked out from the record on every call, so
    // changes to the record show without copying. Record must be set by then, as it is not
    // checked.
    if (m_follows & kFollowText)
        return signalText(*Record, m_follows & kEditableText, m_follows & kTextWithUnits);
    return m_extra ? m_extra->Text : QString();
}

QString TTagTreeNode::DefValue() const
{
    if (m_follows & kFollowDefValue)
        return Record->DefaultValue;
    return m_extra ? m_extra->DefValue : QString();
}

QString TTagTreeNode::ColText() const
{
    return m_extra ? m_extra->ColText : QString();
}

QString TTagTreeNode::ListText() const
{
    return m_extra ? m_extra->ListText : QString();
}

int TTagTreeNode::ListImage() const
{
    // -1 stands for no image; data() draws an icon from 0 up.
    return m_extra ? m_extra->ListImage : -1;
}

TTagTreeNode::TExtra& TTagTreeNode::extra()
{
    if (!m_extra)
        m_extra = std::make_unique<TExtra>();
    return *m_extra;
}

void TTagTreeNode::SetText(const QString& text)
{
    // Following ends even when the new text is empty. Otherwise a description the user has cleared
    // would come back from the record.
    m_follows &= quint8(~kFollowText);
    // Nodes without a text of their own need no store.
    if (!text.isEmpty() || m_extra)
        extra().Text = text;
}

void TTagTreeNode::SetDefValue(const QString& value)
{
    m_follows &= quint8(~kFollowDefValue);
    if (!value.isEmpty() || m_extra)
        extra().DefValue = value;
}

void TTagTreeNode::SetColText(const QString& text)
{
    if (!text.isEmpty() || m_extra)
        extra().ColText = text;
}

void TTagTreeNode::SetList(int image, const QString& text)
{
    // Once a store exists, even -1 and an empty text have to be written, or the former image and
    // text would remain.
    if (image >= 0 || !text.isEmpty() || m_extra) {
        extra().ListImage = image;
        extra().ListText = text;
    }
}

void TTagTreeNode::FollowRecord(bool editable, bool withUnits)
{
    // Replaces all the flags at once, so a text or default value set on the node before gives way
    // to the record's. Children, added cells and list cells in the same store are kept.
    m_follows = kFollowText | kFollowDefValue | (editable ? kEditableText : 0) | (withUnits ? kTextWithUnits : 0);
    if (m_extra) {
        m_extra->Text.clear();
        m_extra->DefValue.clear();
    }
}

TTagTreeModel::TTagTreeModel(bool showUnits, bool editable, bool singleDevice, QObject* parent)
    : QAbstractItemModel(parent), m_showUnits(showUnits), m_singleDevice(singleDevice), m_editable(editable),
      m_signalCaption(QStringLiteral("Сигнал"))
{
    // m_top is the invisible parent of the top rows and corresponds to Qt's invalid index. The
    // visible system node is m_root, which may be null.
    m_top.Kind = TTagNodeKind::Root;
    // Starting a running timer just restarts it, so several edits in one turn of the event loop
    // lead to one sort. It also runs after setData has returned, when the caller is done with its
    // index.
    m_resortTimer.setSingleShot(true);
    m_resortTimer.setInterval(0);
    m_resortTimer.callOnTimeout(this, [this] { resort(); });
}

TTagTreeModel::~TTagTreeModel() = default;

void TTagTreeModel::SetEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Flags and the bold style depend on the switch, so all rows are announced. Which description
    // a node shows was settled by FollowRecord and is not changed here.
    notifySubtree(m_top);
}

void TTagTreeModel::SetCheckBoxes(bool on)
{
    if (m_checkBoxes == on)
        return;
    m_checkBoxes = on;
    notifySubtree(m_top);
}

void TTagTreeModel::SetTicksReadOnly(bool on)
{
    // Consulted by flags() and setData(), that is, for ticks set through the view; ToggleCheck
    // called directly still works.
    m_ticksReadOnly = on;
}

// ---- Building ----------------------------------------------------------------

TTagTreeNode* TTagTreeModel::addNode(TTagTreeNode* parent, TTagNodeKind kind, const QString& text, int image,
                                     const QString& nodeId)
{
    // Sends no row signals of its own: callers must be inside a model reset, as BuildTree is, or
    // bracket the call with beginInsertRows and endInsertRows, as AddHostNode does.
    TTagTreeNode* owner = parentOrTop(parent);
    auto node = std::make_unique<TTagTreeNode>();
    node->Kind = kind;
    node->Parent = owner;
    node->Row = int(owner->Children().size());
    node->Order = m_nextOrder++;
    node->SetText(text);
    node->NodeId = nodeId;
    node->ImageIndex = image;
    // Values grow when a cell is first written (hostCell): most nodes are
    // signals, whose cells are their records'.
    TTagTreeNode::TChildren& siblings = owner->MutableChildren();
    siblings.push_back(std::move(node));
    return siblings.back().get();
}

bool TTagTreeModel::isShown(TWQTagInfo& record, const TFilterWords& words) const
{
    // Signals of the system group pass the tick filter, the words and OnFilterTag alike, unless
    // ExclusiveMode is on.
    if (!ExclusiveMode && record.GroupIndex == kTagGroupSystem)
        return true;
    if (m_tickedOnly && record.CheckState != kTagChecked)
        return false;
    // Without words no text is made: a build looks at every signal.
    if (words.All.isEmpty() && words.Any.isEmpty() && words.Exclude.isEmpty())
        return !OnFilterTag || OnFilterTag(record);
    // Search words contain no spaces, so the space between the two descriptions keeps a word from
    // matching across their seam. Both sides are in lower case.
    const QString searchText = record.Description.toLower() + u' ' + record.UserDescription.toLower();
    const auto occurs = [&searchText](const QString& word) { return searchText.contains(word); };
    if (!words.Any.isEmpty() && std::none_of(words.Any.cbegin(), words.Any.cend(), occurs))
        return false;
    if (!std::all_of(words.All.cbegin(), words.All.cend(), occurs))
        return false;
    if (std::any_of(words.Exclude.cbegin(), words.Exclude.cend(), occurs))
        return false;
    return !OnFilterTag || OnFilterTag(record);
}

void TTagTreeModel::BuildTree(TWQTagInfoList* list)
{
    beginResetModel();
    // Closes the reset on every way out, including the early return for a null list and an
    // exception.
    const auto done = qScopeGuard([this] { endResetModel(); });
    m_top.MutableChildren().clear();
    m_root = nullptr;
    m_list = list;
    m_nextOrder = 0;
    // A sort still pending from the old tree is not needed, as the build sorts its own result at
    // the end.
    m_resortTimer.stop();

    // The caption names the filters in force: with both a text and the ticked-only filter it reads
    // "Сигналы (фильтр+отмеченные)".
    QStringList modes;
    if (!m_filterText.isEmpty())
        modes << QStringLiteral("фильтр");
    if (m_tickedOnly)
        modes << QStringLiteral("отмеченные");
    m_signalCaption = QStringLiteral("Сигналы (")
                      + (modes.isEmpty() ? QStringLiteral("все, без фильтра") : modes.join(u'+')) + u')';
    if (!list)
        return;

    // With a single device there is neither a system nor a device node: m_root stays null, and
    // slots and groups sit at the top level.
    if (!m_singleDevice)
        m_root = addNode(nullptr, TTagNodeKind::Root, kSystemCaption, kImageSystem, kSystemCaption);

    TFilterWords words;
    // The filter "pump +alarm +stop -spare" shows signals that contain "pump", at least one of
    // "alarm" and "stop", and no "spare".
    for (const QString& word : m_filterText.split(u' ', Qt::SkipEmptyParts)) {
        const QString lower = word.toLower();
        // A sign alone is no word: as an empty text it would occur everywhere.
        if (lower.startsWith(u'-') && lower.size() > 1)
            words.Exclude << lower.mid(1);
        else if (lower.startsWith(u'+') && lower.size() > 1)
            words.Any << lower.mid(1);
        else if (lower != u"-" && lower != u"+")
            words.All << lower;
    }

    // The pass compares a record with the last one shown, so records of one device, path and group
    // must be adjacent in the list; a group that returns later gets a second node. current is the
    // deepest device or slot node, previousLines the caption lines that led to it.
    const TWQTagInfo* previous = nullptr;
    QStringList previousLines;
    TTagTreeNode* current = nullptr;
    TTagTreeNode* group = nullptr;
    int currentGroup = -1;
    for (int i = 0; i < list->Count(); ++i) {
        TWQTagInfo& record = *list->GetItem(i);
        record.Node = nullptr;
        if (!isShown(record, words))
            continue;
        bool pathChanged = !previous || record.Path() != previous->Path();
        if (!m_singleDevice && (!previous || record.DevicePart() != previous->DevicePart())) {
            current = addNode(m_root, TTagNodeKind::Device, record.DeviceCaption(),
                              DeviceImageIndex(record.DevicePart()), record.DevicePart());
            previousLines.clear();
            currentGroup = -1;
            // The new device shows its own slots even where the previous
            // device's path was the same.
            pathChanged = !record.Path().isEmpty();
        }
        if (pathChanged) {
            const QStringList lines = record.DeviceCaption().split(u'\n');
            // The index of the last line in common from the top (0 for none).
            int common = 0;
            const int shared = int(std::min(lines.size(), previousLines.size()));
            if (shared > 0 && lines[0] == previousLines[0]) {
                while (common + 1 < shared && lines[common + 1] == previousLines[common + 1])
                    ++common;
            }
            // Climbs from the last slot to the deepest one both paths share. Going from D, A, B, C
            // to D, A, E gives common = 1 and up = 4 - 1 - 1 = 2, so current moves from C over B
            // to A, and E is added there. A slot at the top level has m_top as parent; null then
            // makes addNode use the top.
            for (int up = int(previousLines.size()) - common - 1; up > 0 && current; --up)
                current = current->Parent == &m_top ? nullptr : current->Parent;
            const QStringList pieces = record.Path().split(u'/');
            QString nodeId = record.DevicePart();
            for (int line = common + 1, level = 0; line < lines.size(); ++line, ++level) {
                nodeId += u'/' + (level < pieces.size() ? pieces[level] : QString());
                current = addNode(current, TTagNodeKind::Slot, lines[line], kImageSlot, nodeId);
            }
            previousLines = lines;
            // -1 means that no group is open: the new slot needs its own group node even when the
            // group index is the same as before.
            currentGroup = -1;
        }
        if (record.GroupIndex != currentGroup) {
            currentGroup = record.GroupIndex;
            // Device "D", path "A/B" and group 3 give the ID "D\A/B\G3"; with an empty path it is
            // "D\G3".
            const QString groupId = (record.Path().isEmpty() ? record.DevicePart()
                                                           : record.DevicePart() + u'\\' + record.Path())
                                    + QStringLiteral("\\G") + QString::number(currentGroup);
            group = addNode(current, TTagNodeKind::Group, TagInfoGroupName(record), GroupImageIndex(currentGroup),
                            groupId);
        }
        // With a single device the ID leaves the device out and is made of path, value name and
        // type code.
        const QString signalId = m_singleDevice
                                     ? record.Path() + u'\\' + record.ValueName() + u'\\' + record.TypeCode()
                                     : record.FullName;
        TTagTreeNode* node =
            addNode(group, TTagNodeKind::Signal, QString(), TagTypeImageIndex(record.TypeIndex), signalId);
        node->Check = nodeCheckOf(record.CheckState);
        // Record has to be set before FollowRecord, because from then on Text() and DefValue()
        // read through it.
        node->Record = &record;
        node->FollowRecord(m_editable, m_showUnits);
        record.Node = node;
        previous = &record;
    }
    // Ticks of groups, slots and devices can be worked out now that their children exist.
    for (auto& top : m_top.Children())
        updateBelow(*top);
    // Still inside the reset, so the rows can be reordered without layout signals.
    if (m_sortColumn >= 0)
        sortChildren(m_top);
}

// ---- Ticks -------------------------------------------------------------------

quint8 TTagTreeModel::childrenState(const TTagTreeNode& node) const
{
    // Needs at least one child. The node takes over its children's tick when they all agree: two
    // checked children give checked, one of each gives mixed, and a child without state gives
    // mixed as well.
    const quint8 first = node.Children().front()->Check;
    if (first == kNodeNoState || first == kNodeMixed)
        return kNodeMixed;
    for (const auto& child : node.Children()) {
        if (child->Check != first)
            return kNodeMixed;
    }
    return first;
}

quint8 TTagTreeModel::updateBelow(TTagTreeNode& node)
{
    // A leaf's own tick is the source and stays as it is; the other nodes are derived after their
    // children, from the bottom up.
    if (node.Children().empty())
        return node.Check;
    for (auto& child : node.Children())
        updateBelow(*child);
    node.Check = childrenState(node);
    // A record on a node with children follows the derived tick. A mixed one leaves the record's
    // last definite state alone, as the record gets just checked or unchecked here.
    if (node.Record && node.Check != kNodeMixed)
        node.Record->CheckState = node.Check == kNodeChecked ? kTagChecked : kTagUnchecked;
    return node.Check;
}

void TTagTreeModel::UpdateParentChecks()
{
    for (auto& top : m_top.Children())
        updateBelow(*top);
    // The ticks may have changed at any depth, so the whole tree is announced.
    notifySubtree(m_top);
}

// Sets everything below the node but not the node itself, which ToggleCheck has done already.
// notify is false when a root handler has dealt with the signals as a whole.
void TTagTreeModel::setSubtree(TTagTreeNode& node, quint8 check, bool notify)
{
    for (auto& child : node.Children()) {
        child->Check = check;
        if (child->Record) {
            child->Record->CheckState = check == kNodeChecked ? kTagChecked : kTagUnchecked;
            if (notify && OnTagChecked)
                OnTagChecked(*child->Record, check == kNodeChecked);
        }
        setSubtree(*child, check, notify);
    }
}

void TTagTreeModel::recomputeAncestors(TTagTreeNode& node)
{
    for (TTagTreeNode* parent = node.Parent; parent && parent != &m_top; parent = parent->Parent) {
        const quint8 state = childrenState(*parent);
        // A mixed child makes its parent mixed too, so the nodes above need no look at their other
        // children and the climb can end.
        if (state == kNodeMixed) {
            for (TTagTreeNode* above = parent; above && above != &m_top; above = above->Parent)
                above->Check = kNodeMixed;
            return;
        }
        parent->Check = state;
    }
}

void TTagTreeModel::ToggleCheck(const QModelIndex& index)
{
    TTagTreeNode* node = NodeOf(index);
    if (!node)
        return;
    // Everything but a checked node becomes checked, so a click on a mixed group ticks all of it
    // and the next click clears it.
    const bool checked = node->Check != kNodeChecked;
    const quint8 state = checked ? kNodeChecked : kNodeUnchecked;
    node->Check = state;
    if (node->Record)
        node->Record->CheckState = checked ? kTagChecked : kTagUnchecked;
    // Runs when the method ends, after recomputeAncestors, so views read finished ticks. Changes
    // can lie both above and below the node, so its whole top-level branch is announced;
    // notifySubtree leaves out the top row itself, hence the separate signal.
    const auto notify = qScopeGuard([this, node] {
        TTagTreeNode* top = node;
        while (top->Parent && top->Parent != &m_top)
            top = top->Parent;
        notifySubtree(*top);
        const QModelIndex topIndex = IndexOf(top);
        emit dataChanged(topIndex, topIndex.siblingAtColumn(columnCount() - 1));
    });
    if (node->Children().empty()) {
        if (node->Record && OnTagChecked)
            OnTagChecked(*node->Record, checked);
    } else {
        // For the system node the handler stands in for the calls per signal: it runs once and the
        // subtree is then set silently. Without a handler, the root is treated like any other
        // group.
        const std::function<void()>& rootHandler = checked ? OnCheckAll : OnUncheckAll;
        if (node == m_root && rootHandler) {
            rootHandler();
            setSubtree(*node, state, false);
        } else {
            if (OnBeginCheckGroup)
                OnBeginCheckGroup();
            // Closes the group even if OnTagChecked throws. It fires at the end of this block,
            // before the ticks of the ancestors are worked out.
            const auto end = qScopeGuard([this] {
                if (OnEndCheckGroup)
                    OnEndCheckGroup();
            });
            setSubtree(*node, state, true);
        }
    }
    recomputeAncestors(*node);
}

void TTagTreeModel::SaveEdits()
{
    ForEachNode([](TTagTreeNode& node) {
        if (node.Kind != TTagNodeKind::Signal || !node.Record)
            return;
        // A node without a definite tick leaves the record's state untouched.
        if (node.Check == kNodeChecked)
            node.Record->CheckState = kTagChecked;
        else if (node.Check == kNodeUnchecked)
            node.Record->CheckState = kTagUnchecked;
        // A text that follows the record stays as shown after the write.
        const QString text = node.Text();
        const QString value = node.DefValue();
        // Text and value were both taken before this write, since a node that follows its record
        // computes them from the very fields changed here.
        node.Record->UserDescription = text;
        node.Record->DefaultValue = value;
        // The new description can change what a following node computes. SetText then ends the
        // following and fixes the text the user saw.
        if (node.Text() != text)
            node.SetText(text);
    });
}

// ---- Find and nodes ------------------------------------------------------------

namespace {

// The node after this one in depth-first order; null after the last.
TTagTreeNode* nextNode(TTagTreeNode* node)
{
    if (!node->Children().empty())
        return node->Children().front().get();
    // Without children, the walk climbs until an ancestor has a next sibling and ends at m_top,
    // which has no parent. It relies on Row being the node's true position among its siblings.
    for (TTagTreeNode* at = node; at->Parent; at = at->Parent) {
        if (at->Row + 1 < int(at->Parent->Children().size()))
            return at->Parent->Children()[size_t(at->Row + 1)].get();
    }
    return nullptr;
}

} // namespace

QModelIndex TTagTreeModel::Find(const QString& text, const QModelIndex& start) const
{
    if (m_top.Children().empty() || text.isEmpty())
        return {};
    TTagTreeNode* first = m_top.Children().front().get();
    TTagTreeNode* from = start.isValid() ? NodeOf(start) : first;
    // Past the last node the walk starts again at the first, so it never yields null and the
    // search loop ends on coming back to its start.
    const auto wrapped = [first](TTagTreeNode* node) {
        TTagTreeNode* next = nextNode(node);
        return next ? next : first;
    };
    for (TTagTreeNode* node = wrapped(from); node != from; node = wrapped(node)) {
        // Compares the text as shown, with the fallback description and the changes made by the
        // drawing hooks, not the node's raw text.
        if (CellStyle(*node, colSignal).Text.contains(text, Qt::CaseInsensitive))
            return IndexOf(node);
    }
    return {};
}

void TTagTreeModel::ForEachNode(const std::function<void(TTagTreeNode&)>& visit) const
{
    if (m_top.Children().empty())
        return;
    // The next node is looked up after the visit, so a visitor must not remove the node it is
    // given.
    for (TTagTreeNode* node = m_top.Children().front().get(); node; node = nextNode(node))
        visit(*node);
}

TTagTreeNode* TTagTreeModel::AddHostNode(TTagTreeNode* parent, const QString& text, int imageIndex,
                                         TWQTagInfo* record)
{
    TTagTreeNode* owner = parentOrTop(parent);
    const int row = int(owner->Children().size());
    // Qt has to hear of the insertion before the children change. The new row goes last, so its
    // number is the old count.
    beginInsertRows(owner == &m_top ? QModelIndex() : IndexOf(owner), row, row);
    TTagTreeNode* node = addNode(owner, TTagNodeKind::Host, text, imageIndex, QString());
    // The link goes one way here. Record->Node is not set, and RowCellsChanged stays silent for a
    // node that its record does not point back to.
    node->Record = record;
    endInsertRows();
    // The sort waits for the event loop, which gives the caller time to fill the cells of the new
    // node.
    if (m_sortColumn >= 0)
        m_resortTimer.start();
    return node;
}

TTagTreeNode* TTagTreeModel::InsertNode(TTagTreeNode* parent, int row, TTagNodeKind kind, const QString& text,
                                        int imageIndex, const QString& nodeId, TWQTagInfo* record)
{
    TTagTreeNode* owner = parentOrTop(parent);
    const int count = int(owner->Children().size());
    // A negative row or one past the end means append.
    const int at = row < 0 || row > count ? count : row;
    beginInsertRows(owner == &m_top ? QModelIndex() : IndexOf(owner), at, at);
    auto node = std::make_unique<TTagTreeNode>();
    node->Kind = kind;
    node->Parent = owner;
    node->SetText(text);
    node->NodeId = nodeId;
    node->ImageIndex = imageIndex;
    node->Record = record;
    // In the built order the node comes before the one it is put before.
    if (at < count) {
        // Takes over the order of the node now at that row and moves it and the later ones up by
        // one: with orders 4, 5, 6 and row 1, the new node gets 5 and the old ones become 4, 6, 7.
        // Order is compared among siblings, so other parents need no change.
        node->Order = owner->Children()[size_t(at)]->Order;
        for (auto& sibling : owner->Children()) {
            if (sibling->Order >= node->Order)
                ++sibling->Order;
        }
    } else {
        node->Order = m_nextOrder++;
    }
    TTagTreeNode* inserted = node.get();
    TTagTreeNode::TChildren& siblings = owner->MutableChildren();
    siblings.insert(siblings.begin() + at, std::move(node));
    // Indexes are made from Row, so the numbers must be right before endInsertRows lets the views
    // ask.
    for (int i = at; i < int(siblings.size()); ++i)
        siblings[size_t(i)]->Row = i;
    endInsertRows();
    if (m_sortColumn >= 0)
        m_resortTimer.start();
    return inserted;
}

void TTagTreeModel::RemoveNode(TTagTreeNode* node)
{
    // The one node without a parent is m_top, which cannot be removed.
    if (!node || !node->Parent)
        return;
    TTagTreeNode* owner = node->Parent;
    const int at = node->Row;
    beginRemoveRows(owner == &m_top ? QModelIndex() : IndexOf(owner), at, at);
    // Forgotten before the erase below destroys the node it points to.
    if (node == m_root)
        m_root = nullptr;
    TTagTreeNode::TChildren& siblings = owner->MutableChildren();
    // The parent owns its children, so this frees the node with all below it. Pointers held
    // elsewhere, Record->Node among them, are not reset here.
    siblings.erase(siblings.begin() + at);
    for (int i = at; i < int(siblings.size()); ++i)
        siblings[size_t(i)]->Row = i;
    endRemoveRows();
}

TTagTreeNode* TTagTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TTagTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TTagTreeModel::IndexOf(const TTagTreeNode* node, int column) const
{
    // The invisible top and null both map to the invalid index, which Qt takes as the root.
    if (!node || node == &m_top)
        return {};
    return createIndex(node->Row, column, const_cast<TTagTreeNode*>(node));
}

void TTagTreeModel::notifyRows(TTagTreeNode& parent)
{
    if (parent.Children().empty())
        return;
    const QModelIndex parentIndex = IndexOf(&parent);
    // One dataChanged may span rows of a single parent only, so notifySubtree sends one per
    // parent.
    emit dataChanged(index(0, 0, parentIndex), index(int(parent.Children().size()) - 1, columnCount() - 1, parentIndex));
}

void TTagTreeModel::notifySubtree(TTagTreeNode& node)
{
    notifyRows(node);
    for (auto& child : node.Children()) {
        if (!child->Children().empty())
            notifySubtree(*child);
    }
}

// ---- Columns -----------------------------------------------------------------

int TTagTreeModel::AddColumn(const QString& caption, bool editable)
{
    const int column = columnCount();
    beginInsertColumns({}, column, column);
    m_addedColumns.push_back({caption, editable});
    // Cells written so far keep their columns; nodes with none stay empty.
    ForEachNode([](TTagTreeNode& node) {
        // Cells of records are not extended here: hostCell grows them at the first write, and
        // until then Value returns an empty value for the missing ones.
        if (!node.Values().empty())
            node.MutableValues().emplace_back();
    });
    endInsertColumns();
    return column;
}

int TTagTreeModel::AddCheckColumn(const QString& caption, bool editable)
{
    const int column = AddColumn(caption, editable);
    m_addedColumns.back().Check = true;
    return column;
}

bool TTagTreeModel::IsCheckColumn(int column) const
{
    return column >= kFixedColumns && column < columnCount() && m_addedColumns[size_t(column - kFixedColumns)].Check;
}

void TTagTreeModel::SetColumnCaption(int column, const QString& caption)
{
    if (column < kFixedColumns || column >= columnCount())
        return;
    m_addedColumns[size_t(column - kFixedColumns)].Caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QVariant TTagTreeModel::Value(const TTagTreeNode& node, int column) const
{
    const int added = column - kFixedColumns;
    if (added < 0 || added >= int(m_addedColumns.size()))
        return {};
    // A record's cells come from the host's reader if there is one, else from the record, so two
    // nodes with the same record show the same values. Nodes without a record use their own store.
    if (node.Record && ReadRecordCell)
        return ReadRecordCell(*node.Record, column);
    const std::vector<QVariant>& values = node.Record ? node.Record->HostValues : node.Values();
    return added < int(values.size()) ? values[size_t(added)] : QVariant();
}

QVariant* TTagTreeModel::hostCell(std::vector<QVariant>& values, int column) const
{
    const int added = column - kFixedColumns;
    if (added < 0 || added >= int(m_addedColumns.size()))
        return nullptr;
    // Grows to the full number of added columns in one go. The pointer returned holds until the
    // vector is resized again.
    if (values.size() < m_addedColumns.size())
        values.resize(m_addedColumns.size());
    return &values[size_t(added)];
}

bool TTagTreeModel::writeCell(TTagTreeNode& node, int column, const QVariant& value)
{
    if (node.Record)
        return writeCell(*node.Record, column, value);
    // A frame's column needs no store made.
    if (column < kFixedColumns || column >= columnCount())
        return false;
    *hostCell(node.MutableValues(), column) = value;
    return true;
}

bool TTagTreeModel::writeCell(TWQTagInfo& record, int column, const QVariant& value)
{
    // With this hook the host keeps the values and HostValues is not written. Value reads
    // HostValues unless ReadRecordCell is set, so the two hooks belong together.
    if (WriteRecordCell) {
        if (column < kFixedColumns || column >= columnCount())
            return false;
        WriteRecordCell(record, column, value);
        return true;
    }
    QVariant* stored = hostCell(record.HostValues, column);
    if (stored)
        *stored = value;
    return stored != nullptr;
}

void TTagTreeModel::SetValue(TTagTreeNode& node, int column, const QVariant& value)
{
    if (writeCell(node, column, value))
        RowCellsChanged(node, column, column);
}

void TTagTreeModel::RowCellsChanged(TTagTreeNode& node, int first, int last)
{
    // A stand-in of a record the filter hides is no row of the tree.
    if (node.Record && node.Record->Node != &node)
        return;
    // One signal covers the span of columns, and a sort follows just when the sorted column lies
    // in it.
    emit dataChanged(IndexOf(&node, first), IndexOf(&node, last));
    if (m_sortColumn >= first && m_sortColumn <= last)
        resortLater(m_sortColumn);
}

void TTagTreeModel::StoreValue(TWQTagInfo& record, int column, const QVariant& value)
{
    // Silent on purpose of many writes in a row: no view is told and nothing is sorted until the
    // caller ends with CellsChanged.
    writeCell(record, column, value);
}

void TTagTreeModel::CellsChanged()
{
    // Also announces every row, so the cells written by StoreValue are read again. The sort after
    // it is immediate, not put off.
    UpdateParentChecks();
    if (m_sortColumn >= 0)
        resort();
}

void TTagTreeModel::SetHostCells(TTagTreeNode& node, const QString& text, int listImage, const QString& listText)
{
    node.SetColText(text);
    node.SetList(listImage, listText);
    emit dataChanged(IndexOf(&node, colText), IndexOf(&node, colList));
    resortLater(colText);
    resortLater(colList);
}

// ---- Cells -------------------------------------------------------------------

TTagCellStyle TTagTreeModel::CellStyle(const TTagTreeNode& node, int column) const
{
    // The style is built in layers: the stored text, then OnCustomDrawTag, then the signal rules,
    // and OnDrawTagCellAfter has the last word. As Find and sorting use the result, a text changed
    // by a hook is also what they see.
    TTagCellStyle style;
    switch (column) {
    case colSignal:
        style.Text = node.Text();
        break;
    case colNodeId:
        style.Text = node.NodeId;
        break;
    case colDefValue:
        style.Text = node.DefValue();
        break;
    case colText:
        style.Text = node.ColText();
        break;
    case colList:
        style.Text = node.ListText();
        break;
    default:
        style.Text = Value(node, column).toString();
        break;
    }
    if (OnCustomDrawTag)
        OnCustomDrawTag(node, column, style);
    if (node.Kind == TTagNodeKind::Signal && node.Record) {
        // A blank signal cell falls back to the record's description in normal type; bold marks a
        // text of the user's own.
        if (column == colSignal) {
            if (style.Text.trimmed().isEmpty())
                style.Text = node.Record->Description;
            else if (m_editable)
                style.Bold = true;
        }
        // Replaces a colour chosen by the first hook; the second one can still change it.
        if (node.Record->RemovalMark)
            style.Foreground = QColor(Qt::gray);
    }
    if (OnDrawTagCellAfter)
        OnDrawTagCellAfter(node, column, style);
    return style;
}

bool TTagTreeModel::isEditable(const TTagTreeNode& node, int column) const
{
    const bool own = column >= kFixedColumns
                         ? m_addedColumns[size_t(column - kFixedColumns)].Editable
                         : m_editable && node.Kind == TTagNodeKind::Signal
                               && (column == colSignal || column == colDefValue);
    // The host's CanEdit can narrow the model's own rule but not widen it. Of the fixed columns,
    // signal and default value are open to editing, and those on signal rows alone.
    return own && (!CanEdit || CanEdit(node, column));
}

QModelIndex TTagTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    const TTagTreeNode* owner = parent.isValid() ? NodeOf(parent) : &m_top;
    // Children hang on column 0, in agreement with rowCount.
    if (parent.isValid() && parent.column() != 0)
        return {};
    if (row >= int(owner->Children().size()))
        return {};
    return createIndex(row, column, owner->Children()[size_t(row)].get());
}

QModelIndex TTagTreeModel::parent(const QModelIndex& child) const
{
    const TTagTreeNode* node = NodeOf(child);
    if (!node || node->Parent == &m_top)
        return {};
    return IndexOf(node->Parent);
}

int TTagTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_top.Children().size());
    if (parent.column() != 0)
        return 0;
    return int(NodeOf(parent)->Children().size());
}

int TTagTreeModel::columnCount(const QModelIndex& /*parent*/) const
{
    return kFixedColumns + int(m_addedColumns.size());
}

QVariant TTagTreeModel::data(const QModelIndex& index, int role) const
{
    const TTagTreeNode* node = NodeOf(index);
    if (!node)
        return {};
    const int column = index.column();
    const bool check = IsCheckColumn(column);
    switch (role) {
    case Qt::DisplayRole:
        // A tick column gives no text, or its stored "1" or "0" would appear beside the box.
        return check ? QVariant() : QVariant(CellStyle(*node, column).Text);
    case Qt::EditRole:
        // The editor starts with the node's own text rather than the shown one, so a fallback
        // description is not taken for the user's input.
        if (column == colSignal)
            return node->Text();
        if (column == colDefValue)
            return node->DefValue();
        if (column >= kFixedColumns)
            return Value(*node, column);
        return CellStyle(*node, column).Text;
    case Qt::DecorationRole:
        if (column == colSignal && node->ImageIndex >= 0)
            return dmWQ().TagIcon(node->ImageIndex);
        if (column == colList && node->ListImage() >= 0)
            return dmWQ().TagIcon(node->ListImage());
        return {};
    case Qt::CheckStateRole:
        if (check) {
            if (CellStyle(*node, column).NoCheckBox)
                return {};
            // Just "1" counts as ticked, spaces around it ignored; an empty cell is unticked.
            return Value(*node, column).toString().trimmed() == u'1' ? Qt::Checked : Qt::Unchecked;
        }
        if (!m_checkBoxes || column != colSignal)
            return {};
        // Mixed and stateless nodes both show the partial tick.
        switch (node->Check) {
        case kNodeChecked:
            return Qt::Checked;
        case kNodeUnchecked:
            return Qt::Unchecked;
        default:
            return Qt::PartiallyChecked;
        }
    case Qt::FontRole: {
        if (!CellStyle(*node, column).Bold)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole: {
        const QColor color = CellStyle(*node, column).Foreground;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor color = CellStyle(*node, column).Background;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return column == colDefValue ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

bool TTagTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TTagTreeNode* node = NodeOf(index);
    if (!node)
        return false;
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == colSignal && m_checkBoxes) {
        if (m_ticksReadOnly)
            return false;
        // The value passed in is not used: the new state follows from the node's current tick, and
        // ToggleCheck tells the views.
        ToggleCheck(index);
        return true;
    }
    QVariant edited = value;
    if (IsCheckColumn(column)) {
        if (role != Qt::CheckStateRole || !isEditable(*node, column) || CellStyle(*node, column).NoCheckBox)
            return false;
        // Stored as the texts data() compares with, and ValidateEdit below is given these rather
        // than Qt's check state.
        edited = value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    } else if (role != Qt::EditRole || !isEditable(*node, column)) {
        return false;
    }
    if (ValidateEdit && !ValidateEdit(*node, column, edited))
        return false;
    // Descriptions and default values stay in the node until SaveEdits, while a cell of an added
    // column goes straight to the record or the host's store. A refused write returns before any
    // signal is sent.
    if (column == colSignal)
        node->SetText(edited.toString());
    else if (column == colDefValue)
        node->SetDefValue(edited.toString());
    else if (column == colText)
        node->SetColText(edited.toString());
    else if (!writeCell(*node, column, edited))
        return false;
    emit dataChanged(index, index);
    // Put off rather than done here, so the row does not move while the view is still finishing
    // the edit.
    resortLater(column);
    return true;
}

Qt::ItemFlags TTagTreeModel::flags(const QModelIndex& index) const
{
    const TTagTreeNode* node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkBoxes && index.column() == colSignal && !m_ticksReadOnly)
        flags |= Qt::ItemIsUserCheckable;
    if (IsCheckColumn(index.column())) {
        // Tick columns get a box to click but not the editable flag, so no text editor opens over
        // them.
        if (isEditable(*node, index.column()) && !CellStyle(*node, index.column()).NoCheckBox)
            flags |= Qt::ItemIsUserCheckable;
    } else if (isEditable(*node, index.column())) {
        flags |= Qt::ItemIsEditable;
    }
    // Spares views from asking for children. It is worked out anew on each call, so a node that
    // gains children loses the flag.
    if (node->Children().empty())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant TTagTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section == colSignal)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colSignal:
        return m_signalCaption;
    case colNodeId:
        return QStringLiteral("Id");
    case colDefValue:
        return QStringLiteral("Значение по умолчанию");
    case colText:
    case colList:
        return QString();
    default:
        return section >= kFixedColumns && section < columnCount()
                   ? m_addedColumns[size_t(section - kFixedColumns)].Caption
                   : QVariant();
    }
}

// ---- Sorting -------------------------------------------------------------------

namespace {

// What a cell sorts by: numbers (either separator) by value before texts;
// a leading date "dd.mm.yyyy" as year, month, day.
struct TSortKey
{
    bool IsNumber = false;
    double Number = 0;
    QString Text;
};

TSortKey sortKeyOf(const QString& shown)
{
    TSortKey key;
    const QString text = shown.trimmed();
    bool ok = false;
    const double number = QString(text).replace(u',', u'.').toDouble(&ok);
    if (ok && std::isfinite(number)) {
        key.IsNumber = true;
        key.Number = number;
        return key;
    }
    static const QRegularExpression date(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})"));
    const QRegularExpressionMatch match = date.match(text);
    // "05.03.2021 10:00" gets the key "20210305 10:00", so comparing texts puts dates in time
    // order. The two dots keep such a date from being read as a number above.
    key.Text = match.hasMatch() ? match.captured(3) + match.captured(2) + match.captured(1)
                                      + text.mid(match.capturedLength())
                                : text;
    return key;
}

int compareKeys(const TSortKey& a, const TSortKey& b, const QCollator& collator)
{
    // Numbers come first in ascending order; descending reverses this as well and puts the texts
    // first.
    if (a.IsNumber != b.IsNumber)
        return a.IsNumber ? -1 : 1;
    if (a.IsNumber)
        return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
    return collator.compare(a.Text, b.Text);
}

} // namespace

void TTagTreeModel::sortChildren(TTagTreeNode& node)
{
    if (node.Children().empty())
        return;
    TTagTreeNode::TChildren& children = node.MutableChildren();
    if (children.size() > 1) {
        // Without a sort column the rows go back to the order in which they were built.
        if (m_sortColumn < 0) {
            std::stable_sort(children.begin(), children.end(),
                             [](const auto& a, const auto& b) { return a->Order < b->Order; });
        } else {
            // Letter case is ignored, and digits inside a text compare by value, so "Tag 2" comes
            // before "Tag 10".
            QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            collator.setNumericMode(true);
            struct TEntry
            {
                TSortKey Key;
                std::unique_ptr<TTagTreeNode> Node;
            };
            std::vector<TEntry> entries;
            entries.reserve(children.size());
            // The key is worked out once per node, as CellStyle runs the host's hooks. It has to
            // come before the move in the braces, which are evaluated from left to right;
            // afterwards child is empty.
            for (auto& child : children)
                entries.push_back({sortKeyOf(CellStyle(*child, m_sortColumn).Text), std::move(child)});
            const bool ascending = m_sortOrder == Qt::AscendingOrder;
            // The tie on Order leaves no two siblings equal as long as their orders differ, so a
            // stable sort is not needed.
            std::sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
                const int order = compareKeys(a.Key, b.Key, collator);
                if (order != 0)
                    return ascending ? order < 0 : order > 0;
                // Equal cells keep their built order either way.
                return a.Node->Order < b.Node->Order;
            });
            for (size_t i = 0; i < entries.size(); ++i)
                children[i] = std::move(entries[i].Node);
        }
    }
    // Rows are renumbered to the new positions, then the level below is sorted. Nodes never change
    // their parent.
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->Row = int(i);
        sortChildren(*children[i]);
    }
}

void TTagTreeModel::resort()
{
    // This sort covers whatever a pending timer was meant to do.
    m_resortTimer.stop();
    if (m_top.Children().empty())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the announcement, because views may create persistent indexes in response to it.
    const QModelIndexList before = persistentIndexList();
    // Rows are about to change, so selections and expanded nodes are remembered by node pointer.
    // The sort moves the owning pointers and not the nodes, so the addresses hold.
    std::vector<std::pair<const TTagTreeNode*, int>> held;
    held.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        held.emplace_back(NodeOf(index), index.column());
    sortChildren(m_top);
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, column] : held)
        after << IndexOf(node, column);
    // Both lists must have the same length and order, as Qt replaces the indexes pairwise.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TTagTreeModel::resortLater(int column)
{
    if (m_sortColumn >= 0 && column == m_sortColumn)
        m_resortTimer.start();
}

void TTagTreeModel::sort(int column, Qt::SortOrder order)
{
    // A column below -1 or past the last one becomes -1, which means the built order. The choice
    // is remembered, so later builds and edits sort by it too.
    m_sortColumn = column < columnCount() ? std::max(column, -1) : -1;
    m_sortOrder = order;
    resort();
}
