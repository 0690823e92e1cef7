// Feeds arbitrary bytes as a controller file opened for editing: the
// examination keeps the length and leaves no NUL past the first character,
// the text written back keeps its line breaks, and the log highlighter
// gives every character of a line one style.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "FileEditDocument.h"
#include "LogFileLexer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString loaded = Decode1251(QByteArrayView(data, qsizetype(size)));
    TFileEditDocument document(QStringLiteral("/tmp/fuzz.log"), {}, 0, TFileOrigin::Controller);
    const QString shown = document.Examine(loaded);
    FuzzCheck(shown.size() == loaded.size());
    FuzzCheck(shown.indexOf(QChar(0), 1) < 0);

    // Line breaks keep their number; without the LF flag each is a CR LF,
    // with it each CR LF lost its CR.
    const QString written = document.TextToWrite(shown);
    FuzzCheck(written.count(u'\n') == shown.count(u'\n'));
    if (document.LFFlag()) {
        FuzzCheck(written.size() == shown.size() - shown.count(QStringLiteral("\r\n")));
    } else {
        for (qsizetype i = 0; i < written.size(); ++i)
            FuzzCheck(written[i] != u'\n' || (i > 0 && written[i - 1] == u'\r'));
    }

    for (const QString& line : shown.split(u'\n'))
        FuzzCheck(TLogFileLexer::LineStyles(line).size() == line.size());
    return 0;
}
