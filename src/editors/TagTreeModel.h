#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TWQTagInfoList;
struct TWQTagInfo;

// Tick states of tree nodes, the numbers of the tree's state pictures.
enum TTagNodeCheck : quint8
{
    kNodeUnchecked = 0,
    kNodeChecked = 1,
    kNodeMixed = 2,
    kNodeNoState = 3,
};

enum class TTagNodeKind : quint8
{
    Root,
    Device,
    Slot,
    Group,
    Signal,
    // A node a host hung below another.
    Host,
};

// A node of the tag tree. A signal node's record is the shown list's, and
// the record's Node points back here until the next build.
struct TTagTreeNode
{
    using TChildren = std::vector<std::unique_ptr<TTagTreeNode>>;

    // The small fields first: they pack together (a node per signal per window).
    TTagNodeKind Kind = TTagNodeKind::Host;
    quint8 Check = kNodeUnchecked;

private:
    quint8 m_follows = 0;

public:
    // The position among the parent's children.
    int Row = 0;
    // The place among the siblings in the order the nodes were made; the
    // tree returns to it when no column sorts it.
    int Order = 0;
    int ImageIndex = -1;
    TTagTreeNode* Parent = nullptr;
    TWQTagInfo* Record = nullptr;
    // The colNodeId cell. Kept rather than made from the record: a rebuild
    // looks up the last build's nodes by it after their list was reloaded.
    // A signal's is its record's name, shared rather than copied.
    QString NodeId;

    const TChildren& Children() const;
    // Creates the store of a leaf that gets its first child.
    TChildren& MutableChildren();
    // The cells of the columns hosts added, by added column; empty until a
    // cell is written. A signal's cells are its record's (its HostValues or
    // the host's own store) instead: they outlive the rebuilds a filter
    // change makes.
    const std::vector<QVariant>& Values() const;
    std::vector<QVariant>& MutableValues();

    // The colSignal, colDefValue, colText and colList cells (colList: a
    // picture index and its description). A built signal's description and
    // default value are its record's until edited: a copy of them in every
    // node of every window would cost as much as the records themselves.
    QString Text() const;
    QString DefValue() const;
    QString ColText() const;
    QString ListText() const;
    int ListImage() const;
    void SetText(const QString& text);
    void SetDefValue(const QString& value);
    void SetColText(const QString& text);
    void SetList(int image, const QString& text);
    // The description and default value follow the record from now on; the
    // description as a tree of those options shows it.
    void FollowRecord(bool editable, bool withUnits);

private:
    // What most signals, the bulk of the nodes, do without: children, cells
    // of their own, texts of their own. Made when first needed.
    struct TExtra
    {
        TChildren Children;
        std::vector<QVariant> Values;
        QString Text;
        QString DefValue;
        QString ColText;
        QString ListText;
        int ListImage = -1;
    };
    enum : quint8
    {
        kFollowText = 1,
        kFollowDefValue = 2,
        kEditableText = 4,
        kTextWithUnits = 8,
    };
    TExtra& extra();

    std::unique_ptr<TExtra> m_extra;
};

// Inline: the model's walks over the tree call these for every node.
inline const TTagTreeNode::TChildren& TTagTreeNode::Children() const
{
    static const TChildren none;
    return m_extra ? m_extra->Children : none;
}

inline const std::vector<QVariant>& TTagTreeNode::Values() const
{
    static const std::vector<QVariant> none;
    return m_extra ? m_extra->Values : none;
}

// How a cell is drawn; OnCustomDrawTag may change any of it.
struct TTagCellStyle
{
    QString Text;
    bool Bold = false;
    QColor Foreground;
    QColor Background;
    // A check column's cell shows no box.
    bool NoCheckBox = false;
};

// The tag tree of a signal list: a "Система" root (absent in the
// single-device layout), devices, slots, signal groups and signals, with
// readable descriptions and units, tick states with mixed parents, a word
// filter and a ticked-only filter, find, and the columns and nodes hosts add.
// Node identities (colNodeId) let the frame keep the view across rebuilds.
class TTagTreeModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colSignal = 0,
        colNodeId,
        colDefValue,
        colText,
        colList,
        kFixedColumns
    };

    TTagTreeModel(bool showUnits, bool editable, bool singleDevice, QObject* parent = nullptr);
    ~TTagTreeModel() override;

    bool ShowUnits() const { return m_showUnits; }
    bool SingleDevice() const { return m_singleDevice; }
    bool Editable() const { return m_editable; }
    void SetEditable(bool editable);
    // Tick states are shown (CheckStateRole) only with check boxes on.
    bool CheckBoxes() const { return m_checkBoxes; }
    void SetCheckBoxes(bool on);
    // Ticks shown but not changed by the user (a read-only host).
    bool TicksReadOnly() const { return m_ticksReadOnly; }
    void SetTicksReadOnly(bool on);

    // The filter words, split at blanks: "-word" hides, "+word" needs one of
    // them, others are all needed; compared in lower case.
    const QString& FilterText() const { return m_filterText; }
    void SetFilterText(const QString& text) { m_filterText = text; }
    bool TickedOnly() const { return m_tickedOnly; }
    void SetTickedOnly(bool on) { m_tickedOnly = on; }

    // Rebuilds the tree from the list in display order (none: empty).
    void BuildTree(TWQTagInfoList* list);
    TWQTagInfoList* TagList() const { return m_list; }
    // The colSignal caption the last build set.
    QString SignalCaption() const { return m_signalCaption; }

    // The user's tick on a node, spread to its descendants and its
    // ancestors, with the events below.
    void ToggleCheck(const QModelIndex& index);
    // Recomputes every parent's tick from its children.
    void UpdateParentChecks();
    // Writes ticks, descriptions and default values back into the records.
    void SaveEdits();
    // The first node after the start (depth first, wrapping) whose colSignal
    // text holds the text in any case; invalid when none but the start does.
    QModelIndex Find(const QString& text, const QModelIndex& start) const;

    // Nodes.
    TTagTreeNode* Root() const { return m_root; }
    int TopCount() const { return int(m_top.Children().size()); }
    TTagTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TTagTreeNode* node, int column = 0) const;
    // Every node in depth-first order.
    void ForEachNode(const std::function<void(TTagTreeNode&)>& visit) const;
    // A host's own node below another (null parent: at top level).
    TTagTreeNode* AddHostNode(TTagTreeNode* parent, const QString& text, int imageIndex,
                              TWQTagInfo* record = nullptr);
    // A node of the kind put before the parent's child at the row (a row
    // past the last child appends it); hosts that add signals use it.
    TTagTreeNode* InsertNode(TTagTreeNode* parent, int row, TTagNodeKind kind, const QString& text,
                             int imageIndex, const QString& nodeId, TWQTagInfo* record = nullptr);
    // Destroys the node and its subtree; the records they showed keep a
    // dangling Node link unless the caller clears it first.
    void RemoveNode(TTagTreeNode* node);

    // Columns hosts add after the frame's; returns the column's number.
    int AddColumn(const QString& caption, bool editable);
    // A column of check boxes whose cells hold "1" (ticked) or "0"; the
    // user's tick goes through ValidateEdit as those texts.
    int AddCheckColumn(const QString& caption, bool editable);
    bool IsCheckColumn(int column) const;
    void SetColumnCaption(int column, const QString& caption);
    QVariant Value(const TTagTreeNode& node, int column) const;
    void SetValue(TTagTreeNode& node, int column, const QVariant& value);
    // A signal's cell written without telling the view, shown or not: a host
    // that fills a whole map writes every cell so, then calls CellsChanged
    // once (or builds the tree after), instead of a notice per cell.
    void StoreValue(TWQTagInfo& record, int column, const QVariant& value);
    // After stored cells and ticks: the parents' ticks recomputed, the view
    // told once per parent and the tree sorted again.
    void CellsChanged();
    // A host's store changed the node's cells of the columns first to last:
    // the view is told and the tree sorted again when it sorts by one.
    void RowCellsChanged(TTagTreeNode& node, int first, int last);
    void SetHostCells(TTagTreeNode& node, const QString& text, int listImage, const QString& listText);

    // Events, all optional.
    std::function<bool(TWQTagInfo& record)> OnFilterTag;
    std::function<void(TWQTagInfo& record, bool checked)> OnTagChecked;
    std::function<void()> OnBeginCheckGroup;
    std::function<void()> OnEndCheckGroup;
    std::function<void()> OnCheckAll;
    std::function<void()> OnUncheckAll;
    std::function<void(const TTagTreeNode& node, int column, TTagCellStyle& style)> OnCustomDrawTag;
    // A host that chains the tree's own cell drawing: it draws after the
    // frame (blank texts, bold descriptions, grey removal marks), so its
    // colours stand on every row.
    std::function<void(const TTagTreeNode& node, int column, TTagCellStyle& style)> OnDrawTagCellAfter;
    // Whether a cell that its column lets edit may be edited here, and
    // whether an edited value may stand.
    std::function<bool(const TTagTreeNode& node, int column)> CanEdit;
    std::function<bool(TTagTreeNode& node, int column, const QVariant& value)> ValidateEdit;
    // A host that keeps its signals' cells of the added columns in a store
    // of its own sets both: the tree reads and writes the cells there and
    // keeps no copy in the records' HostValues.
    std::function<QVariant(const TWQTagInfo& record, int column)> ReadRecordCell;
    std::function<void(TWQTagInfo& record, int column, const QVariant& value)> WriteRecordCell;

    // The style a cell is drawn with.
    TTagCellStyle CellStyle(const TTagTreeNode& node, int column) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts every node's children by the column's shown text (numbers by
    // value, dates "dd.mm.yyyy" by date, other texts alphabetically), the
    // parent/child structure kept; a column below 0 returns to the built
    // order. The tree stays sorted: rebuilds, added nodes and changed cells
    // of the column sort it again (cells on the next pass of the event loop,
    // so a burst of values sorts once).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

private:
    struct TAddedColumn
    {
        QString Caption;
        bool Editable = false;
        bool Check = false;
    };
    struct TFilterWords
    {
        QStringList All;
        QStringList Any;
        QStringList Exclude;
    };

    TTagTreeNode* addNode(TTagTreeNode* parent, TTagNodeKind kind, const QString& text, int image,
                          const QString& nodeId);
    TTagTreeNode* parentOrTop(TTagTreeNode* node) { return node ? node : &m_top; }
    bool isShown(TWQTagInfo& record, const TFilterWords& words) const;
    void setSubtree(TTagTreeNode& node, quint8 check, bool notify);
    void recomputeAncestors(TTagTreeNode& node);
    quint8 childrenState(const TTagTreeNode& node) const;
    quint8 updateBelow(TTagTreeNode& node);
    void notifyRows(TTagTreeNode& parent);
    void sortChildren(TTagTreeNode& node);
    // Sorts again with the view told; a no-op while unsorted.
    void resort();
    void resortLater(int column);
    void notifySubtree(TTagTreeNode& node);
    bool isEditable(const TTagTreeNode& node, int column) const;
    // The stored cell of an added column; null for the frame's own columns.
    QVariant* hostCell(std::vector<QVariant>& values, int column) const;
    // Writes a cell of an added column where it is kept (a signal's in its
    // record's store); false for the frame's own columns.
    bool writeCell(TTagTreeNode& node, int column, const QVariant& value);
    bool writeCell(TWQTagInfo& record, int column, const QVariant& value);

    const bool m_showUnits;
    const bool m_singleDevice;
    bool m_editable;
    bool m_checkBoxes = false;
    bool m_ticksReadOnly = false;
    QString m_filterText;
    bool m_tickedOnly = false;
    TWQTagInfoList* m_list = nullptr;
    QString m_signalCaption;
    // The invisible parent of the top-level nodes.
    TTagTreeNode m_top;
    TTagTreeNode* m_root = nullptr;
    std::vector<TAddedColumn> m_addedColumns;
    int m_nextOrder = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QTimer m_resortTimer;
};
