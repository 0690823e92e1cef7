#include "FormGPRSParam.h"

#include "ChildCloseBoxes.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "MessageBoxes.h"
#include "V730ErrorBox.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

TfrmGPRSParam::TfrmGPRSParam(TV730Config& config, const QString& caption, QWidget* owner)
    : QWidget(owner), m_params(config), m_header(new THeaderPanel(this)), m_inspector(new TframeProperties)
{
    setObjectName(QStringLiteral("frmGPRSParam"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Параметры подключения GPRS") : caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One slot fits a window of 180 pixels.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_inspector->setMinimumHeight(60);
    layout->addWidget(m_header);
    layout->addWidget(m_inspector, 1);

    m_params.SetErrorReporter([this](const QString& context, std::exception& error) {
        ShowV730Error(this, error, context);
    });
    m_params.OnRefusal = [this](const QString& text) {
        MessageBoxText(this, windowTitle(), text, MB_OK | MB_ICONERROR);
    };
    // A choice of preset changes rows of the list from within the grid's
    // own button handler: shown again once that is done.
    m_params.OnShow = [this] { QTimer::singleShot(0, this, [this] { showParams(); }); };
    // On the window and every row editor in it.
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, [this] { reload(false); });
    reload(false);
}

TfrmGPRSParam::~TfrmGPRSParam()
{
    // The frame lets go of the list before the presenter frees it.
    m_inspector->Clear();
}

void TfrmGPRSParam::showParams()
{
    m_header->SetDevName(m_params.ControllerName(), m_params.SelfDescription());
    m_header->SetUpdateTime(m_params.LoadTime());
    if (m_params.Properties())
        m_inspector->ShowPropertyList(m_params.Properties());
}

void TfrmGPRSParam::reload(bool forget)
{
    m_inspector->Clear();
    if (forget)
        m_params.Refresh();
    else
        m_params.Load();
    showParams();
    if (m_params.Loaded() && !m_params.TwoSlots())
        resize(width(), sizeHint().height());
}

void TfrmGPRSParam::Refresh()
{
    reload(true);
}

void TfrmGPRSParam::Write()
{
    // The value being typed reaches its property first.
    m_inspector->setFocus();
    setFocus();
    m_params.Save();
}

void TfrmGPRSParam::closeEvent(QCloseEvent* event)
{
    TChildCloseActions actions = BoxCloseActions(this, [this] { return m_params.Save(); });
    if (MayCloseChildWindow(true, m_params.Modified(), actions))
        event->accept();
    else
        event->ignore();
}

QWidget* OpenGPRSParam(const QString& caption)
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmGPRSParam(*CurrentConfig, caption);
    if (!window->Params().Loaded()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
