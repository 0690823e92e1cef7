/*
 * Moves the connect and disconnect schedules of the controller's GPRS services between the
 * controller, a local mirror of its srv folder and the shared Services records. Loading fetches
 * the files into the mirror and gathers the masks of the type 4 records into two lists. Saving
 * puts one pair of lists into those records, writes the files, sends them and commits. Both
 * directions branch on Primary.VersionNumber, and outside version 20 a save reaches only the
 * services already present in Services.
 */
#include "GprsScenarios.h"

#include "ControllerConfigReader.h"
#include "ControllerConfigWriter.h"
#include "ControllerFileTree.h"
#include "FileUtils.h"
#include "Global.h"
#include "Globalv.h"
#include "SafePath.h"
#include "V730CfgChangeItem.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730Property.h"

#include <QFile>

namespace {

// Firmware 2.0 (version code 20) keeps its one GPRS service's schedule in
// gsmconnect.ini; later firmware lists services of type 4 in the srv
// catalogue, each with a file of its own.
constexpr int kGsmConnectVersion = 20;
constexpr int kGprsService = 4;
const QString kGsmConnectFile = QStringLiteral("gsmconnect.ini");
const QString kServiceFile = QStringLiteral("aggprsconnect.ini");
const QString kListFile = QStringLiteral("list.ini");

IMainFormProtocol& protocol()
{
    if (MainFormProtocol == nullptr)
        throw EVX730Excetion(QStringLiteral("Нет связи с контроллером"));
    return *MainFormProtocol;
}

QString localSrv()
{
    return GetLocalControllerPath(kFolderSrv);
}

QString remoteSrv()
{
    return GetRemoteControllerPath(kFolderSrv);
}

// A false result becomes an exception here, while an exception thrown by GetFile itself passes
// through; loadGsmConnect relies on that to recognise an absent file.
void fetch(const QString& fileName)
{
    if (!protocol().GetFile(localSrv(), remoteSrv(), fileName, false))
        throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл ") + remoteSrv() + fileName);
}

QString localText(const QString& fileName)
{
    QString text;
    LoadTextFromFile(SafeJoinName(localSrv(), fileName), text);
    return text;
}

} // namespace

// A filled Primary.Configuration counts as settings already read and spares the exchange with the
// controller. Otherwise the settings are parsed only after they were read, and 0 from the parser
// means success.
bool TGprsScenarios::checkSettings()
{
    if (!Primary.Configuration.isEmpty())
        return true;
    return protocol().ReadControllerSettings() && ReadPrimaryIni() == 0;
}

bool TGprsScenarios::Load()
{
    m_loading = true;
    struct TDone
    {
        bool& Flag;
        // Clears the flag on every way out of Load, exceptions included; a flag left set would
        // make Loading() report a load that has ended.
        ~TDone() { Flag = false; }
    } done{m_loading};
    if (!checkSettings())
        throw EVX730Excetion(QStringLiteral("Не удалось прочитать параметры контроллера."));
    if (Primary.VersionNumber == kGsmConnectVersion)
        loadGsmConnect();
    else
        loadServiceList();
    QStringList on;
    QStringList off;
    bool found = false;
    for (const TService& service : std::as_const(Services)) {
        if (service.Type != kGprsService)
            continue;
        found = true;
        on += service.OnScenarios;
        off += service.OffScenarios;
    }
    if (!found)
        return false;
    // The lists are replaced only here, so a load that raises or finds no GPRS service keeps the
    // earlier ones. Masks of several services are simply joined: 2 and 3 connect masks give 5.
    m_on = on;
    m_off = off;
    return true;
}

void TGprsScenarios::loadGsmConnect()
{
    fetch(kServiceFile);
    // The schedule itself: a copy left from an earlier read must not stand
    // for it, and a controller without the file has an empty one.
    QFile::remove(SafeJoinName(localSrv(), kGsmConnectFile));
    // Only the absence of the file is tolerated; other failures still leave the method as
    // exceptions.
    try {
        fetch(kGsmConnectFile);
    } catch (const EVX730FileNotExistsExcetion&) {
    }
    ReadGprsConnectScenarios();
}

void TGprsScenarios::loadServiceList()
{
    fetch(kListFile);
    const QString list = SafeJoinName(localSrv(), kListFile);
    const QStringList sections = TV730IniFile(list, true).ReadSections();
    for (int i = 0; i < sections.size(); ++i) {
        TListSection entry;
        if (!ReadCatalogEntry(list, i, sections[i], &entry) || entry.Type != kGprsService)
            continue;
        fetch(entry.FileName);
        // A service sits at the index of its section in the list file, so Services may need to
        // grow past sections of other types. With GPRS sections at 0 and 3 it grows to 4 entries,
        // and 1 and 2 are not filled here.
        if (Services.size() < i + 1)
            Services.resize(i + 1);
        TService& service = Services[i];
        service.FileName = entry.FileName;
        service.Name = entry.Name;
        service.Type = kGprsService;
        ReadServiceScenarios(service);
    }
}

bool TGprsScenarios::Save(const QStringList& on, const QStringList& off)
{
    struct TFile
    {
        QString Name;
        QString Object;
        QString Before;
    };
    QList<TFile> files;
    // The write functions below take no lists as arguments, so the records must hold the new ones
    // first.
    for (TService& service : Services) {
        if (service.Type != kGprsService)
            continue;
        service.OnScenarios = on;
        service.OffScenarios = off;
    }
    try {
        if (!checkSettings())
            return false;
        if (Primary.VersionNumber == kGsmConnectVersion) {
            // The old text is taken before the write, for the change journal.
            files.append({kGsmConnectFile, QStringLiteral("/srv/cfg/gprsconnect"), localText(kGsmConnectFile)});
            WriteGprsConnectScenarios();
        } else {
            for (const TService& service : std::as_const(Services)) {
                if (service.Type == kGprsService)
                    files.append({service.FileName, QStringLiteral("/srv/cfg/") + service.Name,
                                  localText(service.FileName)});
            }
            WriteServiceScenarios();
        }
        if (files.isEmpty())
            return false;
        bool allSent = true;
        for (const TFile& file : std::as_const(files)) {
            if (!protocol().SendFile(localSrv(), remoteSrv(), file.Name, false)) {
                // One refused file does not stop the rest: with two files and the first refused,
                // the second is still sent, journalled and committed, and the result is false.
                allSent = false;
                continue;
            }
            if (CurrentConfig)
                CurrentConfig->AddChange(TV730CfgChangeItem::CreateWithValues(
                    remoteSrv() + file.Name, QString(), QStringLiteral("M"), TV730CustomProperty::kStringValue,
                    localText(file.Name), file.Before, file.Object));
        }
        // Commit stands first in the condition so that the series is ended even when a file was
        // not sent.
        return protocol().Commit() == 0 && allSent;
    } catch (const std::exception&) {
        return false;
    }
}
