#pragma once

#include <QDialog>

class QSpinBox;
class TV730IniFile;

// "Параметры журнала процесса": the size limit of one process's log, 0 for
// the controller's default.
class TFormLogParam final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormLogParam(QWidget* owner = nullptr);

    QSpinBox* Size() const { return m_size; }

private:
    QSpinBox* m_size;
};

// Shows "size" of the section (default 0) in the dialog and, on "Записать",
// writes the typed value back as "size" of that section; true for
// "Записать".
bool ShowLogParamDialog(QWidget* owner, const QString& section, TV730IniFile& ini);
