#include "FormCurrentControllerSettings.h"

#include "DialogService.h"
#include "FrameV730PropertiesUnit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The smallest opening size and the room a value takes beside its name.
constexpr int kWidth = 480;
constexpr int kHeight = 520;
constexpr int kValueWidth = 200;

} // namespace

TfrmCurrentContollerSettings::TfrmCurrentContollerSettings(QWidget* owner, TV730PropertyList& properties)
    : QDialog(owner), m_presenter(properties)
{
    setObjectName(QStringLiteral("frmCurrentContollerSettings"));
    setWindowTitle(TCurrentControllerSettings::kCaption);
    // Only the system menu in the caption.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    m_presenter.SetOwner(this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    m_frame = new TframeProperties;
    m_frame->setObjectName(QStringLiteral("frameProperties"));
    scroll->setWidget(m_frame);
    m_frame->ShowPropertyList(&properties);

    m_ok = new QPushButton(QStringLiteral("ОК"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TfrmCurrentContollerSettings::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmCurrentContollerSettings::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Every row in view and every name whole, as far as the screen allows.
    const QMargins margins = layout->contentsMargins();
    const int frameWidth = 2 * scroll->frameWidth();
    // A spare row's room, as the rows' own lines may round up.
    const int rows = (m_frame->RowCount() + 1) * m_frame->RowHeight() + frameWidth;
    QSize size(std::max(kWidth, m_frame->WidthFor(kValueWidth) + frameWidth + margins.left() + margins.right()),
               std::max(kHeight, rows + layout->spacing() + m_ok->sizeHint().height() + margins.top()
                                     + margins.bottom()));
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    m_ok->setFocus();
}

TfrmCurrentContollerSettings::~TfrmCurrentContollerSettings()
{
    // The bag is the caller's: the frame lets go of it first.
    m_frame->Clear();
}

void TfrmCurrentContollerSettings::accept()
{
    if (m_presenter.Accept())
        QDialog::accept();
}

bool ExecuteCurrentControllerSettings(QWidget* owner, TV730PropertyList& properties)
{
    TfrmCurrentContollerSettings dialog(owner, properties);
    return CurrentDialogPresenter().ExecDialog(dialog) == QDialog::Accepted;
}
