#pragma once

#include <QString>

class QsciScintilla;

// The whole text of a QScintilla editor by its length. The editor's own
// text() and setText() stop at a NUL, which a controller file may hold.
QString ScintillaText(QsciScintilla& editor);
void SetScintillaText(QsciScintilla& editor, const QString& text);
