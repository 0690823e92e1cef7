#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

// Puts the input into a file of the given name in a temporary folder that
// lives as long as the process; the file's path, or an empty text when it
// could not be written.
inline QString WriteFuzzFile(QByteArrayView bytes, const QString& name)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), bytes.size()) != bytes.size())
        return {};
    return path;
}

// A property the target asserts: a failed one must stop the run where the
// fuzzer records the input, whatever the build's NDEBUG.
inline void FuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The same, naming the broken rule on stderr beside the fuzzer's report.
inline void FuzzCheck(bool condition, const char* rule)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

// A saved map and the text saving it again gave must be equal. The one value
// the INI dialect cannot carry (a double quote before a ";", cut on reading)
// may change once; the second save is then final.
inline void FuzzCheckStableSave(const QString& saved, const QString& again,
                                const std::function<QString(const QString&)>& resave)
{
    bool quoteBeforeSemicolon = false;
    for (const QString& line : saved.split(QStringLiteral("\r\n"))) {
        const qsizetype quote = line.indexOf(u'"', 1);
        if (quote >= 0 && line.indexOf(u';', quote) > quote)
            quoteBeforeSemicolon = true;
    }
    if (!quoteBeforeSemicolon) {
        FuzzCheck(again == saved);
        return;
    }
    FuzzCheck(resave(again) == again);
}
