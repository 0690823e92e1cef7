#include "MdiChildFrame.h"

#include "WindowRoom.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

QMdiSubWindow* ShowInMdiArea(QMdiArea& area, QWidget& window)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    const bool sized = window.testAttribute(Qt::WA_Resized);
    const QSize wanted = window.size();
    QMdiSubWindow* frame = area.addSubWindow(&window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    if (sized && area.viewport()) {
        // The area placed the frame for its hint's size: the larger frame is
        // moved back as far as needed to show whole.
        const QSize room = area.viewport()->size();
        frame->resize((frame->size() - window.size() + wanted).boundedTo(room).expandedTo(frame->minimumSizeHint()));
        const QPoint at = frame->pos();
        frame->move(std::clamp(at.x(), 0, std::max(0, room.width() - frame->width())),
                    std::clamp(at.y(), 0, std::max(0, room.height() - frame->height())));
    }
    ClaimRoomForContents(window);
    return frame;
}
