#pragma once

#include "Global.h"

#include <QString>

#include <functional>
#include <memory>

class Formatter;
class Source;
class TFtpClient;
class TLinkFactory;
class Writer;

// The program's one FTP client, made by the application; null until then.
// The FTP links, the main window's connect and disconnect commands and its
// channel state all use it, so the connection outlives every link.
extern TFtpClient* ProgramFtpClient;

// Lets the user's abort request end what the client is doing. The main
// window's abort check raises, and no exception may cross libcurl, so the
// request is taken inside the client's progress callback and remembered here:
// once seen, every later wait of the client ends at once. Installed on the
// client for the watch's lifetime.
class TFtpAbortWatch
{
public:
    explicit TFtpAbortWatch(TFtpClient& client);
    ~TFtpAbortWatch();
    TFtpAbortWatch(const TFtpAbortWatch&) = delete;
    TFtpAbortWatch& operator=(const TFtpAbortWatch&) = delete;

    bool Seen() const { return m_seen; }

private:
    bool check();

    TFtpClient& m_client;
    bool m_seen = false;
};

// The link of access protocol 2: the controller's files over FTP on the
// program's client (not owned). The client is connected on demand with the
// main window's FTP record and stays connected after a successful operation;
// a failed one of the operations that prepare the connection closes it. A
// file or folder the server answers 550 for is a missing file
// (EVX730FileNotExistsExcetion); a failed upload raises with the controller's
// file and the server's reply. Its log is "FTP.log". GUI thread only.
class TFTPLink final : public IProtocolInterface
{
public:
    explicit TFTPLink(TFtpClient& client);
    ~TFTPLink() override;
    TFTPLink(const TFTPLink&) = delete;
    TFTPLink& operator=(const TFTPLink&) = delete;

    int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                         const QString& newPassword) override;
    int GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                bool quiet) override;
    int SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                 bool quiet) override;
    int CreateDir(const QString& remoteFolder, bool quiet) override;
    int DeleteFile(const QString& remotePath, bool quiet) override;
    int GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override;
    int CallPlugin(const QString& request, QString& answer, int pluginNumber, bool quiet) override;
    int ReadControllerSettings() override;
    int GetArchive(const QString& archiveFileName) override;
    int GetDateTime(TDateTime& dateTime) override;
    int SetDateTime(bool checked, TDateTime dateTime) override;
    int ReadConfiguration() override;
    int WriteConfiguration() override;
    int GetTimeCorrection(qint32& delta) override;
    int SetTimeCorrection(qint32 delta) override;
    int GetTSState(TV730TSState& state) override;
    int Tunnel(TV730IniFile& attributes) override;
    int Commit() override { return ProtocolResult::Ok; }

    // True when the client is connected, after one retry unless the server
    // refused the login.
    bool Connect();
    // Quits when connected.
    void Disconnect();
    // 0 when connected; -6 for a refused login, otherwise -1.
    int EnsureConnected();
    // Connected, with the controller's descriptor fetched into the program
    // folder's V730 and read: 0, or the failure's code.
    int PrepareConnection();
    // One file between the local and the controller folder under the same
    // name; the local side is joined as a plain entry (raises otherwise).
    bool Transfer(const QString& localFolder, const QString& hostFolder, bool upload, const QString& name);
    // The folder's name listing into the local file.
    bool ListToLocalFile(const QString& localFile, const QString& hostFolder);
    // Every file the controller lists in the folder into the local folder: 0,
    // 128 when it cannot be listed, -2 when a file cannot be fetched.
    int FetchFolder(const QString& localFolder, const QString& hostFolder);
    // Every folder of the configuration; the code of the last failing one.
    int FetchConfiguration();
    // The local "*.ini" files of every folder of the configuration; raises
    // naming each file that could not be sent, with the reason.
    int UploadConfiguration();

private:
    // The text of a failed upload: the controller's file and the reason.
    QString uploadFailure(const QString& remoteFolder, const QString& name) const;
    // Runs one operation with the abort watch on the client; a transfer that
    // the user's abort ended makes the result -3.
    int watched(const std::function<int()>& operation);
    // watched, then the closing step of the operations that prepare the
    // connection: the abort check, and a disconnect unless the result is 0.
    int closed(const std::function<int()>& operation);
    // Prepared connection, then tags.xml fetched into the current-values
    // mirror: 0, or the preparation's code, or failure when the fetch fails.
    int fetchTagsFile(int failure);

    TFtpClient& m_client;
    std::unique_ptr<Formatter> m_logFormatter;
    std::unique_ptr<Writer> m_logWriter;
    std::unique_ptr<Source> m_log;
};

// Connects the client to the server of the record, once more unless the
// server refused the login, with the main-log lines of the attempt; true when
// connected. A client already connected stays as it is.
bool FtpConnect(const TFTPConnection& connection, TFtpClient& client);
// Quits when the client is connected, with its main-log line.
void FtpDisconnect(const TFTPConnection& connection, TFtpClient& client);

// Makes TFTPLink on the client the factory's choice for access protocol 2.
void RegisterFTPLink(TLinkFactory& factory, TFtpClient& client);
