// Unpacks arbitrary bytes as a configuration archive into a folder that sits
// alone inside another: whatever the archive holds, nothing may appear beside
// that folder, and a refused archive leaves the folder empty. The check before
// opening writes nothing and agrees with the unpacking about refused names. The same bytes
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
    const QString pathRefusal = QStringLiteral("Недопустимый путь к файлу: ");
    QTemporaryDir outer;
    const QString target = outer.filePath(QStringLiteral("target"));
    check(QDir().mkpath(target));
    bool checkRefusedName = false;
    bool checkPassed = false;
    try {
        CheckConfigArchive(path);
        checkPassed = true;
    } catch (const EVX730NotConfigArchive& e) {
        check(e.Message() == QStringLiteral("Файл %1 не является файлом конфигурации!").arg(path));
    } catch (const EVX730Excetion& e) {
        checkRefusedName = e.Message().startsWith(pathRefusal);
        check(checkRefusedName);
    }
    check(content(outer.path()) == QStringList{QStringLiteral("target")} && content(target).isEmpty());
    try {
        UnpackConfigArchive(path, target);
        check(!checkRefusedName);
    } catch (const EVX730Excetion& e) {
        const bool refused = e.Message().startsWith(pathRefusal);
        // A name the check refused is refused here too; one it passed is not.
        check(checkRefusedName ? refused : !(checkPassed && refused));
        check(refused || e.Message() == QStringLiteral("Не удалось открыть файл %1!").arg(path));
        if (refused)
            check(content(target).isEmpty());
    }
    check(content(outer.path()) == QStringList{QStringLiteral("target")});
    return 0;
}
