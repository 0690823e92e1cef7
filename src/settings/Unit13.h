#pragma once

#include "GprsScenarios.h"
#include "Global.h"

#include <QWidget>

class THeaderPanel;
class TScheduleList;

// "Сценарии GPRS соединений": the moments at which the controller's GPRS
// services connect (left) and disconnect (right). Each menu command opens
// another window.
class TForm13 final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TForm13(QWidget* owner = nullptr);

    TScheduleList* pnlStart() const { return m_start; }
    TScheduleList* pnlStop() const { return m_stop; }
    THeaderPanel* Header() const { return m_header; }
    TGprsScenarios& Scenarios() { return m_scenarios; }

    // Loads and shows the lists; false after the error box.
    bool Reload();

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

private:
    TGprsScenarios m_scenarios;
    THeaderPanel* m_header;
    TScheduleList* m_start;
    TScheduleList* m_stop;
};

// The window registry's opener: a new window when the schedules load, else
// null after the error box.
QWidget* ShowGprsScenariosForm();
