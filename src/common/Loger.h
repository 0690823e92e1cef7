#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Keeps the log pane of a window to its last 200 lines and can mirror lines
// into a file. The window that shows the lines installs a handler and is told
// of every added line and of the lines dropped from the top.
class TLoger
{
public:
    static constexpr int kMaxLines = 200;
    static constexpr int kTrimLines = 50;

    using TScreenHandler = std::function<void(const QString& line, int droppedFromTop)>;

    // With a file name, the file's lines are loaded (the file is created empty
    // when missing) and the file is enabled; any failure leaves it disabled.
    // Without an on-screen list, AddLine only writes to the file.
    TLoger(const QString& fileName, bool onScreen);

    const QStringList& ScreenLines() const { return m_screen; }
    bool FileEnabled() const { return m_fileEnabled; }
    void SetScreenHandler(TScreenHandler handler) { m_handler = std::move(handler); }

    // Adds the text to the on-screen list, dropping its first lines beyond
    // 200; with toFile, to the file too: appended, or, once the file's copy
    // holds more than 250 lines, the copy without its first 50 written in
    // place of the file. File failures are passed over.
    void AddLine(const QString& text, bool toFile);

private:
    void addToFile(const QString& text);

    QString m_fileName;
    bool m_onScreen;
    bool m_fileEnabled = false;
    QStringList m_screen;
    QStringList m_fileLines;
    TScreenHandler m_handler;
};
