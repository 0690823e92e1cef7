/*
 * Maps menu items to the windows they open and turns that table into handlers of the menu model.
 * Small builders make the rows, and MainMenuWindows keeps them for the whole run.
 * BindWindowCommands binds the rows whose class has a factory in the registry; the main window
 * runs it whenever the factories change, so items come alive as their windows are registered. A
 * bound handler raises the busy flag, reads the controller descriptor if its row asks for it, and
 * leaves the opening to the registry.
 */
#include "MainMenuWindows.h"

#include "ControllerFileTree.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainMenuModel.h"
#include "V730Config.h"
#include "V730Info.h"

namespace {

constexpr auto Single = TWindowOpening::Single;
constexpr auto IfNone = TWindowOpening::CreateIfNone;
constexpr auto EachTime = TWindowOpening::CreateEachTime;

TWindowCommand window(const char* item, const char* className, TWindowOpening opening = Single,
                      bool captioned = false)
{
    // The values are matched to TWindowCommand's fields by position: the empty braces are
    // Argument, and the two last flags are ReadDescriptorFirst and SwallowErrors. Reordering the
    // struct's fields means changing this line too.
    return {QString::fromLatin1(item), QString::fromLatin1(className), opening, captioned, {}, false, false};
}

TWindowCommand captioned(const char* item, const char* className, TWindowOpening opening = Single)
{
    return window(item, className, opening, true);
}

TWindowCommand withArgument(TWindowCommand command, const QString& argument)
{
    // The command is taken by value, so the builders can wrap a row just made and get a changed
    // copy back.
    command.Argument = argument;
    return command;
}

// The controller journal and information window of a kind, captioned.
TWindowCommand journal(const char* item, int kind, bool readDescriptorFirst)
{
    // The kind travels as decimal text in the argument: kind 10 becomes "10".
    TWindowCommand command = withArgument(captioned(item, "ShowControllerJournal", EachTime), QString::number(kind));
    command.ReadDescriptorFirst = readDescriptorFirst;
    return command;
}

TWindowCommand fileViewer(const char* item, const QString& controllerPath)
{
    // The path is one on the controller, and the viewer receives it as its argument.
    return withArgument(captioned(item, "OpenFileViewer", EachTime), controllerPath);
}

TWindowCommand serviceSettings(const char* item, const char* service)
{
    return withArgument(captioned(item, "ShowServiceSettingsForm", EachTime), QString::fromLatin1(service));
}

TWindowCommand dateAndTime()
{
    TWindowCommand command = window("mnuDateTime", "ShowDateAndTimeForm", EachTime);
    // Set after building because window() leaves both flags false.
    command.SwallowErrors = true;
    return command;
}

void openWindow(const TWindowCommand& command, const QString& caption, TWindowRegistry& registry)
{
    // GetStorage is called for its effect of reading the descriptor, and its result is dropped.
    // Without a configuration the step is skipped and the window is still opened.
    if (command.ReadDescriptorFirst && CurrentConfig != nullptr)
        CurrentConfig->GetInfo()->GetStorage();
    // A row that is not captioned passes a null string in place of the item's caption.
    registry.Open(command.ClassName, command.Opening, command.Captioned ? caption : QString(), command.Argument);
}

} // namespace

const std::vector<TWindowCommand>& MainMenuWindows()
{
    // Built once, on the first call, so the returned reference stays valid. Rows may share a class
    // and differ in the argument alone, as the two of "TfrmTags" do with "1" and "0".
    static const std::vector<TWindowCommand> commands {
        dateAndTime(),
        window("mnuTimeZone", "TfrmTimeZoneSetup"),
        captioned("mnuChangeAuthParams", "TfrmChangeAuthParams"),
        captioned("mnuGPRSParam", "TfrmGPRSParam"),
        window("mnuGPRSScenarios", "ShowGprsScenariosForm", EachTime),
        window("mnuLinkList", "TfrmLinkList"),
        withArgument(window("mnuLinks", "ShowZRVTables"), QString::number(kFolderLinks)),
        window("mnuExports", "TfrmExportList"),
        window("mnuDeviceList", "TfrmDeviceList"),
        window("mnuSyncList", "TfrmSyncList"),
        captioned("mnuAccountList", "TfrmAccountList"),
        serviceSettings("mnuTimeSynchro", "srvtimesynchro"),
        serviceSettings("mnuBD", "agcutter"),
        window("mnuTCConfig", "TfrmTCConfig"),
        withArgument(window("mnuTagsCalc", "TfrmTags"), QStringLiteral("1")),
        withArgument(window("mnuTags", "TfrmTags"), QStringLiteral("0")),
        window("mnuProcessList", "TfrmProcessList"),
        window("mnuDevSettings", "TfrmNetConfig"),
        captioned("mnuPlcII", "TfrmPlcIIList"),
        captioned("mnuTimePlan", "TfrmTimePlanList"),
        captioned("mnuTUMode", "TfrmTUMode"),
        captioned("mnuPowerControl", "TfrmPowerControl"),
        captioned("mnuSetPoint", "TfrmSubSysSetPoint", IfNone),
        window("mnuFileManager", "TfrmFileManager", EachTime),
        captioned("dxBarButtonFilePlugin", "TfrmFilePlugin", EachTime),
        captioned("mnuUpdateUserware", "TfrmMassUpdate", IfNone),
        window("mnuDataView", "TfrmDataView"),
        window("ButtonDataCompleteness", "TFrmDataCompleteness"),
        journal("mnuLogOnOff", 10, true),
        journal("mnuLogCorrectDateTime", 11, true),
        journal("mnuDSState", 12, false),
        captioned("mnuStateGPRS", "TfrmGPRSState"),
        fileViewer("dxBarButton2", QStringLiteral("/tmp/mdm_0.log")),
        journal("mnuLogGPRS", 13, true),
        journal("mnuGPRSState", 14, false),
        fileViewer("mnuRegPppdLog", QStringLiteral("/tmp/pppd.log")),
        fileViewer("mnuRegPlcTable", QStringLiteral("/tmp/plcmdm_%1.xml").arg(QLatin1Char('0'))),
        captioned("mnuPlcStats", "TfrmPlcStatisics"),
        journal("mnuVersionDevice", 15, false),
        journal("mnuTimeCorrect", 17, false),
        journal("mnuSerialNumber", 18, false),
        journal("mnuVersionMetrology", 19, true),
        journal("mnuVersionModules", 20, true),
    };
    return commands;
}

void BindWindowCommands(TMainMenuModel& model, TWindowRegistry& registry, bool& busy)
{
    for (const TWindowCommand& command : MainMenuWindows()) {
        // An item passed over here keeps the handler it has, or none. Running the whole loop again
        // does no harm, since Bind replaces the handler.
        if (!registry.HasFactory(command.ClassName))
            continue;
        // The item has to exist in the model by now, as Item demands a known name.
        const QString caption = model.Item(command.Item).Def.Caption;
        // The row and the caption are copied into the handler, but the registry and the busy flag
        // are held by reference and must outlive it.
        model.Bind(command.Item, [command, caption, &registry, &busy] {
            // The main window ignores a close request while this flag is set, so it cannot be
            // closed in the middle of an opening. Standing outside the try block, the guard also
            // covers the error path.
            const TScopedGlobal<bool> opening(busy, true);
            try {
                openWindow(command, caption, registry);
            } catch (...) {
                // A rethrown exception travels up to RunMenuCommand, which shows it or, for a
                // silent abort, drops it.
                if (!command.SwallowErrors)
                    throw;
            }
        });
    }
}
