#include "WindowRoom.h"

#include "ColumnFit.h"
#include "DialogService.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

const char* const kSizedByUser = "ovxSizedByUser";

// What is sized as the content's window: its child window in the main
// window's area, or its own window.
QWidget* frameOf(QWidget& content)
{
    for (QWidget* widget = &content; widget; widget = widget->parentWidget()) {
        if (auto* child = qobject_cast<QMdiSubWindow*>(widget))
            return child;
    }
    return content.window();
}

// From now on, notes whether the user drags one of the splitter's dividers.
void watchDividers(QSplitter& splitter)
{
    if (splitter.property(kSizedByUser).isValid())
        return;
    splitter.setProperty(kSizedByUser, false);
    QObject::connect(&splitter, &QSplitter::splitterMoved, &splitter,
                     [&splitter] { splitter.setProperty(kSizedByUser, true); });
}

// Whether the user dragged one of the splitter's dividers. A window's
// splitters are watched from its opening, before the user can drag
// anything; one that appears later, from the first time it is asked about.
bool sizedByUser(QSplitter& splitter)
{
    watchDividers(splitter);
    return splitter.property(kSizedByUser).toBool();
}

struct TPane
{
    QSplitter* Splitter;
    int Index;
};

// The side-by-side splitters between the content and its frame, outermost
// first, each with its pane that holds the content.
std::vector<TPane> panesOf(QWidget& content, const QWidget* frame)
{
    std::vector<TPane> panes;
    for (QWidget* child = &content; child != frame && child->parentWidget(); child = child->parentWidget()) {
        auto* splitter = qobject_cast<QSplitter*>(child->parentWidget());
        if (splitter && splitter->orientation() == Qt::Horizontal)
            panes.insert(panes.begin(), {splitter, splitter->indexOf(child)});
    }
    return panes;
}

// Widens the frame by up to extra within its room, moving it left as far as
// it must to stay whole; the width it grew by.
int growFrame(QWidget& frame, int extra)
{
    const int before = frame.width();
    if (auto* child = qobject_cast<QMdiSubWindow*>(&frame)) {
        const QMdiArea* area = child->mdiArea();
        if (!area)
            return 0;
        const int room = area->viewport()->width();
        const int width = std::max(before, std::min(before + extra, room));
        const int x = std::clamp(frame.x(), 0, std::max(0, room - width));
        frame.setGeometry(x, frame.y(), width, frame.height());
    } else {
        const QScreen* screen = frame.screen();
        if (!screen)
            return 0;
        const QRect room = screen->availableGeometry();
        const int decoration = frame.frameGeometry().width() - before;
        const int width = std::max(before, std::min(before + extra, room.width() - decoration));
        const int x = std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - width - decoration));
        frame.move(x, frame.y());
        frame.resize(width, frame.height());
    }
    return frame.width() - before;
}

// A list whose room a widget around it claims as its own content.
bool insideContentRoom(const QWidget& view, const QWidget& window)
{
    for (const QWidget* widget = view.parentWidget(); widget && widget != &window; widget = widget->parentWidget()) {
        if (dynamic_cast<const IContentRoom*>(widget))
            return true;
    }
    return false;
}

bool headerShown(QAbstractItemView& view)
{
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return !tree->isHeaderHidden();
    if (auto* table = qobject_cast<QTableView*>(&view))
        return !table->horizontalHeader()->isHidden();
    return false;
}

} // namespace

void ClaimRoomForContents(QWidget& window)
{
    // A pane with room enough at opening asks about its splitter only when
    // it next claims room, after the user may have dragged its divider.
    for (QSplitter* splitter : window.findChildren<QSplitter*>())
        watchDividers(*splitter);
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(&window) || !headerShown(*view) || insideContentRoom(*view, window))
            continue;
        WidenColumnsToContents(*view);
        WidenWindowFor(*view, ColumnsWidth(*view));
    }
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (auto* content = dynamic_cast<IContentRoom*>(widget); content && widget->isVisibleTo(&window))
            content->ClaimRoom();
    }
}

void WidenWindowFor(QWidget& content, int width)
{
    const int extra = width - content.width();
    QWidget* frame = frameOf(content);
    if (extra <= 0 || !content.isVisible() || frame == MainFormWindow)
        return;
    const std::vector<TPane> panes = panesOf(content, frame);
    std::vector<QList<int>> sizes;
    for (const TPane& pane : panes) {
        if (sizedByUser(*pane.Splitter))
            return;
        sizes.push_back(pane.Splitter->sizes());
    }
    const int grown = growFrame(*frame, extra);
    if (grown <= 0)
        return;
    // Left alone, a splitter would share the growth out by its stretch
    // factors: it all goes to the pane that asked for it.
    for (size_t i = 0; i < panes.size(); ++i) {
        sizes[i][panes[i].Index] += grown;
        panes[i].Splitter->setSizes(sizes[i]);
    }
}

bool WidenPaneFor(QWidget& content, int width, bool mayWidenWindow)
{
    QWidget* frame = frameOf(content);
    const std::vector<TPane> panes = panesOf(content, frame);
    for (auto pane = panes.rbegin(); pane != panes.rend(); ++pane) {
        QSplitter& splitter = *pane->Splitter;
        const auto shownOther = [&](int i) { return i != pane->Index && splitter.widget(i)->isVisibleTo(&splitter); };
        bool shared = false;
        for (int i = 0; i < splitter.count(); ++i)
            shared = shared || shownOther(i);
        if (!shared)
            continue;
        if (sizedByUser(splitter) || !content.isVisible())
            return true;
        const int wanted = width + splitter.widget(pane->Index)->width() - content.width();
        const auto totalOf = [](const QList<int>& sizes) { return std::accumulate(sizes.begin(), sizes.end(), 0); };
        if (mayWidenWindow && frame != MainFormWindow && 2 * wanted > totalOf(splitter.sizes()))
            growFrame(*frame, 2 * wanted - totalOf(splitter.sizes()));
        QList<int> sizes = splitter.sizes();
        const int total = totalOf(sizes);
        int extra = std::min(wanted, total / 2) - sizes[pane->Index];
        if (extra <= 0)
            return true;
        // The widest neighbours give first, none below its least width.
        std::vector<int> givers;
        for (int i = 0; i < sizes.size(); ++i) {
            if (shownOther(i))
                givers.push_back(i);
        }
        std::sort(givers.begin(), givers.end(), [&](int a, int b) { return sizes[a] > sizes[b]; });
        for (int i : givers) {
            if (extra <= 0)
                break;
            const QWidget* neighbour = splitter.widget(i);
            const int least = std::max(neighbour->minimumSizeHint().width(), neighbour->minimumWidth());
            const int given = std::clamp(sizes[i] - least, 0, extra);
            sizes[i] -= given;
            sizes[pane->Index] += given;
            extra -= given;
        }
        splitter.setSizes(sizes);
        return true;
    }
    return false;
}
