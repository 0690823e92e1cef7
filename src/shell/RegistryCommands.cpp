/*
 * Carries out the menu commands that move whole configurations between the registry of
 * controllers, the connected controller and files on disk. Each command asks the channel for the
 * registry again, since SelectRegistry may have handed a new one to the main window. CfgRegistry
 * branches on the window's result into opening the channel, editing a stored file locally or
 * WriteToController, which takes its file from the services. WriteToController and RestoreConfig
 * both end in restoreOnto, which shows a failed write itself. Other failures are thrown as
 * exceptions, and BindRegistryCommands ties the commands to the menu items.
 */
#include "RegistryCommands.h"

#include "DialogService.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "FormCfgRegistry.h"
#include "Globalv.h"
#include "MainFormChannel.h"
#include "MainFormServices.h"
#include "MainFormSettings.h"
#include "MainMenuModel.h"
#include "MessageBoxes.h"
#include "V730CfgRegistry.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730Info.h"

#include <QFileInfo>
#include <QWidget>

namespace {

// The registry view's sort order: 0 none, 1 ascending, 2 descending.
constexpr int kSortAscending = 1;
constexpr int kSortDescending = 2;

void makeFolderOf(const QString& path)
{
    // absolutePath drops the file name, so "D:/reg/A/K5.zrvcfg" gives "D:/reg/A". The folder is
    // created only when it is not there yet.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !CreateFolderPath(folder))
        throw EVX730Excetion(QStringLiteral("Ошибка создания каталога ") + folder);
}

// Throws instead of returning null, so callers can chain calls on the result without a check of
// their own.
TV730Config& config()
{
    if (CurrentConfig == nullptr)
        throw EVX730Excetion(QStringLiteral("Конфигурация не создана"));
    return *CurrentConfig;
}

QString extensionFilter(const QString& ext)
{
    // Caption and mask alternate between the bars. Both %1 marks take the same extension: "zrvcfg"
    // gives "Файл конфигурации (*.zrvcfg)|*.zrvcfg" followed by the pair for all files.
    return QStringLiteral("Файл конфигурации (*.%1)|*.%1|Все файлы(*.*)|*.*").arg(ext);
}

// The same rule as TController::GetConfigExt, for when no controller is selected: class 2 has its
// own extension, any other number gets "vx730cfg".
QString extensionOfClass(int hardwareClass)
{
    return hardwareClass == 2 ? QStringLiteral("zrvcfg") : QStringLiteral("vx730cfg");
}

} // namespace

// The real registry window is only the default of RegistryWindow; a caller may put another
// function there before CfgRegistry runs. The channel and the services are held by reference and
// must outlive this object.
TRegistryCommands::TRegistryCommands(TMainFormChannel& channel, TMainFormServices& services, QWidget* owner)
    : RegistryWindow(&TRegistryCommands::ExecuteRegistryWindow), m_channel(channel), m_services(services),
      m_owner(owner)
{
}

QString TRegistryCommands::BackupBaseName(const QString& serialNumber)
{
    // Takes out the ten characters that RemoveFileNameChars refuses, so "12/34:5 " becomes "12345
    // " here and "12345" after the trim below.
    QString name = RemoveFileNameChars(serialNumber);
    // RemoveFileNameChars lets control characters through, so they are dropped separately. This
    // comes before trimming, so that blanks standing behind one are trimmed as well.
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    name = name.trimmed();
    // Tested after the stripping, because that can produce these names: "*?" ends up empty and
    // "./." becomes "..", which means a folder and not a file.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("0000");
    return name;
}

TController* TRegistryCommands::currentController() const
{
    TControllerList* registry = m_channel.Registry();
    // The cast yields null both when nothing is selected and when the current item is a folder, so
    // callers need a single null check.
    return registry ? dynamic_cast<TController*>(registry->GetCurrent()) : nullptr;
}

void TRegistryCommands::caption()
{
    if (UpdateCaption)
        UpdateCaption();
}

int TRegistryCommands::ExecuteRegistryWindow(QWidget* owner, TControllerList& registry, TRegistryViewState& view)
{
    TfrmCfgRegistry dialog(owner, {}, false, registry);
    // A negative index means that no column was sorted last time; the dialog then keeps its own
    // order.
    if (view.RegistrySortingIndex >= 0)
        dialog.SetSort(view.RegistrySortingIndex,
                       view.RegistrySort == kSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int result = CurrentDialogPresenter().ExecDialog(dialog);
    // The view is stored just for the three results that lead to an action. Leaving the window in
    // another way keeps the view of the previous time.
    if (result == kCfgRegistryRemote || result == kCfgRegistryLocal || result == kCfgRegistrySynchronize) {
        view.TopNode = dialog.TopRowIndex();
        view.FocusedIndex = dialog.FocusedRowIndex();
        const TCfgRegistryModel& model = dialog.Presenter().Model();
        view.RegistrySortingIndex = model.SortColumn();
        view.RegistrySort = model.SortColumn() < 0                         ? 0
                            : model.SortOrder() == Qt::DescendingOrder ? kSortDescending
                                                                       : kSortAscending;
    }
    return result;
}

// ---- "Реестр конфигураций" -----------------------------------------------------------

void TRegistryCommands::CfgRegistry()
{
    TControllerList* registry = m_channel.Registry();
    if (!registry || !RegistryWindow)
        return;
    // The window works on the live registry, so its selection is what GetCurrent returns in the
    // branches below.
    const int result = RegistryWindow(m_owner, *registry, m_services.Settings.Registry);
    if (result != kCfgRegistryRemote && result != kCfgRegistryLocal && result != kCfgRegistrySynchronize)
        return;
    // Reached only after a choice that acts on a controller; a cancelled window has returned above
    // and leaves the present connection alone.
    m_channel.LeaveController();
    switch (result) {
    case kCfgRegistryRemote:
        // Without a current item no entry is applied, but the channel is still opened.
        if (TV730PropertyList* properties = registry->GetCurrentProperties())
            m_channel.ApplyRegistryEntry(*properties);
        caption();
        m_channel.OpenChannel();
        break;
    case kCfgRegistryLocal:
        editLocally(*registry);
        break;
    // Synchronize, the one result the test above lets through besides the two cases. The file must
    // be handed to the services before WriteToController, which reads it from there; a name that
    // is not listed leaves the path empty.
    default: {
        QString file;
        registry->GetCurrentConfigFile(file);
        m_services.SetLocalConfigFile(file);
        caption();
        WriteToController();
        break;
    }
    }
}

void TRegistryCommands::editLocally(TControllerList& registry)
{
    auto* controller = dynamic_cast<TController*>(registry.GetCurrent());
    if (!controller)
        return;
    QString path;
    // Two different losses end here: the stored name is not among the controller's files, or it is
    // listed but gone from the disk.
    if (!registry.GetCurrentConfigFile(path) || !QFileInfo::exists(path)) {
        if (MessageBoxText(m_owner, QStringLiteral("Ошибка"),
                           QStringLiteral("Файл текущей конфигурации не найден. Создать пустую конфигурацию?"),
                           MB_OKCANCEL | MB_ICONERROR)
            != IDOK)
            return;
        // The next free number: a stored file of the number taken is not
        // overwritten.
        path = controller->NextConfigFileName();
        TMainFormChannel::CreateLocalConfig(path);
        // The new path already lies in the controller's own folder, so AddConfigFile normally just
        // lists it without copying. SetFileName then makes it the current one, and SaveAll keeps
        // that choice.
        controller->AddConfigFile(path);
        controller->SetFileName(ConfigBaseName(path));
        registry.SaveAll();
    }
    if (!QFileInfo::exists(path))
        return;
    m_channel.ApplyRegistryEntry(controller->Properties());
    caption();
    m_channel.OpenLocalConfig(path);
}

// ---- "Выбрать реестр" ------------------------------------------------------------------

void TRegistryCommands::SelectRegistry()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Выбрать реестр");
    options.Filter = QStringLiteral("INI файлы (*.ini)|*.ini|Все файлы (*.*)|*.*");
    options.InitialFolder = ExeFolder();
    options.Open = true;
    QString path;
    if (!ExecuteFileDialog(m_owner, options, path) || !ReplaceRegistry)
        return;
    // The list reads the chosen file in its constructor, and ownership passes to the receiver.
    // Controller pointers taken from the old registry must not be used after this call.
    ReplaceRegistry(std::make_unique<TControllerList>(path));
}

// ---- "Сохранить в реестр" ---------------------------------------------------------------

void TRegistryCommands::SaveToRegistry()
{
    TController* controller = currentController();
    if (!controller)
        return;
    TV730PropertyList& properties = controller->Properties();
    if (!properties.Get(QStringLiteral("UseRegistry")).GetValue().toBool()) {
        if (MessageBoxText(m_owner, ApplicationTitle(),
                           QStringLiteral("Опция ведения конфигурации для данного контроллера выключена. Включить?"),
                           MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK)
            return;
        // Changed after consent only. The value reaches the disk with NextConfigFileName, which
        // writes this controller's section.
        properties.Get(QStringLiteral("UseRegistry")).SetValue(true);
    }
    // Must precede NextConfigFileName, since the type decides the extension: type 2 gives a name
    // ending in ".zrvcfg".
    properties.Get(QStringLiteral("VXType")).SetValue(config().GetInfo()->GetVXType());
    const QString path = controller->NextConfigFileName();
    // Neither way of storing below is left to create the folder, and a controller without stored
    // files may have none.
    makeFolderOf(path);
    // In local mode the configuration is a file already and is copied; otherwise it is stored from
    // the live configuration. A failure throws with the number already used up, so the next
    // attempt takes a higher one.
    if (LocalConfigMode) {
        if (!ReplaceFileWithCopy(m_services.GetLocalConfigFile(), path))
            throw EVX730Excetion(QStringLiteral("Ошибка копирования файла конфигурации"));
    } else if (!config().StoreToArchive(path)) {
        throw EVX730Excetion(QStringLiteral("Ошибка копирования файла конфигурации"));
    }
    MessageBoxText(m_owner, ApplicationTitle(), QStringLiteral("Копия конфигурации успешно создана"),
                   MB_OK | MB_ICONINFORMATION);
    controller->AddConfigFile(path);
    controller->SetFileName(ConfigBaseName(path));
    m_channel.Registry()->SaveAll();
}

// ---- "Записать на контроллер" -------------------------------------------------------------

void TRegistryCommands::WriteToController()
{
    TController* controller = currentController();
    if (!controller)
        return;
    // Opening the channel forgets the local file.
    const QString file = m_services.GetLocalConfigFile();
    if (file.isEmpty() || !QFileInfo::exists(file))
        throw EVX730Excetion(QStringLiteral("Ошибка чтения локальной конфигурации"));
    m_channel.LeaveController();
    m_channel.ApplyRegistryEntry(controller->Properties());
    caption();
    m_channel.OpenChannel();
    // Set after the channel is opened, so that the type comes from the configuration now
    // connected. GetConfigExt below depends on it.
    controller->Properties().Get(QStringLiteral("VXType")).SetValue(config().GetInfo()->GetVXType());

    // Runs on each way out from here on: refusal, exception and normal end. The type set above and
    // the file name are therefore saved even when the write did not take place.
    const auto finish = [&] {
        controller->SetFileName(ConfigBaseName(file));
        m_channel.Registry()->SaveAll();
    };
    try {
        // Compares the file with the device just connected: "K4.zrvcfg" on a type 1 device meets
        // "vx730cfg" and needs the user's consent.
        if (QFileInfo(file).suffix() != controller->GetConfigExt()
            && MessageBoxText(m_owner, QStringLiteral("Ошибка"),
                              QStringLiteral("Подключенное устройство не поодерживает данный тип конфигурации\r\n"
                                             "Продолжить запись конфигурации?"),
                              MB_YESNO | MB_ICONERROR)
                   != IDYES) {
            finish();
            return;
        }
        restoreOnto(file, QStringLiteral("Конфигурации записана.\r\nВыполнить горячий перезапуск контроллера?"),
                    QStringLiteral("Не удалось завершить запись конфигурации. Пожалуйста повторите попытку."));
    } catch (...) {
        // restoreOnto handles a failed write itself, so what arrives here is, for example, a
        // failed restart. The registry is saved first, then the menu gets the error.
        finish();
        throw;
    }
    finish();
}

void TRegistryCommands::restoreOnto(const QString& file, const QString& question, const QString& context)
{
    bool written = false;
    try {
        // A thrown error and a false result are both failures. The context text introduces the
        // first and is the whole message for the second.
        written = config().RestoreFromArchive(file);
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e, context);
        return;
    }
    if (!written) {
        MessageBoxText(m_owner, QStringLiteral("Ошибка"), context, MB_OK | MB_ICONERROR);
        return;
    }
    const QString title = m_owner ? m_owner->windowTitle() : ApplicationTitle();
    // The restart stands outside the try block, so its failure goes to the caller and is not
    // reported as a failed write.
    if (MessageBoxText(m_owner, title, question, MB_YESNO | MB_ICONQUESTION) == IDYES)
        config().RestartController();
}

// ---- Backup and restore ---------------------------------------------------------------------

void TRegistryCommands::StoreConfig()
{
    TV730Config& root = config();
    const QString serial = BackupBaseName(root.GetSerialNumber());
    const int hardwareClass = root.GetInfo()->GetVXType();
    TController* controller = currentController();
    // SetVXType saves the whole registry, hence the comparison first. It has to happen before
    // GetConfigExt is asked for the extension.
    if (controller && controller->GetVXType() != hardwareClass)
        controller->SetVXType(hardwareClass);
    const QString ext = controller ? controller->GetConfigExt() : extensionOfClass(hardwareClass);
    TFileDialogOptions options;
    options.Title = QStringLiteral("Сохранить конфигурацию");
    options.Filter = extensionFilter(ext);
    options.InitialFolder = ExeFolder();
    options.DefaultExt = ext;
    options.Open = false;
    // Goes in as the proposed name, such as "12345.vx730cfg" or "0000.zrvcfg", and comes back as
    // the chosen path.
    QString path = serial + u'.' + ext;
    if (!ExecuteFileDialog(m_owner, options, path))
        return;
    const QString context = QStringLiteral("Не удалось создать резервную копию конфигурации.");
    bool stored = false;
    try {
        stored = root.StoreToArchive(path);
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e, context);
        return;
    }
    if (!stored) {
        MessageBoxText(m_owner, QStringLiteral("Ошибка"), context, MB_OK | MB_ICONERROR);
        return;
    }
    const QString title = m_owner ? m_owner->windowTitle() : ApplicationTitle();
    MessageBoxText(m_owner, title, QStringLiteral("Резервная копия конфигурации успешно создана"),
                   MB_OK | MB_ICONINFORMATION);
}

void TRegistryCommands::RestoreConfig()
{
    const TController* controller = currentController();
    // Without a selected controller the filter falls back to class 1, which means "vx730cfg".
    const QString ext = controller ? controller->GetConfigExt() : extensionOfClass(1);
    TFileDialogOptions options;
    options.Title = QStringLiteral("Восстановить конфигурацию");
    options.Filter = extensionFilter(ext);
    options.InitialFolder = ExeFolder();
    options.Open = true;
    QString path;
    if (!ExecuteFileDialog(m_owner, options, path))
        return;
    restoreOnto(path,
                QStringLiteral("Конфигурации успешно восстановлена из резевной копии.\r\n"
                               "Выполнить горячий перезапуск контроллера?"),
                QStringLiteral("Не удалось завершить восстановление резервной копии конфигурации. Пожалуйста "
                               "повторите попытку."));
}

void BindRegistryCommands(TMainMenuModel& menu, TRegistryCommands& commands)
{
    const std::pair<const char*, void (TRegistryCommands::*)()> items[] = {
        {"mnuCfgRegistry", &TRegistryCommands::CfgRegistry},
        {"dxSelectReestr", &TRegistryCommands::SelectRegistry},
        {"mnuSaveToRegistryAuto", &TRegistryCommands::SaveToRegistry},
        {"mnuCfgSaveToDeviceFromRegistry", &TRegistryCommands::WriteToController},
        {"mnuStoreConfig", &TRegistryCommands::StoreConfig},
        {"mnuRestoreConfig", &TRegistryCommands::RestoreConfig},
    };
    // The array dies with this function, so each lambda keeps its own copy of the member pointer.
    // The commands object is held by reference and must live as long as the menu can call it.
    for (const auto& [name, command] : items)
        menu.Bind(QString::fromLatin1(name), [&commands, command = command] { (commands.*command)(); });
}
