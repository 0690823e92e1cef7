/*
 * Carries the model's requests for editors, child windows, message boxes and log lines to
 * callables registered at run time. Editors and window factories are looked up by name, and a
 * missing one raises an exception. The boxes instead fall back to Log, which itself falls back to
 * the main window's pane and drops the line when there is neither. ModelHost hands out the one
 * shared host, so parts must be registered before the model asks for them.
 */
#include "V730ModelHost.h"

#include "Globalv.h"
#include "V730Exception.h"

namespace {

// A box's content as one log line.
QString boxLine(const QString& caption, const QString& text)
{
    return caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
}

} // namespace

void TV730ModelHost::RegisterEditor(const QString& editorName, TEditor editor)
{
    if (editor)
        m_editors[editorName] = std::move(editor);
    else
        m_editors.erase(editorName);
}

bool TV730ModelHost::HasEditor(const QString& editorName) const
{
    return m_editors.count(editorName) != 0;
}

void TV730ModelHost::Edit(const QString& editorName, TV730CustomProperty& property, QObject* owner) const
{
    const auto found = m_editors.find(editorName);
    if (found == m_editors.end())
        throw EVX730Excetion(QStringLiteral("Редактор %1 не подключен к программе").arg(editorName));
    found->second(property, owner);
}

void TV730ModelHost::RegisterChildWindow(const QString& windowClass, TChildWindowFactory factory)
{
    if (factory)
        m_windowFactories[windowClass] = std::move(factory);
    else
        m_windowFactories.erase(windowClass);
}

IV730ChildWindow* TV730ModelHost::OpenChildWindow(const QString& windowClass, const QString& identity,
                                                  TV730CustomProperty& property, QObject* owner, bool& created)
{
    // Indexing inserts a null entry for a new key, so a failed opening leaves one behind, which
    // the next call treats like a closed window's. The reference stays valid even if the factory
    // opens further windows, because map insertions move no entries.
    QPointer<QObject>& open = m_childWindows[{windowClass, identity}];
    if (auto* window = dynamic_cast<IV730ChildWindow*>(open.data())) {
        created = false;
        return window;
    }
    const auto factory = m_windowFactories.find(windowClass);
    QObject* object = factory == m_windowFactories.end() ? nullptr : factory->second(property, owner);
    auto* window = dynamic_cast<IV730ChildWindow*>(object);
    // A class without a factory, a factory that returned null and an object of another type all
    // end here.
    if (!window)
        throw EVX730Excetion(QStringLiteral("Окно %1 не подключено к программе").arg(windowClass));
    open = object;
    created = true;
    return window;
}

void TV730ModelHost::ShowInformation(const QString& caption, const QString& text) const
{
    if (m_informationBox)
        m_informationBox(caption, text);
    else
        Log(boxLine(caption, text));
}

void TV730ModelHost::ShowError(const QString& caption, const QString& text) const
{
    if (m_errorBox)
        m_errorBox(caption, text);
    else
        Log(boxLine(caption, text));
}

bool TV730ModelHost::AskQuestion(const QString& caption, const QString& text) const
{
    if (m_questionBox)
        return m_questionBox(caption, text);
    Log(boxLine(caption, text) + QStringLiteral(" - нет"));
    return false;
}

void TV730ModelHost::Log(const QString& line) const
{
    if (m_logHandler)
        m_logHandler(line);
    else if (MainFormUI)
        MainFormUI->AddLogLine(line);
}

TV730ModelHost& ModelHost()
{
    // Built on the first call, so it is ready whenever the first registration comes.
    static TV730ModelHost host;
    return host;
}
