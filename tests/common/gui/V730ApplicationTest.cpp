#include "V730Application.h"

#include "ByteUtils.h"
#include "DialogService.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"

#include <QLibrary>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A widget whose mouse press handler runs the test's action.
class TPressHandler final : public QWidget
{
public:
    std::function<void()> OnPress;

protected:
    void mousePressEvent(QMouseEvent*) override { OnPress(); }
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

// Presses the mouse on a widget whose handler raises; the exception reaches
// the application's notify as every uncaught exception of the program does.
void PressRaising(const std::function<void()>& raise)
{
    TPressHandler widget;
    widget.OnPress = raise;
    QTest::mousePress(&widget, Qt::LeftButton);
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
        PressRaising(c.raise);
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
    PressRaising([] { throw EVX730Excetion(QStringLiteral("Нет связи")); });
    PressRaising([] { throw EAbort(); });
    EXPECT_EQ(handled, QStringList{"Нет связи"});
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST(TV730Application, AnythingButAnExceptionIsAFatalError)
{
    TScriptedDialogPresenter boxes;
    PressRaising([] { throw 42; });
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
    PressRaising(raise);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Ошибка модуля");
}

TEST(TV730Application, AWidgetHoldingTheMouseLetsGo)
{
    TScriptedDialogPresenter boxes;
    TPressHandler widget;
    widget.show();
    widget.OnPress = [&] {
        widget.grabMouse();
        throw EAbort();
    };
    QTest::mousePress(&widget, Qt::LeftButton);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}
