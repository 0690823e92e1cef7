/*
 * Moves the controller's time zone choice between its tz.ini and two properties. A read drops the
 * previous state, lists the remote folder, downloads the file if it is there and fills the choices
 * from it, then publishes the result through OnShow. A write patches the wanted zone into the
 * local copy that the read left behind and sends that copy back. It therefore depends on an
 * earlier read that managed to list the folder.
 */
#include "TimeZoneSetup.h"

#include "ControllerFileTree.h"
#include "DialogService.h"
#include "FSFileList.h"
#include "GlobalGuard.h"
#include "IniKeyLine.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730Exception.h"
#include "V730ScalarProperties.h"

#include <QDir>
#include <QFile>

namespace {

const QString kTzFile = QStringLiteral("tz.ini");
const QString kLocalTime = QStringLiteral("localtime");

} // namespace

TTimeZoneSetup::TTimeZoneSetup()
{
    const QString group = QStringLiteral("1|Основные");
    m_activeName = m_properties.AddNew<TV730StringProperty>(QString::fromLatin1(kActiveName), group,
                                                            QStringLiteral("1|Текущая зона времени"), nullptr,
                                                            QString());
    m_activeName->SetReadOnly(true);
    m_activeName->SetLocked(true);
    // The property is handed the address of m_choices, which is declared before m_properties and
    // so is destroyed after it.
    m_demand = m_properties.AddNew<TV730StringProperty>(QString::fromLatin1(kDemand), group,
                                                        QStringLiteral("2|Желаемая зона времени"), &m_choices,
                                                        kLocalTime);
}

QString TTimeZoneSetup::RemoteFolder()
{
    return QStringLiteral("/usr/moravel/cfg/sub/");
}

QString TTimeZoneSetup::LocalFolder()
{
    return GetLocalControllerPath(kFolderSub);
}

void TTimeZoneSetup::reset()
{
    // Write patches whatever file lies here, so a copy from an earlier read must not survive a
    // read that downloads nothing.
    QFile::remove(LocalFolder() + kTzFile);
    m_zone.Reset();
    m_listed = false;
    m_choices.Clear();
    m_choices.Add(kLocalTime, kLocalTime + QStringLiteral(" (местное время)"));
}

void TTimeZoneSetup::Read()
{
    reset();
    Q_ASSERT(MainFormProtocol);
    TFileList listing(true);
    try {
        m_listed = MainFormProtocol->GetFileList(RemoteFolder(), listing, false);
    } catch (const EVX730FileNotExistsExcetion&) {
        // A controller without the folder has no tz.ini either; it may still
        // get one.
        m_listed = true;
    }
    // A failed listing, a missing file or a folder of that name all skip the download; show() then
    // presents the reset state, with local time as the one choice.
    const TFileInfo* entry = m_listed ? listing.FindByName(kTzFile) : nullptr;
    if (entry && !FileInfoIsFolder(*entry) && MainFormProtocol->GetFile(LocalFolder(), RemoteFolder(), kTzFile, false)) {
        QStringList zones;
        m_zone.LoadFromFile(LocalFolder() + kTzFile, &zones);
        zones.sort(Qt::CaseInsensitive);
        zones.removeDuplicates();
        for (const QString& zone : std::as_const(zones))
            m_choices.Add(zone, zone);
    }
    show();
}

void TTimeZoneSetup::show()
{
    m_activeName->SetInitialValue(m_zone.GetDisplayName());
    m_demand->SetInitialValue(m_zone.GetDemand());
    if (OnShow)
        OnShow();
}

void TTimeZoneSetup::Refresh()
{
    if (m_busy)
        return;
    // The flag is held for the scope of the read, so a nested Refresh returns at once.
    const TScopedGlobal<bool> busy(m_busy, true);
    Read();
}

void TTimeZoneSetup::Write()
{
    // Stays false until a read has listed the folder; a folder reported as missing counts as
    // listed.
    if (!m_listed)
        throw EVX730Excetion(QStringLiteral("Настройки зоны времени не прочитаны с контроллера: запись невозможна."));
    Q_ASSERT(MainFormProtocol);
    const QString folder = LocalFolder();
    QDir().mkpath(folder);
    // The downloaded file keeps everything else it holds byte for byte (the
    // controller owns it); without one a new file carries the wanted zone
    // alone.
    IniUpdateKeyLine(folder + kTzFile, QStringLiteral("/sub/cfg/tz/system"), QStringLiteral("demand"),
                     m_demand->GetText());
    if (MainFormProtocol->SendFile(folder, RemoteFolder(), kTzFile, false)) {
        MessageBoxText(m_owner, ApplicationTitle(),
                       QStringLiteral("Изменения настроек зоны времени вступят в силу после перезапуска контроллера."),
                       MB_OK | MB_ICONINFORMATION);
    } else {
        MessageBoxText(m_owner, ApplicationTitle(), QStringLiteral("Не удалось записать изменения"),
                       MB_OK | MB_ICONERROR);
    }
}
