/*
 * Opens the modal dialogs in which map and interval properties are edited as a whole, and writes
 * the outcome back to the property. A handler casts the property to the class it needs, fills a
 * dialog from the property's text, runs it through the current dialog presenter and stores the
 * saved text once the user accepts. Cancelling leaves the property as it was. The handlers keep no
 * state between calls and are reached through the names RegisterTagMapEditors gives the model
 * host.
 */
#include "TagMapEditors.h"

#include "DeviceMapEditing.h"
#include "DialogService.h"
#include "FormAgConfirmMap.h"
#include "FormFixByTime.h"
#include "FormMBMasterTagMap.h"
#include "FormMBSlaveTagMap.h"
#include "FormTagBankMap.h"
#include "V730Config.h"
#include "V730MapProperties.h"
#include "V730ModelHost.h"

namespace {

void editModbusSlaveMap(TV730CustomProperty& property, QObject* owner)
{
    // The cast is to a reference, so a property of another class ends in std::bad_cast rather than
    // in a null pointer.
    auto& map = dynamic_cast<TV730CountedBlobProperty&>(property);
    TfrmMBSlaveTagMap dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    dialog.SetDescription(map.EditorDescription());
    dialog.setWindowTitle(map.EditorCaption());
    // A map that fails to load ends the edit before the dialog appears, and the property keeps its
    // text.
    if (!dialog.LoadMap(map.Text(), false))
        return;
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // Saving is a statement of its own because the order in which call arguments are evaluated is
    // not fixed; this way the row count is read after SaveMap has run.
    const QString text = dialog.SaveMap(false);
    map.AcceptEditorResult(text, dialog.Map().RowCount());
}

void editTagBankMap(TV730CustomProperty& property, QObject* owner)
{
    auto& map = dynamic_cast<TV730CountedBlobProperty&>(property);
    TFormTagBank dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    dialog.LoadMap(map.Text());
    dialog.setWindowTitle(map.EditorCaption());
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.SaveMap();
    map.AcceptEditorResult(text, dialog.Map().RowCount());
}

void editModbusMasterMap(TV730CustomProperty& property, QObject* owner)
{
    EditDeviceMap<TfrmMBMasterTagMap>(dynamic_cast<TV730ModBusMasterMapProperty&>(property), owner);
}

void editAgConfirmMap(TV730CustomProperty& property, QObject* owner)
{
    auto& map = dynamic_cast<TV730CountedBlobProperty&>(property);
    TFormAgConfirm dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    dialog.LoadMap(map.Text());
    dialog.setWindowTitle(map.EditorCaption());
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.SaveMap();
    map.AcceptEditorResult(text, dialog.Map().RowCount());
}

void editFixation(TV730CustomProperty& property, QObject* owner)
{
    auto& list = dynamic_cast<TV730ListEditProperty&>(property);
    TfrmFixByTime dialog(qobject_cast<QWidget*>(owner), ConfigOf(list.Root()));
    dialog.setWindowTitle(list.GetDisplayCaption());
    dialog.LoadIntervals(list.Text());
    // PrepareShow can call the edit off before the dialog is run. Unlike the map handlers, this
    // one stores plain text and passes no row count.
    if (!dialog.PrepareShow())
        return;
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    list.SetText(dialog.SaveIntervals());
}

} // namespace

void RegisterTagMapEditors()
{
    ModelHost().RegisterEditor(QStringLiteral("TfrmMBSlaveTagMap"), &editModbusSlaveMap);
    ModelHost().RegisterEditor(QStringLiteral("TFormTagBank"), &editTagBankMap);
    ModelHost().RegisterEditor(QStringLiteral("TfrmMBMasterTagMap"), &editModbusMasterMap);
    ModelHost().RegisterEditor(QStringLiteral("TFormAgConfirm"), &editAgConfirmMap);
    ModelHost().RegisterEditor(QStringLiteral("TfrmFixByTime"), &editFixation);
}
