#pragma once

#include "CurrentControllerSettings.h"

#include <QDialog>

class QPushButton;
class TframeProperties;
class TV730PropertyList;

// The port settings dialog ("Настройка порта"): the current connection's
// settings in the property frame; "ОК" closes only with a valid IP address.
// Its logic is TCurrentControllerSettings.
class TfrmCurrentContollerSettings final : public QDialog
{
    Q_OBJECT

public:
    TfrmCurrentContollerSettings(QWidget* owner, TV730PropertyList& properties);
    ~TfrmCurrentContollerSettings() override;

    TCurrentControllerSettings& Presenter() { return m_presenter; }
    TframeProperties* Frame() const { return m_frame; }
    QPushButton* OKButton() const { return m_ok; }

    void accept() override;

private:
    TCurrentControllerSettings m_presenter;
    TframeProperties* m_frame = nullptr;
    QPushButton* m_ok = nullptr;
};

// The main window's port settings dialog on the bag; true on "ОК".
bool ExecuteCurrentControllerSettings(QWidget* owner, TV730PropertyList& properties);
