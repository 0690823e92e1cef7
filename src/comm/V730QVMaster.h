#pragma once

#include "QvFrameCarrier.h"
#include "QvLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class Formatter;
class Source;
class TCommand;
class TFileList;
class Writer;

// The block size proposed to the controller is kept where one datagram fits:
// the library refuses less than 43 bytes, and a datagram above 65,527 bytes
// would not fit one function-69 answer (16-bit length field, 65,535-byte
// receive buffer, 8 bytes of TCP framing).
constexpr uint32_t QvMinBlockSize = 43;
constexpr uint32_t QvMaxBlockSize = 65527;
uint32_t QvBlockSize(qint32 maxPackLength);

// The ten characters of a Unix long listing for a file mode ("drwxr-xr-x").
QString QvModeText(uint32_t mode);

// The program's binding to the QV master library: one library handle, one
// command at a time, driven step by step. Each datagram the library hands out
// travels through the carrier (the Modbus master's function 69) and its
// answer goes back to the library. Lost answers are repeated up to the frame
// retry count, a failed command is started again up to the command retry
// count; the library's error texts become the program's exceptions. It reads
// the [QVMaster] settings through MainFormProtocol for every command. GUI
// thread only; the waits are the carrier's.
class TV730QVMaster
{
public:
    // The log writes "QVMasterdll.log"; its lines also reach parentLog (may be
    // null). The library is the real one unless a test gives another.
    TV730QVMaster(IQvFrameCarrier& carrier, Source* parentLog, std::unique_ptr<IQvLibrary> library = MakeQvLibrary());
    ~TV730QVMaster();
    TV730QVMaster(const TV730QVMaster&) = delete;
    TV730QVMaster& operator=(const TV730QVMaster&) = delete;

    // Result codes (ProtocolResult); most library failures raise instead.
    bool SetIoSizeLimit(uint32_t size);
    int GetDirList(const QString& remoteFolder, TFileList& list, bool filesOnly);
    int SendFile(const QString& remotePath, const QString& localPath);
    int RetrieveFile(const QString& localPath, const QString& remotePath);
    int MakeDir(const QString& remotePath);
    int DeleteFile(const QString& remotePath);
    int CallPlugin(const QString& request, QString& answer, int pluginNumber);

    // The controller link changes them around some commands.
    void SetRetryCounts(qint32 commandRetry, qint32 frameRetry);
    qint32 CommandRetryCount() const { return m_commandRetry; }
    qint32 FrameRetryCount() const { return m_frameRetry; }
    // A pause of 1 ms per engine step, off by default; a benchmark turns it
    // on to measure what the pause costs.
    void SetStepPause(bool on) { m_stepPause = on; }
    bool BlockSizeNegotiated() const { return m_blockSizeNegotiated; }
    // The last transfer's direction: 0 upload or plug-in query, 1 download.
    quint8 TransferDirection() const { return m_direction; }
    // The library's code when it last refused an answer.
    qint32 LastErrorCode() const { return m_lastErrorCode; }
    Source& Log() { return *m_logSource; }

    // Runs the current command to its end; raises what RaiseLibraryError
    // raises, and lets every exception of the carrier or the abort check pass
    // after stopping the library's command.
    void RunCommand();
    // Turns the stored error text into the program's exception.
    [[noreturn]] void RaiseLibraryError();

private:
    enum class TStep : quint8 { Prepare = 0, Start = 1, TakeFrame = 2, Exchange = 3, Answer = 4, End = 5 };

    static void onCommandStarted(int id, void* user);
    static void onCommandSendEnded(int id, void* user);
    static void onCommandFinished(int id, void* user);
    static void onCommandError(int code, const char* text, void* user);
    static void onModuleMessage(int code, const char* text, void* user);
    static void onPluginStage(int stage, const char* answerFile, void* user);

    int run(std::unique_ptr<TCommand> command);
    bool step();
    void stepStart();
    void stepTakeFrame();
    void stepExchange();
    void stepAnswer();
    void stepEnd();
    void stopCommand();
    void checkAbort();
    void handOnEvents();
    bool compression() const;
    bool negotiateBlockSize();

    bool m_blockSizeNegotiated = false;
    std::unique_ptr<IQvLibrary> m_library;
    quint8 m_direction = 0;     // 0 upload or plug-in, 1 download
    qint32 m_pluginStage = -1;  // -1 while no plug-in answer is pending
    QStringList m_pluginAnswers;
    qint32 m_lastErrorCode = 0;
    IQvFrameCarrier& m_carrier;
    TStep m_state = TStep::Prepare;
    TStep m_afterExchange = TStep::TakeFrame;
    qint32 m_commandAttemptsLeft = 0;
    qint32 m_frameAttemptsLeft = 0;
    qint32 m_commandRetry = 0;
    qint32 m_frameRetry = 0;
    qint32 m_result = 0;
    std::unique_ptr<TCommand> m_command;
    std::unique_ptr<Formatter> m_logFormatter;
    std::unique_ptr<Writer> m_logWriter;
    std::unique_ptr<Source> m_logSource;
    QString m_errorText;

    // What the library's callbacks report during the current attempt.
    bool m_started = false;
    bool m_sendEnded = false;
    bool m_finished = false;
    bool m_error = false;
    // The datagram in flight, copied at once: the library's own copy lasts
    // only until the next call into it.
    QByteArray m_frame;
    bool m_stepPause = false;
};
