/*
 * Works out the program's data folder on demand and builds the local paths from it by appending
 * names. A single static string holds that folder: ExeFolder fills it on first use, while
 * InitExeFolder and TScopedExeFolder overwrite it. Paths are rebuilt on each call, so a change of
 * folder affects later calls but not strings already returned.
 */
#include "V730Global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return folder;
}

QString defaultExeFolder()
{
    const QByteArray home = qgetenv("OPERVX730_HOME");
    if (!home.isEmpty())
        return withSlash(QString::fromLocal8Bit(home));
    // Without an application object the current folder is used, and ExeFolder keeps that answer
    // even once the object exists.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (QFileInfo(appDir).isWritable())
        return withSlash(appDir);
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/OperVX730"));
}

QString& exeFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString ExeFolder()
{
    QString& folder = exeFolder();
    // Empty means unresolved; withSlash yields at least "/", so a resolved folder is never empty.
    if (folder.isEmpty())
        folder = defaultExeFolder();
    return folder;
}

void InitExeFolder(const QStringList& arguments)
{
    // The last option given wins, and a closing --home without a folder is ignored.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--home") && i + 1 < arguments.size())
            exeFolder() = withSlash(QDir(arguments[i + 1]).absolutePath());
        else if (a.startsWith(QStringLiteral("--home=")))
            exeFolder() = withSlash(QDir(a.mid(7)).absolutePath());
    }
}

QString ConfigFolder() { return ExeFolder() + QStringLiteral("V730Config/"); }
QString DeviceFolder() { return ConfigFolder() + QStringLiteral("Device/"); }
QString DeviceCfgFolder() { return DeviceFolder() + QStringLiteral("CFG/"); }
QString RegistryFolder() { return ConfigFolder() + QStringLiteral("Registry/"); }
QString UpdateFolder() { return ConfigFolder() + QStringLiteral("Update/"); }
QString ControllersIniFile() { return ExeFolder() + QStringLiteral("VX730Controllers.ini"); }
QString SettingsFileName() { return ExeFolder() + QStringLiteral("V730Config.ini"); }

QString InstallConfigFolder()
{
    const QString own = ConfigFolder();
    if (QFileInfo(own + QStringLiteral("Local")).isDir() || !QCoreApplication::instance())
        return own;
    return withSlash(QCoreApplication::applicationDirPath()) + QStringLiteral("V730Config/");
}

TScopedExeFolder::TScopedExeFolder(const QString& folder) : m_saved(exeFolder())
{
    exeFolder() = withSlash(folder);
}

TScopedExeFolder::~TScopedExeFolder()
{
    // Restoring an empty string makes the next ExeFolder call resolve the default again.
    exeFolder() = m_saved;
}
