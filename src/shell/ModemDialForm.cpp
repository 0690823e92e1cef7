/*
 * Shows a modem dial's progress in a single window and keeps the main window disabled meanwhile.
 * ShowDialProgress creates the form and records it in openForm(), and the form's own timer moves
 * the gauge. closeEvent undoes the constructor's EnableUI(false), so the form has to be dismissed
 * through close().
 */
#include "ModemDialForm.h"

#include "DialogService.h"
#include "Globalv.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QPointer>

namespace {

// The guarded pointer also turns null by itself when the form is destroyed.
QPointer<TForm9>& openForm()
{
    static QPointer<TForm9> form;
    return form;
}

} // namespace

TForm9::TForm9()
    : QDialog(MainFormWindow, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Процедура связи через модем"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_label = new QLabel(QStringLiteral("Попытка №1 из 4-х"));
    m_gauge = new QProgressBar;
    m_gauge->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Отмена"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_gauge);
    layout->addLayout(buttons);
    m_timer.setInterval(kTickMs);
    // The value is held at the maximum: with 30 the gauge fills in 30 seconds and then stays full.
    m_timer.callOnTimeout(this, [this] { m_gauge->setValue(std::min(m_gauge->value() + 1, m_gauge->maximum())); });
    m_timer.start();
    if (MainFormUI != nullptr)
        MainFormUI->EnableUI(false);
}

TForm9::~TForm9() = default;

void TForm9::cancel()
{
    if (MainFormUI != nullptr)
        MainFormUI->RequestAbort(true);
    close();
}

void TForm9::keyPressEvent(QKeyEvent* event)
{
    // QDialog would merely reject the dialog on Escape; cancel() also asks the dial to stop.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm9::closeEvent(QCloseEvent* event)
{
    m_timer.stop();
    if (MainFormUI != nullptr)
        MainFormUI->EnableUI(true);
    // WA_DeleteOnClose deletes the form later, from the event loop; clearing the pointer now lets
    // ShowDialProgress open a new one before that.
    if (openForm() == this)
        openForm() = nullptr;
    QDialog::closeEvent(event);
}

void ShowDialProgress(int attempt, int attempts, int maximum)
{
    if (openForm())
        return;
    auto* form = new TForm9;
    form->Label1()->setText(QStringLiteral("Попытка №%1 из %2-х").arg(attempt).arg(attempts));
    form->GaugeS1()->setRange(0, maximum);
    form->GaugeS1()->setValue(0);
    openForm() = form;
    form->show();
}

void CloseDialProgress()
{
    if (openForm())
        openForm()->close();
}

TForm9* DialProgressForm()
{
    return openForm();
}
