/*
 * Exports a window's contents to a workbook by building a fresh, unshown instance of the window
 * and asking it to write itself. The mass update host reaches this through the main form's window
 * registry, passing the class name of the device list or the data view.
 */
#include "MainFormWorkbooks.h"

#include "Global.h"
#include "Globalv.h"
#include "Mainform.h"
#include "V730Config.h"
#include "WindowRegistry.h"

#include <QMdiSubWindow>

bool ExportWindowToWorkbook(TWindowRegistry& windows, const QString& className, const QString& path)
{
    if (QWidget* open = windows.Instance(className)) {
        auto* frame = qobject_cast<QMdiSubWindow*>(open->parentWidget());
        if (frame)
            frame->close();
        else
            open->close();
    }
    if (CurrentConfig)
        CurrentConfig->Reset();
    try {
        // The unique_ptr frees the window on each way out, exceptions included. A null window also
        // makes the cast null, so the result is false.
        const std::unique_ptr<QWidget> window = windows.CreateUnshown(className);
        auto* exporter = dynamic_cast<IWorkbookExport*>(window.get());
        return exporter && exporter->ExportToXlsx(path);
    } catch (const std::exception&) {
        return false;
    }
}

TControllerList* TMainFormMassUpdateHost::Registry()
{
    return &m_form.ControllerRegistry();
}

bool TMainFormMassUpdateHost::SelectControllerById(const QString& id)
{
    return m_form.SelectControllerById(id);
}

bool TMainFormMassUpdateHost::ReadDeviceList(const QString& path)
{
    return ExportWindowToWorkbook(m_form.Windows(), kDeviceListWindow, path);
}

bool TMainFormMassUpdateHost::ReadDataView(const QString& path)
{
    return ExportWindowToWorkbook(m_form.Windows(), kDataViewWindow, path);
}
