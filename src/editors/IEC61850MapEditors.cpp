/*
 * Registers two functions with the model host under the names of their dialogs; each lets the map
 * held by a counted blob property be edited in a dialog.
 */
#include "IEC61850MapEditors.h"

#include "DeviceMapEditing.h"
#include "DialogService.h"
#include "FormIEC61850MasterTagMap.h"
#include "FormIEC61850SlaveTagMap.h"
#include "V730Config.h"
#include "V730MapProperties.h"
#include "V730ModelHost.h"

namespace {

void editClientMap(TV730CustomProperty& property, QObject* owner)
{
    // The cast to a reference throws std::bad_cast for any other kind of property.
    EditDeviceMap<TfrmIEC61850MasterTagMap>(dynamic_cast<TV730CountedBlobProperty&>(property), owner);
}

void editServerModel(TV730CustomProperty& property, QObject* owner)
{
    auto& map = dynamic_cast<TV730CountedBlobProperty&>(property);
    TfrmIEC61850SlaveTagMap dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    dialog.setWindowTitle(map.EditorCaption());
    dialog.LoadMap(map.Text());
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The text is built before the property is touched, so an exception here leaves the old map in
    // place.
    const QString text = dialog.SaveMap();
    map.AcceptEditorResult(text, dialog.ItemCount());
}

} // namespace

void RegisterIEC61850MapEditors()
{
    ModelHost().RegisterEditor(QStringLiteral("TfrmIEC61850MasterTagMap"), &editClientMap);
    ModelHost().RegisterEditor(QStringLiteral("TfrmIEC61850SlaveTagMap"), &editServerModel);
}
