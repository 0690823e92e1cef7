#pragma once

#include "TagTreeModel.h"
#include "WindowRoom.h"

#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeView;
class TBandedHeaderView;
class TFixedColumnsTreeView;
class TWQTagInfoList;

// The tag tree frame: a signal list as a tree of devices, slots, groups and
// signals (TTagTreeModel), with the filter box under it, the popup menu of
// expand, collapse and find, and the memory of expanded and focused nodes
// that survives rebuilds. Many windows embed it; they hook the model's
// events to filter signals, learn of ticks and draw cells, and use tlTags
// directly. The frame never owns the shown list.
class TframeTags final : public QWidget, public IContentRoom
{
    Q_OBJECT

public:
    // The three layout flags are fixed for the frame's life.
    TframeTags(QWidget* owner, bool showUnits, bool editableDescriptions, bool singleDevice);
    ~TframeTags() override;

    void SetCheckBoxes(bool on);
    void SetEditable(bool on);
    // A click on a column's caption sorts the tree by it (again: the other
    // way; a third time: back to the built order); it stays sorted as its
    // cells change and across rebuilds.
    void SetAutoSort(bool on);
    void SetGridLines(bool on);
    void SetTreeLines(bool on);
    // Shows the list, keeping the focused node, the top row and the expanded
    // nodes; hosts call it again after changing the list or its records.
    void LoadTagList(TWQTagInfoList* list);
    void ExpandAll();
    // Writes the tree to the workbook file without asking anything; the
    // error, if any, is left to the caller.
    bool ExportToXlsx(const QString& fileName);
    // The menu's export: the save dialog, then the export; a failure shows
    // its reason in a box.
    void ExportWithDialog();
    void SaveEdits() { m_model->SaveEdits(); }
    void UpdateParentChecks() { m_model->UpdateParentChecks(); }

    QTreeView* tlTags() const;
    // Keeps the tree's first columns at the left edge while the others
    // scroll (a host's fixed band).
    void SetFixedColumns(int count);
    // The tree's header; a host that sets its bands gets a row of band
    // captions over the column captions.
    TBandedHeaderView* BandedHeader() const;
    TTagTreeModel* Model() const { return m_model; }
    QLineEdit* dxFilter() const { return m_filter; }
    // The filter box's buttons: 0 apply, 1 clear, 2 apply ticked-only, 3 help.
    QToolButton* FilterButton(int index) const { return m_filterButtons[index]; }
    // The popup menu; hosts append their items after the frame's.
    QMenu* mnuTags() const { return m_menu; }
    QAction* mnuExpandSubtree() const { return m_expandAction; }
    QAction* mnuCollapseSubtree() const { return m_collapseAction; }
    QAction* mnuFind() const { return m_findAction; }
    QAction* mnuFindNext() const { return m_findNextAction; }
    QAction* mnuExportExcel() const { return m_exportAction; }

    // The node the tree's focus is on; null for none.
    TTagTreeNode* FocusedNode() const;
    void FocusNode(TTagTreeNode* node);
    // The identities of the remembered expanded nodes.
    const QSet<QString>& ExpandedIds();

    // Host hooks: the focus moved to another node (or none), and a key
    // pressed in the tree (true: handled, the tree does not see it).
    std::function<void(TTagTreeNode* node)> OnFocusedNodeChanged;
    std::function<bool(QKeyEvent& event)> OnKeyPress;

    // Filter box and menu commands, as the user gives them.
    void ApplyFilter(bool tickedOnly);
    void ClearFilter();
    void RestoreTypedFilter();
    void ShowFilterHelp();
    void FindText();
    void FindNext();
    void ExpandSubtree();
    void CollapseSubtree();

    static QString FilterHelpText();

    // The columns widen to their captions and the texts in view, and the
    // frame to its columns and the filter's hint, by widening its window: a
    // pane beside others takes at most half its splitter. The frame claims
    // this room again when it shows other rows and when rows open; changed
    // cells widen their columns, and a squeezed pane takes its room back
    // from its neighbours, without widening the window.
    void ClaimRoom() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Rebuilds the tree over the same list, keeping the edits made in it.
    void rebuild();
    void rememberExpanded();
    // Expands the node and every node below it.
    void expandBelow(const QModelIndex& index);
    // Remembers now what a user's expand or collapse left to remember.
    void flushRemembered();
    void restoreView(const QString& focusedId, const QString& topId);
    void search();
    void updateMenu();
    // What asks for room, least first: a neighbour pane that squeezed the
    // tree takes room back from the neighbours alone; changed cells also
    // widen their columns; other rows shown may also widen the window.
    enum class TRoomCause { Squeezed, Cells, Rows };
    // Claims room at the end of the event that changed what is shown.
    void scheduleRoom(TRoomCause cause);
    // The frame's width that shows its columns and the filter's hint whole.
    int wantedWidth();

    TTagTreeModel* m_model;
    TFixedColumnsTreeView* m_tree;
    QLineEdit* m_filter;
    QToolButton* m_filterButtons[4] = {};
    QMenu* m_menu;
    QAction* m_expandAction;
    QAction* m_collapseAction;
    QAction* m_findAction;
    QAction* m_findNextAction;
    QAction* m_exportAction;
    TWQTagInfoList* m_list = nullptr;
    QString m_lastTyped;
    QString m_findText;
    QSet<QString> m_expanded;
    // Set while the frame itself expands or collapses nodes.
    bool m_ownExpansion = false;
    QTimer m_rememberTimer;
    QTimer m_roomTimer;
    TRoomCause m_roomCause = TRoomCause::Squeezed;
};
