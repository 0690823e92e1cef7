#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class IV730ConfigRoot;
class TDateTime;
class TFileList;

// The root's cache of the controller's day-archive files ("arh_yyyymmdd.xml"
// in the controller's storage folder). It lists the storage folder once,
// fetches a day's file into the local mirror when a view asks for it and
// remembers the days it holds; the files of forgotten days are deleted, and so
// are those still held when the cache is freed. The files' contents are the
// views' affair.
class TV730Archives
{
public:
    explicit TV730Archives(IV730ConfigRoot& root);
    ~TV730Archives();
    TV730Archives(const TV730Archives&) = delete;
    TV730Archives& operator=(const TV730Archives&) = delete;

    static QString FileTemplate() { return QStringLiteral("arh_%1.xml"); }

    // The local path of the day's file, fetched when not held yet; empty when
    // the controller lists no file for that day. A failed fetch raises
    // EVX730Excetion "Не удалось загрузить файл <name>.".
    QString GetDayFile(const TDateTime& date);
    QString GetDayFileByText(const QString& day);

    // Deletes the day's local file when held and lists the folder anew at the
    // next request.
    void ForgetDay(const TDateTime& date);
    // The same for today and yesterday, whose files may still grow on the
    // controller.
    void ForgetRecent();
    // Deletes every held file.
    void Clear();

    // The controller's storage folder, read once from the descriptor.
    QString GetRemoteFolder();
    // The local mirror of the storage folder below the device folder, ending
    // in "/"; made on every call.
    QString GetLocalFolder();
    // The local folder followed by the file template.
    QString GetLocalTemplate();
    // The held days ("yyyymmdd"), sorted.
    const QStringList& Days() const { return m_days; }
    QString GetHeldFile(int index);
    // The storage folder's listing, read on first use; a failed read leaves it
    // empty.
    TFileList& GetRemoteListing();

private:
    QString localFolderPath();
    QString heldPath(const QString& day);
    void forgetDayText(const QString& day);
    void dropListing();

    IV730ConfigRoot& m_root;
    QStringList m_days;
    std::unique_ptr<TFileList> m_listing;
    QString m_remoteFolder;
    QString m_localFolder;
    bool m_remoteFolderKnown = false;
};
