#pragma once

#include "MassUpdateModel.h"

#include <QString>

class TOperMainForm;
class TWindowRegistry;

// The main window's "device list to workbook" and "data view to workbook":
// the open window of the class is closed, the configuration root forgets
// what it read (so the new window reads everything from the controller), a
// new window is made unshown through its registered factory, writes its list
// and is freed. False without a factory, for a window that offers no
// workbook export, or when the export fails.
bool ExportWindowToWorkbook(TWindowRegistry& windows, const QString& className, const QString& path);

inline const QString kDeviceListWindow = QStringLiteral("TfrmDeviceList");
inline const QString kDataViewWindow = QStringLiteral("TfrmDataView");

// The mass update's way into the main window.
class TMainFormMassUpdateHost final : public IMassUpdateHost
{
public:
    explicit TMainFormMassUpdateHost(TOperMainForm& form) : m_form(form) {}

    TControllerList* Registry() override;
    bool SelectControllerById(const QString& id) override;
    bool ReadDeviceList(const QString& path) override;
    bool ReadDataView(const QString& path) override;

private:
    TOperMainForm& m_form;
};
