/*
 * Finds and replaces text in a QScintilla editor, and drives the dialogs around that. ShowDialog
 * fills a dialog from the kept settings, stores them back when it is accepted and calls Run, which
 * SearchAgain also uses. Run hands the settings to SearchReplaceText, which searches a QString
 * copy of the text and turns the offsets found there into the byte positions the editor works
 * with. During a replace run the copy and the editor are changed in step, and Confirm is asked
 * about an occurrence while it is selected.
 */
#include "EditorSearch.h"

#include "DialogService.h"
#include "ScintillaText.h"
#include "dlgConfirmReplace.h"
#include "dlgReplaceText.h"

#include <QApplication>

#include <Qsci/qsciscintilla.h>

namespace {

long send(QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0)
{
    return editor.SendScintilla(message, wParam, lParam);
}

// Character offsets of the text to the editor's byte positions, walked from
// the last offset asked, so that a run through the text costs one pass.
class TBytePositions
{
public:
    // The two starting values must name the same place, since later answers are counted from them.
    // The text is held by reference, so it must outlive this object and its edits are seen here.
    TBytePositions(const QString& text, bool utf8, qsizetype chars, long bytes)
        : m_text(text), m_utf8(utf8), m_chars(chars), m_bytes(bytes)
    {
    }

    long At(qsizetype chars)
    {
        // Only the stretch between the last offset and the new one is measured: from offset 10 at
        // byte 14, asking for 12 adds the bytes of two characters, and asking for 9 takes off
        // those of one.
        if (chars >= m_chars)
            m_bytes += length(QStringView(m_text).mid(m_chars, chars - m_chars));
        else
            m_bytes -= length(QStringView(m_text).mid(chars, m_chars - chars));
        m_chars = chars;
        return m_bytes;
    }

private:
    long length(QStringView part) const
    {
        if (!m_utf8)
            return long(part.size());
        long bytes = 0;
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            // The high half of a surrogate pair counts for all four bytes of its UTF-8 form and
            // the low half for none. A Cyrillic letter takes 2, so "Да" is 4 bytes long.
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : c.isHighSurrogate() ? 4 : c.isLowSurrogate() ? 0 : 3;
        }
        return bytes;
    }

    const QString& m_text;
    bool m_utf8;
    qsizetype m_chars;
    long m_bytes;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isWholeWord(const QString& text, qsizetype at, qsizetype length)
{
    return (at == 0 || !isWordChar(text[at - 1])) &&
           (at + length >= text.size() || !isWordChar(text[at + length]));
}

// The next occurrence from the offset: forwards one that begins there or
// later, backwards one that ends there or earlier; -1 when none.
qsizetype findIn(const QString& text, const QString& search, qsizetype from, const TTextSearchOptions& options)
{
    const Qt::CaseSensitivity cs = options.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype length = search.size();
    // Backwards, the match must end at the offset or before it: from 5 with a length of 3, it may
    // begin at 2 at the latest. A negative start would make lastIndexOf count from the end of the
    // text, hence the guards here and at offset 0 below.
    qsizetype at = options.Backwards ? (from - length < 0 ? -1 : text.lastIndexOf(search, from - length, cs))
                                     : text.indexOf(search, from, cs);
    while (at >= 0 && options.WholeWords && !isWholeWord(text, at, length))
        at = options.Backwards ? (at == 0 ? -1 : text.lastIndexOf(search, at - 1, cs)) : text.indexOf(search, at + 1, cs);
    return at;
}

// Selects the range with the caret at its end in the search direction.
void selectRange(QsciScintilla& editor, long start, long end, bool backwards)
{
    // SCI_SETSEL takes the anchor first and the caret second, so swapping the ends puts the caret
    // at the start.
    if (backwards)
        send(editor, QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(end), start);
    else
        send(editor, QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), end);
    send(editor, QsciScintillaBase::SCI_SCROLLCARET);
}

} // namespace

// The editor's own search folds the case of ASCII letters only; the search
// runs over the text as Qt sees it, so that "Сигнал" is found as "сигнал".
int SearchReplaceText(QsciScintilla& editor, const QString& search, const QString& replace,
                      const TTextSearchOptions& options, const TReplacePrompt& prompt)
{
    if (search.isEmpty())
        return 0;
    const bool utf8 = editor.isUtf8();
    const QByteArray with = utf8 ? replace.toUtf8() : replace.toLatin1();
    QString text = ScintillaText(editor);
    const long caret = send(editor, QsciScintillaBase::SCI_GETCURRENTPOS);
    qsizetype position = utf8 ? qsizetype(send(editor, QsciScintillaBase::SCI_COUNTCHARACTERS, 0UL, caret)) : caret;
    TBytePositions bytes(text, utf8, position, caret);

    bool ask = options.Prompt && prompt;
    int count = 0;
    // The loop below is left by break alone, so that the closing SCI_ENDUNDOACTION is reached; a
    // return inside it would leave the undo group open.
    if (options.Replace)
        send(editor, QsciScintillaBase::SCI_BEGINUNDOACTION);
    for (;;) {
        const qsizetype found = findIn(text, search, position, options);
        if (found < 0)
            break;
        const long start = bytes.At(found);
        const long end = bytes.At(found + search.size());
        // Steps back to the start of the match. A replacement changes what follows this point but
        // not what precedes it, so the remembered byte position stays right after the edit.
        bytes.At(found);
        // The user sees the occurrence while being asked about it.
        selectRange(editor, start, end, options.Backwards);
        if (!options.Replace) {
            count = 1;
            break;
        }
        const TReplaceAction action = ask ? prompt(search, replace) : TReplaceAction::Replace;
        if (action == TReplaceAction::Cancel)
            break;
        if (action == TReplaceAction::Skip) {
            position = options.Backwards ? found : found + search.size();
        } else {
            if (action == TReplaceAction::ReplaceAll)
                ask = false;
            send(editor, QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
            send(editor, QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(end));
            // The answer is the length of the inserted text in bytes, which gives the end of the
            // new selection.
            const long replaced = editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                                                       static_cast<uintptr_t>(with.size()), with.constData());
            // The copy gets the same edit as the editor, so that later offsets still agree without
            // reading the text again.
            text.replace(found, search.size(), replace);
            selectRange(editor, start, start + replaced, options.Backwards);
            // Going on behind the inserted text keeps it from being searched: "a" replaced by "aa"
            // at offset 3 continues at 5, where it would otherwise match itself without end.
            position = options.Backwards ? found : found + replace.size();
            ++count;
        }
        if (!options.ReplaceAll)
            break;
    }
    if (options.Replace)
        send(editor, QsciScintillaBase::SCI_ENDUNDOACTION);
    return count;
}

TEditorSearch::TEditorSearch(QsciScintilla& editor, QWidget& owner)
    : Beep([] { QApplication::beep(); }), m_editor(editor), m_owner(owner)
{
}

TEditorSearch::~TEditorSearch() = default;

QString TEditorSearch::InitialSearchText() const
{
    int lineFrom = -1;
    int indexFrom = -1;
    int lineTo = -1;
    int indexTo = -1;
    m_editor.getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // A selection over several lines is passed over in favour of the word at the caret.
    if (m_editor.hasSelectedText() && lineFrom == lineTo)
        return m_editor.selectedText();
    int line = 0;
    int index = 0;
    m_editor.getCursorPosition(&line, &index);
    return m_editor.wordAtLineIndex(line, index);
}

void TEditorSearch::ShowDialog(bool replace)
{
    std::unique_ptr<TTextSearchDialog> dialog;
    TTextReplaceDialog* replaceDialog = nullptr;
    // The second pointer gives access to the replace fields, which the base class pointer does not
    // offer; it stays null for a plain search.
    if (replace)
        dialog.reset(replaceDialog = new TTextReplaceDialog(&m_owner));
    else
        dialog = std::make_unique<TTextSearchDialog>(&m_owner);
    dialog->SetSearchBackwards(m_settings.Backwards);
    dialog->SetSearchCaseSensitive(m_settings.MatchCase);
    dialog->SetSearchWholeWords(m_settings.WholeWords);
    dialog->SetSearchTextHistory(m_settings.SearchHistory);
    dialog->SetSearchText(InitialSearchText());
    if (replaceDialog) {
        replaceDialog->SetReplaceTextHistory(m_settings.ReplaceHistory);
        replaceDialog->SetReplaceText(m_settings.ReplaceText);
    }
    if (PlaceDialog)
        PlaceDialog(*dialog);
    // A dialog that is not accepted leaves the kept settings as they were.
    if (CurrentDialogPresenter().ExecDialog(*dialog) != QDialog::Accepted)
        return;
    m_settings.Backwards = dialog->GetSearchBackwards();
    m_settings.MatchCase = dialog->GetSearchCaseSensitive();
    m_settings.WholeWords = dialog->GetSearchWholeWords();
    m_settings.SearchText = dialog->GetSearchText();
    m_settings.SearchHistory = dialog->GetSearchTextHistory();
    if (replaceDialog) {
        m_settings.ReplaceText = replaceDialog->GetReplaceText();
        m_settings.ReplaceHistory = replaceDialog->GetReplaceTextHistory();
    }
    // The dialog is destroyed before Run, which may open the confirmation dialog. replaceDialog
    // must not be used from here on.
    dialog.reset();
    if (!m_settings.SearchText.isEmpty())
        Run(m_settings.Backwards, replace);
}

void TEditorSearch::SearchAgain(bool backwards)
{
    Run(backwards, false);
}

int TEditorSearch::Run(bool backwards, bool replace)
{
    TTextSearchOptions options;
    options.CaseSensitive = m_settings.MatchCase;
    options.WholeWords = m_settings.WholeWords;
    options.Backwards = backwards;
    options.Replace = options.ReplaceAll = options.Prompt = replace;
    const int count = SearchReplaceText(m_editor, m_settings.SearchText, m_settings.ReplaceText, options,
                                        [this](const QString& search, const QString& with) {
                                            return Confirm(search, with);
                                        });
    if (count == 0) {
        if (Beep)
            Beep();
        const long start = m_editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long end = m_editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        // The caret goes to the edge that lies ahead in the search direction: the start for a
        // backward search, the end for a forward one.
        const long at = backwards ? start : end;
        m_editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(at), at);
    }
    return count;
}

TReplaceAction TEditorSearch::Confirm(const QString& search, const QString& replace)
{
    if (search == replace)
        return TReplaceAction::Skip;
    // Made once and reused, so PrepareShow has to pass the current replacement text before each
    // showing.
    if (!m_confirm)
        m_confirm = std::make_unique<TConfirmReplaceDialog>(&m_owner);
    m_confirm->PrepareShow(replace);
    switch (CurrentDialogPresenter().ExecDialog(*m_confirm)) {
    case TConfirmReplaceDialog::mrYes:
        return TReplaceAction::Replace;
    case TConfirmReplaceDialog::mrNo:
        return TReplaceAction::Skip;
    case TConfirmReplaceDialog::mrYesToAll:
        return TReplaceAction::ReplaceAll;
    // Any other result, such as that of a dialog closed without a choice, ends the run.
    default:
        return TReplaceAction::Cancel;
    }
}
