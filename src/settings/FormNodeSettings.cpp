/*
 * Provides a window that edits a copy of one node's settings, with two variants: the control
 * schemes and a single service. A load fills the header, has the settings object load, then puts
 * its copy into the inspector; a write first ends the open edit, then goes to the settings object.
 * The inspector is emptied before the copy is freed. The scheme window loads in its own
 * constructor and stays open on failure, while a service window is loaded by its opener, which
 * discards it on failure.
 */
#include "FormNodeSettings.h"

#include "ChildCloseBoxes.h"
#include "DialogService.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "V730Config.h"
#include "V730ErrorBox.h"

#include <algorithm>

#include <QCloseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

// Takes over the settings object, which must not be null. Nothing is loaded here: the derived
// window or its opener calls LoadSettings.
TfrmNodeSettings::TfrmNodeSettings(TV730Config& config, std::unique_ptr<TNodeSettings> settings,
                                   const QString& caption, QWidget* owner)
    : QWidget(owner),
      m_config(config),
      m_settings(std::move(settings)),
      m_header(new THeaderPanel(this)),
      m_top(new QWidget),
      m_properties(new TframeProperties)
{
    setWindowTitle(caption);
    resize(520, 400);
    m_top->setObjectName(QStringLiteral("pnlTop"));
    m_top->setFixedHeight(2);
    m_top->setFocusPolicy(Qt::StrongFocus);
    m_properties->setObjectName(QStringLiteral("pnlProps"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_top);
    layout->addWidget(m_properties, 1);
    m_settings->SetOwner(this);
    m_settings->SetCaption(caption);
    // Lets the settings object replace its copy at a time of its choosing without leaving the
    // inspector on freed properties.
    m_settings->BeforeCopyFreed = [this] { m_properties->Clear(); };
}

TfrmNodeSettings::~TfrmNodeSettings()
{
    m_properties->Clear();
    // m_settings is destroyed after this body; a hook still set could then run against a window
    // already half torn down.
    m_settings->BeforeCopyFreed = nullptr;
}

void TfrmNodeSettings::showCopy()
{
    // No copy means an empty inspector, not the rows of an earlier load.
    if (TV730PropertyList* copy = m_settings->Copy())
        m_properties->ShowPropertyList(copy);
    else
        m_properties->Clear();
}

bool TfrmNodeSettings::LoadSettings()
{
    try {
        m_header->SetDevName(m_config.GetControllerName(), m_config.GetSelfDescription());
    } catch (std::exception&) {
        // The settings' own load reports what cannot be read.
        m_header->SetDevNameText({});
    }
    // This is the time of the attempt: it is set before the load and stays whatever the result.
    m_header->ShowUpdateTimeNow();
    const bool loaded = m_settings->LoadSettings();
    showCopy();
    return loaded;
}

void TfrmNodeSettings::Refresh()
{
    try {
        // When the reset fails, LoadSettings is not run, so the header and the inspector are left
        // as they are.
        m_config.Reset();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
        return;
    }
    LoadSettings();
}

bool TfrmNodeSettings::WriteSettings()
{
    // An open inspector edit ends first.
    m_top->setFocus();
    return m_settings->Write();
}

void TfrmNodeSettings::closeEvent(QCloseEvent* event)
{
    // Saving goes through WriteSettings and not straight to the settings object, so an edit still
    // open in the inspector ends first.
    TChildCloseActions actions = BoxCloseActions(this, [this] { return WriteSettings(); });
    if (MayCloseChildWindow(false, m_settings->Modified(), actions))
        event->accept();
    else
        event->ignore();
}

TfrmTUMode::TfrmTUMode(TV730Config& config, const QString& caption, QWidget* owner)
    : TfrmNodeSettings(config, NewTUModeSettings(config), caption, owner)
{
    setObjectName(QStringLiteral("frmTUMode"));
    // Must come before the fitting, which measures the loaded rows. The result is not needed, as
    // the window opens either way.
    LoadSettings();
    fitWidthToRows();
}

void TfrmTUMode::fitWidthToRows()
{
    // Wide enough for the rows, not wider than a screen of the smallest kind.
    constexpr int kWidest = 1000;
    TframeProperties* inspector = Properties();
    // The tree hides the rows' size hints; the view it is shows them.
    const QAbstractItemView* grid = inspector->inspProps;
    // A little room after the longest caption, as between the columns.
    const int gap = grid->fontMetrics().horizontalAdvance(u' ') * 2;
    // The divider only moves to the right. With the divider at 150, a longest caption of 300 and a
    // gap of 8 it goes to 308.
    inspector->SetDividerPos(std::max(inspector->DividerPos(), grid->sizeHintForColumn(0) + gap));
    const int wanted = inspector->DividerPos() + grid->sizeHintForColumn(1) + gap
                       + grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth();
    // The window never gets narrower: at a width of 520, a wanted 734 gives 734, 400 gives 520 and
    // 1400 gives 1000. A window already wider than 1000 keeps its width; the inner max also keeps
    // the upper bound from falling below the lower one, which std::clamp requires.
    resize(std::clamp(wanted, width(), std::max(width(), kWidest)), height());
}

TfrmSrv::TfrmSrv(TV730Config& config, const QString& serviceId, const QString& caption, QWidget* owner)
    : TfrmNodeSettings(config, NewServiceSettings(config, serviceId, caption), caption, owner), m_serviceId(serviceId)
{
    setObjectName(QStringLiteral("frmSrv"));
    Header()->hide();
}

QWidget* OpenTUMode(const QString& caption)
{
    if (CurrentConfig == nullptr)
        return nullptr;
    return new TfrmTUMode(*CurrentConfig, caption.isEmpty() ? QStringLiteral("Схемы управления ТУ") : caption);
}

QWidget* ShowServiceSettingsForm(QWidget* owner, const QString& serviceId, const QString& caption, int heightLimit)
{
    if (owner != nullptr) {
        // The search goes through nested children too. A match is returned as it stands, neither
        // reloaded nor resized.
        for (TfrmSrv* open : owner->findChildren<TfrmSrv*>()) {
            if (open->ServiceId() == serviceId)
                return open;
        }
    }
    if (CurrentConfig == nullptr)
        return nullptr;
    // Created without a parent, so the search above can find it next time only if the caller
    // places it under the owner.
    auto* window = new TfrmSrv(*CurrentConfig, serviceId, caption);
    if (!window->LoadSettings()) {
        delete window;
        return nullptr;
    }
    TframeProperties* inspector = window->Properties();
    window->resize(window->width(), ServiceWindowHeight(inspector->RowCount(), inspector->RowHeight(), heightLimit));
    return window;
}
