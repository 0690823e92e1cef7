#include "V730Application.h"

#include "ByteUtils.h"
#include "DialogService.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLibrary>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTranslator>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// An object whose event handler runs the test's action.
class TEventHandler final : public QObject
{
public:
    std::function<void()> OnEvent;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        OnEvent();
        return true;
    }
};

TV730Application& App()
{
    return *static_cast<TV730Application*>(qApp);
}

// Gives the application's exception event for the guard's lifetime.
class TScopedOnException
{
public:
    explicit TScopedOnException(TAppHandleExceptionHooker::TExceptionEvent handler)
    {
        App().ExceptionHooker().SetOnException(std::move(handler));
    }
    ~TScopedOnException() { App().ExceptionHooker().SetOnException({}); }
};

// Sends an event whose handler raises; the exception reaches the
// application's notify as every uncaught exception of the program does. (An
// exception that crosses the widget library's own frames, such as a mouse
// handler's, also reaches it, but leaks what those frames hold: Qt's widget
// library is built without exception support.)
void RaiseInEventHandler(const std::function<void()>& raise)
{
    TEventHandler handler;
    handler.OnEvent = raise;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&handler, &event);
}

} // namespace

TEST(TV730Application, UncaughtExceptionsOfEventHandlersAreShownUnlessSilent)
{
    const QString application = QGuiApplication::applicationDisplayName();
    const struct
    {
        const char* name;
        std::function<void()> raise;
        QString shown;  // empty: nothing is shown
    } cases[] = {
        {"silent abort", [] { throw EAbort(QStringLiteral("тихо")); }, ""},
        {"byte array underrun", [] { throw EDinamicByteArray(); }, ""},
        {"own exception", [] { throw EVX730Excetion(QStringLiteral("Нет связи с контроллером")); },
         "Нет связи с контроллером"},
        {"user's abort is no silent abort", [] { throw EVX730AbortUserExcetion(); },
         "Операция прервана пользователем"},
        {"conversion error", [] { throw EConvertError(QStringLiteral("Неверное число")); }, "Неверное число"},
        {"standard exception", [] { throw std::runtime_error("vector::_M_range_check"); },
         "vector::_M_range_check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedDialogPresenter boxes;
        RaiseInEventHandler(c.raise);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes().isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].Text, c.shown);
        EXPECT_EQ(boxes.Boxes()[0].Caption, application);
        EXPECT_EQ(boxes.Boxes()[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(boxes.Boxes()[0].Owner, nullptr);
    }
}

TEST(TV730Application, TheExceptionEventTakesOrdinaryExceptionsInsteadOfTheBox)
{
    QStringList handled;
    TScopedOnException event([&](const std::exception& e) { handled.append(QString::fromUtf8(e.what())); });
    TScriptedDialogPresenter boxes;
    RaiseInEventHandler([] { throw EVX730Excetion(QStringLiteral("Нет связи")); });
    RaiseInEventHandler([] { throw EAbort(); });
    EXPECT_EQ(handled, QStringList{"Нет связи"});
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST(TV730Application, AnythingButAnExceptionIsAFatalError)
{
    TScriptedDialogPresenter boxes;
    RaiseInEventHandler([] { throw 42; });
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Application Error");
    EXPECT_EQ(boxes.Boxes()[0].Text, "Exception of type int was not handled.");
}

TEST(TV730Application, AnExceptionClassOfAPluginLibraryIsAnOrdinaryException)
{
    QLibrary plugin(QStringLiteral(OVX_THROWING_MODULE));
    ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
    const auto raise = reinterpret_cast<void (*)()>(plugin.resolve("ovx_throw_module_error"));
    ASSERT_NE(raise, nullptr);
    TScriptedDialogPresenter boxes;
    RaiseInEventHandler(raise);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Ошибка модуля");
}

TEST(TV730Application, AWidgetHoldingTheMouseLetsGo)
{
    TScriptedDialogPresenter boxes;
    QWidget widget;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    RaiseInEventHandler([&] {
        widget.grabMouse();
        throw EAbort();
    });
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

// The program is Russian, so Qt's own dialogs must be too: the standard
// buttons and the file dialog's texts come from Qt's translation.
TEST(TV730Application, QtsOwnTextsAreRussian)
{
    const std::unique_ptr<QTranslator> translation = InstallQtTranslation();
    ASSERT_NE(translation, nullptr) << "qtbase_ru.qm in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Отмена");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Нет");

    QFileDialog dialog(nullptr, "Открыть", QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Отмена");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text(), "&Сохранить");
}

// Qt's formats too, whatever the machine's locale (the test runs under C):
// month names in calendars, file type names; numbers without a group
// separator, as the program writes them.
TEST(TV730Application, QtsOwnFormatsAreRussian)
{
    const QLocale locale;
    EXPECT_EQ(locale.language(), QLocale::Russian);
    EXPECT_EQ(locale.monthName(12, QLocale::ShortFormat), "дек.");
    EXPECT_EQ(locale.toString(12345), "12345");
    EXPECT_EQ(locale.toString(1.5), "1,5");
    EXPECT_EQ(QMimeDatabase().mimeTypeForName("text/plain").comment(), "Текстовый документ");
}
