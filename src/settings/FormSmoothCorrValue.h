#pragma once

#include <QDialog>

class QDoubleSpinBox;

// "Плавная коррекция": the seconds by which the controller slews its clock
// (negative ones slow it down), at most 2100 either way.
class TfrmSmoothCorrValue final : public QDialog
{
    Q_OBJECT

public:
    static constexpr double kLimitSeconds = 2100;

    explicit TfrmSmoothCorrValue(QWidget* parent = nullptr);

    double Value() const;

    QDoubleSpinBox* txtValue;
};
