/*
 * Shows the controller's network parameters in a property inspector, driven by a presenter that
 * loads and saves them. The window calls the presenter's Create once, then Refresh and Save; the
 * presenter answers through OnShow, which updates the load time and puts the property list into
 * the frame. Exceptions from these calls end in an error box here, and the window stays open.
 */
#include "FormNetConfig.h"

#include "ChildCloseRule.h"
#include "DialogService.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730ErrorBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

// Members are initialised in the order of their declaration, so PanelProps must stay declared
// before m_frame, which takes it as its parent.
TfrmNetConfig::TfrmNetConfig(TV730Config& config, QWidget* parent)
    : QWidget(parent),
      m_netConfig(config),
      m_header(new THeaderPanel(this)),
      PanelProps(new QWidget(this)),
      m_frame(new TframeProperties(PanelProps))
{
    setObjectName(QStringLiteral("frmNetConfig"));
    setWindowTitle(QStringLiteral("Сетевые параметры контроллера"));
    resize(560, 360);
    PanelProps->setObjectName(QStringLiteral("PanelProps"));
    m_header->pnlDevName()->setObjectName(QStringLiteral("PanelInfoDev"));
    m_header->pnlUpdateTime()->setObjectName(QStringLiteral("PanelInfoTime"));
    auto* panelLayout = new QVBoxLayout(PanelProps);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_frame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(PanelProps, 1);

    // The longest caption, "Использовать данное устройство", whole.
    m_frame->SetDividerPos(270);
    m_netConfig.SetOwner(this);
    // Set before Create and Refresh below, so that a call made during the first load already finds
    // it. The presenter is a member of the window, so the captured pointer holds as long as the
    // presenter does.
    m_netConfig.OnShow = [this] {
        m_header->SetUpdateTime(m_netConfig.LoadTime());
        m_frame->ShowPropertyList(&m_netConfig.Properties());
    };
    // A window that could not read still opens; Refresh tries again.
    try {
        // One try covers the whole sequence: if the controller's name cannot be read, Create and
        // Refresh are skipped too. The list is shown before Refresh, so the inspector has it even
        // when Refresh throws.
        m_header->SetDevName(config.GetControllerName(), config.GetSelfDescription());
        m_netConfig.Create();
        m_frame->ShowPropertyList(&m_netConfig.Properties());
        m_netConfig.Refresh();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

TfrmNetConfig::~TfrmNetConfig()
{
    // The frame lets go of the list before the presenter frees it.
    m_frame->Clear();
}

void TfrmNetConfig::Refresh()
{
    try {
        m_netConfig.Refresh();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

bool TfrmNetConfig::SaveNetConfig()
{
    // An open editor of the inspector commits as the focus leaves it.
    PanelProps->setFocus();
    try {
        // False comes either from Save itself or from an exception; only the exception brings up a
        // box here.
        return m_netConfig.Save();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
        return false;
    }
}

void TfrmNetConfig::closeEvent(QCloseEvent* event)
{
    if (DecideChildClose(true, false) == TChildCloseStep::Refuse)
        event->ignore();
    else
        event->accept();
}

QWidget* OpenNetConfig()
{
    // Tested before the configuration, so the explanation appears even when none is loaded.
    if (LocalConfigMode) {
        MessageBoxText(nullptr, ApplicationTitle(),
                       QStringLiteral("Настройка сетевых параметров не поддерживается в режиме локальной конфигурации."),
                       MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    if (CurrentConfig == nullptr)
        return nullptr;
    // The constructor deals with a failed first read itself, so a window returned from here need
    // not have data.
    auto* window = new TfrmNetConfig(*CurrentConfig);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
