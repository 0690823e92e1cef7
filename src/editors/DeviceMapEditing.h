#pragma once

#include "DialogService.h"
#include "V730Config.h"
#include "V730MapProperties.h"

#include <QDialog>

// A polled device's signal map in its dialog, kept above the inspector: the
// rows' signals are named below the device's prefix, a text of a newer
// editor refuses the dialog, and OK hands the text and its row count back.
template <class TDialog>
void EditDeviceMap(TV730CountedBlobProperty& map, QObject* owner)
{
    TDialog dialog(qobject_cast<QWidget*>(owner), ConfigOf(map.Root()));
    dialog.Map().DevicePrefix = map.DevicePrefix();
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
