/*
 * Runs ShowV730Error with exceptions of several kinds and compares the recorded box, the returned
 * answer and the exception's later message with expected values. A TScriptedDialogPresenter takes
 * the user's place: it must exist before the call, gives the queued answers and keeps the text,
 * caption, flags and owner of each box. The global ExclusiveMode selects the extended text, so
 * tests that vary it set it through TScopedGlobal for one scope. The exception is an output too,
 * as the call can rewrite the message of an EVX730Excetion.
 */
#include "V730ErrorBox.h"

#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using TMakeError = std::function<std::unique_ptr<std::exception>()>;

// Gives a factory rather than an exception, because the call under test may change the message and
// each case needs an object of its own. The lambda keeps just the pointer, so the text must
// outlive it, as string literals do.
template <class E>
TMakeError Make(const char* message)
{
    return [message] { return std::make_unique<E>(QString::fromUtf8(message)); };
}

// std::runtime_error does not derive from EVX730Excetion, so the test's dynamic_cast gives null
// and messageAfter must be nullopt.
TMakeError MakeForeign(const char* message)
{
    return [message] { return std::make_unique<std::runtime_error>(message); };
}

} // namespace

TEST(ShowV730Error, TextByExceptionKindModeAndContext)
{
    const QString context = QStringLiteral("Ошибка чтения файла");
    // With a context, an ordinary error shows the context alone; extended mode adds the message as
    // a bullet: "Ошибка чтения файла", CR LF twice, "• Нет связи". An empty message leaves the
    // context with one CR LF. Access denied and local configuration errors show their own message
    // in both modes, a version error does so in extended mode. Where a text was composed, it also
    // becomes the message of an own exception.
    const struct
    {
        const char* name;
        TMakeError make;
        QString context;
        bool extended;
        QString shown;
        std::optional<QString> messageAfter;  // the own exception's message after the box
    } cases[] = {
        {"own, no context", Make<EVX730Excetion>("Нет связи"), "", false, "Нет связи", "Нет связи"},
        {"own, no context, extended", Make<EVX730Excetion>("Нет связи"), "", true, "Нет связи", "Нет связи"},
        {"own, context", Make<EVX730Excetion>("Нет связи"), context, false, context, "Нет связи"},
        {"own, context, extended", Make<EVX730Excetion>("Нет связи"), context, true,
         context + "\r\n\r\n\u2022 Нет связи", context + "\r\n\r\n\u2022 Нет связи"},
        {"own empty message, context, extended", Make<EVX730Excetion>(""), context, true, context + "\r\n",
         context + "\r\n"},
        {"own empty message, context", Make<EVX730Excetion>(""), context, false, context, QString()},
        {"auth, context", Make<EVX730AuthExcetion>("Неверный пароль"), context, false, context, "Неверный пароль"},
        {"file missing, context, extended", Make<EVX730FileNotExistsExcetion>("Файл не найден."), context, true,
         context + "\r\n\r\n\u2022 Файл не найден.", context + "\r\n\r\n\u2022 Файл не найден."},
        {"access denied, context", Make<EVX730AccessDenied>("Доступ запрещен"), context, false, "Доступ запрещен",
         "Доступ запрещен"},
        {"access denied, context, extended", Make<EVX730AccessDenied>("Доступ запрещен"), context, true,
         "Доступ запрещен", "Доступ запрещен"},
        {"access denied, no context", Make<EVX730AccessDenied>("Доступ запрещен"), "", false, "Доступ запрещен",
         "Доступ запрещен"},
        {"local configuration, context", Make<EVX730LocalConfigExcetion>("Не для локальной"), context, false,
         "Не для локальной", "Не для локальной"},
        {"local configuration, context, extended", Make<EVX730LocalConfigExcetion>("Не для локальной"), context,
         true, "Не для локальной", "Не для локальной"},
        {"version, context", Make<EVX730InvalidVersionExcetion>("Версия не поддерживается"), context, false,
         context, "Версия не поддерживается"},
        {"version, context, extended", Make<EVX730InvalidVersionExcetion>("Версия не поддерживается"), context,
         true, "Версия не поддерживается", "Версия не поддерживается"},
        {"foreign, no context", MakeForeign("disk full"), "", false, "disk full", std::nullopt},
        {"foreign, context", MakeForeign("disk full"), context, false, context, std::nullopt},
        {"foreign, context, extended", MakeForeign("disk full"), context, true,
         context + "\r\n\r\n\u2022 disk full", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScopedGlobal<bool> mode(ExclusiveMode, c.extended);
        TScriptedDialogPresenter boxes;
        const std::unique_ptr<std::exception> error = c.make();
        EXPECT_EQ(ShowV730Error(nullptr, *error, c.context), IDOK);
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].Text, c.shown);
        EXPECT_EQ(boxes.Boxes()[0].Flags, MB_OK | MB_ICONERROR);
        auto* own = dynamic_cast<EVX730Excetion*>(error.get());
        // Stops the test when the exception's kind and the table disagree, so that messageAfter is
        // not dereferenced below while it is empty.
        ASSERT_EQ(own != nullptr, c.messageAfter.has_value());
        if (own) {
            EXPECT_EQ(own->Message(), *c.messageAfter);
        }
    }
}

TEST(ShowV730Error, AbortShowsNothingAndCancelsTheQuestion)
{
    // In the named sets the answer is the button that backs out: Cancel where there is one, even
    // beside No as in MB_YESNOCANCEL, otherwise No or Abort, and OK when it stands alone.
    // MB_DEFBUTTON2 changes the default button, not the set, so that row answers like plain
    // MB_OKCANCEL.
    const struct
    {
        int buttons;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},          {MB_OKCANCEL, IDCANCEL},   {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO, IDNO},      {MB_RETRYCANCEL, IDCANCEL},
        {6, IDNO},              {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    for (const bool extended : {false, true}) {
        TScopedGlobal<bool> mode(ExclusiveMode, extended);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.buttons);
            TScriptedDialogPresenter boxes;
            EVX730AbortUserExcetion abort;
            EXPECT_EQ(ShowV730Error(nullptr, abort, QStringLiteral("Чтение списка"), c.buttons), c.answer);
            EXPECT_TRUE(boxes.Boxes().isEmpty());
            EXPECT_EQ(abort.Message(), "Операция прервана пользователем");
        }
    }
}

TEST(ShowV730Error, QuestionsCarryTheirButtonsAndTheAnswerComesBack)
{
    TScriptedDialogPresenter boxes;
    // Answers are used up in the order they are queued, so the two identical questions below get
    // different results.
    boxes.AnswerNextBox(IDYES);
    boxes.AnswerNextBox(IDNO);
    EVX730Excetion error(QStringLiteral("Нет связи"));
    const QString question = QStringLiteral("Файл занят. Повторить?");
    EXPECT_EQ(ShowV730Error(nullptr, error, question, MB_YESNO), IDYES);
    EXPECT_EQ(ShowV730Error(nullptr, error, question, MB_YESNO), IDNO);
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].Flags, MB_YESNO | MB_ICONERROR);
    EXPECT_EQ(boxes.Boxes()[0].Text, question);
}

TEST(ShowV730Error, OwnerIsTheSenderAndCaptionTheNearestForm)
{
    QMainWindow mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Конфигуратор"));
    auto* mdi = new QMdiArea;
    mainWindow.setCentralWidget(mdi);
    auto* form = new QWidget;
    form->setWindowTitle(QStringLiteral("Список устройств"));
    auto* button = new QPushButton(form);
    auto* frame = new QWidget(form);
    auto* edit = new QLineEdit(frame);
    // Moves the form into a sub-window, so it is no longer a top-level window. The search for a
    // caption must stop at the form instead of climbing to mainWindow; from edit the way up is
    // frame, then form.
    QMdiSubWindow* child = mdi->addSubWindow(form);

    QWidget dialog;
    // The trailing space must reach the caption untrimmed.
    dialog.setWindowTitle(QStringLiteral("Настройки GPRS "));
    auto* dialogEdit = new QLineEdit(&dialog);
    // Has neither parent nor title, so its caption is empty, unlike the "Ошибка" expected when
    // there is no sender at all.
    QWidget looseFrame;

    const struct
    {
        const char* name;
        QWidget* sender;
        QString caption;
    } cases[] = {
        {"no sender", nullptr, "Ошибка"},
        {"control of a top-level form", dialogEdit, "Настройки GPRS "},
        {"the form itself", &dialog, "Настройки GPRS "},
        {"control of an MDI child form", button, "Список устройств"},
        {"control of a frame on an MDI child form", edit, "Список устройств"},
        {"the MDI child window", child, "Список устройств"},
        {"the main window", &mainWindow, "Конфигуратор"},
        {"a frame on no form", &looseFrame, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedDialogPresenter boxes;
        EVX730Excetion error(QStringLiteral("Нет связи"));
        ShowV730Error(c.sender, error);
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].Owner, c.sender);
        EXPECT_EQ(boxes.Boxes()[0].Caption, c.caption);
    }
}
