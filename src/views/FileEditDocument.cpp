/*
 * Loads a text file from the local disk or through the current configuration, notes its line-break
 * style and whether it holds control characters, and writes the edited text back in that style.
 * Load has to come before Write, because Examine sets the two flags that Write and TextToWrite
 * rely on. A failed load or write ends in an error box and a false result. Saving a copy is a
 * separate path: it goes to a file the user picks and ignores the noted line-break style.
 */
#include "FileEditDocument.h"

#include "Cp1251.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QSaveFile>

namespace {

const QString kWriteFailed = QStringLiteral("Не удалось выполнить запись файла");

// Every line break (CR LF, bare LF) as CR LF; a bare CR stays as it is.
QString withCrLf(const QString& text)
{
    // Room for one added CR per 32 characters; longer results still work, they just reallocate.
    QString result;
    result.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Looks back in the source, not in the result, so an existing CR LF is not doubled:
        // "a\nb\r\nc" becomes "a\r\nb\r\nc".
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            result += u'\r';
        result += text[i];
    }
    return result;
}

} // namespace

// Without a caption the title equals the path; LoadShowingErrors compares the two to choose its
// wording.
TFileEditDocument::TFileEditDocument(const QString& path, const QString& caption, int mode, TFileOrigin origin)
    : m_path(path), m_title(caption.isEmpty() ? path : caption), m_mode(mode), m_origin(origin)
{
}

QString TFileEditDocument::WarningText()
{
    return QStringLiteral("  Внимание! Возможно файл не является текстовым и его редактирование может привести к "
                          "нарушению формата.");
}

// Matches the end of the lowercased path, so "A.INI" counts as ".ini". Both ".htm" and ".html" are
// listed because "page.html" does not end with ".htm".
TFileHighlighter TFileEditDocument::HighlighterOf(const QString& path)
{
    const QString lower = path.toLower();
    for (const char* ext : {".ini", ".cfg", ".mdl"}) {
        if (lower.endsWith(QLatin1String(ext)))
            return TFileHighlighter::Ini;
    }
    for (const char* ext : {".xml", ".htm", ".html"}) {
        if (lower.endsWith(QLatin1String(ext)))
            return TFileHighlighter::Html;
    }
    if (lower.endsWith(QLatin1String(".log")))
        return TFileHighlighter::Log;
    return TFileHighlighter::None;
}

QString TFileEditDocument::Caption() const
{
    return m_title + (ReadOnly() ? QStringLiteral(" - Просмотр") : QStringLiteral(" - Редактирование"));
}

bool TFileEditDocument::read(QString& text) const
{
    text.clear();
    // A new file has nothing to read: it succeeds with empty text, before either origin is tried.
    if (IsNewFile())
        return true;
    if (m_origin == TFileOrigin::PC)
        return LoadTextFromFile(m_path, text);
    Q_ASSERT(CurrentConfig);
    return CurrentConfig->ReadRemoteFile(m_path, text);
}

bool TFileEditDocument::Load()
{
    QString loaded;
    if (!read(loaded))
        return false;
    // Cleared only after a successful read, which still needs the flag; a repeated Load then reads
    // the real file. After a failure the document stays new.
    m_mode &= ~kFileEditNewFile;
    // Read-only text is kept exactly as loaded, without the scan and its replacement of NUL
    // characters.
    m_text = ReadOnly() ? loaded : Examine(loaded);
    return true;
}

bool TFileEditDocument::LoadShowingErrors(QWidget* owner)
{
    // A caption is a name in the nominative ("Маршрутная таблица PLC Prime"):
    // quoted, it needs no declension; the file it stands for is named too.
    const QString context = m_title == m_path
                                ? QStringLiteral("Не удалось загрузить файл %1.").arg(m_path)
                                : QStringLiteral("Не удалось загрузить «%1» (файл %2).").arg(m_title, m_path);
    try {
        if (Load())
            return true;
        // Load can fail by returning false or by throwing; the false result carries no reason, so
        // the context itself becomes the message.
        EVX730Excetion failure(context);
        ShowV730Error(owner, failure);
    } catch (std::exception& error) {
        ShowV730Error(owner, error, context);
    }
    return false;
}

QString TFileEditDocument::Examine(const QString& loaded)
{
    QString text = loaded;
    int crLf = 0;
    int bareLf = 0;
    bool nonText = false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            // The loop starts at 1, so the preceding character always exists.
            if (text[i - 1] == u'\r')
                ++crLf;
            else
                ++bareLf;
        } else if (c < 32 && c != u'\t' && c != u'\r') {
            nonText = true;
            // The replacement keeps the length and the positions of the text, but a later write
            // stores character 127 in place of the NUL.
            if (c == 0)
                text[i] = QChar(127);
        }
    }
    m_nonText = nonText;
    // The majority decides, and a tie counts as CR LF: 3 bare LF against 2 CR LF set the flag, 2
    // against 2 do not.
    if (bareLf > crLf)
        m_lfFlag = true;
    return text;
}

// Makes mixed line breaks uniform in the direction Examine chose; a lone CR survives either way.
QString TFileEditDocument::TextToWrite(const QString& editorText) const
{
    if (!m_lfFlag)
        return withCrLf(editorText);
    QString text = editorText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// True only when the text was stored. A read-only document and a declined question return false
// without an error box, so the caller can't take false to mean that an error was shown.
bool TFileEditDocument::Write(const QString& editorText, QWidget* owner)
{
    if (ReadOnly())
        return false;
    if (m_nonText) {
        const QString question = WarningText().trimmed() + u'\n' + QStringLiteral("Вы уверены что хотите выполнить запись?");
        if (MessageBoxText(owner, Caption(), question, MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
    }
    const QString text = TextToWrite(editorText);
    try {
        bool written = false;
        // With no path there is nowhere to write, so this ends in the general write error below.
        if (m_path.isEmpty())
            written = false;
        else if (m_origin == TFileOrigin::PC)
            written = SaveTextToFile(m_path, text, false, false);
        else {
            Q_ASSERT(CurrentConfig);
            written = CurrentConfig->WriteRemoteFile(m_path, text);
        }
        if (written)
            return true;
        EVX730Excetion failure(kWriteFailed);
        ShowV730Error(owner, failure);
    } catch (std::exception& error) {
        ShowV730Error(owner, error, kWriteFailed);
    }
    return false;
}

// Handles both separators: "/etc/app/main.cfg" gives "main.cfg". With no separator lastIndexOf
// returns -1, and mid(0) keeps the whole name.
QString TFileEditDocument::CopyFileName() const
{
    QString path = m_path;
    path.replace(u'/', u'\\');
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

QString TFileEditDocument::CopyExtension() const
{
    const QString name = CopyFileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the part after the last dot counts: "a.tar.gz" gives "gz".
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString TFileEditDocument::CopyFilter() const
{
    const QString all = QStringLiteral("Все файлы (*.*)|*.*");
    const QString ext = CopyExtension();
    if (ext.isEmpty())
        return all;
    // For "main.cfg" this yields "*.cfg|*.cfg|Все файлы (*.*)|*.*", description and pattern in
    // turn.
    return QStringLiteral("*.") + ext + QStringLiteral("|*.") + ext + u'|' + all;
}

// Always writes CR LF in code page 1251, even for a file with LF breaks. Throws on failure.
void TFileEditDocument::SaveCopy(const QString& fileName, const QString& editorText)
{
    QSaveFile file(fileName);
    const QByteArray bytes = Encode1251(withCrLf(editorText));
    // QSaveFile replaces the target only in commit, so a failed open or short write leaves an
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Taken before cancelWriting, so that the message describes the original failure.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EVX730Excetion(reason);
    }
}

bool TFileEditDocument::SaveCopyWithDialog(const QString& editorText, QWidget* owner) const
{
    TFileDialogOptions options;
    options.Open = false;
    options.Filter = CopyFilter();
    options.DefaultExt = CopyExtension();
    QString fileName = CopyFileName();
    // Repeats until a copy is saved or the dialog is cancelled; after a failure the dialog gets
    // the last chosen name again.
    for (;;) {
        if (!ExecuteFileDialog(owner, options, fileName))
            return false;
        const QString quoted = u'"' + fileName + u'"';
        try {
            SaveCopy(fileName, editorText);
            ShowInfoMessage(QStringLiteral("Файл успешно сохранене на диске.\r\n\r\n") + quoted);
            return true;
        } catch (std::exception& error) {
            const QString context = QStringLiteral("Сохраните файл под другим именем или в другом месте,\r\n"
                                                   "т.к. не удалось сохранить файл на диске.\r\n\r\n") +
                                    quoted + QStringLiteral("\r\n\r\nСообщение Windows об ошибке:\r\n") +
                                    ExceptionMessage(error);
            ShowV730Error(owner, error, context);
        }
    }
}
