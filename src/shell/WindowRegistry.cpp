/*
 * Keeps the factories of the program's windows by class name and turns an open request into a
 * window in the MDI area or a reused one. Open looks among the kept instances first, unless a new
 * window is wanted each time, and otherwise goes on to create, which runs the factory, sets the
 * title, places a window without a parent and brings it to the front. Kept windows are held
 * through QPointer, so a freed one reads as null and the next request creates it again.
 */
#include "WindowRegistry.h"

#include "MdiChildFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The line feed keeps the two parts apart: "AB" with "C" and "A" with "BC" would otherwise share
// the key "ABC".
QString instanceKey(const QString& className, const QString& argument)
{
    return argument.isEmpty() ? className : className + QLatin1Char('\n') + argument;
}

QMdiSubWindow* frameOf(QWidget& window)
{
    return qobject_cast<QMdiSubWindow*>(window.parentWidget());
}

} // namespace

TWindowRegistry::TWindowRegistry(QWidget& owner, QMdiArea& area)
    : m_owner(owner), m_area(area)
{
}

void TWindowRegistry::RegisterWindowFactory(const QString& className, TWindowFactory factory, bool titlesItself)
{
    m_factories[className] = std::move(factory);
    // Registering a class again replaces its factory, so the mark of an earlier registration has
    // to go as well.
    if (titlesItself)
        m_selfTitled.insert(className);
    else
        m_selfTitled.erase(className);
    if (m_onFactoriesChanged)
        m_onFactoriesChanged();
}

bool TWindowRegistry::HasFactory(const QString& className) const
{
    return m_factories.count(className) != 0;
}

QWidget* TWindowRegistry::Instance(const QString& className, const QString& argument) const
{
    const auto found = m_instances.find(instanceKey(className, argument));
    return found != m_instances.end() ? found->second.data() : nullptr;
}

std::unique_ptr<QWidget> TWindowRegistry::CreateUnshown(const QString& className, const QString& argument) const
{
    const auto factory = m_factories.find(className);
    if (factory == m_factories.end())
        return {};
    return std::unique_ptr<QWidget>(factory->second(TWindowRequest {&m_owner, {}, argument}));
}

QWidget* TWindowRegistry::Open(const QString& className, TWindowOpening opening, const QString& caption,
                               const QString& argument)
{
    if (opening == TWindowOpening::CreateEachTime)
        return create(className, caption, argument);
    if (QWidget* open = Instance(className, argument)) {
        if (opening == TWindowOpening::Single)
            bringToFront(*open);
        return open;
    }
    QWidget* window = create(className, caption, argument);
    // A null from the factory may be stored too: it reads as no instance, and the next Open tries
    // again.
    m_instances[instanceKey(className, argument)] = window;
    return window;
}

QWidget* TWindowRegistry::create(const QString& className, const QString& caption, const QString& argument)
{
    const auto factory = m_factories.find(className);
    Q_ASSERT_X(factory != m_factories.end(), "TWindowRegistry", qPrintable(className));
    QWidget* window = factory->second(TWindowRequest {&m_owner, caption, argument});
    if (window == nullptr)
        return nullptr;
    if (!caption.isEmpty() && m_selfTitled.count(className) == 0)
        window->setWindowTitle(caption);
    // A window that already has a parent was placed by its factory and stays there.
    if (window->parentWidget() == nullptr) {
        // Freed when closed, as the program's child windows are.
        ShowInMdiArea(m_area, *window);
    }
    bringToFront(*window);
    return window;
}

void TWindowRegistry::bringToFront(QWidget& window)
{
    if (QMdiSubWindow* frame = frameOf(window)) {
        m_area.setActiveSubWindow(frame);
        frame->raise();
        return;
    }
    window.raise();
    window.activateWindow();
}
