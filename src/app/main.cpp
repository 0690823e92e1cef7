// OperVX730: the units start in dependency order before any window exists,
// then the main window runs the program.

#include "ColumnFillers.h"
#include "ControllerFileTree.h"
#include "DiagResourcesUnit.h"
#include "DialogService.h"
#include "DLLUtils.h"
#include "EditorWindows.h"
#include "FormAccessPointSelector.h"
#include "FormChangeAuthParams.h"
#include "FormControllerJournal.h"
#include "FormConverter.h"
#include "FormDataCompleteness.h"
#include "FormDataView.h"
#include "FormDateAndTime.h"
#include "FormExportList.h"
#include "FormFileEdit.h"
#include "FormFileManager.h"
#include "FormFilePlugin.h"
#include "FormGPRSParam.h"
#include "FormGPRSState.h"
#include "FormLinkList.h"
#include "FormLumorRFStats.h"
#include "FormMassUpdate.h"
#include "FormNetConfig.h"
#include "FormNodeSettings.h"
#include "FormPlcIIList.h"
#include "FormPlcStatisics.h"
#include "FormPowerControl.h"
#include "FormProcessList.h"
#include "FormSPODUSRouteTableEdit.h"
#include "FormSubSysSetPoint.h"
#include "FormTagList.h"
#include "FormTagsSelDlg.h"
#include "FormTCConfig.h"
#include "FormTimePlanList.h"
#include "FormTimeZoneSetup.h"
#include "FormZRVTables.h"
#include "FtpClient.h"
#include "FTPLink.h"
#include "GlobalGuard.h"
#include "IEC61850MapEditors.h"
#include "LinkFactory.h"
#include "LocalLink.h"
#include "Mainform.h"
#include "MainFormWorkbooks.h"
#include "MessageBoxes.h"
#include "ModemDialForm.h"
#include "PropertyEditors.h"
#include "ScheduleListUnit.h"
#include "SettingsPropertyEditors.h"
#include "TagMapEditors.h"
#include "Unit13.h"
#include "V730Application.h"
#include "V730ChanelsObject.h"
#include "V730Global.h"
#include "V730ModelInit.h"
#include "V730Protocol.h"
#include "V730QVController.h"
#include "Wait.h"
#include "WQDataModule.h"
#include "WQTagValues.h"

#include <QMdiArea>
#include <QProxyStyle>

#include <memory>

namespace {

// Hints appear 100 ms after the mouse stops; Qt already keeps a short hint
// 10 s on screen.
class THintPauseStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The answer is in milliseconds. Every other hint must go on to the base class, or the
        // widgets would lose the platform style's own answers.
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The facade's window steps and the modem line it asks for.
TV730ProtocolServices facadeServices(QWidget& mainWindow)
{
    // Only ShowMessage captures the window; the other steps call free functions and hold no state.
    // They all run later, when the facade asks for them, not while this table is filled.
    TV730ProtocolServices services;
    // The facade passes just a caption, so the second argument is fixed here at true.
    // modemServices fills the same ShowWaitForm argument from its caller instead.
    services.ShowWait = [](const QString& caption) { ShowWaitForm(caption, true); };
    services.HideWait = [] { HideWaitForm(); };
    // Openness is not tracked separately: a non-null WaitForm() is the whole test.
    services.WaitOpen = [] { return WaitForm() != nullptr; };
    // The folder name is appended without a separator, so ExeFolder() has to end with one. It is
    // read when the step runs, which is after main has called InitExeFolder.
    services.PrepareMirror = [] { return ClearMirror(ExeFolder() + QStringLiteral("V730/")); };
    services.EnsureModemChannel = [] { return ChanelsObject().EnsureModemChannel(); };
    // The title is read from the window at each message, so a caption changed at run time shows up
    // here. The flag changes the icon only; the box has a single OK button either way.
    services.ShowMessage = [&mainWindow](const QString& text, bool error) {
        MessageBoxText(&mainWindow, mainWindow.windowTitle(), text,
                       MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
    };
    return services;
}

// Translates the FTP client's state into the main window's own enumeration, so that the window's
// channel code does not depend on the client's type.
TFtpChannelState FtpChannelState(TFtpClient::TState state)
{
    // There is no default label, so a compiler can warn when a state is added to TState but not
    // here. NotConnected leaves the switch and shares the final return with a value outside the
    // enumeration.
    switch (state) {
    case TFtpClient::TState::Failed:
        return TFtpChannelState::Failed;
    case TFtpClient::TState::Connecting:
        return TFtpChannelState::Connecting;
    case TFtpClient::TState::Connected:
        return TFtpChannelState::Connected;
    case TFtpClient::TState::NotConnected:
        break;
    }
    return TFtpChannelState::NotConnected;
}

// None of these steps captures anything, so the table stays usable however long its receiver keeps
// it, even past the main window's life.
TModemChannelServices modemServices()
{
    TModemChannelServices services;
    services.ShowWait = [](const QString& caption, bool cancelVisible) { ShowWaitForm(caption, cancelVisible); };
    services.HideWait = [] { HideWaitForm(); };
    services.ShowDialProgress = [](int attempt, int attempts, int maximum) {
        ShowDialProgress(attempt, attempts, maximum);
    };
    services.CloseDialProgress = [] { CloseDialProgress(); };
    return services;
}

// The windows of the views layer, opened by name from the menu and from the
// windows below it. The text file editor's argument is the controller path;
// its caption carries its mode, so it titles itself.
void registerViewWindows(TOperMainForm& mainWindow)
{
    // The registered name is the key by which a window is later opened, so a change of spelling
    // here must be made wherever the window is asked for too.
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmFileManager"),
                                     [](const TWindowRequest&) -> QWidget* { return new TfrmFileManager; });
    // The three openers share one signature, which lets a table of name and function pointer
    // replace three nearly equal registrations.
    const std::pair<const char*, TfrmFileEdit* (*)(const QString&, const QString&, TFileOrigin)> editors[] = {
        {"OpenFileViewer", &OpenFileViewer},
        {"OpenFileEditor", &OpenFileEditor},
        {"OpenNewFileEditor", &OpenNewFileEditor},
    };
    for (const auto& [name, open] : editors) {
        // The factory outlives this loop and its local table, so the function pointer is copied
        // into the lambda. The init-capture form is needed because C++17 does not let a lambda
        // capture a structured binding by its plain name.
        mainWindow.RegisterWindowFactory(
            QString::fromLatin1(name),
            [open = open](const TWindowRequest& request) -> QWidget* {
                // The argument is passed as a controller path, hence the fixed Controller origin;
                // a local file must not be opened through these names.
                return open(request.Argument, request.Caption, TFileOrigin::Controller);
            },
            true);
    }
    // The journals window adds the chosen day to a day archive's caption.
    mainWindow.RegisterWindowFactory(
        QStringLiteral("ShowControllerJournal"),
        [](const TWindowRequest& request) { return ShowControllerJournal(request.Argument.toInt(), request.Caption); },
        true);
    mainWindow.RegisterWindowFactory(QStringLiteral("TFrmDataCompleteness"),
                                     [](const TWindowRequest&) { return CreateDataCompletenessWindow(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmDataView"),
                                     [](const TWindowRequest&) { return CreateDataViewWindow(); });
    // Unlike the two factories above, this one hands the caption to the window's creator.
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmPlcStatisics"), [](const TWindowRequest& request) {
        return CreatePlcStatisicsWindow(request.Caption);
    });
    // Takes no main window, so its registration does not go through the mainWindow parameter used
    // above.
    RegisterLumorRFStatsWindow();
}

// The windows of the settings layer.
void registerSettingsWindows(TOperMainForm& mainWindow)
{
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmTimeZoneSetup"),
                                     [](const TWindowRequest&) -> QWidget* { return new TfrmTimeZoneSetup; });
    mainWindow.RegisterWindowFactory(QStringLiteral("ShowDateAndTimeForm"),
                                     [](const TWindowRequest&) { return ShowDateAndTimeForm(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmSyncList"),
                                     [](const TWindowRequest&) { return OpenSyncList(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmAccountList"),
                                     [](const TWindowRequest&) { return OpenAccountList(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmLinkList"),
                                     [](const TWindowRequest&) { return OpenLinkList(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmExportList"),
                                     [](const TWindowRequest&) { return OpenExportList(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmPlcIIList"),
                                     [](const TWindowRequest&) { return OpenPlcIIList(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmPowerControl"),
                                     [](const TWindowRequest&) { return OpenPowerControl(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmFilePlugin"),
                                     [](const TWindowRequest&) { return OpenFilePlugin(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmTimePlanList"),
                                     [](const TWindowRequest&) { return OpenTimePlanList(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("ShowGprsScenariosForm"),
                                     [](const TWindowRequest&) { return ShowGprsScenariosForm(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmGPRSParam"),
                                     [](const TWindowRequest& request) { return OpenGPRSParam(request.Caption); });
    RegisterScheduleMaskEditors();
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmChangeAuthParams"),
                                     [](const TWindowRequest&) { return OpenChangeAuthParams(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmNetConfig"),
                                     [](const TWindowRequest&) { return OpenNetConfig(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmGPRSState"),
                                     [](const TWindowRequest&) { return OpenGPRSState(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmProcessList"),
                                     [](const TWindowRequest&) { return OpenProcessList(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmSubSysSetPoint"), [](const TWindowRequest& request) {
        return OpenSubSysSetPoint(request.Caption);
    });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmTCConfig"),
                                     [](const TWindowRequest&) { return OpenTCConfig(); });
    mainWindow.RegisterWindowFactory(QStringLiteral("TfrmTUMode"),
                                     [](const TWindowRequest& request) { return OpenTUMode(request.Caption); });
    // The height of the MDI area is read each time the window is opened, not at registration, so
    // it follows the main window's current size. The lambda holds mainWindow by reference and must
    // not run after it is gone.
    mainWindow.RegisterWindowFactory(
        QStringLiteral("ShowServiceSettingsForm"), [&mainWindow](const TWindowRequest& request) {
            return ShowServiceSettingsForm(request.Owner, request.Argument, request.Caption,
                                           mainWindow.MdiArea()->height());
        });
    RegisterAccessPointSelector();
}

} // namespace

// Sets up in three layers: process-wide units, then the FTP client, then the facade and window in
// an inner block. Leaving that block destroys the window and facade before the model, resource
// manager and libraries are released. The client and the application object go last, when main
// returns.
int main(int argc, char** argv)
{
    TV730Application app(argc, argv);
    // Has to come before anything that builds a path from ExeFolder(), such as the mirror step of
    // the facade.
    InitExeFolder(app.arguments());
    InitV730Model();
    InstallTagValueHooks();
    RegisterTagChoiceEditor();
    RegisterTagMapEditors();
    RegisterIEC61850MapEditors();
    RegisterPropertyEditors();
    RegisterSPODUSRouteTableEditor();
    RegisterSettingsPropertyEditors();
    // The tag trees' pictures, made once before any window.
    dmWQ();
    // The result is not needed here; the call is paired with FreeResourceManager at the end of
    // main.
    GetResourceManager();
    // The link kinds are registered in one shared factory before the first SelectLink below. The
    // FTP kind comes last because it needs the client object.
    RegisterLocalLink(LinkFactory());
    // QApplication takes ownership of the style, so it is not deleted here.
    app.setStyle(new THintPauseStyle);
    RegisterQVControllerLink(LinkFactory());
    // The one FTP client outlives the window, the facade and every link.
    TFtpClient ftpClient;
    // Declared after the client and therefore destroyed before it, so the client exists for as
    // long as this guard does.
    const TScopedGlobal<TFtpClient*> programFtpClient(ProgramFtpClient, &ftpClient);
    RegisterFTPLink(LinkFactory(), ftpClient);

    // Lives outside the block so that the exit code survives the destruction of the window and the
    // clean-up after it.
    int result = 0;
    {
        // The window is destroyed before the facade it uses.
        std::unique_ptr<TV730Protocol> protocol;
        TOperMainForm mainWindow;
        // The pointer is declared before the window but filled after it: the declaration order
        // decides who is destroyed first, while facadeServices needs a window that already exists.
        protocol = std::make_unique<TV730Protocol>(facadeServices(mainWindow));
        // The window gets a plain pointer; ownership stays with the unique_ptr above.
        mainWindow.Services().SetFacade(protocol.get());
        RegisterEditorWindows(*mainWindow.MdiArea());
        mainWindow.RegisterWindowFactory(QStringLiteral("TfrmDeviceList"),
                                         [](const TWindowRequest&) { return OpenDeviceList(); });
        mainWindow.RegisterWindowFactory(QStringLiteral("TfrmTags"),
                                         [](const TWindowRequest& request) { return OpenTagList(request.Argument); });
        // The ZRV module's tables, by folder; the channels table is "Каналы связи".
        mainWindow.RegisterWindowFactory(QStringLiteral("ShowZRVTables"), [](const TWindowRequest& request) {
            // The argument arrives as text. QString::toInt gives 0 for an empty or non-numeric
            // one, so such a request opens with folder number 0.
            return OpenZRVTables(request.Argument.toInt(), request.Owner);
        });
        SetConverterFormOpener([](int exportNumber, QWidget* owner) { ShowConverterForm(exportNumber, owner); });
        // The editors open controller files in the viewer and editor windows
        // by name.
        const TScopedGlobal<TRemoteFileOpener> remoteFiles(
            RemoteFileOpener, [&mainWindow](TRemoteFileOpening opening, const QString& file, const QString& title) {
                const QString window = RemoteFileWindow(opening);
                // The factory is looked up when a file is opened, so it does not matter that
                // registerViewWindows runs further down. A name without a factory returns false,
                // which tells the editor that nothing was opened.
                if (!mainWindow.Windows().HasFactory(window))
                    return false;
                // Open takes the title before the file, the reverse of this lambda's own
                // parameters; both are strings, so a swap would still compile.
                mainWindow.Windows().Open(window, TWindowOpening::CreateEachTime, title, file);
                return true;
            });
        mainWindow.Services().DisconnectFtp = [&ftpClient](const TFTPConnection& connection) {
            FtpDisconnect(connection, ftpClient);
        };
        // Captures the unique_ptr by reference and follows it at each call, which is valid because
        // the pointer is filled above and outlives the window.
        mainWindow.Channel().SelectLink = [&protocol] { protocol->SelectLink(); };
        // The client is asked afresh on each call, so no copy of the state can go stale.
        mainWindow.Channel().FtpState = [&ftpClient] { return FtpChannelState(ftpClient.State()); };
        ChanelsObject().SetServices(modemServices());
        registerViewWindows(mainWindow);
        // The host is built when the callback runs, with a new object handed over each time.
        RegisterMassUpdateWindow(mainWindow.Windows(),
                                 [&mainWindow] { return std::make_unique<TMainFormMassUpdateHost>(mainWindow); });
        registerSettingsWindows(mainWindow);
        // Runs before the window is shown, and after the link kinds, the facade and the modem
        // services it may draw on are in place.
        protocol->SelectLink();
        mainWindow.show();
        result = app.exec();
    }
    // Runs only after the block has destroyed the window and the facade, so neither of them is
    // left while the model is taken down.
    DoneV730Model();
    // The manager unregisters through the tools library, which the cache
    // unloads.
    FreeResourceManager();
    FreeAllDlls();
    return result;
}
