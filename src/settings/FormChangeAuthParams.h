#pragma once

#include "Global.h"

#include <QWidget>

class QAction;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeView;
class TAuthUsersEditor;
class TAuthUsersModel;
class THeaderPanel;
class TV730Config;
class TframeProperties;

// The web users of the controller: logins in the grid on the left, the
// focused user's properties beside them. The rows' logic is the editor's;
// the window shows it. The window takes its menu item's caption.
class TfrmChangeAuthParams final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmChangeAuthParams(TV730Config& config, QWidget* owner = nullptr);
    ~TfrmChangeAuthParams() override;

    // False when the first load failed (the window is then of no use).
    bool Loaded() const;
    TAuthUsersModel& Model() const { return *m_model; }
    TAuthUsersEditor& Editor() const;
    QTreeView* tlUsers() const { return m_grid; }
    TframeProperties* Parameters() const { return m_parameters; }
    THeaderPanel* pnlTop() const { return m_header; }
    QMenu* mnuUsers() const { return m_menu; }
    QAction* Action(const QString& name) const;
    QTimer* tmrChangeSelection() const { return m_selectionTimer; }

    int FocusedRow() const;
    void FocusRow(int row);
    // What the selection timer does.
    void RefreshInspector();

    void AddUser();
    void DeleteUser();
    void UndoChanges();
    // True when the configuration was saved and the module told.
    bool SaveUsers();

    // IChildFormCommands
    void Refresh() override;
    void Write() override { SaveUsers(); }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addAction(const char* name, const QString& caption, const QKeySequence& shortcut);
    void afterLoad();
    void commitCellEditor();

    TAuthUsersModel* m_model;
    THeaderPanel* m_header;
    QTreeView* m_grid;
    QTabWidget* m_pages;
    TframeProperties* m_parameters;
    QTimer* m_selectionTimer;
    QMenu* m_menu;
};

// The window registry's opener: a window of the current configuration, or
// null when there is none or its first load failed.
QWidget* OpenChangeAuthParams();
