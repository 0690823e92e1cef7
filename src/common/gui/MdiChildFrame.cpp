#include "MdiChildFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

QMdiSubWindow* ShowInMdiArea(QMdiArea& area, QWidget& window)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    const bool sized = window.testAttribute(Qt::WA_Resized);
    const QSize wanted = window.size();
    QMdiSubWindow* frame = area.addSubWindow(&window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    if (sized) {
        const QSize frameSize = frame->size() - window.size() + wanted;
        frame->resize(area.viewport() ? frameSize.boundedTo(area.viewport()->size()).expandedTo(frame->minimumSizeHint())
                                      : frameSize);
    }
    return frame;
}
