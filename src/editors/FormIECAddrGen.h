#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

// The numbering dialog of the IEC 104 signal map: the start address and
// whether only rows without an address are numbered. The editor reads the
// two controls after an OK.
class TfrmIECAddrGen final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmIECAddrGen(QWidget* owner);

    QLabel* Label1;
    QSpinBox* txtBaseAddr;
    QCheckBox* chkEmptyOnly;
};
