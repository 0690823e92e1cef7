#pragma once

#include "FormTypedList.h"

// "Список портов": the links, with a port's exchange log and the tunnel of
// the controller switched to a port and back.
class TfrmLinkList final : public TfrmTypedList
{
    Q_OBJECT

public:
    explicit TfrmLinkList(TV730Config& config, QWidget* owner = nullptr);

    // "Журнал обмена": the log of the focused written port.
    void ViewLog();
    // "Включить туннель" to the focused written port, after the tunnel
    // dialog.
    void SwitchTunnelOn();
    // "Отключить туннель", whatever is focused.
    void SwitchTunnelOff();

    // A failure on the way is shown as its bare message.
    void Refresh() override;

protected:
    void updateModeItems() override;

private:
    // The focused row when it is written; else -1.
    int writtenRow() const;

    QMenu* m_tunnel;
};

QWidget* OpenLinkList();
