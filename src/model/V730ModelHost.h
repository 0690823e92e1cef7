#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class IChildFormCommands;
class IV730ConfigRoot;
class QObject;
class TV730CustomProperty;

// What the window layers tell of a signal of the configuration: the caption
// of its group ("Измерения", ...), its device's caption and its description.
struct TV730SignalDescription
{
    QString GroupCaption;
    QString DeviceCaption;
    QString Description;
};

// A child window of the main window as the model drives it; the window
// layers' widgets implement it.
class IV730ChildWindow
{
public:
    virtual void SetCaption(const QString& caption) = 0;
    // Shows the window and brings it to the front.
    virtual void ShowInFront() = 0;
    // The toolbar commands the window offers; null for none.
    virtual IChildFormCommands* Commands() = 0;

protected:
    ~IV730ChildWindow() = default;
};

// What the model asks of the window layers, which it never reaches itself:
// the editor windows that property kinds open (named by their window class:
// "TfrmMemoProperty", "TfrmIECConfig", ...), the information and question
// boxes the model shows, and the program's log. The window layers register
// their parts at start; tests register fakes inside a TScopedModelHost.
class TV730ModelHost
{
public:
    // Shows the editor for the property (modally unless the window is a child
    // window of its own) and writes an accepted result back into it.
    using TEditor = std::function<void(TV730CustomProperty& property, QObject* owner)>;
    // Makes a child window of the class for the property: a QObject (the
    // host follows its lifetime) that implements IV730ChildWindow.
    using TChildWindowFactory = std::function<QObject*(TV730CustomProperty& property, QObject* owner)>;
    using TInformationBox = std::function<void(const QString& caption, const QString& text)>;
    using TQuestionBox = std::function<bool(const QString& caption, const QString& text)>;
    using TLogHandler = std::function<void(const QString& line)>;
    // The description of a collected signal of the configuration; none for a
    // name that is not among them.
    using TSignalDescriber =
        std::function<std::optional<TV730SignalDescription>(IV730ConfigRoot* root, const QString& name)>;

    // An empty editor removes the registration.
    void RegisterEditor(const QString& editorName, TEditor editor);
    bool HasEditor(const QString& editorName) const;
    // An empty factory removes the registration.
    void RegisterChildWindow(const QString& windowClass, TChildWindowFactory factory);
    void SetInformationBox(TInformationBox box) { m_informationBox = std::move(box); }
    void SetQuestionBox(TQuestionBox box) { m_questionBox = std::move(box); }
    void SetErrorBox(TInformationBox box) { m_errorBox = std::move(box); }
    void SetLogHandler(TLogHandler handler) { m_logHandler = std::move(handler); }
    // Null while no window layer describes signals.
    void SetSignalDescriber(TSignalDescriber describer) { m_signalDescriber = std::move(describer); }
    const TSignalDescriber& SignalDescriber() const { return m_signalDescriber; }

    // Opens the registered editor; an editor nobody registered raises
    // EVX730Excetion "Редактор <name> не подключен к программе".
    void Edit(const QString& editorName, TV730CustomProperty& property, QObject* owner) const;
    // The window of the class opened under the identity while it is still
    // open (created false); otherwise a new one made by the registered
    // factory and kept under the identity (created true). A class nobody
    // registered, or a factory's object that is no child window, raises
    // EVX730Excetion "Окно <class> не подключено к программе".
    IV730ChildWindow* OpenChildWindow(const QString& windowClass, const QString& identity,
                                      TV730CustomProperty& property, QObject* owner, bool& created);
    // Without a registered box the text goes to the log.
    void ShowInformation(const QString& caption, const QString& text) const;
    // Without a registered box the text goes to the log.
    void ShowError(const QString& caption, const QString& text) const;
    // Without a registered box the question goes to the log and is answered
    // "no": nothing is done that nobody agreed to.
    bool AskQuestion(const QString& caption, const QString& text) const;
    // Without a handler the line goes to the main window's log pane, when
    // there is one.
    void Log(const QString& line) const;

private:
    std::map<QString, TEditor> m_editors;
    std::map<QString, TChildWindowFactory> m_windowFactories;
    // By window class and identity; a closed window's entry holds null.
    std::map<std::pair<QString, QString>, QPointer<QObject>> m_childWindows;
    TInformationBox m_informationBox;
    TQuestionBox m_questionBox;
    TInformationBox m_errorBox;
    TLogHandler m_logHandler;
    TSignalDescriber m_signalDescriber;
};

// The one host of the program.
TV730ModelHost& ModelHost();

// Keeps what the host holds when it is made and puts it back when destroyed,
// so that a test's fakes do not outlive the test.
class TScopedModelHost
{
public:
    TScopedModelHost() : m_saved(ModelHost()) {}
    ~TScopedModelHost() { ModelHost() = m_saved; }
    TScopedModelHost(const TScopedModelHost&) = delete;
    TScopedModelHost& operator=(const TScopedModelHost&) = delete;

private:
    TV730ModelHost m_saved;
};
