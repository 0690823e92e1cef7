#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QsciScintilla;
class QWidget;
class TConfirmReplaceDialog;

// Search and replace over a QScintilla editor, as every text window of the
// program offers it with the search, replace and confirmation dialogs.

struct TTextSearchOptions
{
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool Backwards = false;
    bool Replace = false;
    bool ReplaceAll = false;
    bool Prompt = false;
};

// What happens to one found occurrence in replace mode.
enum class TReplaceAction
{
    Replace,
    Skip,
    Cancel,
    ReplaceAll,  // this one and every further one without asking
};
using TReplacePrompt = std::function<TReplaceAction(const QString& search, const QString& replace)>;

// Searches from the caret in the direction given and selects what it finds.
// Without Replace it stops at the first occurrence and gives 1. With Replace
// it replaces the occurrence (asking the prompt first when Prompt is set),
// and with ReplaceAll goes on to the end (or start) of the text; the result
// is the number of replacements. An empty search text finds nothing. All
// replacements of one call are one undo step.
int SearchReplaceText(QsciScintilla& editor, const QString& search, const QString& replace,
                      const TTextSearchOptions& options, const TReplacePrompt& prompt);

// The settings a window keeps between searches.
struct TTextSearchSettings
{
    bool Backwards = false;
    bool MatchCase = false;
    bool WholeWords = false;
    QString SearchText;
    QString SearchHistory;  // lines, newest first
    QString ReplaceText;
    QString ReplaceHistory;
};

// The search commands of one editor window: "Найти", "Заменить", "Найти
// следующее" and "Найти предыдущее". The dialogs are owned by the window;
// the confirmation dialog is made on first use and lives as long as this
// object. Nothing found beeps and collapses the selection.
class TEditorSearch
{
public:
    TEditorSearch(QsciScintilla& editor, QWidget& owner);
    ~TEditorSearch();

    TTextSearchSettings& Settings() { return m_settings; }
    // The sound of a search that found nothing; QApplication::beep unless
    // replaced.
    std::function<void()> Beep;
    // Places a search or replace dialog before it shows; unset, the
    // dialog goes where its window system puts it.
    std::function<void(QDialog& dialog)> PlaceDialog;

    // The text a new dialog starts with: the selection when it lies within
    // one line, else the word at the caret.
    QString InitialSearchText() const;
    // Shows the search or the replace dialog; OK keeps its settings and
    // runs the search at once when its text is not empty.
    void ShowDialog(bool replace);
    // Runs the kept search in the direction given, never replacing.
    void SearchAgain(bool backwards);
    // Runs the kept search; the number SearchReplaceText gives.
    int Run(bool backwards, bool replace);

    // The prompt of the replace mode: the same text is skipped without a
    // question; otherwise the confirmation dialog asks.
    TReplaceAction Confirm(const QString& search, const QString& replace);
    TConfirmReplaceDialog* ConfirmDialog() const { return m_confirm.get(); }

private:
    QsciScintilla& m_editor;
    QWidget& m_owner;
    TTextSearchSettings m_settings;
    std::unique_ptr<TConfirmReplaceDialog> m_confirm;
};
