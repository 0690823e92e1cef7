#include "Mainform.h"

#include "AccessPrm.h"
#include "FloatFormat.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "LogPane.h"
#include "Loger.h"
#include "DialogService.h"
#include "FormCurrentControllerSettings.h"
#include "MainMenuBar.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "MassUpdateModel.h"
#include "MdiWindows.h"
#include "MessageBoxes.h"
#include "PluginHost.h"
#include "ProfileIniFile.h"
#include "ProgramSettings.h"
#include "ControllerServiceCommands.h"
#include "RegistryCommands.h"
#include "StatusPane.h"
#include "ToolbarCommands.h"
#include "V730Debug.h"
#include "V730Config.h"
#include "V730CfgRegistry.h"
#include "V730Exception.h"
#include "V730ChanelsObject.h"
#include "V730Info.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "ViewLogFormUnit.h"
#include "uFormatter.h"
#include "uSource.h"
#include "uWriter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kTitle = QStringLiteral("Конфигуратор VX, Q5T5");

enum TPane
{
    spTime,
    spChannelState,
    spChannelParam,
    spMessage,
    spLink,
    spZ,
};
// The preferred widths (the message pane takes the rest); the text panes
// grow to their longest texts. A narrow window shrinks them all.
constexpr int kPaneWidths[] = {55, 80, 160, 0, 100, 18};
// The longest texts of the time and parameter panes (a longer parameter, such
// as a host name or a file name, is cut).
const QString kLongestTime = QStringLiteral("00:00:00");
const QStringList kLongestParams = {QStringLiteral("TCP/IP 255.255.255.255 (65535)"),
                                    QStringLiteral("/dev/ttyUSB0:115200,8,E,1,5")};

constexpr int kGlyphSize = 16;
constexpr int kLogLevel = 8;
constexpr int kLogPaneMinimumHeight = 60;

// The link glyph's two images: idle and activity.
QPixmap linkImage(int image)
{
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.setBrush(image == 0 ? QColor(Qt::lightGray) : QColor(Qt::green));
    painter.drawEllipse(2, 2, kGlyphSize - 5, kGlyphSize - 5);
    return pixmap;
}

bool acceptedStationType(quint8 type)
{
    return type == 0 || type == 1;
}

} // namespace

TOperMainForm::TOperMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    // 1-2: caption, then the services go public before anything else can ask.
    m_busy = false;
    MainFormWindow = this;
    // The boxes over the application carry the program's name; the window
    // title names it already, so it is not the application's display name,
    // which the window system would append to the title once more.
    SetApplicationTitle(kTitle);
    createComponents();
    m_services = std::make_unique<TMainFormServices>(static_cast<IMainFormView&>(*this));
    UpdateCaption();
    MainFormUI = m_services.get();
    MainFormProtocol = m_services.get();

    // 3-4
    DisplayDecimalSeparator = u',';
    m_services->SetLocalMirrorDir(QString());
    SelectedState.AutoQueryRunning = false;
    SelectedState.Station.Identifier = -1;
    ModemWaitDepth = 0;
    m_channel = std::make_unique<TMainFormChannel>(*m_services, static_cast<IMainFormChannelView&>(*this));

    // 5: the settings, the program settings of [Others] and the window.
    m_logLines = std::make_unique<TLoger>(QString(), true);
    // The pane trims by its own count: the port journal shares it.
    m_logLines->SetScreenHandler([this](const QString& line, int) { m_logPane->AddMainLine(line); });
    m_services->Journal = [](const QByteArray& bytes, TJournalDirection direction) {
        WritePortTraffic(bytes, direction == TJournalDirection::Received ? TV730Debug::kReceived : TV730Debug::kSent);
    };
    readSettings();

    // 4, 6: the registry is read once the settings are, so that an empty one
    // takes the settings file's connection.
    createRegistry();
    SetModemMenu(m_channel->ModemLine());

    // 7-8
    m_services->ControllerLogin = TLinSecurity {ProgramSettings.DefaultLogin, ProgramSettings.DefaultPassword};
    m_services->ForgetEstablishedLogin();
    SelectedState = TSelectedState();

    // 9
    m_pluginHost = std::make_unique<TPluginHost>(
        SettingsFileName(), [this](const QString& text) { AddLogLine(text); },
        [this](bool enabled) { setEnabled(enabled); });
    m_pluginHost->SetMenuModel(m_menuModel.get());
    m_pluginHost->LoadFolder(TPluginHost::PluginFolder());
    m_menuBar->AddMissingItems();
    m_toolbarCommands = std::make_unique<TToolbarCommands>(*m_mdiArea, *m_menuModel, *m_services, this);
    m_toolbarCommands->NotifyPlugins = [this](int code) { m_pluginHost->NotifyAll(code); };
    m_toolbarCommands->Bind();
    m_serviceCommands = std::make_unique<TControllerServiceCommands>(this, [this] {
        if (m_services->CloseChannel)
            m_services->CloseChannel();
    });
    m_serviceCommands->Bind(*m_menuModel);

    // 10-11
    SetStopEnabled(false);
    m_logFormatter = std::make_unique<Formatter>();
    m_logWriter = std::make_unique<Writer>(QStringLiteral("V730.log"), *m_logFormatter);
    m_logSource = std::make_unique<Source>(QStringLiteral("V730"), m_logWriter.get());
    m_logSource->SetLevel(kLogLevel);

    // 12: the FTP record follows the channel's settings (TMainFormChannel).

    // 13
    m_configRoot = std::make_unique<TV730Config>();
    m_configRoot->SetOnProgress([this](const QString& text) { m_services->ShowStatus(text); });
    CurrentConfig = m_configRoot.get();
    LocalConfigMode = false;
    m_services->SetLocalConfigFile(QString());
    installModelHooks();

    // 14-17
    m_logSource->Info(QStringLiteral("Старт работы логгера основного приложения."));
    m_services->SetCounter(0, false);
    m_services->SetCounter(0, true);
    m_menuModel->ApplyExtendedMode();
    m_services->ChannelOpen = false;
    m_startTimer.start();
}

TOperMainForm::~TOperMainForm()
{
    if (!m_closed)
        finishClose();
    // The bar goes before the model it draws: a menu hidden while the window's
    // children go must not reach the model any more.
    m_menuModel->SetOnChanged({});
    delete m_menuBar;
    SetConfigUserNameHook = {};
    if (MainFormWindow == this)
        MainFormWindow = nullptr;
    ModelHost().SetInformationBox({});
    ModelHost().SetQuestionBox({});
}

QString TOperMainForm::MainTitle(const QString& controllerName)
{
    return controllerName.isEmpty() ? kTitle : kTitle + QStringLiteral(" - ") + controllerName;
}

QString TOperMainForm::HelpFolder()
{
    const QString own = ExeFolder() + QStringLiteral("Doc/VX");
    if (QFileInfo(own).isDir())
        return own;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Doc/VX");
}

void TOperMainForm::UpdateCaption()
{
    setWindowTitle(MainTitle(CurrentControllerName));
}

void TOperMainForm::AddPlugin(std::unique_ptr<IProjectLib> plugin)
{
    m_pluginHost->Register(std::move(plugin));
    m_menuBar->AddMissingItems();
}

qsizetype TOperMainForm::PluginCount() const
{
    return m_pluginHost->Count();
}

void TOperMainForm::createComponents()
{
    m_mdiArea = new QMdiArea;
    m_logPane = new TLogPane;
    m_logPane->setMinimumHeight(kLogPaneMinimumHeight);
    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->addWidget(m_mdiArea);
    m_splitter->addWidget(m_logPane);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(0, 1);
    setCentralWidget(m_splitter);

    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const bool message = i == spMessage;
        // Channel parameters are host names and file paths: their ends tell most.
        m_panes[i] = new TStatusPane(message ? -1 : kPaneWidths[i], message ? Qt::ElideRight : Qt::ElideMiddle);
        statusBar()->addWidget(m_panes[i], message ? 1 : 0);
    }
    sizeStatusPanes();
    SetLinkGlyph(0, 0);

    createMenus();

    m_startTimer.setInterval(kStartTimerMs);
    m_startTimer.setSingleShot(true);
    m_startTimer.callOnTimeout(this, [this] { onStartTimer(); });
    m_workTimer.setInterval(kWorkTimerMs);
    m_workTimer.callOnTimeout(this, [this] { onWorkTimer(); });
    m_workTimer.start();
}

void TOperMainForm::RegisterWindowFactory(const QString& className, TWindowFactory factory, bool titlesItself)
{
    m_windows->RegisterWindowFactory(className, std::move(factory), titlesItself);
}

void TOperMainForm::createMenus()
{
    m_menuModel = std::make_unique<TMainMenuModel>();
    m_menuModel->SetOwner(this);
    m_menuBar = new TMainMenuBar(*m_menuModel, *this);
    m_menuModel->SetOnChanged([this] { m_menuBar->Sync(); });
    m_stop = m_menuBar->Action(QStringLiteral("mnuStop"));
    m_helpMenu = m_menuBar->Menu(MenuCaption::Help);
    m_windows = std::make_unique<TWindowRegistry>(*this, *m_mdiArea);
    m_windows->SetOnFactoriesChanged([this] { BindWindowCommands(*m_menuModel, *m_windows, m_busy); });
    bindCommands();
}

// The commands of the main window itself; those of the channel, the registry,
// the controller service and the child windows' toolbar are bound by their
// own units.
void TOperMainForm::bindCommands()
{
    TMainMenuModel& model = *m_menuModel;
    model.Bind(QStringLiteral("mnuAccessParams"), [this] { m_services->AskAccessParams(); });
    model.Bind(QStringLiteral("mnuExclusiveOn"), [this] { toggleExtendedMode(); });
    model.Bind(QStringLiteral("mnuShowLog"),
               [this] { m_logPane->SetPaneShown(m_menuModel->Item(QStringLiteral("mnuShowLog")).Checked); });
    m_logPane->OnJournalButton = [this](bool down) { m_menuModel->SetChecked(QStringLiteral("mnuShowLog"), down); };
    model.Bind(QStringLiteral("mnuCascadeWindows"), [this] { m_mdiArea->cascadeSubWindows(); });
    model.Bind(QStringLiteral("mnuHorizontalWindows"), [this] { TileMdiChildren(*m_mdiArea, Qt::Vertical); });
    model.Bind(QStringLiteral("mnuVerticalWindows"), [this] { TileMdiChildren(*m_mdiArea, Qt::Horizontal); });
    model.Bind(QStringLiteral("mnuNextWindow"), [this] { m_mdiArea->activateNextSubWindow(); });
    model.Bind(QStringLiteral("mnuCloseAllWindows"), [this] { CloseAllMdiChildren(*m_mdiArea); });
    model.Bind(QStringLiteral("About"), [this] { showAbout(); });
    model.Bind(QStringLiteral("mnuEmptyConfig"), [this] { m_channel->CreateLocalConfigCommand(); });
    model.Bind(QStringLiteral("mnuLoadConfig"), [this] { m_channel->OpenLocalConfigCommand(); });
    model.Bind(QStringLiteral("mnuCopyConfig"), [this] { m_channel->SaveLocalConfigAsCommand(); });
    model.Bind(QStringLiteral("mnuModemHangUp"), [this] { m_channel->HangUpCommand(); });

    TMenuItemDef iecLog;
    iecLog.Name = QStringLiteral("mnuIECLogView");
    iecLog.Caption = QStringLiteral("Лог обмена по МЭК");
    iecLog.GroupStart = true;
    model.AddItem(MenuCaption::Registration, iecLog, [this] {
        const TScopedGlobal<bool> opening(m_busy, true);
        ShowLogView(*m_mdiArea);
    });
    m_menuBar->AddMissingItems();
}

void TOperMainForm::toggleExtendedMode()
{
    ExclusiveMode = !ExclusiveMode;
    m_menuModel->ApplyExtendedMode();
}

void TOperMainForm::showAbout()
{
    MessageBoxText(this, QStringLiteral("О программе"),
                   kTitle + QStringLiteral("\r\nКонфигуратор контроллеров сбора данных VX730\r\nВерсия ")
                       + QStringLiteral(OVX_VERSION),
                   MB_OK | MB_ICONINFORMATION);
}

QRect TOperMainForm::OpeningGeometry(const QRect& stored, const QRect& available)
{
    // The file's defaults (640 by 480) and a window left small would cut the
    // child windows and the status bar's texts.
    const QSize size = stored.size().expandedTo(kOpeningMinimum).boundedTo(available.size());
    const int left = std::clamp(stored.left(), available.left(), available.right() + 1 - size.width());
    const int top = std::clamp(stored.top(), available.top(), available.bottom() + 1 - size.height());
    return {QPoint(left, top), size};
}

void TOperMainForm::readSettings()
{
    TMainFormSettings& settings = m_services->Settings;
    try {
        const TProfileIniFile ini(SettingsFileName());
        settings.Read(ini);
        for (const QString& warning : ApplyProgramSettingsFrom(ini))
            AddLogLine(warning);
    } catch (const EVX730Excetion& e) {
        // The defaults stand; the file is written anew when the window closes.
        AddLogLine(e.Message());
    }
    ExclusiveMode = !settings.DisableExclusive;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect stored(settings.View.Left, settings.View.Top, settings.View.Width, settings.View.Height);
    setGeometry(screen ? OpeningGeometry(stored, screen->availableGeometry()) : stored);
    setWindowState(settings.View.Maximize ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TOperMainForm::createRegistry()
{
    m_registry = std::make_unique<TControllerList>();
    for (const QString& warning : m_registry->LoadWarnings())
        AddLogLine(warning);
    m_channel->SetRegistry(m_registry.get());
    m_channel->ChooseStartEntry(m_services->Settings.Registry.CurrGUID);
    UpdateCaption();
    m_services->OpenChannel = [this] { return m_channel->OpenChannel(); };
    m_services->CloseChannel = [this] { m_channel->CloseChannel(); };
    m_services->AfterDownload = [this](const QString&) {
        if (CurrentConfig != nullptr && CurrentConfig->GetInfo() != nullptr)
            m_channel->CheckHardwareClass(CurrentConfig->GetInfo()->GetVXType());
    };
    SaveRegistry = [this] {
        m_channel->SaveRegistry();
        m_services->Settings.Registry.CurrGUID = m_registry->GetCurrentId();
    };
    bindRegistryCommands();
}

void TOperMainForm::bindRegistryCommands()
{
    m_channel->ControllerSettingsDialog = [this](TV730PropertyList& properties) {
        return ExecuteCurrentControllerSettings(this, properties);
    };
    m_menuModel->Bind(QStringLiteral("mnuPortSettings"), [this] { m_channel->PortSettings(); });
    m_registryCommands = std::make_unique<TRegistryCommands>(*m_channel, *m_services, this);
    m_registryCommands->UpdateCaption = [this] { UpdateCaption(); };
    m_registryCommands->ReplaceRegistry = [this](std::unique_ptr<TControllerList> registry) {
        replaceRegistry(std::move(registry));
    };
    BindRegistryCommands(*m_menuModel, *m_registryCommands);
}

// The old registry is freed unsaved, after everyone holding it has been
// pointed at the new one; the mass update lists read it again.
void TOperMainForm::replaceRegistry(std::unique_ptr<TControllerList> registry)
{
    for (const QString& warning : registry->LoadWarnings())
        AddLogLine(warning);
    m_channel->SetRegistry(registry.get());
    std::swap(m_registry, registry);
    for (QObject* child : findChildren<QObject*>()) {
        if (auto* massUpdate = dynamic_cast<TMassUpdateModel*>(child))
            massUpdate->RegistryReplaced();
    }
}

void TOperMainForm::installModelHooks()
{
    SetConfigUserNameHook = [](const QString& login) {
        if (CurrentConfig != nullptr)
            CurrentConfig->SetUserName(login);
    };
    ModelHost().SetInformationBox([this](const QString& caption, const QString& text) {
        MessageBoxText(this, caption, text, MB_OK | MB_ICONINFORMATION);
    });
    ModelHost().SetQuestionBox([this](const QString& caption, const QString& text) {
        return MessageBoxText(this, caption, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
}

// ---- IMainFormView ------------------------------------------------------------

void TOperMainForm::SetStatusText(const QString& text)
{
    m_panes[spMessage]->setText(text);
}

void TOperMainForm::AddLogLine(const QString& text)
{
    m_logLines->AddLine(text, false);
}

void TOperMainForm::SetCommandsEnabled(bool enabled)
{
    m_menuModel->SetCommandsEnabled(enabled);
    if (enabled) {
        for (const QPointer<QAction>& action : std::exchange(m_heldActions, {})) {
            if (action)
                action->setEnabled(true);
        }
    } else {
        for (QAction* action : findChildren<QAction*>()) {
            // The menus themselves follow auto-query alone.
            if (!m_menuBar->Owns(action) && action->menu() == nullptr && !action->isSeparator()
                && action->isEnabled()) {
                action->setEnabled(false);
                m_heldActions.append(action);
            }
        }
    }
    for (QMdiSubWindow* child : m_mdiArea->subWindowList())
        child->setEnabled(enabled);
}

// ---- IMainFormChannelView ----------------------------------------------------------

void TOperMainForm::SetChannelParam(const QString& text)
{
    setPaneText(spChannelParam, text);
}

void TOperMainForm::SetChannelState(const QString& text)
{
    setPaneText(spChannelState, text);
}

void TOperMainForm::sizeStatusPanes()
{
    const auto fit = [this](int index, const QStringList& texts) {
        TStatusPane* pane = m_panes[std::size_t(index)];
        // The pane cuts a text wider than its room by the text's exact width,
        // which the whole-pixel advance may round down.
        const QFontMetricsF metrics(pane->font());
        int width = kPaneWidths[index];
        const int margins = pane->contentsMargins().left() + pane->contentsMargins().right() + 2 * pane->margin();
        for (const QString& text : texts)
            width = std::max(width, int(std::ceil(metrics.horizontalAdvance(text))) + margins);
        pane->SetPreferredWidth(width);
    };
    fit(spTime, {kLongestTime});
    // The clock is short and always wanted whole: the other panes yield first.
    m_panes[spTime]->setMinimumWidth(m_panes[spTime]->PreferredWidth());
    fit(spChannelState, TMainFormChannel::ChannelStateTexts());
    fit(spChannelParam, kLongestParams);
}

void TOperMainForm::setPaneText(int index, const QString& text)
{
    // The pane cuts the text as it draws it, to the width it has then.
    m_panes[std::size_t(index)]->setText(text);
}

void TOperMainForm::SetModemMenu(bool modemLine)
{
    m_menuModel->SetEnabled(QStringLiteral("mnuModemHangUp"), modemLine);
}

void TOperMainForm::SetLocalMenu(bool local)
{
    for (const char* name : {"mnuStoreConfig", "mnuRestoreConfig", "mnuProcessList"})
        m_menuModel->SetEnabled(QString::fromLatin1(name), !local);
    for (const char* name : {"mnuCopyConfig", "mnuCfgSaveToDeviceFromRegistry"})
        m_menuModel->SetEnabled(QString::fromLatin1(name), local);
}

void TOperMainForm::CloseChildWindows()
{
    m_mdiArea->closeAllSubWindows();
}

void TOperMainForm::LogMain(const QString& text)
{
    if (m_logSource)
        m_logSource->Info(text);
}

void TOperMainForm::SetStopEnabled(bool enabled)
{
    m_menuModel->SetEnabled(QStringLiteral("mnuStop"), enabled);
}

void TOperMainForm::SetLinkGlyph(int image, int offset)
{
    QLabel* pane = m_panes[spLink];
    pane->setPixmap(linkImage(image));
    pane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pane->setContentsMargins(offset, 0, 0, 0);
}

int TOperMainForm::LinkGlyphRoom() const
{
    const QLabel* pane = m_panes[spLink];
    return pane->contentsRect().width() + pane->contentsMargins().left() - 4 * pane->frameWidth();
}

int TOperMainForm::LinkGlyphWidth() const
{
    return kGlyphSize;
}

// ---- Start ------------------------------------------------------------------

void TOperMainForm::onStartTimer()
{
    m_startTimer.stop();
    if (!acceptedStationType(SelectedState.Station.StationType)) {
        const int answer = MessageBoxText(
            this, QStringLiteral("Предупреждение"),
            QStringLiteral("Выбранный контроллер не поддерживается конфигуратором! Обратитесь к разработчику."),
            MB_YESNO | MB_ICONWARNING);
        if (answer != IDNO) {
            if (m_services->CloseChannel)
                m_services->CloseChannel();
            close();
        }
        return;
    }
    if (m_services->IsClosing()) {
        close();
        return;
    }
    m_services->LoginPrompt(false);
    buildHelpMenu(m_helpMenu, HelpFolder());
}

void TOperMainForm::onWorkTimer()
{
    setPaneText(spTime, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    if (m_channel && !m_closed)
        m_channel->UpdateChannelState();
}

// Files become entries that open them, appended; sub-folders become sub-menus
// put in front of them, after the entries the menu held already ("О
// программе" under the help menu), from which a separator then sets them off.
void TOperMainForm::buildHelpMenu(QMenu* menu, const QString& folder)
{
    const qsizetype fixed = menu->actions().size();
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            auto* sub = new QMenu(entry.fileName(), menu);
            buildHelpMenu(sub, entry.filePath());
            const QList<QAction*> actions = menu->actions();
            menu->insertMenu(fixed < actions.size() ? actions[fixed] : nullptr, sub);
        } else {
            QAction* action = menu->addAction(entry.fileName());
            action->setData(entry.filePath());
            action->setStatusTip(entry.filePath());
            connect(action, &QAction::triggered, this,
                    [path = entry.filePath()] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
        }
    }
    if (fixed > 0 && !entries.isEmpty())
        menu->insertSeparator(menu->actions().at(fixed));
}

// ---- Closing ----------------------------------------------------------------

void TOperMainForm::closeEvent(QCloseEvent* event)
{
    if (m_busy || !mayClose()) {
        event->ignore();
        return;
    }
    finishClose();
    event->accept();
}

void TOperMainForm::refuseClose()
{
    m_startTimer.start();
}

bool TOperMainForm::mayClose()
{
    if (!m_services->IsClosing()) {
        SelectedState.AutoQueryRunning = false;
        if (m_services->IsOperationRunning())
            m_services->RequestAbort(true);
    }
    m_services->SetClosing(true);
    if (ModemWaitDepth > 0) {
        refuseClose();
        return false;
    }
    // The windows write their edits through the channel, so they are asked
    // while it is open. One that stays (Cancel, or a save that failed and
    // said why) keeps the program as it is, and the close is not tried again;
    // one that went out of sight to finish its work first holds it for now.
    switch (closeChildWindows()) {
    case TChildWindowsClose::Closed:
        break;
    case TChildWindowsClose::Finishing:
        refuseClose();
        return false;
    case TChildWindowsClose::Stayed:
        m_services->SetClosing(false);
        return false;
    }
    // Each plug-in that agrees is let go at once; one that raises does not
    // hold the program.
    if (!m_pluginHost->AskClose()) {
        refuseClose();
        return false;
    }
    return true;
}

// Last first, as they were opened.
TOperMainForm::TChildWindowsClose TOperMainForm::closeChildWindows()
{
    bool finishing = false;
    const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const QPointer<QMdiSubWindow> child = *it;
        if (!child || child->close())
            continue;
        if (child && child->isVisible())
            return TChildWindowsClose::Stayed;
        finishing = true;
    }
    return finishing ? TChildWindowsClose::Finishing : TChildWindowsClose::Closed;
}

void TOperMainForm::finishClose()
{
    m_closed = true;
    m_startTimer.stop();
    m_pluginHost->ReleaseAll();
    if (m_services->CloseChannel)
        m_services->CloseChannel();
    if (m_services->DisconnectFtp)
        m_services->DisconnectFtp(m_services->GetFTPConnection());
    MainFormUI = nullptr;
    MainFormProtocol = nullptr;
    // Without the services the facade finds no mode to choose a link for and
    // keeps none: the local link's unpacked copy goes now, not whenever the
    // facade itself does.
    if (m_channel->SelectLink)
        m_channel->SelectLink();
    m_services->SetFacade(nullptr);
    CurrentConfig = nullptr;
    writeSettings();
    m_logSource.reset();
    m_logWriter.reset();
    m_logFormatter.reset();
}

// Plug-ins and windows may have written their own sections while the program
// ran, so the file is read again and only the program's keys change. A file
// that cannot be read is not written over; a failure is logged and the rest of
// the closing goes on.
void TOperMainForm::writeSettings()
{
    TMainFormSettings& settings = m_services->Settings;
    settings.View.Maximize = isMaximized();
    if (!settings.View.Maximize) {
        settings.View.Left = geometry().x();
        settings.View.Top = geometry().y();
        settings.View.Width = geometry().width();
        settings.View.Height = geometry().height();
    }
    std::unique_ptr<TProfileIniFile> ini;
    const auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const EVX730Excetion& e) {
            m_logSource->Error(e.Message());
            ini.reset();
        }
    };
    // A value the file refuses keeps the key's old value and is logged by its
    // key alone; every other key is still written.
    const auto logRefused = [this](const QStringList& refusals) {
        for (const QString& refusal : refusals)
            m_logSource->Error(refusal);
    };
    attempt([&] {
        ini = std::make_unique<TProfileIniFile>(SettingsFileName());
        logRefused(settings.Write(*ini));
    });
    if (SaveRegistry)
        SaveRegistry();
    if (ini)
        attempt([&] { logRefused(settings.WriteCurrentEntry(*ini)); });
    m_logSource->Info(QStringLiteral("Завершение работы логгера основного приложения."));
    if (ini) {
        attempt([&] {
            settings.WriteRegistryView(*ini);
            ini->UpdateFile();
        });
    }
}
