#pragma once

#include "Global.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>

// A controller behind IMainFormProtocol, for tests of everything that reaches
// the controller through the main window's facade. A temporary folder plays
// the controller's file system: controller paths are "/"-rooted and map into
// that folder through SafeJoinPath only, so a path with ".." raises
// EVX730Excetion instead of leaving it.
//
// The operations keep the facade's contracts: a missing controller file or
// folder raises EVX730FileNotExistsExcetion ("Файл не найден."), a local file
// that cannot be read or written raises EVX730Excetion ("Ошибка при
// копировании файла"), and the facade's progress texts are recorded as it
// would show them (none for a quiet call). Every call is counted, also one that
// fails. A test can make the next calls of an operation raise a given
// exception (FailNext) or report failure without one (RefuseNext).
//
// Typical use:
//   FakeController controller;
//   TScopedGlobal<IMainFormProtocol*> guard(MainFormProtocol, &controller);
//   controller.PutFile("/usr/moravel/primary.ini", "[main]\r\n");
class FakeController final : public IMainFormProtocol
{
public:
    enum class Op
    {
        GetFile,
        SendFile,
        DeleteFile,
        GetFileList,
        CallPlugin,
        ReadConfiguration,
        WriteConfiguration,
        GetDateTime,
        SetDateTime,
        GetTimeCorrection,
        SetTimeCorrection,
        Tunnel,
        Commit,
        ChangeAuthParams,
        CreateDir,
        ReadControllerSettings,
        GetArchive,
        GetTSState,
    };
    // What an operation that returns a code gives when refused: a failure
    // that the facade's result table passes on without raising.
    static constexpr int kRefusedCode = -12;

    using TPluginHandler = std::function<QString(const QString& request, int pluginNumber)>;

    FakeController();

    // The local folder that plays the controller's "/", ending in "/".
    QString Root() const;
    // The local path of a controller path ("/" is the root itself; a trailing
    // "/" is dropped). Raises EVX730Excetion for a path that does not begin
    // with "/" or that would leave the root.
    QString LocalPath(const QString& controllerPath) const;

    // Writes a controller file, making its folders.
    void PutFile(const QString& controllerPath, const QByteArray& bytes);
    void MakeFolder(const QString& controllerPath);
    bool Exists(const QString& controllerPath) const;
    // The file's bytes; empty when it does not exist (ask Exists).
    QByteArray FileBytes(const QString& controllerPath) const;

    int CallCount(Op op) const;
    QStringList ProgressTexts() const { return m_progressTexts; }

    // The next `calls` calls of the operation raise a copy of the exception
    // (after being counted and showing their progress text).
    template <class E>
    void FailNext(Op op, E exception, int calls = 1)
    {
        for (int i = 0; i < calls; ++i)
            m_failures[op].push_back([exception]() { throw exception; });
    }
    // The next `calls` calls of the operation give false (kRefusedCode for an
    // operation that returns a code) and change nothing.
    void RefuseNext(Op op, int calls = 1);

    // Answers CallPlugin; without a handler the answer is empty.
    void SetPluginHandler(TPluginHandler handler) { m_pluginHandler = std::move(handler); }
    void SetCommitResult(int code) { m_commitResult = code; }
    // The controller clock that GetDateTime reads and SetDateTime writes.
    TDateTime Clock() const { return m_clock; }
    void SetClock(TDateTime clock) { m_clock = clock; }
    // The register choice of the last SetDateTime.
    bool LastClockWriteChecked() const { return m_lastClockWriteChecked; }
    qint32 TimeCorrection() const { return m_timeCorrection; }
    // The attribute sets that Tunnel received, as INI text.
    QStringList TunnelRequests() const { return m_tunnelRequests; }
    // The login that ChangeAuthParams set last: name, password.
    QStringList Login() const { return m_login; }
    void SetTSState(const TV730TSState& state) { m_tsState = state; }
    // The archive files that GetArchive was asked for.
    QStringList Archives() const { return m_archives; }
    QStringList ConverterForms() const { return m_converterForms; }

    // Called after a file was sent, with its controller path: a test plays
    // what the controller does with it (runs a console command file).
    std::function<void(const QString& controllerPath)> AfterSend;

    // The connection the fake reports; tests change it freely.
    quint8 AccessInterface = 2;
    quint8 AccessProtocol = 1;
    TNetConnectData Address;
    TQVMasterSettings QVMaster;
    TFTPConnection FTP;
    TProtocolSettings ProtocolSettings;
    QString LocalMirrorDir;
    QString LocalConfigFile;
    bool LocalMode = false;

    quint8 GetAccessInterface() const override { return AccessInterface; }
    quint8 GetAccessProtocol() const override { return AccessProtocol; }
    // Takes the new login when name and password match the current one,
    // else answers the authorisation error.
    int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                         const QString& newPassword) override;
    TNetConnectData GetIPAddress() const override { return Address; }
    TQVMasterSettings GetQVMasterSettings() const override { return QVMaster; }
    TFTPConnection GetFTPConnection() const override { return FTP; }
    bool GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                 bool quiet) override;
    bool SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                  bool quiet) override;
    bool CreateDir(const QString& remoteFolder, bool quiet) override;
    bool DeleteFile(const QString& remotePath, bool quiet) override;
    bool GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override;
    bool CallPlugin(const QString& request, QString& answer, int pluginNumber) override;
    // The fake keeps no local mirror: these report success and record.
    bool ReadControllerSettings() override;
    bool GetArchive(const QString& archiveFileName) override;
    QString GetLocalMirrorDir() const override { return LocalMirrorDir; }
    void SetLocalMirrorDir(const QString& folder) override { LocalMirrorDir = folder; }
    void SetProtocolSettings(const TProtocolSettings& settings) override { ProtocolSettings = settings; }
    bool ReadConfiguration() override;
    bool WriteConfiguration() override;
    int GetDateTime(TDateTime& dateTime) override;
    int SetDateTime(bool checked, TDateTime dateTime) override;
    int GetTimeCorrection(qint32& delta) override;
    int SetTimeCorrection(qint32 delta) override;
    int GetTSState(TV730TSState& state) override;
    void SetCounter(int value, bool second) override { m_counters[second ? 1 : 0] = value; }
    void AddCounter(int delta, bool second) override { m_counters[second ? 1 : 0] += delta; }
    int GetCounter(bool second) const override { return m_counters[second ? 1 : 0]; }
    // Records the export number.
    void ShowConverterForm(int exportNumber) override { m_converterForms.append(QString::number(exportNumber)); }
    bool IsLocalMode() const override { return LocalMode; }
    QString GetLocalConfigFile() const override { return LocalConfigFile; }
    // Records the request and answers 0 without a progress text: the caption
    // of a tunnel request is the facade's own affair.
    int Tunnel(TV730IniFile& attributes) override;
    int Commit() override;

private:
    // Counts the call, records the progress text unless quiet, and applies a
    // pending failure: raises, or returns false for a refusal.
    bool begin(Op op, const QString& progressText, bool quiet = false);
    QString existingFile(const QString& controllerPath) const;

    QTemporaryDir m_dir;
    std::map<Op, int> m_calls;
    // An empty entry is a refusal.
    std::map<Op, std::deque<std::function<void()>>> m_failures;
    QStringList m_progressTexts;
    TPluginHandler m_pluginHandler;
    int m_commitResult = 0;
    TDateTime m_clock;
    bool m_lastClockWriteChecked = false;
    qint32 m_timeCorrection = 0;
    QStringList m_tunnelRequests;
    QStringList m_login {QStringLiteral("root"), QStringLiteral("80637")};
    TV730TSState m_tsState;
    QStringList m_archives;
    QStringList m_converterForms;
    int m_counters[2] = {0, 0};
};
