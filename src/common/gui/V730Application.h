#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>

class QTranslator;
class TFrameCreateDestroyHooker;

// Qt's own Russian texts (standard buttons, file dialogs, Qt's messages) from
// qtbase_ru.qm in Qt's translations folder, installed in the application for
// the translator's lifetime; null when the file is missing (Qt's English
// texts then stay).
std::unique_ptr<QTranslator> InstallQtTranslation();

// The program speaks Russian whatever the system's locale: Qt's month and
// day names, data sizes and file type names of the default locale are
// Russian. Numbers keep no group separator, so a value in a grid or a spin
// box reads as the program writes it.
void SetRussianDefaultLocale();

// The display of exceptions that no code caught. An exception must not cross
// the Qt event loop, so the application hands every exception that leaves an
// event handler to it. In this order:
//   1. a widget holding the mouse grab loses it;
//   2. a silent abort (EAbort and its descendants, such as EDinamicByteArray)
//      shows nothing;
//   3. any other std::exception goes to the exception event when one is set,
//      otherwise to the standard exception box (ShowErrorMessage with its
//      message);
//   4. anything else is shown as a fatal error with its type.
// Exceptions raised in a plug-in library count as std::exceptions too: the C++
// run time matches exception classes by name across shared objects.
class TAppHandleExceptionHooker
{
public:
    // Must not raise.
    using TExceptionEvent = std::function<void(const std::exception& error)>;

    void SetOnException(TExceptionEvent handler) { m_onException = std::move(handler); }
    void HandleException(std::exception_ptr error) const;

private:
    TExceptionEvent m_onException;
};

// The program's application object: from construction to destruction it
// shows uncaught exceptions (TAppHandleExceptionHooker), confines the
// shortcuts of frames to the frame that has the focus
// (TFrameCreateDestroyHooker) and speaks Russian in Qt's own dialogs
// (SetRussianDefaultLocale, InstallQtTranslation).
class TV730Application : public QApplication
{
public:
    TV730Application(int& argc, char** argv);
    ~TV730Application() override;

    TAppHandleExceptionHooker& ExceptionHooker() { return m_exceptionHooker; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    TAppHandleExceptionHooker m_exceptionHooker;
    std::unique_ptr<TFrameCreateDestroyHooker> m_frameHooker;
    std::unique_ptr<QTranslator> m_qtTranslation;
};
