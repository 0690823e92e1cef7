#include "TagMapEditors.h"

#include "DialogService.h"
#include "FormMBSlaveTagMap.h"
#include "FormTagBankMap.h"
#include "V730Config.h"
#include "V730MapProperties.h"
#include "V730ModelHost.h"

namespace {

void editModbusSlaveMap(TV730CustomProperty& property, QObject* owner)
{
    auto& map = dynamic_cast<TV730CountedBlobProperty&>(property);
    TfrmMBSlaveTagMap dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    dialog.SetDescription(map.EditorDescription());
    dialog.setWindowTitle(map.EditorCaption());
    if (!dialog.LoadMap(map.Text(), false))
        return;
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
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

} // namespace

void RegisterTagMapEditors()
{
    ModelHost().RegisterEditor(QStringLiteral("TfrmMBSlaveTagMap"), &editModbusSlaveMap);
    ModelHost().RegisterEditor(QStringLiteral("TFormTagBank"), &editTagBankMap);
}
