/*
 * Keeps one wait window open across nested and successive operations by counting show requests.
 * The last HideWaitForm only starts the form's timer; its timeout closes the window and enables
 * the main window again. Each ShowWaitForm therefore needs its own HideWaitForm.
 */
#include "Wait.h"

#include "DialogService.h"
#include "Globalv.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns null by itself if the main window, as owner, destroys the form.
QPointer<TWaitForm> OpenWaitForm;
int ShowRequests = 0;

void CloseWaitForm(TWaitForm* form)
{
    // Cleared before the deferred deletion, so a new show request opens a fresh window instead of
    // reusing the dying one.
    if (OpenWaitForm == form)
        OpenWaitForm = nullptr;
    form->hide();
    if (MainFormUI)
        MainFormUI->EnableUI(true);
    // The close timer of the form is still delivering its signal.
    form->deleteLater();
}

} // namespace

void ShowWaitForm(const QString& text, bool cancelVisible)
{
    ++ShowRequests;
    if (OpenWaitForm) {
        // Show, hide and show within 200 ms take the count 1, 0, 1: the timer starts, is stopped
        // here, and the same window stays.
        OpenWaitForm->StopCloseTimer();
        return;
    }
    OpenWaitForm = new TWaitForm(MainFormWindow, text, cancelVisible);
    if (MainFormUI)
        MainFormUI->EnableUI(false);
    OpenWaitForm->show();
}

void HideWaitForm()
{
    // After two shows, the first hide leaves 1 and does nothing; the second reaches 0 and starts
    // the timer.
    if (--ShowRequests <= 0 && OpenWaitForm)
        OpenWaitForm->StartCloseTimer();
}

TWaitForm* WaitForm()
{
    return OpenWaitForm;
}

TWaitForm::TWaitForm(QWidget* owner, const QString& text, bool cancelVisible)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_text(new QLabel(text)), m_cancel(new QPushButton(QStringLiteral("Отмена")))
{
    setWindowTitle(QStringLiteral("Ожидание"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAutoFillBackground(true);
    QPalette silver = m_text->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_text->setPalette(silver);

    m_cancel->setAutoDefault(false);
    m_cancel->setVisible(cancelVisible);
    connect(m_cancel, &QPushButton::pressed, this, &TWaitForm::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);

    m_closeTimer.setSingleShot(true);
    m_closeTimer.setTimerType(Qt::PreciseTimer);
    m_closeTimer.setInterval(kCloseDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { CloseWaitForm(this); });
}

QString TWaitForm::Text() const
{
    return m_text->text();
}

void TWaitForm::Cancel()
{
    // Esc also comes here, so it does nothing when the button was not offered, and a second press
    // after the button is disabled sends no further request.
    if (m_cancel->isHidden() || !m_cancel->isEnabled())
        return;
    if (MainFormUI)
        MainFormUI->RequestAbort(true);
    m_text->setText(QStringLiteral("Разрыв соединения..."));
    m_cancel->setEnabled(false);
}

void TWaitForm::reject()
{
    Cancel();
}

void TWaitForm::closeEvent(QCloseEvent* event)
{
    // Refuses a close request; CloseWaitForm hides the form instead, so it does not pass through
    // here.
    event->ignore();
}
