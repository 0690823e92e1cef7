/*
 * Connects the editors' windows to the rest of the program. Registration hands the model host a
 * factory that it runs when a topology property is opened, while the device list is created
 * directly for the caller to place. Both windows load in their constructor and are discarded if
 * that fails.
 */
#include "EditorWindows.h"

#include "FormDeviceList.h"
#include "FormIECConfig.h"
#include "FormRIMTopology.h"
#include "Globalv.h"
#include "V730Config.h"
#include "V730ModelHost.h"
#include "V730PlcProperties.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The topology window of the pool's property; a window whose first load
// failed closes at once and is never shown.
QObject* openRIMTopology(QMdiArea& area, TV730CustomProperty& property)
{
    auto* topology = dynamic_cast<TV730PlcTopologyProperty*>(&property);
    TV730Config* config = topology ? ConfigOf(topology->Root()) : nullptr;
    // A property whose root yields no configuration falls back to the current one.
    if (config == nullptr)
        config = CurrentConfig;
    if (topology == nullptr || config == nullptr)
        return nullptr;
    auto* window = new TfrmRIMTopology(*config, property.GetReadOnly(), property.Name(), topology->NodePath());
    if (!window->Loaded()) {
        // Deletion waits for the event loop, so the returned pointer is still valid for the
        // caller; null is kept for a missing property or configuration.
        window->deleteLater();
        return window;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* frame = area.addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace

void RegisterEditorWindows(QMdiArea& area)
{
    RegisterIECConfigEditor();
    // The factory holds the area by reference, so the area must outlive the registration.
    ModelHost().RegisterChildWindow(TV730PlcTopologyProperty::WindowClass(),
                                    [&area](TV730CustomProperty& property, QObject*) {
                                        return openRIMTopology(area, property);
                                    });
}

QWidget* OpenDeviceList()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmDeviceList(*CurrentConfig);
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
