// Feeds arbitrary bytes to the reader of the remote file check's answer. The
// first line of the input is the remote path, the rest the answer. Promises:
// a success has a digest and a size of 0 or more, and only an answer that
// names the path succeeds; a failure never invents a digest without a blank
// before it.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "MassUpdateScriptHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "broken at UFInfoAnswerFuzz.cpp:%d\n", line);
        std::abort();
    }
}
#define check(condition) checkAt((condition), __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const qsizetype cut = input.indexOf(u'\n');
    const QString path = cut < 0 ? input : input.left(cut);
    const QString answer = cut < 0 ? QString() : input.mid(cut + 1);
    QString md5;
    qint64 fileSize = 0;
    const bool ok = ParseUFInfoAnswer(answer, path, md5, fileSize);
    if (ok) {
        check(!md5.isEmpty() && fileSize >= 0);
        check(answer.contains(path));
        check(md5 == md5.toUpper());
    }
    if (!md5.isEmpty())
        check(answer.startsWith(md5, Qt::CaseInsensitive) && answer.at(md5.size()) == u' ');
    return 0;
}
