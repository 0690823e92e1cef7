#pragma once

#include "Global.h"
#include "ModbusTCPRTU.h"
#include "ProtocolTunnel.h"
#include "V730QVMaster.h"

#include <memory>

class Formatter;
class Source;
class TLinkFactory;
class Writer;

// The link to a controller reached over Modbus (RTU, TCP, TCP with CRC): the
// files travel through the QV binding inside function 69, the clock,
// correction, TS state and login through the Modbus master, the tunnel line
// beside the Modbus framing. It also knows the controller's own file tree:
// where the descriptor and the archives live, which folders make up the
// configuration, and how the console command file is sent. Its log is
// "QV.log". GUI thread only.
class TV730QVController final : public IProtocolInterface
{
public:
    // The controller's descriptor and the name that makes an upload a batch
    // of console commands (letter case counts).
    static const QString kDescriptorPath;
    static const QString kConsoleFileName;

    TV730QVController();
    ~TV730QVController() override;
    TV730QVController(const TV730QVController&) = delete;
    TV730QVController& operator=(const TV730QVController&) = delete;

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

    // The binding, whose retry counts and pace tests and the benchmark look at.
    TV730QVMaster& QVMaster() { return m_master; }

private:
    // Logs the completion line of an operation begun with start: start +
    // verb + "удачно."/"неудачно.", and hands the code on.
    int completed(const QString& start, const QString& verb, int code);
    // One upload; the retry counts are those of the settings afterwards,
    // whatever the upload did.
    int upload(const QString& remotePath, const QString& localPath);
    void reloadRetryCounts();
    int fetchDescriptor();
    int readFolder(int folderCode);
    int sendFolder(int folderCode);
    int readConfiguration();
    int writeConfiguration();

    std::unique_ptr<Formatter> m_logFormatter;
    std::unique_ptr<Writer> m_logWriter;
    std::unique_ptr<Source> m_log;
    TModbusTCPRTU m_modbus;
    TV730QVMaster m_master;
    TProtocolTunnel m_tunnel;
};

// Makes the link the factory's choice for access protocols 0, 1 and 3.
void RegisterQVControllerLink(TLinkFactory& factory);
