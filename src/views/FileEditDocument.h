#pragma once

#include <QString>

class QWidget;

// Where a file of the text editor lies. Local paths begin with "/" as
// controller paths do, so the opener says which one it means.
enum class TFileOrigin
{
    Controller,
    PC,
};

// The highlighter of a file, by the lower-case extension of its path.
enum class TFileHighlighter
{
    None,
    Ini,   // ".ini", ".cfg", ".mdl"
    Html,  // ".xml", ".htm", ".html"
    Log,   // ".log"
};

// Bits of the editor's mode.
constexpr int kFileEditReadOnly = 0x1;
constexpr int kFileEditNewFile = 0x2;  // nothing is loaded; cleared by the first load

// The logic of the text file editor without its widgets: which file, how it
// is read and examined, what the window is called, what goes back into the
// file and where a copy is proposed. Boxes are shown through the dialog
// service over the owner given.
class TFileEditDocument
{
public:
    TFileEditDocument(const QString& path, const QString& caption, int mode, TFileOrigin origin);

    static QString WarningText();
    static TFileHighlighter HighlighterOf(const QString& path);

    QString Path() const { return m_path; }
    // The opener's caption, or the path when it gave none.
    QString Title() const { return m_title; }
    TFileOrigin Origin() const { return m_origin; }
    int Mode() const { return m_mode; }
    bool ReadOnly() const { return (m_mode & kFileEditReadOnly) != 0; }
    bool IsNewFile() const { return (m_mode & kFileEditNewFile) != 0; }
    TFileHighlighter Highlighter() const { return HighlighterOf(m_path); }
    // The title followed by " - Просмотр" or " - Редактирование".
    QString Caption() const;

    // Set once the loaded text used bare LF line ends more often than CR LF;
    // it stays set while the document lives, so that a reload of a file that
    // an edit made ambiguous keeps its line ends.
    bool LFFlag() const { return m_lfFlag; }
    // The last text loaded for editing looked like non-text data.
    bool NonText() const { return m_nonText; }

    // Reads the file (a new file: an empty text) and examines it; false when
    // the read answered false, and the facade's exceptions pass on. On
    // success Text() is what the editor shows.
    bool Load();
    // Load with its failure shown: "Не удалось загрузить «<title>» (файл
    // <path>)." or, when the path is the title, "Не удалось загрузить файл
    // <path>.".
    bool LoadShowingErrors(QWidget* owner);
    QString Text() const { return m_text; }

    // Examining a loaded text for editing: every character from the second
    // on counts line ends and marks control characters other than TAB, CR
    // and LF as non-text data; a NUL becomes the character 127.
    QString Examine(const QString& loaded);

    // What goes back into the file: with the LF flag every CR LF becomes LF,
    // otherwise a bare LF becomes CR LF. Nothing else changes, so an
    // unedited text keeps its bytes and its final line break.
    QString TextToWrite(const QString& editorText) const;
    // Writes the text back to its origin; nothing in read-only mode. A
    // non-text file asks first. Failures are shown with "Не удалось
    // выполнить запись файла". True when the file was written.
    bool Write(const QString& editorText, QWidget* owner);

    // The copy on the PC's disk: its proposed name, the save dialog's filter
    // and default extension.
    QString CopyFileName() const;
    QString CopyExtension() const;
    QString CopyFilter() const;
    // Saves the text with CR LF line ends (no LF rule) into the file, whole
    // or not at all; raises EVX730Excetion with the system's message.
    static void SaveCopy(const QString& fileName, const QString& editorText);
    // The save dialog, the copy and its answer; a copy that fails shows why
    // and opens the dialog again. False when the user cancelled.
    bool SaveCopyWithDialog(const QString& editorText, QWidget* owner) const;

private:
    bool read(QString& text) const;

    QString m_path;
    QString m_title;
    int m_mode;
    TFileOrigin m_origin;
    bool m_lfFlag = false;
    bool m_nonText = false;
    QString m_text;
};
