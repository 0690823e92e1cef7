#include "V730Archives.h"

#include "DateUtils.h"
#include "FSFileList.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "SafePath.h"
#include "V730CustomObject.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730Info.h"

#include <QFile>

namespace {

QString dayText(const TDateTime& date)
{
    return date.Date().toString(QStringLiteral("yyyyMMdd"));
}

// "dd.mm.yyyy" from "yyyymmdd" by position, so a day text of another length
// still gives a caption.
QString dottedDay(const QString& day)
{
    return day.mid(6, 2) + QLatin1Char('.') + day.mid(4, 2) + QLatin1Char('.') + day.left(4);
}

void showStatus(const QString& text)
{
    if (MainFormUI)
        MainFormUI->ShowStatus(text);
}

} // namespace

TV730Archives::TV730Archives(IV730ConfigRoot& root) : m_root(root)
{
}

TV730Archives::~TV730Archives()
{
    Clear();
}

QString TV730Archives::GetDayFile(const TDateTime& date)
{
    return GetDayFileByText(dayText(date));
}

QString TV730Archives::GetDayFileByText(const QString& day)
{
    if (m_days.contains(day))
        return heldPath(day);
    const QString fileName = FileTemplate().arg(day);
    if (!GetRemoteListing().FindByName(fileName))
        return {};
    // The listing named the file; its local path is checked before anything
    // is fetched, so a name that is no plain entry never reaches the disk.
    const QString path = SafeJoinName(GetLocalFolder(), fileName);
    showStatus(QStringLiteral("Чтение архивных значений сигналов за ") + dottedDay(day));
    bool fetched = false;
    try {
        fetched = MainFormProtocol && MainFormProtocol->GetFile(GetLocalFolder(), GetRemoteFolder(), fileName, false);
    } catch (const std::exception&) {
        fetched = false;
    }
    showStatus({});
    if (!fetched)
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл ") + fileName + QLatin1Char('.'));
    m_days.append(day);
    m_days.sort();
    return path;
}

void TV730Archives::ForgetDay(const TDateTime& date)
{
    forgetDayText(dayText(date));
    dropListing();
}

void TV730Archives::ForgetRecent()
{
    const TDateTime now = TDateTime::Now();
    forgetDayText(dayText(now));
    forgetDayText(dayText(TDateTime(now.Value() - 1)));
    dropListing();
}

void TV730Archives::Clear()
{
    for (const QString& day : std::as_const(m_days))
        QFile::remove(heldPath(day));
    m_days.clear();
    dropListing();
}

QString TV730Archives::GetRemoteFolder()
{
    if (!m_remoteFolderKnown) {
        TV730Info* info = m_root.GetInfo();
        m_remoteFolder = info ? info->GetStorage() : QString();
        m_remoteFolderKnown = true;
    }
    return m_remoteFolder;
}

QString TV730Archives::GetLocalFolder()
{
    const QString folder = localFolderPath();
    CreateFolderPath(folder);
    return folder;
}

QString TV730Archives::GetLocalTemplate()
{
    return localFolderPath() + FileTemplate();
}

QString TV730Archives::GetHeldFile(int index)
{
    return heldPath(m_days.at(index));
}

TFileList& TV730Archives::GetRemoteListing()
{
    if (!m_listing) {
        m_listing = std::make_unique<TFileList>(true);
        if (MainFormProtocol) {
            try {
                MainFormProtocol->GetFileList(GetRemoteFolder(), *m_listing, false);
            } catch (const EVX730AbortUserExcetion&) {
                m_listing.reset();
                throw;
            } catch (const EVX730Excetion&) {
                m_listing->Clear();
            }
        }
    }
    return *m_listing;
}

QString TV730Archives::localFolderPath()
{
    if (m_localFolder.isEmpty()) {
        // The storage folder comes from the controller's descriptor: its
        // levels (empty ones and "$" dropped, as the mirror has always named
        // them) are joined below the device folder only through the safe
        // join, so ".." cannot lead out of it.
        m_localFolder = SafeJoinControllerPath(DeviceFolder(), GetRemoteFolder());
        if (!m_localFolder.endsWith(QLatin1Char('/')))
            m_localFolder += QLatin1Char('/');
    }
    return m_localFolder;
}

QString TV730Archives::heldPath(const QString& day)
{
    return localFolderPath() + FileTemplate().arg(day);
}

void TV730Archives::forgetDayText(const QString& day)
{
    if (m_days.removeAll(day) > 0)
        QFile::remove(heldPath(day));
}

void TV730Archives::dropListing()
{
    m_listing.reset();
}
