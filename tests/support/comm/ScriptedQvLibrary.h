#pragma once

#include "QvLibrary.h"

#include <QStringList>

#include <deque>
#include <vector>

// The QV library played by a script, for the binding's exact sequences of
// calls, refusals and callbacks. Every call is recorded in Calls by name, with
// its arguments where they matter ("CmdDeleteFile /a", "Stop"). A command
// started with Execute exchanges FramesPerCommand datagrams; the answer to the
// last one runs the command-error callback (when ErrorText is set) and then
// the command-finished callback, with the command's code.
class TScriptedQvLibrary final : public IQvLibrary
{
public:
    struct TEntry
    {
        QByteArray name;
        uint32_t mode = 0x81A4;
        uint32_t uid = 0;
        uint32_t gid = 0;
        uint64_t time = 0;
        uint64_t size = 0;
    };

    QStringList Calls;
    // Whether the next command starts are accepted, one per start; accepted
    // when empty.
    std::deque<bool> Accept;
    // Whether the next answers are accepted, one per answer; accepted when
    // empty.
    std::deque<bool> AcceptAnswers;
    int FramesPerCommand = 1;
    QByteArray ErrorText;
    // Reported through the command-error callback for every refused answer,
    // as the library reports a refused datagram; nothing when empty.
    QByteArray RefusalText;
    QByteArray LastErrorMsg = "OK";
    int LastError = 0;
    bool Busy = false;
    std::vector<TEntry> Entries;
    // Plug-in stages the answers report, one per answer of a plug-in query,
    // before the last answer finishes it; the answer file gets StageText
    // appended at each stage.
    std::deque<int> PluginStages;
    QByteArray StageText;
    // Set by SetCompressionEnabled.
    bool Compression = true;

    bool Init(QvCommandCallback started, QvCommandCallback sendEnded, QvCommandCallback finished,
              QvTextCallback error, QvTextCallback message, void* user, uint32_t maxDatagramSize) override;
    void Done() override { Calls.append(QStringLiteral("Done")); }
    bool SetCompressionEnabled(bool enabled) override;
    bool CmdSetIoSizeLimit(uint32_t size) override;
    bool CmdMkDir(const QByteArray& remotePath) override;
    bool CmdDeleteFile(const QByteArray& remotePath) override;
    bool CmdGetDirList(const QByteArray& remotePath) override;
    bool CmdSendFilePart(const QByteArray& localPath, const QByteArray& remotePath, uint64_t offset,
                         uint64_t size) override;
    bool CmdRetrFilePart(const QByteArray& remotePath, const QByteArray& localPath, uint64_t offset,
                         uint64_t size) override;
    bool CmdCallPlugin(uint32_t pluginId, const QByteArray& requestPath, const QByteArray& answerPath,
                       QvPluginStageCallback stage, void* stageUser) override;
    int GetFrameToSend(const uint8_t*& data, uint32_t& length) override;
    bool ProcessInputFrame(const uint8_t* data, uint32_t length) override;
    bool IsBusy() override { return Busy; }
    void Stop() override;
    int GetLastError() override { return LastError; }
    QByteArray GetLastErrorMsg() override { return LastErrorMsg; }
    void RewindDirList() override;
    bool GetDirListItem(QByteArray& name, uint32_t& mode, uint32_t& uid, uint32_t& gid, uint64_t& time,
                        uint64_t& size) override;

    // The callbacks as the binding gave them.
    void FireModuleMessage(int code, const char* text);
    void FireError(int code, const char* text);

private:
    bool start(const QString& call, int code);
    bool startTransfer(const char* call, const QByteArray& from, const QByteArray& to, uint64_t offset, uint64_t size,
                       int code);

    QvCommandCallback m_finished = nullptr;
    QvTextCallback m_error = nullptr;
    QvTextCallback m_message = nullptr;
    void* m_user = nullptr;
    int m_command = 0;  // code of the running command, 0 without one
    int m_framesLeft = 0;
    QByteArray m_frame;
    size_t m_entry = 0;
    QvPluginStageCallback m_stage = nullptr;
    void* m_stageUser = nullptr;
    QByteArray m_answerPath;
};
