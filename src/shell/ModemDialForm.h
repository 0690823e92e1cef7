#pragma once

#include <QDialog>
#include <QTimer>

class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;

// "Процедура связи через модем": the stay-on-top window that shows the dial
// attempt and a gauge advancing once a second while the modem dials. At most
// one is open, over the main window (MainFormWindow); it disables the main
// window while it is shown, and Cancel or Escape asks the running dial to
// stop.
class TForm9 final : public QDialog
{
public:
    static constexpr int kTickMs = 1000;

    TForm9();
    ~TForm9() override;

    QLabel* Label1() const { return m_label; }
    QProgressBar* GaugeS1() const { return m_gauge; }
    QPushButton* SpeedButton1() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cancel();

    QLabel* m_label = nullptr;
    QProgressBar* m_gauge = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_timer;
};

// Opens the window when none is open: "Попытка №<attempt> из <attempts>-х",
// the gauge's maximum.
void ShowDialProgress(int attempt, int attempts, int maximum);
// Closes the open window, if any.
void CloseDialProgress();
// The open window; null while none is open.
TForm9* DialProgressForm();
