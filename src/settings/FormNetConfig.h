#pragma once

#include "Global.h"
#include "NetConfig.h"

#include <QWidget>

class THeaderPanel;
class TframeProperties;

// "Сетевые параметры контроллера": the controller's Ethernet interfaces in
// the property inspector. The main window keeps one.
class TfrmNetConfig final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmNetConfig(TV730Config& config, QWidget* parent = nullptr);
    ~TfrmNetConfig() override;

    TNetConfig& NetConfig() { return m_netConfig; }
    TframeProperties* Frame() const { return m_frame; }
    THeaderPanel* Header() const { return m_header; }

    // Reports its own failures; true when the file was sent.
    bool SaveNetConfig();

    // IChildFormCommands
    void Refresh() override;
    void Write() override { SaveNetConfig(); }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TNetConfig m_netConfig;
    THeaderPanel* m_header;
    QWidget* PanelProps;
    TframeProperties* m_frame;
};

// The window registry's opener: null in the local-configuration mode (after
// saying so) and without a configuration.
QWidget* OpenNetConfig();
