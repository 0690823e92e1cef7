#pragma once

#include "DisposableList.h"

#include <QFrame>
#include <QKeySequence>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QAction;

// The base of the program's frames (panels reused inside forms). The
// shortcuts of a frame's actions and menu items work only while the focus is
// inside that frame, so two frames of one kind on a form never compete for a
// key.
class TV730Frame : public QFrame
{
    Q_OBJECT

public:
    explicit TV730Frame(QWidget* parent = nullptr);
    ~TV730Frame() override;

protected:
    bool event(QEvent* event) override;
};

// The shortcut store: one entry per registered frame with the actions it owns
// and their shortcuts. The first focus change after a frame's registration
// walks the objects the frame owns, depth first: a frame inside it is
// registered on its own (its objects are its own), every action with a
// shortcut is recorded and loses it. From then on entering the frame gives
// the recorded actions their shortcuts back and leaving it takes them away.
// Focus moving into a popup (a context menu) or out of the application
// enters and leaves nothing.
class TShortCutHooker
{
public:
    TShortCutHooker();
    ~TShortCutHooker();

    TShortCutHooker(const TShortCutHooker&) = delete;
    TShortCutHooker& operator=(const TShortCutHooker&) = delete;

    void Register(TV730Frame* frame);
    // The frame's actions get back the shortcuts recorded from them.
    void Unregister(const TV730Frame* frame);
    bool IsRegistered(const TV730Frame* frame) const;

private:
    struct TFrameEntry
    {
        QPointer<TV730Frame> Frame;
        bool Collected = false;
        bool Entered = false;
        std::vector<std::pair<QPointer<QAction>, QList<QKeySequence>>> ShortCuts;
    };

    int IndexOf(const TV730Frame* frame) const;
    void FocusChanged(QWidget* now);
    void Collect(TFrameEntry& entry, const QObject* owner);
    static void SetEntered(TFrameEntry& entry, bool entered);
    static void DisposeEntry(TFrameEntry* entry);

    TDisposableList<TFrameEntry> m_entries;
    QMetaObject::Connection m_focusConnection;
};

// Notice of frames that get or lose a parent window: a frame is registered
// with the shortcut store (created with the first frame) while it has one.
// The application creates one hooker at start and frees it at exit, which
// gives every still registered frame its shortcuts back. While several exist
// (tests), the newest registers frames and all hear of removed ones.
class TFrameCreateDestroyHooker
{
public:
    TFrameCreateDestroyHooker();
    ~TFrameCreateDestroyHooker();

    TFrameCreateDestroyHooker(const TFrameCreateDestroyHooker&) = delete;
    TFrameCreateDestroyHooker& operator=(const TFrameCreateDestroyHooker&) = delete;

    // Null until the first frame is registered.
    TShortCutHooker* ShortCuts() const { return m_shortCuts.get(); }

    // What TV730Frame reports.
    static void FrameParentChanged(TV730Frame& frame);
    static void FrameRemoved(const TV730Frame& frame);

private:
    std::unique_ptr<TShortCutHooker> m_shortCuts;
};
