#pragma once

#include "FormTypedList.h"
#include "PlcIIListCommands.h"

// "Список модемных пулов": the modem pools, with what the focused pool's
// type offers of its logs and controller files, and the RIM pools'
// automatic search for devices.
class TfrmPlcIIList final : public TfrmTypedList
{
    Q_OBJECT

public:
    explicit TfrmPlcIIList(TV730Config& config, QWidget* owner = nullptr);

    TPlcIIListCommands& Commands() { return m_commands; }
    // What the popup's opening does: the extra items set for the focused
    // pool.
    void UpdatePopup();

protected:
    void updateModeItems() override;

private:
    // Runs a command of the focused pool, showing what it raises.
    void guarded(const std::function<void(int row)>& command);
    void controllerFile(const char* item, QString TPlcIIPopup::*path);

    TPlcIIListCommands m_commands;
    QAction* m_separator;
};

QWidget* OpenPlcIIList();
