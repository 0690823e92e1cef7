#pragma once

#include "Global.h"
#include "NodeSettings.h"

#include <QWidget>

#include <memory>

class THeaderPanel;
class TV730Config;
class TframeProperties;

// A window over one node's settings: the header, a thin top panel that takes
// the focus before a write, and the inspector showing the copy. The logic is
// TNodeSettings'.
class TfrmNodeSettings : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    ~TfrmNodeSettings() override;

    TNodeSettings& Settings() const { return *m_settings; }
    TframeProperties* Properties() const { return m_properties; }
    THeaderPanel* Header() const { return m_header; }
    QWidget* pnlTop() const { return m_top; }

    bool LoadSettings();

    // IChildFormCommands
    void Refresh() override;
    void Write() override { WriteSettings(); }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}
    bool WriteSettings();


protected:
    TfrmNodeSettings(TV730Config& config, std::unique_ptr<TNodeSettings> settings, const QString& caption,
                     QWidget* owner);
    void closeEvent(QCloseEvent* event) override;

private:
    void showCopy();

    TV730Config& m_config;
    std::unique_ptr<TNodeSettings> m_settings;
    THeaderPanel* m_header;
    QWidget* m_top;
    TframeProperties* m_properties;
};

// The control schemes of telecontrol ("schema" and the "TuMode" signals);
// stays open after a failed load and refuses to write.
class TfrmTUMode final : public TfrmNodeSettings
{
    Q_OBJECT

public:
    TfrmTUMode(TV730Config& config, const QString& caption, QWidget* owner = nullptr);

private:
    // Its long captions and scheme names would be cut in the inspector's
    // usual width.
    void fitWidthToRows();
};

// The settings of one service of the controller.
class TfrmSrv final : public TfrmNodeSettings
{
    Q_OBJECT

public:
    TfrmSrv(TV730Config& config, const QString& serviceId, const QString& caption, QWidget* owner = nullptr);

    const QString& ServiceId() const { return m_serviceId; }

private:
    QString m_serviceId;
};

// The window registry's openers. The scheme window under the menu item's
// caption; null without a configuration.
QWidget* OpenTUMode(const QString& caption);
// The open window of that service (Id compared exactly) among the owner's
// children, or a new one sized to its rows, at most as high as the limit;
// null when the service cannot be loaded.
QWidget* ShowServiceSettingsForm(QWidget* owner, const QString& serviceId, const QString& caption, int heightLimit);
