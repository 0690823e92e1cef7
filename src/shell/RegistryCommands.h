#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TController;
class TControllerList;
class TMainFormChannel;
class TMainFormServices;
struct TRegistryViewState;

// The main window's commands between the registry of known controllers, the
// controller and the stored configurations: the configuration registry window
// and what follows its result, the choice of another registry file, storing
// the configuration into the registry, writing a stored one to the
// controller, and the whole-configuration backup and restore. Failures that
// the commands do not show themselves reach the menu's error handling.
class TRegistryCommands
{
public:
    // Runs the registry window on the registry with the stored view state,
    // which it updates after results 1, 6 and 7; the window's result.
    using TRegistryWindow = std::function<int(QWidget* owner, TControllerList& registry, TRegistryViewState& view)>;

    TRegistryCommands(TMainFormChannel& channel, TMainFormServices& services, QWidget* owner);

    // The title follows the controller's name.
    std::function<void()> UpdateCaption;
    // The main window owns the registry: it takes the new one and frees the
    // old one (which is not saved).
    std::function<void(std::unique_ptr<TControllerList> registry)> ReplaceRegistry;
    TRegistryWindow RegistryWindow;

    // "Реестр конфигураций".
    void CfgRegistry();
    // "Выбрать реестр".
    void SelectRegistry();
    // "Сохранить в реестр".
    void SaveToRegistry();
    // "Записать на контроллер": the local configuration file onto the
    // registry's current controller.
    void WriteToController();
    // "Считать с контроллера в файл".
    void StoreConfig();
    // "Записать на контроллер из файла".
    void RestoreConfig();

    // The name a backup proposes for the serial number: one safe file name,
    // "0000" when nothing is left.
    static QString BackupBaseName(const QString& serialNumber);
    // The registry window as the program runs it.
    static int ExecuteRegistryWindow(QWidget* owner, TControllerList& registry, TRegistryViewState& view);

private:
    TController* currentController() const;
    void editLocally(TControllerList& registry);
    // The restart question after a successful write; false results show the
    // failure context.
    void restoreOnto(const QString& file, const QString& question, const QString& context);
    void caption();

    TMainFormChannel& m_channel;
    TMainFormServices& m_services;
    QWidget* m_owner;
};

class TMainMenuModel;

// Binds "Реестр конфигураций", "Выбрать реестр", "Сохранить в реестр",
// "Записать на контроллер", "Считать с контроллера в файл" and "Записать на
// контроллер из файла" to the commands.
void BindRegistryCommands(TMainMenuModel& menu, TRegistryCommands& commands);
