/*
 * Feeds each added line to two separate lists: the on-screen one, trimmed before the handler hears
 * of the line, and a copy of the file's lines, held so that the file can be rewritten without its
 * oldest ones.
 */
#include "Loger.h"

#include "FileUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

TLoger::TLoger(const QString& fileName, bool onScreen) : m_fileName(fileName), m_onScreen(onScreen)
{
    if (m_fileName.isEmpty())
        return;
    if (!QFileInfo::exists(m_fileName)) {
        m_fileEnabled = SaveTextToFile(m_fileName, QString(), false, false);
        return;
    }
    QString text;
    if (!LoadTextFromFile(m_fileName, text))
        return;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    m_fileLines = text.split(lineBreak);
    // A text ending in a line break splits into a last empty piece, which is no line; an empty
    // file thus gives an empty list.
    if (m_fileLines.last().isEmpty())
        m_fileLines.removeLast();
    m_fileEnabled = true;
}

void TLoger::AddLine(const QString& text, bool toFile)
{
    if (m_onScreen) {
        m_screen.append(text);
        const int dropped = int(qMax<qsizetype>(0, m_screen.size() - kMaxLines));
        m_screen.remove(0, dropped);
        if (m_handler)
            m_handler(text, dropped);
    }
    if (toFile && m_fileEnabled)
        addToFile(text);
}

void TLoger::addToFile(const QString& text)
{
    m_fileLines.append(text);
    // With the list at 251 lines the cut leaves 201, so the next 49 lines are plain appends.
    if (m_fileLines.size() > kMaxLines + kTrimLines) {
        m_fileLines.remove(0, kTrimLines);
        SaveTextToFile(m_fileName, m_fileLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), false, false);
    } else {
        SaveTextToFile(m_fileName, text + QStringLiteral("\r\n"), true, false);
    }
}
