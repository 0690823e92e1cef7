/*
 * Reaches into a modal loop through timers: a dialog's nested event loop still fires them, so Poll
 * can find the active modal window and act on it while the code that opened it is blocked.
 */
#include "ModalDriver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kPollMs = 10;
constexpr int kWaitMs = 5000;

void ForceClosed(QWidget* modal)
{
    if (!modal || QApplication::activeModalWidget() != modal)
        return;
    ADD_FAILURE() << "the modal window stayed open";
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void Poll(const std::shared_ptr<std::function<void(QWidget&)>>& action, QDeadlineTimer deadline)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "no modal window came up";
            return;
        }
        QTimer::singleShot(kPollMs, [action, deadline] { Poll(action, deadline); });
        return;
    }
    (*action)(*modal);
    // Armed after the action returns. The QPointer turns null if the window is destroyed
    // meanwhile, and ForceClosed then does nothing.
    QTimer::singleShot(kWaitMs, [guarded = QPointer<QWidget>(modal)] { ForceClosed(guarded); });
}

} // namespace

void DriveNextModal(std::function<void(QWidget& modal)> action)
{
    auto shared = std::make_shared<std::function<void(QWidget&)>>(std::move(action));
    // The deadline is created inside the timer call, so the wait counts from when an event loop
    // first runs.
    QTimer::singleShot(0, [shared] { Poll(shared, QDeadlineTimer(kWaitMs)); });
}
