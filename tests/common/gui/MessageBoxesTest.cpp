/*
 * Checks what the message helpers pass to the dialog presenter: owner, caption, text and flags,
 * and how an answer becomes a return value. A scripted presenter records each request in order and
 * gives back the queued answers, so no box has to be closed by hand.
 */
#include "MessageBoxes.h"

#include "DialogService.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

TEST(MessageBoxes, EachBoxHasItsOwnerCaptionAndFlags)
{
    QWidget owner;
    TScriptedDialogPresenter boxes;
    // Only the Retry/Cancel box needs a queued answer; the two messages after it have a single OK
    // button and return nothing that is checked.
    boxes.AnswerNextBox(IDRETRY);
    EXPECT_EQ(MessageBoxText(&owner, QStringLiteral("Запись"), QStringLiteral("Повторить?"), MB_RETRYCANCEL),
              IDRETRY);
    ShowErrorMessage(QStringLiteral("Файл не найден."));
    ShowInfoMessage(QStringLiteral("Файл успешно сохранене на диске."));

    const QString application = QGuiApplication::applicationDisplayName();
    // An empty name would make the caption comparison below meaningless, so the test stops here.
    ASSERT_FALSE(application.isEmpty());
    const struct
    {
        QWidget* owner;
        QString caption;
        QString text;
        int flags;
    } shown[] = {
        {&owner, "Запись", "Повторить?", MB_RETRYCANCEL},
        {nullptr, application, "Файл не найден.", MB_OK | MB_ICONERROR},
        {QApplication::activeWindow(), "Информация", "Файл успешно сохранене на диске.", MB_OK | MB_ICONINFORMATION},
    };
    // The counts must match before the loop, which indexes both lists together.
    ASSERT_EQ(boxes.Boxes().size(), std::size(shown));
    for (size_t i = 0; i < std::size(shown); ++i) {
        SCOPED_TRACE(i);
        const TMessageBoxRequest& box = boxes.Boxes()[static_cast<qsizetype>(i)];
        EXPECT_EQ(box.Owner, shown[i].owner);
        EXPECT_EQ(box.Caption, shown[i].caption);
        EXPECT_EQ(box.Text, shown[i].text);
        EXPECT_EQ(box.Flags, shown[i].flags);
    }
}

TEST(MessageBoxes, AskYesNoIsTrueOnlyForYes)
{
    TScriptedDialogPresenter boxes;
    // Answers are used up in the order they were queued: the first question gets Yes, the second
    // No.
    boxes.AnswerNextBox(IDYES);
    boxes.AnswerNextBox(IDNO);
    EXPECT_TRUE(AskYesNo(QStringLiteral("Удалить файл?")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("Удалить файл?")));
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes.Boxes()[0].Caption, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(boxes.Boxes()[0].Owner, nullptr);
}
