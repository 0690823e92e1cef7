#include "ChildWindows.h"

#include "Global.h"
#include "Globalv.h"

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
    QMdiSubWindow* frame = area->addSubWindow(&window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    area->setActiveSubWindow(frame);
}
