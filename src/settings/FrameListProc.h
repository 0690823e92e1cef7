#pragma once

#include "ProcessListEditor.h"

#include <QWidget>

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeView;
class TProcessListModel;
class TfrmSelectProgram;
class TframeProperties;

// One process list of the program dispatcher: the grid of processes beside
// the focused process's parameters, the toolbar and the context menu. The
// rows' logic is the editor's; the frame shows it.
class TFrameListProcEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameListProcEditor(TProcessListEditor& editor, QWidget* parent = nullptr);
    ~TFrameListProcEditor() override;

    TProcessListEditor& Editor() const { return m_editor; }
    TProcessListModel& Model() const { return *m_model; }
    QTreeView* DxTreeListProces() const { return m_grid; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QMenu* PopupMenu() const { return m_menu; }
    TframeProperties* Properties() const { return m_properties; }
    QTabWidget* PropertyPages() const { return m_pages; }
    QAction* Action(const QString& name) const;

    // After the editor was filled, made read-only or given its handlers:
    // columns, editing and the actions' visibility and enable states.
    void UpdateState();

    int FocusedRow() const;
    void FocusRow(int row);
    // The focused row's working copy in the inspector.
    void ShowFocusedProperties();

    // The actions, as the toolbar and the menu run them.
    void ActionProcAddExecute();
    void ActionProcDelExecute();
    void ActionProcUpExecute();
    void ActionProcDownExecute();
    void ActionProcRunExecute();
    void ActionProcStopExecute();
    void ActionLogShowExecute();
    void ActionLogParamExecute();
    // The program chooser of the "Программа" cell, for the focused row.
    void ColumnCmdButtonClick(QWidget* cellEditor = nullptr);

private:
    QAction* addAction(const char* name, const QString& caption, const QString& hint, const QKeySequence& shortcut);
    void updateEnabled();
    QString programFolder() const;

    TProcessListEditor& m_editor;
    TProcessListModel* m_model;
    QTreeView* m_grid;
    QToolBar* m_toolBar;
    QMenu* m_menu;
    QSplitter* m_splitter;
    QTabWidget* m_pages;
    TframeProperties* m_properties;
    QAction* m_separator1 = nullptr;
    QAction* m_separator2 = nullptr;
    QList<QAction*> m_actions;
    TfrmSelectProgram* m_chooser = nullptr;
};
