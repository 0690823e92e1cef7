/*
 * Moves whole texts in and out of the editor by byte count, decoding and encoding by the editor's
 * UTF-8 setting.
 */
#include "ScintillaText.h"

#include <Qsci/qsciscintilla.h>

QString ScintillaText(QsciScintilla& editor)
{
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // SCI_GETTEXT also writes a closing NUL: a text of 5 bytes needs 6, and the cut removes the
    // extra one.
    QByteArray bytes(length + 1, Qt::Uninitialized);
    editor.SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                         static_cast<void*>(bytes.data()));
    bytes.truncate(length);
    return editor.isUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

void SetScintillaText(QsciScintilla& editor, const QString& text)
{
    const QByteArray bytes = editor.isUtf8() ? text.toUtf8() : text.toLatin1();
    editor.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
}
