/*
 * Shows the time zone settings in a property frame, with m_setup reading and writing them. Its
 * OnShow hook passes the property list to the frame and is set before the first Read, so a list
 * shown during that read already has somewhere to go.
 */
#include "FormTimeZoneSetup.h"

#include "ChildCloseRule.h"
#include "FrameV730PropertiesUnit.h"
#include "V730ErrorBox.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TfrmTimeZoneSetup::TfrmTimeZoneSetup(QWidget* parent)
    : QWidget(parent), PanelProps(new QWidget(this)), m_frame(new TframeProperties(PanelProps))
{
    setObjectName(QStringLiteral("frmTimeZoneSetup"));
    setWindowTitle(QStringLiteral("Настройки зоны времени"));
    setMinimumSize(450, 120);
    PanelProps->setObjectName(QStringLiteral("PanelProps"));
    auto* panelLayout = new QVBoxLayout(PanelProps);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_frame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelProps);

    m_setup.SetOwner(this);
    m_setup.OnShow = [this] { m_frame->ShowPropertyList(&m_setup.Properties()); };
    // A window that could not read still opens; Refresh tries again.
    try {
        m_setup.Read();
    } catch (std::exception& e) {
        ShowV730Error(this, e);
    }
}

// Members are destroyed before child widgets, so m_setup goes while m_frame still exists and still
// points at its list.
TfrmTimeZoneSetup::~TfrmTimeZoneSetup()
{
    // The frame lets go of the list before the presenter frees it.
    m_frame->Clear();
}

void TfrmTimeZoneSetup::Refresh()
{
    m_setup.Refresh();
}

void TfrmTimeZoneSetup::Write()
{
    m_setup.Write();
}

// No save action takes part here: any answer except Refuse closes the window.
void TfrmTimeZoneSetup::closeEvent(QCloseEvent* event)
{
    if (DecideChildClose(true, false) == TChildCloseStep::Refuse)
        event->ignore();
    else
        event->accept();
}
