#include "ChildCloseBoxes.h"

#include "GlobalGuard.h"
#include "Globalv.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

// A write that raised on the way out must keep the window open and tell the
// user; the two box variants differ only in caption and whether the reason is
// shown.
TEST(ChildCloseBoxes, AWriteThatRaisesKeepsTheWindowAndShowsItsBox)
{
    struct Case
    {
        const char* name;
        TChildCloseActions (*make)(QWidget*, std::function<bool()>);
        QString caption;
        QString text;
    };
    const Case cases[] = {
        {"plain", BoxCloseActions, "Предупреждение!!!", "Не удалось записать изменения"},
        {"titled", TitledBoxCloseActions, "Таблица", "Не удалось записать изменения\nНет связи с контроллером"},
    };
    TScopedGlobal<bool> local(LocalConfigMode, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedDialogPresenter dialogs;
        QWidget window;
        window.setWindowTitle("Таблица");
        const TChildCloseActions actions =
            c.make(&window, []() -> bool { throw EVX730Excetion("Нет связи с контроллером"); });

        dialogs.AnswerNextBox(IDYES);
        EXPECT_FALSE(MayCloseChildWindow(false, true, actions));
        ASSERT_EQ(dialogs.Boxes().size(), 2);
        EXPECT_EQ(dialogs.Boxes().at(0).Text, "Записать сделанные изменения?");
        EXPECT_EQ(dialogs.Boxes().at(1).Caption, c.caption);
        EXPECT_EQ(dialogs.Boxes().at(1).Text, c.text);
        EXPECT_EQ(dialogs.Boxes().at(1).Icon(), MB_ICONERROR);

        // No closes without writing; Cancel keeps the window and asks nothing more.
        dialogs.AnswerNextBox(IDNO);
        EXPECT_TRUE(MayCloseChildWindow(false, true, actions));
        dialogs.AnswerNextBox(IDCANCEL);
        EXPECT_FALSE(MayCloseChildWindow(false, true, actions));
        EXPECT_EQ(dialogs.Boxes().size(), 4);
    }
}
