#pragma once

#include "Global.h"
#include "Globalv.h"
#include "TypedListEditor.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeView;
class THeaderPanel;
class TImageColumnDelegate;
class TTypedListModel;
class TV730Config;
class TframeProperties;

// The window of one typed list: the rows in a grid, the focused row's
// parameters (and for the time sources the copy of its link's parameters)
// beside it. The rows' logic is the editor's; the window shows it.
class TfrmTypedList : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    // The names of the member's widgets.
    struct TNames
    {
        const char* Form;
        QString Caption;
        const char* Tree;
        const char* Menu;
        const char* Pages;
        const char* ParamsTab;
    };

    ~TfrmTypedList() override;

    // False when the first load failed (the window is then of no use).
    bool Loaded() const { return m_loaded; }
    TTypedListModel& Model() const { return *m_model; }
    TTypedListEditor& Editor() const;
    QTreeView* Grid() const { return m_grid; }
    QTabWidget* Pages() const { return m_pages; }
    TframeProperties* Parameters() const { return m_parameters; }
    // Null for a member without a port tab.
    TframeProperties* PortParameters() const { return m_portParameters; }
    // Null for a member without a linked port tab.
    TframeProperties* LinkedPortParameters() const { return m_linkedPortParameters; }
    THeaderPanel* pnlTop() const { return m_header; }
    QLabel* pnlDevName() const;
    QLabel* pnlUpdateTime() const;
    QMenu* PopupMenu() const { return m_menu; }
    QAction* Action(const QString& name) const;
    QTimer* SelectionTimer() const { return m_selectionTimer; }

    int FocusedRow() const;
    void FocusRow(int row);
    // What the selection timer does.
    void ShowParameters();

    void AddRow();
    void DeleteRow();
    void UndoChanges();
    // True when the configuration was saved.
    bool WriteChanges();

    // IChildFormCommands
    void Refresh() override;
    void Write() override { WriteChanges(); }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    TfrmTypedList(TV730Config& config, TTypedListTraits traits, const TNames& names, QWidget* owner);

    // Builds the menu and loads; members call it once their own items exist.
    void start();
    QAction* addAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut);
    // Items shown only in the extended mode.
    virtual void updateModeItems() {}
    void reload();
    void closeEvent(QCloseEvent* event) override;

private:
    void updateColumns();
    void afterLoad(bool loaded);
    void showPortTab(TframeProperties* frame, TV730PropertyList* port);

    TTypedListModel* m_model;
    THeaderPanel* m_header;
    QTreeView* m_grid;
    QTabWidget* m_pages;
    TframeProperties* m_parameters;
    TframeProperties* m_portParameters = nullptr;
    TframeProperties* m_linkedPortParameters = nullptr;
    TImageColumnDelegate* m_typeEditor;
    TImageColumnDelegate* m_portEditor;
    QTimer* m_selectionTimer;
    QMenu* m_menu;
    bool m_loaded = false;
};

// "Источники точного времени".
class TfrmSyncList final : public TfrmTypedList
{
    Q_OBJECT

public:
    explicit TfrmSyncList(TV730Config& config, QWidget* owner = nullptr);

    // "Журнал обмена порта": the log of the focused row's port.
    void ViewPortLog();

protected:
    void updateModeItems() override;

private:
    QAction* m_separator;
};

// The mail accounts; the window takes its menu item's caption.
class TfrmAccountList final : public TfrmTypedList
{
    Q_OBJECT

public:
    explicit TfrmAccountList(TV730Config& config, QWidget* owner = nullptr);
};

// The window registry's openers: a window of the current configuration, or
// null when there is none or its first load failed.
template <class TWindow>
QWidget* OpenTypedListWindow()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TWindow(*CurrentConfig);
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
QWidget* OpenSyncList();
QWidget* OpenAccountList();
