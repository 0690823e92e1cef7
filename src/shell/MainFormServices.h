#pragma once

#include "AccessPrm.h"
#include "Global.h"
#include "MainFormSettings.h"

#include <QTimer>

#include <functional>

class IRawChannel;
class QWidget;

// What the main window's services need of the window itself: its panes, bar
// items and the link glyph. The window implements it; tests record it.
class IMainFormView
{
public:
    virtual ~IMainFormView() = default;

    // The message pane of the status bar.
    virtual void SetStatusText(const QString& text) = 0;
    // Appends a line to the log pane and brings the last line into view.
    virtual void AddLogLine(const QString& text) = 0;
    // Every bar item and every child window.
    virtual void SetCommandsEnabled(bool enabled) = 0;
    // The toolbar's "Стоп".
    virtual void SetStopEnabled(bool enabled) = 0;
    // Shows glyph image 0 (idle) or 1 (activity) at the offset in pixels.
    virtual void SetLinkGlyph(int image, int offset) = 0;
    // Room for the glyph inside its pane (the client width less four border
    // widths) and the width of one glyph image.
    virtual int LinkGlyphRoom() const = 0;
    virtual int LinkGlyphWidth() const = 0;
    // The owner of windows opened for the program.
    virtual QWidget* Widget() = 0;
};

// Direction of bytes in the port traffic journal.
enum class TJournalDirection
{
    Received,  // "RX"
    Sent,      // "TX"
};

// The main window's services to the rest of the program (IMainFormUI and
// IMainFormProtocol), apart from the window's widgets so that tests drive
// them with a recording view and a fake channel. Controller operations go to
// the protocol facade; until one is given they raise the facade's answer to a
// missing link ("Данная функция не поддерживается протоколом").
//
// The steps other parts of the window fill in are hooks: opening the channel
// on a send, the traffic journal, the hardware-class check after a download.
// A hook that is not set is a step that is skipped.
class TMainFormServices final : public IMainFormUI, public IMainFormProtocol
{
public:
    static constexpr int kSendLimitMs = 10000;
    static constexpr int kLinkTimerMs = 1000;

    explicit TMainFormServices(IMainFormView& view);
    ~TMainFormServices() override;
    TMainFormServices(const TMainFormServices&) = delete;
    TMainFormServices& operator=(const TMainFormServices&) = delete;

    // The settings read from the file and changed since; the window writes
    // them back when it closes.
    TMainFormSettings Settings;
    // The controller login; "root" and its default password until the user
    // logs in (ProgramSettings).
    TLinSecurity ControllerLogin;
    // The channel is open and connected (channel management keeps it).
    bool ChannelOpen = false;
    // How long SendRaw keeps writing.
    int SendLimitMs = kSendLimitMs;

    // Hooks of the channel management and the traffic journal.
    std::function<bool()> OpenChannel;
    std::function<void()> CloseChannel;
    std::function<void(const TFTPConnection& connection)> DisconnectFtp;
    std::function<void(const QByteArray& bytes, TJournalDirection direction)> Journal;
    // Called after every download but one of "primary.ini", with the file name.
    std::function<void(const QString& fileName)> AfterDownload;
    // The FTP connection record of the current controller (channel
    // management); not set: the record given with SetFTPConnection.
    std::function<TFTPConnection()> FTPConnection;

    // The protocol facade (not owned); null: no link.
    void SetFacade(IProtocolInterface* facade) { m_facade = facade; }
    // The open channel (not owned); its arrivals reach the link-activity
    // handler. Null detaches it; the owner detaches a channel before freeing
    // it, and the services detach theirs when they go.
    void AttachChannel(IRawChannel* channel);
    IRawChannel* Channel() const { return m_channel; }
    // Sets the closing flag: from now on arrivals reach nobody.
    void SetClosing(bool closing) { m_closing = closing; }
    bool AbortRequested() const { return m_abortRequested; }
    void SetLocalConfigFile(const QString& path) { m_localConfigFile = path; }
    void SetFTPConnection(const TFTPConnection& connection) { m_ftp = connection; }
    bool HasLinkActivityHandler() const { return bool(m_linkHandler); }
    bool LinkTimerActive() const { return m_linkTimer.isActive(); }
    // Clears the established login so that the next exchange logs in again.
    void ForgetEstablishedLogin();
    // "Параметры доступа" from the menu: the dialog is always shown; only a
    // confirmed one changes the login and hands it on (the configuration's
    // user name, the FTP record, the protocol settings).
    bool AskAccessParams();

    // IMainFormUI
    TSelectedState& GetSharedState() override;
    bool IsOperationRunning() const override { return m_operationRunning; }
    void SetOperationRunning(bool running) override { m_operationRunning = running; }
    void ShowStatus(const QString& text) override;
    void AddLogLine(const QString& text) override;
    QString GetControllerErrorText(quint16 code) const override;
    void SetLinkActivity(int state) override;
    bool CheckAbort() override;
    void RequestAbort(bool flag) override;
    bool IsClosing() const override { return m_closing; }
    TProtocolSettings GetProtocolSettings() const override { return Settings.Protocol; }
    bool LoginPrompt(bool force) override;
    TPathCollection GetPathCollection() const override { return {}; }
    void EnableUI(bool enabled) override;
    TModemSettings& GetModemSettings() override { return Settings.Modem; }
    void SetLinkActivityHandler(TLinkActivityHandler handler) override;
    bool SendRaw(const TChannelPacket& packet) override;
    QWidget* GetMainForm() override { return m_view.Widget(); }

    // IMainFormProtocol
    quint8 GetAccessInterface() const override { return Settings.AccessInterface; }
    quint8 GetAccessProtocol() const override { return Settings.AccessProtocol; }
    int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                         const QString& newPassword) override;
    TNetConnectData GetIPAddress() const override { return Settings.Net; }
    TQVMasterSettings GetQVMasterSettings() const override { return Settings.QVMaster; }
    TFTPConnection GetFTPConnection() const override { return FTPConnection ? FTPConnection() : m_ftp; }
    int GetDateTime(TDateTime& dateTime) override;
    int SetDateTime(bool checked, TDateTime dateTime) override;
    bool ReadConfiguration() override;
    bool WriteConfiguration() override;
    bool GetArchive(const QString& archiveFileName) override;
    bool ReadControllerSettings() override;
    bool GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                 bool quiet) override;
    bool SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                  bool quiet) override;
    bool CreateDir(const QString& remoteFolder, bool quiet) override;
    bool DeleteFile(const QString& remotePath, bool quiet) override;
    bool GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override;
    bool CallPlugin(const QString& request, QString& answer, int pluginNumber) override;
    QString GetLocalMirrorDir() const override { return m_localMirrorDir; }
    void SetLocalMirrorDir(const QString& folder) override { m_localMirrorDir = folder; }
    void SetProtocolSettings(const TProtocolSettings& settings) override { Settings.Protocol = settings; }
    int GetTimeCorrection(qint32& delta) override;
    int SetTimeCorrection(qint32 delta) override;
    int GetTSState(TV730TSState& state) override;
    void SetCounter(int value, bool second) override;
    void AddCounter(int delta, bool second) override;
    int GetCounter(bool second) const override;
    void ShowConverterForm(int exportNumber) override;
    bool IsLocalMode() const override;
    QString GetLocalConfigFile() const override { return m_localConfigFile; }
    int Tunnel(TV730IniFile& attributes) override;
    int Commit() override;

private:
    IProtocolInterface& facade() const;
    void handOnLogin();
    void onArrival();
    void onLinkTimer();

    IMainFormView& m_view;
    IProtocolInterface* m_facade = nullptr;
    IRawChannel* m_channel = nullptr;
    TLinkActivityHandler m_linkHandler;
    QTimer m_linkTimer;
    int m_glyphOffset = 0;
    bool m_operationRunning = false;
    bool m_abortRequested = false;
    bool m_closing = false;
    int m_counters[2] = {0, 0};
    QString m_localMirrorDir;
    QString m_localConfigFile;
    TFTPConnection m_ftp;
};

// Opens the interface converter window of an export (numbered from 1) over
// the owner; the editors register it, and without one nothing opens.
using TConverterFormOpener = std::function<void(int exportNumber, QWidget* owner)>;
void SetConverterFormOpener(TConverterFormOpener opener);
