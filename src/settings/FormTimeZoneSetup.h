#pragma once

#include "Global.h"
#include "TimeZoneSetup.h"

#include <QWidget>

class TframeProperties;

// "Настройки зоны времени": the zone in force and the wanted zone of the
// controller in the property inspector. The main window keeps one.
class TfrmTimeZoneSetup final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmTimeZoneSetup(QWidget* parent = nullptr);
    ~TfrmTimeZoneSetup() override;

    TTimeZoneSetup& Setup() { return m_setup; }
    TframeProperties* Frame() const { return m_frame; }

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    QSize sizeHint() const override { return {450, 120}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TTimeZoneSetup m_setup;
    QWidget* PanelProps;
    TframeProperties* m_frame;
};
