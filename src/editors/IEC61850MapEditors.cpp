#include "IEC61850MapEditors.h"

#include "DialogService.h"
#include "FormIEC61850MasterTagMap.h"
#include "FormIEC61850SlaveTagMap.h"
#include "V730Config.h"
#include "V730MapProperties.h"
#include "V730ModelHost.h"
#include "V730TypedNodes.h"

namespace {

void editClientMap(TV730CustomProperty& property, QObject* owner)
{
    auto& map = dynamic_cast<TV730CountedBlobProperty&>(property);
    TfrmIEC61850MasterTagMap dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    // The device's signals are named below "dev$" and its Id, so their user
    // descriptions are found.
    const auto* device = dynamic_cast<const TV730TypedDynListNode*>(map.Node());
    dialog.Map().DevicePrefix = QStringLiteral("dev$") + (device ? device->Id() : QString());
    dialog.Map().Description = map.EditorDescription();
    dialog.setWindowTitle(map.EditorCaption());
    if (!dialog.LoadMap(map.Text(), false))
        return;
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.SaveMap(false);
    map.AcceptEditorResult(text, dialog.Map().RowCount());
}

void editServerModel(TV730CustomProperty& property, QObject* owner)
{
    auto& map = dynamic_cast<TV730CountedBlobProperty&>(property);
    TfrmIEC61850SlaveTagMap dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    dialog.setWindowTitle(map.EditorCaption());
    dialog.LoadMap(map.Text());
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.SaveMap();
    map.AcceptEditorResult(text, dialog.ItemCount());
}

} // namespace

void RegisterIEC61850MapEditors()
{
    ModelHost().RegisterEditor(QStringLiteral("TfrmIEC61850MasterTagMap"), &editClientMap);
    ModelHost().RegisterEditor(QStringLiteral("TfrmIEC61850SlaveTagMap"), &editServerModel);
}
