#pragma once

#include <QDialog>

class QLineEdit;

// "Новые время и дата": the time and date to set on the controller, both
// proposed from the PC's clock whenever the dialog is shown.
class TNewTimeDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit TNewTimeDlg(QWidget* parent = nullptr);

    // "hh:nn:ss" and "dd.mm.yy" as typed.
    QString TimeText() const;
    QString DateText() const;

    QLineEdit* MaskEdit1;  // time
    QLineEdit* MaskEdit2;  // date

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
