// Unpacks arbitrary bytes as a configuration archive into a folder that sits
// alone inside another: whatever the archive holds, nothing may appear beside
// that folder, and a refused archive leaves the folder empty. The same bytes
// as a folder's name listing are cut into names: each ends at most three
// characters after its first ".".

#include "../FuzzSupport.h"
#include "ConfigArchive.h"
#include "Cp1251.h"
#include "FtpNames.h"
#include "V730Exception.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QStringList content(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void cutListing(QByteArrayView bytes)
{
    for (const QString& name : CutFileListNames(Decode1251(bytes))) {
        const qsizetype dot = name.indexOf(u'.');
        check(dot >= 0 && name.size() - dot - 1 <= 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cutListing(QByteArrayView(data, qsizetype(size)));
    const QString path = WriteFuzzFile(QByteArrayView(data, qsizetype(size)), QStringLiteral("input.vx730cfg"));
    if (path.isEmpty())
        return 0;
    QTemporaryDir outer;
    const QString target = outer.filePath(QStringLiteral("target"));
    check(QDir().mkpath(target));
    try {
        UnpackConfigArchive(path, target);
    } catch (const EVX730Excetion& e) {
        const bool refused = e.Message().startsWith(QStringLiteral("Недопустимый путь к файлу: "));
        check(refused || e.Message() == QStringLiteral("Не удалось открыть файл %1!").arg(path));
        if (refused)
            check(content(target).isEmpty());
    }
    check(content(outer.path()) == QStringList{QStringLiteral("target")});
    return 0;
}
