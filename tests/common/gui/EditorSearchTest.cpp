/*
 * Runs the editor's search and replace against a real QsciScintilla widget and checks selection,
 * text, beeps and dialogs. The fixture places text and caret by character offset, queues scripted
 * answers, then calls SearchReplaceText directly or through TEditorSearch, whose settings carry
 * over from one run to the next. Answers are queued before the command that opens the dialogs and
 * are used in that order. The last two tests work on the dialog classes without an editor.
 */
#include "EditorSearch.h"

#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "dlgConfirmReplace.h"
#include "dlgReplaceText.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// An editor in a window, with the search commands over it; beeps are counted.
class EditorSearchTest : public ::testing::Test
{
protected:
    // Declared first because the other members depend on it: Editor is its child, deleted by the
    // window, and Search is built from both. Members are destroyed in reverse order, so Search
    // goes before the editor.
    QWidget Window;
    QsciScintilla* Editor = new QsciScintilla(&Window);
    TEditorSearch Search {*Editor, Window};
    TScriptedDialogPresenter Dialogs;
    int Beeps = 0;

    EditorSearchTest()
    {
        // Without UTF-8 mode QScintilla keeps text as Latin-1, which has no Cyrillic letters.
        Editor->setUtf8(true);
        Search.Beep = [this] { ++Beeps; };
    }

    // Carets and selections are given in characters; the editor counts bytes.
    long BytePos(int chars) const
    {
        // Scintilla walks the given number of characters from position 0: in "один два" character
        // 5 is byte 9, after four two-byte letters and a space. An offset past the end gives 0, so
        // carets must lie within the text.
        return Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL, static_cast<long>(chars));
    }
    void SetText(const QString& text, int caret = 0)
    {
        Editor->setText(text);
        // Converted after setText, since the offset is measured in the text now in the editor.
        Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(BytePos(caret)));
    }
    // Selection as character offsets: anchor and caret.
    std::pair<int, int> Selection() const
    {
        // Anchor and caret are kept apart because their order shows the direction: a backward
        // match has its caret before its anchor.
        const long anchor = Editor->SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
        const long caret = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        return {charOffset(anchor), charOffset(caret)};
    }
    int charOffset(long bytes) const
    {
        return int(Editor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, 0UL, bytes));
    }
    // Answers the next confirmation with the button of the answer.
    void Answer(int answer, QStringList* questions = nullptr)
    {
        // The script runs later, while the dialog is open, so answer is captured by value and
        // questions must outlive the run. The reference cast throws if another kind of dialog
        // comes up.
        Dialogs.AnswerNextDialog([answer, questions](QDialog& dialog) {
            auto& confirm = dynamic_cast<TConfirmReplaceDialog&>(dialog);
            if (questions)
                *questions << confirm.lblConfirmation->text();
            // An answer other than Yes, No and Cancel falls through to the replace-all button,
            // which is how mrYesToAll gets there.
            QPushButton* button = answer == TConfirmReplaceDialog::mrYes     ? confirm.btnReplace
                                  : answer == TConfirmReplaceDialog::mrNo    ? confirm.btnSkip
                                  : answer == TConfirmReplaceDialog::mrCancel ? confirm.btnCancel
                                                                              : confirm.btnReplaceAll;
            button->click();
            return confirm.result();
        });
    }
};

} // namespace

TEST_F(EditorSearchTest, ASearchSelectsTheNextOccurrenceInItsDirection)
{
    // Character offsets: Сигнал 0-6, сигналы 7-14, line break 14-16, СИГНАЛ 16-22, signal 23-29,
    // Signal 30-36.
    const QString text = QStringLiteral("Сигнал сигналы\r\nСИГНАЛ signal Signal");
    // The flags are case sensitive, whole words, backwards. From caret 1 a whole-word search
    // passes over сигналы at 7 and stops at СИГНАЛ at 16. From caret 30 the backward search for
    // Signal with case finds nothing, as the match at 30 lies ahead and the search does not wrap
    // round.
    const struct
    {
        int caret;
        QString search;
        TTextSearchOptions options;
        std::pair<int, int> selection;  // anchor, caret; {-1,-1}: nothing found
    } cases[] = {
        {0, "сигнал", {}, {0, 6}},
        {1, "сигнал", {}, {7, 13}},
        {1, "сигнал", {true, false, false}, {7, 13}},
        {8, "СИГНАЛ", {true, false, false}, {16, 22}},
        {1, "сигнал", {false, true, false}, {16, 22}},
        {30, "signal", {false, false, true}, {29, 23}},
        {30, "Signal", {true, false, true}, {-1, -1}},
        {0, "нет", {}, {-1, -1}},
        {0, "", {}, {-1, -1}},
    };
    for (const auto& c : cases) {
        SetText(text, c.caret);
        const int found = SearchReplaceText(*Editor, c.search, {}, c.options, {});
        const std::pair<int, int> expected = c.selection;
        if (expected.first < 0) {
            EXPECT_EQ(found, 0) << c.search.toStdString() << " from " << c.caret;
            continue;
        }
        EXPECT_EQ(found, 1) << c.search.toStdString() << " from " << c.caret;
        EXPECT_EQ(Selection(), expected) << c.search.toStdString() << " from " << c.caret;
    }
}

TEST_F(EditorSearchTest, ReplaceWithPromptAsksEachAndYesForAllReplacesTheRest)
{
    // The answers replace a1, skip a2, and at a3 replace it with a4 and a5 unasked: 1 + 3 = 4
    // replacements from three questions.
    SetText("a1 a2 a3 a4 a5");
    Search.Settings().SearchText = "a";
    Search.Settings().ReplaceText = "b";
    QStringList questions;
    Answer(TConfirmReplaceDialog::mrYes, &questions);
    Answer(TConfirmReplaceDialog::mrNo, &questions);
    Answer(TConfirmReplaceDialog::mrYesToAll, &questions);
    EXPECT_EQ(Search.Run(false, true), 4);
    EXPECT_EQ(Editor->text(), "b1 a2 b3 b4 b5");
    EXPECT_EQ(questions, QStringList(3, "Заменить на b?"));
    EXPECT_EQ(Dialogs.DialogTitles(), QStringList(3, "Заменить"));
    EXPECT_EQ(Beeps, 0);
    Editor->undo();
    EXPECT_EQ(Editor->text(), "a1 a2 a3 a4 a5") << "one undo step";

    // Caret 8 is the end of the text, so the backward run meets a3 first; that replacement stays
    // when a2 is answered with Cancel.
    SetText("a1 a2 a3", 8);
    Answer(TConfirmReplaceDialog::mrYes);
    Answer(TConfirmReplaceDialog::mrCancel);
    EXPECT_EQ(Search.Run(true, true), 1);
    EXPECT_EQ(Editor->text(), "a1 a2 b3") << "backwards from the end; Cancel stops";
}

TEST_F(EditorSearchTest, ReplaceAllKeepsItsPlaceOverMultiByteCharactersAndNul)
{
    // Appended as bytes with an explicit length, because a NUL would end a C string. In UTF-8 ёлк
    // has 6 bytes and ель- has 7, so each replacement shifts the rest by one byte and the next
    // search must start from the shifted place.
    const QByteArray bytes = QStringLiteral("Ёлка\u0000ёлка \U0001D11Eёлка ЁЛКИ").toUtf8();
    Editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    TTextSearchOptions options;
    options.Replace = options.ReplaceAll = true;
    EXPECT_EQ(SearchReplaceText(*Editor, "ёлк", "ель-", options, {}), 4);
    const long length = Editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // One byte more than the text, for the closing NUL; it is cut off before decoding by size,
    // which keeps the inner NUL.
    QByteArray text(length + 1, '\0');
    Editor->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                          static_cast<void*>(text.data()));
    text.truncate(length);
    EXPECT_EQ(QString::fromUtf8(text), QStringLiteral("ель-а\u0000ель-а \U0001D11Eель-а ель-И"));
}

TEST_F(EditorSearchTest, ReplacingATextByItselfAsksNothingChangesNothingAndBeeps)
{
    SetText("a b a", 2);
    Search.Settings().SearchText = "a";
    Search.Settings().ReplaceText = "a";
    EXPECT_EQ(Search.Run(false, true), 0);
    EXPECT_EQ(Editor->text(), "a b a");
    EXPECT_FALSE(Editor->isUndoAvailable());
    EXPECT_TRUE(Dialogs.DialogTitles().isEmpty());
    EXPECT_EQ(Beeps, 1);
}

TEST_F(EditorSearchTest, NothingFoundBeepsAndCollapsesTheSelectionInTheSearchDirection)
{
    SetText("один два три");
    EXPECT_EQ(Search.Run(false, false), 0) << "Найти следующее before any search";
    EXPECT_EQ(Beeps, 1);

    Search.Settings().SearchText = "нет";
    // The selection covers characters 5 to 9. A failed forward search leaves the caret at its end,
    // a failed backward one at its start.
    for (bool backwards : {false, true}) {
        Editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(BytePos(5)), BytePos(9));
        Search.SearchAgain(backwards);
        const int at = backwards ? 5 : 9;
        EXPECT_EQ(Selection(), std::make_pair(at, at)) << backwards;
    }
    EXPECT_EQ(Beeps, 3);
}

TEST_F(EditorSearchTest, TheDialogStartsFromTheSelectionOrTheWordAndItsOkSearchesAtOnce)
{
    SetText("alpha beta\r\ngamma beta");
    // A selection within one line.
    Editor->setSelection(0, 6, 0, 8);
    QStringList started;
    Dialogs.AnswerNextDialog([&](QDialog& dialog) {
        auto& search = dynamic_cast<TTextSearchDialog&>(dialog);
        started << search.GetSearchText();
        EXPECT_EQ(dialog.windowTitle(), "Поиск");
        EXPECT_TRUE(search.rbForward->isChecked());
        search.SetSearchText("beta");
        search.SetSearchBackwards(false);
        search.btnOK->click();
        return dialog.result();
    });
    // The selection ends at caret 8, inside the first beta, so the search misses that one and
    // finds the second at 18 to 22.
    Search.ShowDialog(false);
    EXPECT_EQ(Search.Settings().SearchText, "beta");
    EXPECT_EQ(Search.Settings().SearchHistory, "beta");
    EXPECT_EQ(Selection(), std::make_pair(18, 22)) << "found from the caret at once";

    // A selection over two lines: the word at the caret.
    Editor->setSelection(0, 1, 1, 5);
    // The caret is behind gamma, at character 17, and the search goes backwards, so gamma itself
    // is the match. The one history entry is the text of the first search.
    Dialogs.AnswerNextDialog([&](QDialog& dialog) {
        auto& replace = dynamic_cast<TTextReplaceDialog&>(dialog);
        started << replace.GetSearchText();
        EXPECT_EQ(dialog.windowTitle(), "Замена");
        EXPECT_EQ(replace.cbSearchText->count(), 1);
        replace.SetSearchText("gamma");
        replace.SetReplaceText("delta");
        replace.SetSearchBackwards(true);
        replace.btnOK->click();
        return dialog.result();
    });
    Answer(TConfirmReplaceDialog::mrYes);
    Search.ShowDialog(true);
    EXPECT_EQ(started, (QStringList {"be", "gamma"}));
    EXPECT_EQ(Editor->text(), "alpha beta\r\ndelta beta");
    EXPECT_TRUE(Search.Settings().Backwards);
    EXPECT_EQ(Search.Settings().SearchHistory, "gamma\r\nbeta");
    EXPECT_EQ(Search.Settings().ReplaceHistory, "delta");

    // Cancel keeps the settings and searches nothing.
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        dynamic_cast<TTextSearchDialog&>(dialog).SetSearchText("other");
        return int(QDialog::Rejected);
    });
    Search.ShowDialog(false);
    EXPECT_EQ(Search.Settings().SearchText, "gamma");
}

TEST(TextSearchDialog, OkMovesTheTextToTheTopAndTheHistoryGoesOutAsTenLines)
{
    TTextReplaceDialog dialog(nullptr);
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QString::number(i);
    dialog.SetSearchTextHistory(lines.join("\r\n") + "\r\n");
    dialog.SetSearchText("5");
    dialog.SetReplaceTextHistory("x\ny");
    dialog.SetReplaceText("z");
    // accept() moves 5 to the top instead of doubling it, and with a limit of ten 11 and 12 fall
    // off the end. Entries given with a bare line feed go out with CR LF.
    dialog.accept();
    EXPECT_EQ(dialog.GetSearchTextHistory(), "5\r\n1\r\n2\r\n3\r\n4\r\n6\r\n7\r\n8\r\n9\r\n10");
    EXPECT_EQ(dialog.GetSearchText(), "5");
    EXPECT_EQ(dialog.GetReplaceTextHistory(), "z\r\nx\r\ny");
    EXPECT_EQ(dialog.GetReplaceText(), "z");

    dialog.SetSearchTextHistory("a\r\nb");
    EXPECT_EQ(dialog.GetSearchText(), "5") << "a history leaves the text";
    dialog.SetSearchCaseSensitive(true);
    dialog.SetSearchWholeWords(true);
    dialog.SetSearchBackwards(true);
    EXPECT_TRUE(dialog.GetSearchCaseSensitive() && dialog.GetSearchWholeWords() && dialog.GetSearchBackwards());
}

TEST(ConfirmReplaceDialog, EscapeCancelsAndYesIsTheDefault)
{
    TConfirmReplaceDialog dialog(nullptr);
    dialog.PrepareShow("новый");
    EXPECT_EQ(dialog.lblConfirmation->text(), "Заменить на новый?");
    EXPECT_TRUE(dialog.btnReplace->isDefault());
    EXPECT_EQ(dialog.btnReplaceAll->text(), "Да для &всех");
    dialog.reject();
    EXPECT_EQ(dialog.result(), TConfirmReplaceDialog::mrCancel);
}
