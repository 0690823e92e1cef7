#pragma once

#include "GprsParams.h"
#include "Global.h"

#include <QWidget>

class THeaderPanel;
class TV730Config;
class TframeProperties;

// "Параметры подключения GPRS": the GPRS connection service and the access
// of each SIM slot in the property inspector. The main window keeps one.
class TfrmGPRSParam final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    TfrmGPRSParam(TV730Config& config, const QString& caption, QWidget* owner = nullptr);
    ~TfrmGPRSParam() override;

    TGprsParams& Params() { return m_params; }
    TframeProperties* Inspector() const { return m_inspector; }
    THeaderPanel* Header() const { return m_header; }

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    // One slot fits a lower window.
    QSize sizeHint() const override { return {460, m_params.Loaded() && !m_params.TwoSlots() ? 180 : 420}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reload(bool forget);
    void showParams();

    TGprsParams m_params;
    THeaderPanel* m_header;
    TframeProperties* m_inspector;
};

// The window registry's opener: a window of the current configuration with
// the menu item's caption, or null when there is none or its first load
// failed.
QWidget* OpenGPRSParam(const QString& caption);
