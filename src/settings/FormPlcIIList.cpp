/*
 * Extends the typed-list window with commands for modem pools: port logs, files of the controller
 * and automatic search. The constructor creates the menu items once and ties them to m_commands;
 * UpdatePopup then asks m_commands what suits the focused row and sets visibility, the soft log's
 * caption and whether the port log is enabled. The added commands run through guarded, which
 * supplies the row focused at that moment and shows failures.
 */
#include "FormPlcIIList.h"

#include "MessageBoxes.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QMenu>

TfrmPlcIIList::TfrmPlcIIList(TV730Config& config, QWidget* owner)
    : TfrmTypedList(config, PlcIIListTraits(),
                    {"frmPlcIIList", QStringLiteral("Список модемных пулов"), "tlModems", "mnuModems", "pgParams",
                     "tshModemParams"},
                    owner),
      m_commands(Editor(), config)
{
    // This window's names of the three common items.
    Action(QStringLiteral("mnuAdd"))->setObjectName(QStringLiteral("MenuItem1"));
    Action(QStringLiteral("mnuDelete"))->setObjectName(QStringLiteral("MenuItem2"));
    Action(QStringLiteral("mnuUndo"))->setObjectName(QStringLiteral("MenuItem3"));
    // Only OK counts as consent; cancelling or closing the box refuses.
    m_commands.SetQuestion([this](const QString& caption, const QString& text) {
        return MessageBoxText(this, caption, text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    });

    QMenu* menu = PopupMenu();
    m_separator = menu->addSeparator();
    m_separator->setObjectName(QStringLiteral("mnu_"));
    QAction* portLog = addAction(menu, "mnuViewLog1", QStringLiteral("Журнал обмена порта"), {});
    // The caption is read at the click, so the log is titled as the item reads at that time.
    connect(portLog, &QAction::triggered, this,
            [this, portLog] { guarded([&](int row) { m_commands.ViewPortLog(row, portLog->text()); }); });
    controllerFile("mnuMdmSoftLog", &TPlcIIPopup::SoftLogPath);
    controllerFile("mnuMdmNodesTable", &TPlcIIPopup::NodesTablePath);
    controllerFile("mnuMdmWhiteList", &TPlcIIPopup::WhiteListPath);
    Action(QStringLiteral("mnuMdmSoftLog"))->setText(QStringLiteral("Журнал ПО модема"));
    Action(QStringLiteral("mnuMdmNodesTable"))->setText(QStringLiteral("Таблица узлов модема"));
    Action(QStringLiteral("mnuMdmWhiteList"))->setText(QStringLiteral("Белый список модема"));
    const std::pair<const char*, const char*> linkedLogs[] = {
        {"mnuViewLog2", "Журнал обмена связанного порта"},
        {"mnuViewLog3", "Журнал обмена третьего порта"},
    };
    // Each lambda copies the number as it is when connected: mnuViewLog2 keeps 2 and mnuViewLog3
    // keeps 3, whatever the increment does later. The order of the table therefore matters.
    int port = 2;
    for (const auto& [name, caption] : linkedLogs) {
        connect(addAction(menu, name, QString::fromUtf8(caption), {}), &QAction::triggered, this,
                [this, port] { guarded([&](int row) { m_commands.ViewLinkedPortLog(row, port); }); });
        ++port;
    }
    const std::tuple<const char*, const char*, TPlcIIListCommands::TSearch> searches[] = {
        {"mnuRIMSendStart", "Начать автопоиск", TPlcIIListCommands::TSearch::Start},
        {"mnuRIMSendStop", "Остановить автопоиск", TPlcIIListCommands::TSearch::Stop},
        {"mnuRIMSendAdd", "Автопоиск новых устройств", TPlcIIListCommands::TSearch::Add},
    };
    for (const auto& [name, caption, search] : searches) {
        // The search kind is copied under its own name because C++17 does not let a lambda capture
        // a structured binding directly.
        connect(addAction(menu, name, QString::fromUtf8(caption), {}), &QAction::triggered, this,
                [this, search = search] { guarded([&](int row) { m_commands.AutoSearch(row, search); }); });
    }
    // The focus may have moved since the last time, so the items are worked out again before each
    // showing.
    connect(menu, &QMenu::aboutToShow, this, &TfrmPlcIIList::UpdatePopup);
    start();
    // Follows start() because it depends on the focused row; it gives the items their proper state
    // before the menu is first opened.
    UpdatePopup();
}

// The path is passed as a pointer to a member and read at the click, so the item opens the path of
// the latest PreparePopup, not the value at construction. The item starts without a caption; the
// constructor sets one afterwards.
void TfrmPlcIIList::controllerFile(const char* item, QString TPlcIIPopup::*path)
{
    QAction* action = addAction(PopupMenu(), item, {}, {});
    connect(action, &QAction::triggered, this, [this, action, path] {
        guarded([&](int row) { m_commands.ShowControllerFile(row, m_commands.Popup().*path, action->text()); });
    });
}

void TfrmPlcIIList::updateModeItems()
{
    // Only the separator follows the mode here; the items below it get their visibility from
    // UpdatePopup.
    m_separator->setVisible(ExclusiveMode);
}

void TfrmPlcIIList::UpdatePopup()
{
    // The row is passed on unchecked, so PreparePopup also receives the value that stands for no
    // focus.
    const TPlcIIPopup& popup = m_commands.PreparePopup(FocusedRow());
    Action(QStringLiteral("mnuViewLog1"))->setEnabled(popup.PortLogEnabled);
    QAction* softLog = Action(QStringLiteral("mnuMdmSoftLog"));
    softLog->setText(popup.SoftLogCaption);
    // An empty path means there is no such file to offer for this row; the same rule hides the two
    // items below.
    softLog->setVisible(!popup.SoftLogPath.isEmpty());
    Action(QStringLiteral("mnuMdmNodesTable"))->setVisible(!popup.NodesTablePath.isEmpty());
    Action(QStringLiteral("mnuMdmWhiteList"))->setVisible(!popup.WhiteListPath.isEmpty());
    // Both linked logs share one flag and appear or vanish together, as do the three search items.
    for (const char* name : {"mnuViewLog2", "mnuViewLog3"})
        Action(QString::fromLatin1(name))->setVisible(popup.LinkedPortLogs);
    for (const char* name : {"mnuRIMSendStart", "mnuRIMSendStop", "mnuRIMSendAdd"})
        Action(QString::fromLatin1(name))->setVisible(popup.AutoSearch);
}

// Runs a menu command on the focused row. The row is not checked here, so each command has to
// handle a missing one; a std::exception ends in an error box and does not escape into Qt's signal
// delivery.
void TfrmPlcIIList::guarded(const std::function<void(int row)>& command)
{
    try {
        command(FocusedRow());
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

QWidget* OpenPlcIIList()
{
    return OpenTypedListWindow<TfrmPlcIIList>();
}
