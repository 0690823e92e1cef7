#pragma once

#include "FormTypedList.h"

// "Связь с центром сбора": the export tasks, with the saved copies of the
// links they work on in the tabs "Порт" and "Связаный порт", and in the
// extended mode the exchange logs of both ports.
class TfrmExportList final : public TfrmTypedList
{
    Q_OBJECT

public:
    explicit TfrmExportList(TV730Config& config, QWidget* owner = nullptr);

    // "Журнал обмена порта": the log of the focused row's Port cell.
    void ViewPortLog();
    // "Журнал обмена связанного порта": the log of its "linkname2".
    void ViewLinkedPortLog();

protected:
    void updateModeItems() override;

private:
    void showLog(const QString& port);

    QAction* m_separator;
};

QWidget* OpenExportList();
