/*
 * Runs Qt's event delivery inside a catch-all, so that an exception from an event handler ends in
 * a message instead of crossing the event loop. The application object also sets the Russian
 * defaults at construction and holds the frame hooker and Qt's translator for its own lifetime.
 */
#include "V730Application.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "ShortCutHooker.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>

namespace {

// The type of the exception being handled, as the source names it.
QString CurrentExceptionTypeName()
{
    // Gives a type only while an exception is being handled, so this must be called from inside a
    // catch block.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    // The demangler allocates its result with malloc; freeing null after a failure does nothing.
    std::free(demangled);
    return name;
}

} // namespace

void SetRussianDefaultLocale()
{
    QLocale russian(QLocale::Russian, QLocale::Russia);
    // 10800 is then written without a space after the 10.
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(russian);
}

std::unique_ptr<QTranslator> InstallQtTranslation()
{
    auto translator = std::make_unique<QTranslator>();
    // The application does not own an installed translator, so the caller must keep the returned
    // pointer.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

void TAppHandleExceptionHooker::HandleException(std::exception_ptr error) const
{
    // The failed handler may have left its grab on, and that widget would take the mouse input
    // meant for the message box.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (m_onException)
            m_onException(e);
        else
            ShowErrorMessage(ExceptionMessage(e));
    } catch (...) {
        MessageBoxText(nullptr, QStringLiteral("Application Error"),
                       QStringLiteral("Exception of type %1 was not handled.").arg(CurrentExceptionTypeName()),
                       MB_OK | MB_ICONERROR);
    }
}

TV730Application::TV730Application(int& argc, char** argv)
    : QApplication(argc, argv), m_frameHooker(std::make_unique<TFrameCreateDestroyHooker>())
{
    SetRussianDefaultLocale();
    m_qtTranslation = InstallQtTranslation();
}

// Defined here because the header only declares the classes held by the unique pointers, and
// deleting them needs the full types.
TV730Application::~TV730Application() = default;

bool TV730Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        m_exceptionHooker.HandleException(std::current_exception());
        // The event counts as not handled.
        return false;
    }
}
