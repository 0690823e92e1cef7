#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>

class QMdiArea;

// What a window's opener gets from the main window.
struct TWindowRequest
{
    QWidget* Owner = nullptr;  // the main window
    QString Caption;           // the menu item's caption where the window takes it; else empty
    QString Argument;          // a journal kind, a controller path, a service name or a mode
};

// Creates (or, for the openers that keep their own instances, shows) a
// window; may return null when it showed nothing. An MDI child that it did
// not place itself is placed in the main window's area.
using TWindowFactory = std::function<QWidget*(const TWindowRequest& request)>;

enum class TWindowOpening
{
    Single,          // one instance per class and argument: brought to the front or created
    CreateIfNone,    // created only while none is open; an open one is left where it is
    CreateEachTime,  // a new window, or the opener's own choice, on every command
};

// The windows the main menu opens, by class name (or the name of the routine
// that opens them). Windows of later features register their factory here;
// the menu command of a class stays unavailable until it has one. Single
// windows are kept per class and argument, and forgotten when freed.
class TWindowRegistry
{
public:
    using TFactoriesChanged = std::function<void()>;

    TWindowRegistry(QWidget& owner, QMdiArea& area);

    // A factory that titles its windows itself (the text file editor adds
    // its mode to the caption) gets the caption in the request only.
    void RegisterWindowFactory(const QString& className, TWindowFactory factory, bool titlesItself = false);
    bool HasFactory(const QString& className) const;
    void SetOnFactoriesChanged(TFactoriesChanged onChanged) { m_onFactoriesChanged = std::move(onChanged); }

    // Opens a window of a registered class. A non-empty caption becomes the
    // new window's caption. Returns the window shown, or null.
    QWidget* Open(const QString& className, TWindowOpening opening, const QString& caption = {},
                  const QString& argument = {});
    // A new window of a registered class that is neither shown, placed nor
    // kept (the caller frees it); null without a factory.
    std::unique_ptr<QWidget> CreateUnshown(const QString& className, const QString& argument = {}) const;
    // The kept instance; null when none is alive.
    QWidget* Instance(const QString& className, const QString& argument = {}) const;

private:
    QWidget* create(const QString& className, const QString& caption, const QString& argument);
    void bringToFront(QWidget& window);

    QWidget& m_owner;
    QMdiArea& m_area;
    std::map<QString, TWindowFactory> m_factories;
    std::set<QString> m_selfTitled;
    std::map<QString, QPointer<QWidget>> m_instances;
    TFactoriesChanged m_onFactoriesChanged;
};
