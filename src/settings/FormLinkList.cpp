/*
 * Adds port commands to the common typed-list window: a port's exchange log and the switching of
 * the controller's tunnel. The log and switching on work on the row that writtenRow approves and
 * do nothing without one; switching off needs no row. Both tunnel commands fill a set of
 * attributes and pass it to the main window through sendTunnelRequest.
 */
#include "FormLinkList.h"

#include "ColumnFillers.h"
#include "Global.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "TunnelForm.h"
#include "V730ErrorBox.h"
#include "V730IniFile.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace {

const QString kRequestSection = QStringLiteral("r");

// Without a main window registered the request is dropped silently.
void sendTunnelRequest(TV730IniFile& attributes)
{
    // The main window reports the outcome itself.
    if (MainFormProtocol != nullptr)
        MainFormProtocol->Tunnel(attributes);
}

} // namespace

TfrmLinkList::TfrmLinkList(TV730Config& config, QWidget* owner)
    : TfrmTypedList(config, LinkListTraits(),
                    {"frmLinkList", QStringLiteral("Список портов"), "tlLinks", "mnuLinks", "pgBuildData",
                     "tshLinkParams"},
                    owner)
{
    QAction* separator = PopupMenu()->addSeparator();
    separator->setObjectName(QStringLiteral("mnu_"));
    m_tunnel = PopupMenu()->addMenu(QStringLiteral("Туннель..."));
    m_tunnel->menuAction()->setObjectName(QStringLiteral("NTunnel"));
    connect(addAction(m_tunnel, "N1", QStringLiteral("Включить туннель"), {}), &QAction::triggered, this,
            &TfrmLinkList::SwitchTunnelOn);
    connect(addAction(m_tunnel, "N2", QStringLiteral("Отключить туннель"), {}), &QAction::triggered, this,
            &TfrmLinkList::SwitchTunnelOff);
    connect(addAction(PopupMenu(), "mnuViewLog", QStringLiteral("Журнал обмена"), QKeySequence(Qt::CTRL | Qt::Key_L)),
            &QAction::triggered, this, &TfrmLinkList::ViewLog);
    // Comes after the submenu is built, because updateModeItems uses m_tunnel. A virtual call from
    // the base constructor would not reach this class's override at all.
    start();
}

void TfrmLinkList::updateModeItems()
{
    // Hiding the submenu's own action removes the whole entry, both tunnel items with it.
    m_tunnel->menuAction()->setVisible(ExclusiveMode);
}

int TfrmLinkList::writtenRow() const
{
    const int row = FocusedRow();
    // The sign is tested first, so IsNew is not asked about a negative row. A row added but not
    // yet written gives -1 as well.
    return row >= 0 && !Editor().IsNew(row) ? row : -1;
}

void TfrmLinkList::ViewLog()
{
    const int row = writtenRow();
    if (row < 0)
        return;
    try {
        ShowPortLog(Editor().Cell(row, TTypedListColumn::Id), Editor().Cell(row, TTypedListColumn::Description));
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmLinkList::SwitchTunnelOn()
{
    const int row = writtenRow();
    if (row < 0)
        return;
    try {
        // The dialog receives the very object that is sent afterwards, so the port's description
        // and what the dialog puts in travel together. Any result but Accepted sends nothing.
        TV730IniFile attributes;
        attributes.WriteString(kRequestSection, QStringLiteral("link-desc"),
                               Editor().Cell(row, TTypedListColumn::Description));
        if (EditTunnelRequest(attributes) == QDialog::Accepted)
            sendTunnelRequest(attributes);
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmLinkList::SwitchTunnelOff()
{
    TV730IniFile attributes;
    // The request to switch off consists of this one attribute and names no port.
    attributes.WriteString(kRequestSection, QStringLiteral("type"), QStringLiteral("free"));
    sendTunnelRequest(attributes);
}

void TfrmLinkList::Refresh()
{
    // A std::exception ends here, so a caller of Refresh gets no sign of the failure.
    try {
        TfrmTypedList::Refresh();
    } catch (std::exception& error) {
        MessageBoxText(this, ApplicationTitle(), ExceptionMessage(error), MB_OK);
    }
}

QWidget* OpenLinkList()
{
    return OpenTypedListWindow<TfrmLinkList>();
}
