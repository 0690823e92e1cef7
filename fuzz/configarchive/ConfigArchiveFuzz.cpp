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

namespace {

QStringList content(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void cutListing(QByteArrayView bytes)
{
    for (const QString& name : CutFileListNames(Decode1251(bytes))) {
        const qsizetype dot = name.indexOf(u'.');
        FuzzCheck(dot >= 0 && name.size() - dot - 1 <= 3);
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
    FuzzCheck(QDir().mkpath(target));
    bool checkRefusedName = false;
    bool checkPassed = false;
    try {
        CheckConfigArchive(path);
        checkPassed = true;
    } catch (const EVX730NotConfigArchive& e) {
        FuzzCheck(e.Message() == QStringLiteral("Файл %1 не является файлом конфигурации!").arg(path));
    } catch (const EVX730Excetion& e) {
        checkRefusedName = e.Message().startsWith(pathRefusal);
        FuzzCheck(checkRefusedName);
    }
    FuzzCheck(content(outer.path()) == QStringList{QStringLiteral("target")} && content(target).isEmpty());
    try {
        UnpackConfigArchive(path, target);
        FuzzCheck(!checkRefusedName);
    } catch (const EVX730Excetion& e) {
        const bool refused = e.Message().startsWith(pathRefusal);
        // A name the check refused is refused here too; one it passed is not.
        FuzzCheck(checkRefusedName ? refused : !(checkPassed && refused));
        FuzzCheck(refused || e.Message() == QStringLiteral("Не удалось открыть файл %1!").arg(path));
        if (refused)
            FuzzCheck(content(target).isEmpty());
    }
    FuzzCheck(content(outer.path()) == QStringList{QStringLiteral("target")});
    return 0;
}
