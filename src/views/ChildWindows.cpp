/*
 * Looks for the MDI area among the main form's children; a missing interface, form or area leads
 * to a plain show(), otherwise the new frame is activated.
 */
#include "ChildWindows.h"

#include "Global.h"
#include "Globalv.h"
#include "MdiChildFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

void ShowChildWindow(QWidget& window)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    QWidget* mainForm = MainFormUI ? MainFormUI->GetMainForm() : nullptr;
    QMdiArea* area = mainForm ? mainForm->findChild<QMdiArea*>() : nullptr;
    if (!area) {
        window.show();
        return;
    }
    area->setActiveSubWindow(ShowInMdiArea(*area, window));
}
