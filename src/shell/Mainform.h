#pragma once

#include "Global.h"
#include "MainFormChannel.h"
#include "MainFormServices.h"
#include "WindowRegistry.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class Formatter;
class QAction;
class TMainMenuBar;
class TPluginHost;
class TLogPane;
class TMainMenuModel;
class TWindowRegistry;
class TStatusPane;
class QMdiArea;
class QMenu;
class QSplitter;
class Source;
class TControllerList;
class TControllerServiceCommands;
class TRegistryCommands;
class TToolbarCommands;
class TLoger;
class TV730Config;
class Writer;

// The program's one MDI main window. It owns for the whole run the settings,
// the services it gives to the rest of the program (published in MainFormUI
// and MainFormProtocol), the configuration root (CurrentConfig), the main log
// and the plug-ins; it finishes start-up from a one-shot timer (station-type
// check, login, help menu). Closing asks the child windows first, while the
// channel is open; it is refused while a window command runs, and for now
// (tried again every 100 ms) while a modem wait pumps messages, a plug-in
// objects or a child window finishes its work; a child window that stays
// open ends the attempt.
class TOperMainForm final : public QMainWindow, private IMainFormView, private IMainFormChannelView
{
public:
    static constexpr int kStartTimerMs = 100;
    static constexpr int kWorkTimerMs = 1000;

    explicit TOperMainForm(QWidget* parent = nullptr);
    ~TOperMainForm() override;

    // "Конфигуратор VX, Q5T5", followed by " - " and the controller's name
    // when one is set.
    static QString MainTitle(const QString& controllerName);
    // The help files: the program folder's Doc/VX, else the one beside the
    // executable.
    static QString HelpFolder();
    // The smallest size the window opens at, where the screen has the room:
    // the child windows open at their own sizes inside it.
    static constexpr QSize kOpeningMinimum {1280, 900};
    // Where the window opens: the stored geometry, at least the opening
    // minimum, within the screen's available area.
    static QRect OpeningGeometry(const QRect& stored, const QRect& available);

    TMainFormServices& Services() { return *m_services; }
    // The channel, the connection settings and the controller switches.
    TMainFormChannel& Channel() { return *m_channel; }
    // The registry of known controllers for the whole run.
    TControllerList& ControllerRegistry() { return *m_registry; }
    // The mass update's way to a controller; false when the id names none.
    bool SelectControllerById(const QString& id) { return m_channel->SelectControllerById(id); }
    // Set while a menu command that opens a window runs; closing is refused
    // meanwhile.
    bool Busy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    // The device plug-ins: loaded at start, asked in this order whether the
    // window may close.
    TPluginHost& Plugins() { return *m_pluginHost; }
    void AddPlugin(std::unique_ptr<IProjectLib> plugin);
    qsizetype PluginCount() const;
    // Saves the controller registry when the window closes.
    std::function<void()> SaveRegistry;

    // Shows the current controller's name in the caption.
    void UpdateCaption() override;
    QMdiArea* MdiArea() const { return m_mdiArea; }
    QMenu* HelpMenu() const { return m_helpMenu; }
    QAction* StopAction() const { return m_stop; }
    // The commands of the toolbar and the menus, their widgets, and the
    // windows they open.
    TMainMenuModel& MenuModel() { return *m_menuModel; }
    TMainMenuBar& MenuBar() { return *m_menuBar; }
    TWindowRegistry& Windows() { return *m_windows; }
    // "Обновить", "Запись", auto-query and "Стоп".
    TToolbarCommands& ToolbarCommands() { return *m_toolbarCommands; }
    void RegisterWindowFactory(const QString& className, TWindowFactory factory, bool titlesItself = false);
    TLogPane* LogPane() const { return m_logPane; }
    TStatusPane* StatusPane(int index) const { return m_panes[std::size_t(index)]; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // IMainFormView
    void SetStatusText(const QString& text) override;
    void AddLogLine(const QString& text) override;
    void SetCommandsEnabled(bool enabled) override;
    void SetStopEnabled(bool enabled) override;
    void SetLinkGlyph(int image, int offset) override;
    int LinkGlyphRoom() const override;
    int LinkGlyphWidth() const override;
    QWidget* Widget() override { return this; }

    // IMainFormChannelView
    void SetChannelParam(const QString& text) override;
    void SetChannelState(const QString& text) override;
    void SetLocalMenu(bool local) override;
    void SetModemMenu(bool modemLine) override;
    void CloseChildWindows() override;
    void LogMain(const QString& text) override;
    QWidget* Owner() override { return this; }

    void createComponents();
    void createMenus();
    void bindCommands();
    void toggleExtendedMode();
    void showAbout();
    void readSettings();
    void installModelHooks();
    void createRegistry();
    // The registry commands, the port settings dialog and the replacement of
    // the registry object.
    void bindRegistryCommands();
    void replaceRegistry(std::unique_ptr<TControllerList> registry);
    void onStartTimer();
    void onWorkTimer();
    // False refuses the close: for now while a modem wait, a plug-in or a
    // child window finishing its work holds it (the start timer asks again),
    // for good when a child window stays.
    bool mayClose();
    enum class TChildWindowsClose
    {
        Closed,
        // Out of sight, a window still finishes its work (a script run).
        Finishing,
        // A window stays open.
        Stayed,
    };
    // Asks every child window to close.
    TChildWindowsClose closeChildWindows();
    void refuseClose();
    void finishClose();
    void writeSettings();
    void buildHelpMenu(QMenu* menu, const QString& folder);
    // Fixes the width of each status pane from the longest text it shows.
    void sizeStatusPanes();
    // A text longer than its pane is cut in the middle, whole in the tooltip.
    void setPaneText(int index, const QString& text);

    std::unique_ptr<TMainFormServices> m_services;
    std::unique_ptr<TControllerList> m_registry;
    std::unique_ptr<TMainFormChannel> m_channel;
    std::unique_ptr<TRegistryCommands> m_registryCommands;
    std::unique_ptr<TV730Config> m_configRoot;
    std::unique_ptr<TLoger> m_logLines;
    std::unique_ptr<Formatter> m_logFormatter;
    std::unique_ptr<Writer> m_logWriter;
    std::unique_ptr<Source> m_logSource;
    std::unique_ptr<TPluginHost> m_pluginHost;
    std::unique_ptr<TToolbarCommands> m_toolbarCommands;
    std::unique_ptr<TControllerServiceCommands> m_serviceCommands;
    std::unique_ptr<TMainMenuModel> m_menuModel;
    TMainMenuBar* m_menuBar = nullptr;
    std::unique_ptr<TWindowRegistry> m_windows;
    QMdiArea* m_mdiArea = nullptr;
    QSplitter* m_splitter = nullptr;
    TLogPane* m_logPane = nullptr;
    std::array<TStatusPane*, 6> m_panes {};
    // The actions outside the menu model that an operation disabled, to be
    // enabled again when it ends; the others keep their own state.
    QList<QPointer<QAction>> m_heldActions;
    QAction* m_stop = nullptr;
    QMenu* m_helpMenu = nullptr;
    QTimer m_startTimer;
    QTimer m_workTimer;
    bool m_busy = false;
    bool m_closed = false;
};
