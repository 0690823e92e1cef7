#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

// The wait window shown while a controller operation runs: a line of text
// and, when asked, the Cancel button that asks the running operation to stop.
// At most one exists; show requests nest, and the window closes 200 ms after
// the outermost one ends, so that operations that follow one another keep
// one window instead of flickering. It is not modal: the operation keeps
// pumping events so that Cancel can be pressed.

// Counts a show request. Opens the window (over MainFormWindow, on top of
// it) with the text and the Cancel button shown or hidden, and asks the main
// window to disable its user interface; a window already open only stops its
// pending close and keeps its text.
void ShowWaitForm(const QString& text, bool cancelVisible);
// Ends a show request; when none is left, the window closes after 200 ms and
// asks the main window to enable its user interface again.
void HideWaitForm();

class TWaitForm;
// The open wait window; null while none is open.
TWaitForm* WaitForm();

class TWaitForm final : public QDialog
{
    Q_OBJECT

public:
    // The delay between the end of the last show request and the closing.
    static constexpr int kCloseDelayMs = 200;

    TWaitForm(QWidget* owner, const QString& text, bool cancelVisible);

    QString Text() const;
    QPushButton* CancelButton() const { return m_cancel; }

    // Cancel pressed (mouse button down on it, or Esc): asks the main window
    // once to abort the running operation; the operation ends at its next
    // abort check and hides the window.
    void Cancel();

    void StartCloseTimer() { m_closeTimer.start(); }
    void StopCloseTimer() { m_closeTimer.stop(); }

protected:
    // Esc cancels the operation instead of closing the window.
    void reject() override;
    // Only the close timer closes the window.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_text;
    QPushButton* m_cancel;
    QTimer m_closeTimer;
};
