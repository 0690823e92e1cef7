/*
 * Keeps the shortcuts of a frame's actions live only while the focus is inside that frame. Frames
 * report each change of parent, and the newest live TFrameCreateDestroyHooker registers them with
 * its TShortCutHooker. On a focus change that object takes the shortcuts away from newly
 * registered frames, then returns them to the frames that hold the focus. Removing a frame gives
 * its shortcuts back for good.
 */
#include "ShortCutHooker.h"

#include <QAction>
#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace {

// In order of creation and not owned: each hooker adds itself when built and takes itself out when
// destroyed.
std::vector<TFrameCreateDestroyHooker*> LiveHookers;

bool Contains(const QWidget* frame, const QWidget* widget)
{
    // isAncestorOf stops at window borders, so a dialog opened from the frame does not count as
    // inside it.
    return widget && (widget == frame || frame->isAncestorOf(widget));
}

} // namespace

TV730Frame::TV730Frame(QWidget* parent) : QFrame(parent)
{
    // QWidget's constructor announced the parent before this class existed.
    if (parent)
        TFrameCreateDestroyHooker::FrameParentChanged(*this);
}

TV730Frame::~TV730Frame()
{
    // Must happen here, before the base class destroys the child actions whose shortcuts are given
    // back.
    TFrameCreateDestroyHooker::FrameRemoved(*this);
}

bool TV730Frame::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        TFrameCreateDestroyHooker::FrameParentChanged(*this);
    return QFrame::event(event);
}

TShortCutHooker::TShortCutHooker() : m_entries(&TShortCutHooker::DisposeEntry)
{
    m_focusConnection = QObject::connect(qApp, &QApplication::focusChanged,
                                         [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

TShortCutHooker::~TShortCutHooker()
{
    // The lambda holds this without a context object, so Qt would go on calling it after
    // destruction.
    QObject::disconnect(m_focusConnection);
}

void TShortCutHooker::Register(TV730Frame* frame)
{
    // A frame may report a parent more than once; a second entry would compete for the same
    // actions.
    if (IsRegistered(frame))
        return;
    auto* entry = new TFrameEntry;
    entry->Frame = frame;
    m_entries.Add(entry);
}

void TShortCutHooker::Unregister(const TV730Frame* frame)
{
    const int index = IndexOf(frame);
    if (index >= 0)
        m_entries.Delete(index);
}

bool TShortCutHooker::IsRegistered(const TV730Frame* frame) const
{
    return IndexOf(frame) >= 0;
}

int TShortCutHooker::IndexOf(const TV730Frame* frame) const
{
    for (int i = 0; i < m_entries.Count(); ++i) {
        if (m_entries.Item(i)->Frame == frame)
            return i;
    }
    return -1;
}

void TShortCutHooker::FocusChanged(QWidget* now)
{
    // Losing the focus to another program or to a popup such as a menu changes nothing, so the
    // frame left behind keeps its shortcuts.
    if (!now || now->window()->windowType() == Qt::Popup)
        return;
    // Collecting may register frames found inside: the loop reaches them too.
    for (int i = 0; i < m_entries.Count(); ++i) {
        TFrameEntry& entry = *m_entries.Item(i);
        if (!entry.Collected && entry.Frame) {
            entry.Collected = true;
            Collect(entry, entry.Frame);
        }
    }
    // Leave first, so that a key shared by two frames is never live in both.
    for (const bool entering : {false, true}) {
        // From frame A to frame B, the first pass empties A and the second fills B. A frame around
        // B also contains the focus and is entered with it.
        for (int i = 0; i < m_entries.Count(); ++i) {
            TFrameEntry& entry = *m_entries.Item(i);
            if (entry.Frame && entry.Collected && Contains(entry.Frame, now) == entering)
                SetEntered(entry, entering);
        }
    }
}

void TShortCutHooker::Collect(TFrameEntry& entry, const QObject* owner)
{
    for (QObject* child : owner->children()) {
        if (auto* frame = qobject_cast<TV730Frame*>(child)) {
            // A nested frame gets its own entry, and its actions stay out of the outer frame's
            // list.
            Register(frame);
            continue;
        }
        if (auto* action = qobject_cast<QAction*>(child); action && !action->shortcuts().isEmpty()) {
            // The shortcuts are saved before they are cleared; this copy is what SetEntered
            // restores. Each entry is collected once, so an action added to the frame later keeps
            // its keys everywhere.
            entry.ShortCuts.emplace_back(action, action->shortcuts());
            action->setShortcuts(QList<QKeySequence>());
        }
        Collect(entry, child);
    }
}

void TShortCutHooker::SetEntered(TFrameEntry& entry, bool entered)
{
    if (entry.Entered == entered)
        return;
    entry.Entered = entered;
    for (auto& [action, shortCuts] : entry.ShortCuts) {
        if (action)
            action->setShortcuts(entered ? shortCuts : QList<QKeySequence>());
    }
}

void TShortCutHooker::DisposeEntry(TFrameEntry* entry)
{
    // Entering once more restores the saved shortcuts, so the actions do not stay without keys
    // once the entry is gone.
    SetEntered(*entry, true);
    delete entry;
}

TFrameCreateDestroyHooker::TFrameCreateDestroyHooker()
{
    LiveHookers.push_back(this);
}

TFrameCreateDestroyHooker::~TFrameCreateDestroyHooker()
{
    LiveHookers.erase(std::find(LiveHookers.begin(), LiveHookers.end(), this));
}

void TFrameCreateDestroyHooker::FrameParentChanged(TV730Frame& frame)
{
    // A frame without a parent is no longer tracked, and its shortcuts work as they were set.
    if (!frame.parentWidget()) {
        FrameRemoved(frame);
        return;
    }
    if (LiveHookers.empty())
        return;
    TFrameCreateDestroyHooker& hooker = *LiveHookers.back();
    if (!hooker.m_shortCuts)
        hooker.m_shortCuts = std::make_unique<TShortCutHooker>();
    hooker.m_shortCuts->Register(&frame);
}

void TFrameCreateDestroyHooker::FrameRemoved(const TV730Frame& frame)
{
    // The frame may have been registered while another hooker was the newest, so all of them are
    // asked.
    for (TFrameCreateDestroyHooker* hooker : LiveHookers) {
        if (hooker->m_shortCuts)
            hooker->m_shortCuts->Unregister(&frame);
    }
}
