/*
 * Opens the log window in an MDI area, triggers its popup menu actions and checks captions, model
 * and list box. The global fLogView refers to the one open window, so each test ends with
 * CloseLogView to leave none for the next. Lines go into the model first and reach lbMain through
 * RefreshList. Saving is driven by scripted dialogs, whose answers must be queued before the
 * action is triggered.
 */
#include "ViewLogFormUnit.h"

#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TestFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList MenuCaptions(const TfLogView& form)
{
    QStringList out;
    for (const QAction* action : form.PopupMenu1->actions())
        out << action->text();
    return out;
}

// In menu order, as MenuCaptions returns them: the first entry belongs to N2 and the second to N1.
const QStringList kFirstCaptions{QStringLiteral("Фильтр по типу:  только информативные..."),
                                 QStringLiteral("Фильтр по COT: только спорадические..."),
                                 QStringLiteral("Сохранить в файл..."), QStringLiteral("Очистить")};

// Closes the sub-window around the form. Its deletion is a posted event and no event loop runs
// here, so the event is delivered by hand; without that, fLogView would not yet be null when the
// tests check it.
void CloseLogView()
{
    fLogView->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(ViewLogFormUnit, OneWindowWhileOpenAndAFreshOneAfterClosing)
{
    QMdiArea area;
    TfLogView* form = ShowLogView(area);
    ASSERT_EQ(form, fLogView);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Лог обмена по МЭК"));
    EXPECT_EQ(form->parentWidget()->size(), QSize(593, 396));
    // The Tag is 3 while both filters are on, and 0 below once N1 and N2 have each been switched
    // off.
    EXPECT_EQ(form->Model().Tag(), 3);
    EXPECT_EQ(MenuCaptions(*form), kFirstCaptions);
    EXPECT_EQ(ShowLogView(area), form);
    EXPECT_EQ(area.subWindowList().size(), 1);

    form->N1->trigger();
    form->N2->trigger();
    EXPECT_EQ(form->N1->text(), QStringLiteral("Фильтр по COT: все типы..."));
    EXPECT_EQ(form->N2->text(), QStringLiteral("Фильтр по типу: все типы..."));
    EXPECT_EQ(form->Model().Tag(), 0);
    form->N1->trigger();
    EXPECT_EQ(form->N1->text(), kFirstCaptions[1]);
    // Left in the list at closing, so the zero count of the fresh window shows that old lines do
    // not carry over.
    form->Model().AddLine(QStringLiteral("строка"));
    form->RefreshList();

    CloseLogView();
    EXPECT_EQ(fLogView, nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());

    TfLogView* fresh = ShowLogView(area);
    EXPECT_EQ(MenuCaptions(*fresh), kFirstCaptions);
    EXPECT_EQ(fresh->Model().Tag(), 3);
    EXPECT_EQ(fresh->lbMain->count(), 0);
    CloseLogView();
}

TEST(ViewLogFormUnit, SaveGoesThroughTheSaveDialogAndClearEmptiesTheList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QMdiArea area;
    TfLogView* form = ShowLogView(area);
    form->Model().AddLine(QStringLiteral("первая"));
    form->Model().AddLine(QStringLiteral("вторая"));
    form->RefreshList();
    EXPECT_EQ(form->lbMain->count(), 2);

    TScriptedDialogPresenter dialogs;
    // Cancelled: nothing is written.
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    form->N11->trigger();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    const QString file = dir.filePath(QStringLiteral("exchange.log"));
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        TScriptedDialogPresenter::TypeFileNames(files, {file});
        return int(QDialog::Accepted);
    });
    form->N11->trigger();
    // Each letter takes one byte, not two as in UTF-8, and each line ends with CR LF, the last one
    // included.
    EXPECT_EQ(ReadFileBytes(file), QByteArray("\xEF\xE5\xF0\xE2\xE0\xFF\r\n\xE2\xF2\xEE\xF0\xE0\xFF\r\n"));

    // A failed save shows the error box and keeps the lines.
    const QString blocked = file + QStringLiteral("/inner.log");
    // The path treats the file saved above as a directory, so it cannot be opened for writing.
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), {blocked});
        return int(QDialog::Accepted);
    });
    form->N11->trigger();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, QStringLiteral("Не удалось записать файл: ") + blocked + u'.');
    EXPECT_EQ(form->lbMain->count(), 2);

    form->N12->trigger();
    EXPECT_EQ(form->lbMain->count(), 0);
    EXPECT_TRUE(form->Model().Lines().isEmpty());
    CloseLogView();
}
