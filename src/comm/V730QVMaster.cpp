/*
 * Runs file, folder and plug-in operations as command objects driven by a small state machine:
 * run() takes the command and RunCommand() repeats step() until the End step. A datagram goes from
 * the library into m_frame, through the carrier, and back to the library from the same buffer. The
 * callbacks only log and leave flags, texts and the plug-in stage behind, from which the steps
 * decide whether to go on or end. Transfers, listings and plug-in queries agree on a block size
 * first, and stopping a command drops that agreement. A failure with a stored error text becomes
 * an exception, one without it a result code.
 */
#include "V730QVMaster.h"

#include "Cp1251.h"
#include "DateUtils.h"
#include "FSFileList.h"
#include "FileUtils.h"
#include "Global.h"
#include "Globalv.h"
#include "LocalWait.h"
#include "V730Exception.h"
#include "V730QVCommands.h"
#include "uFormatter.h"
#include "uSource.h"
#include "uWriter.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <limits>

namespace {

// Larger than any limit, so the library keeps to its own largest datagram
// until the controller agrees on a block size.
constexpr uint32_t InitDatagramSize = 99993;
// Caps the bytes copied from one datagram. It lies above QvMaxBlockSize (65,527), so a datagram of
// an agreed size is copied whole.
constexpr int FrameBufferSize = 65536;
constexpr quint32 DirectoryAttribute = 16;
// The file type is a number in the top four bits, not a set of flags: 0x4000 and 0xC000 share a
// bit, so the masked value must be compared whole. Mode 0x81A4 gives 0x8000, a regular file.
constexpr quint32 ModeTypeMask = 0xF000;
constexpr quint32 ModeDirectory = 0x4000;
constexpr quint32 ModeRegular = 0x8000;

const QString AccessDeniedText = QStringLiteral("Доступ для данного пользователя запрещен");
const QString WriteProtectedText = QStringLiteral("Изменение конфигурации невозможно (включена аппаратная защита).");

TQVMasterSettings qvSettings()
{
    // Read anew on each call, so a changed setting counts from the next command on; without the
    // main form the defaults of the structure apply.
    return MainFormProtocol ? MainFormProtocol->GetQVMasterSettings() : TQVMasterSettings{};
}

// Local paths are names of this system's file system; remote ones are the
// controller's Windows-1251 names.
QByteArray localName(const QString& path)
{
    return QFile::encodeName(path);
}

// Removes the temporary files of a plug-in query on every way out.
class TTempFiles
{
public:
    explicit TTempFiles(std::initializer_list<QString> names) : m_names(names) {}
    ~TTempFiles()
    {
        // CallPlugin hands its names over before it checks them, so a name that could not be made
        // arrives here empty.
        for (const QString& name : m_names)
            if (!name.isEmpty())
                QFile::remove(name);
    }
    TTempFiles(const TTempFiles&) = delete;
    TTempFiles& operator=(const TTempFiles&) = delete;

private:
    QStringList m_names;
};

} // namespace

uint32_t QvBlockSize(qint32 maxPackLength)
{
    // The comparison is made in signed 64 bits, so a negative setting ends at the lower limit
    // instead of wrapping to a huge unsigned value: -1 gives 43, 1000 stays 1000, 70000 gives
    // 65527.
    return uint32_t(std::clamp<qint64>(maxPackLength, QvMinBlockSize, QvMaxBlockSize));
}

// Place 0 shows the type, places 1 to 9 the rights of owner, group and others. Mode 0x41ED has
// type 0x4000 and right bits 0x1ED, which gives "drwxr-xr-x".
QString QvModeText(uint32_t mode)
{
    QString text(10, u'-');
    switch (mode & ModeTypeMask) {
    case ModeDirectory: text[0] = u'd'; break;
    case ModeRegular: text[0] = u'-'; break;
    case 0x1000: text[0] = u'p'; break;
    case 0x2000: text[0] = u'c'; break;
    case 0x6000: text[0] = u'b'; break;
    case 0xC000: text[0] = u's'; break;
    default: text[0] = u'?'; break;
    }
    static const char16_t letters[3] = {u'r', u'w', u'x'};
    // Bit 0 tests 0x100 (the owner's read right) and bit 8 tests 0x001 (the others' execute
    // right); the remainder by 3 picks the letter. 0x1A4 sets places 1, 2, 4 and 7: "rw-r--r--".
    for (int bit = 0; bit < 9; ++bit)
        if (mode & (0x100u >> bit))
            text[1 + bit] = letters[bit % 3];
    // The special bits share the execute places: lower case when the execute
    // bit is set too.
    const auto special = [&](int place, uint32_t flag, QChar withExec, QChar withoutExec) {
        // Reads the execute place as the loop above left it, so it must run after that loop. Mode
        // 0x89ED becomes "-rwsr-xr-x", while 0x89A4, without the execute bit, becomes
        // "-rwSr--r--".
        if (mode & flag)
            text[place] = text[place] == u'-' ? withoutExec : withExec;
    };
    special(3, 0x800, u's', u'S');
    special(6, 0x400, u's', u'S');
    special(9, 0x200, u't', u'T');
    return text;
}

// The carrier is kept by reference and must outlive this object; the library is owned.
TV730QVMaster::TV730QVMaster(IQvFrameCarrier& carrier, Source* parentLog, std::unique_ptr<IQvLibrary> library)
    : m_library(std::move(library)), m_carrier(carrier)
{
    m_logFormatter = std::make_unique<Formatter>();
    m_logWriter = std::make_unique<Writer>(QStringLiteral("QVMasterdll.log"), *m_logFormatter);
    m_logSource = std::make_unique<Source>(QStringLiteral("V730.QVMasterdll"), m_logWriter.get());
    m_logSource->SetLevel(LogLevelInherited);
    m_logSource->SetParent(parentLog);
    m_logSource->Info(QStringLiteral("Старт работы логгера."));

    // Both retry counts are taken from the settings once, here, and then change only through
    // SetRetryCounts, unlike compression and block size, which are read again for the operations
    // that use them.
    m_commandRetry = qvSettings().CmdRetry;
    m_frameRetry = MainFormUI ? MainFormUI->GetProtocolSettings().RetryCount : TProtocolSettings{}.RetryCount;
    m_frame.reserve(FrameBufferSize);
    // The callbacks write to m_logSource, so the log has to exist before the library learns of
    // them. The library gets this object's address as their user pointer.
    m_library->Init(&onCommandStarted, &onCommandSendEnded, &onCommandFinished, &onCommandError, &onModuleMessage,
                    this, InitDatagramSize);
}

TV730QVMaster::~TV730QVMaster()
{
    // The command was built on a reference to the library, so it goes first. The log is taken down
    // in the reverse order of its making, since the source was given the writer and the writer the
    // formatter.
    m_command.reset();
    m_logSource.reset();
    m_logWriter.reset();
    m_logFormatter.reset();
    m_library->Done();
}

void TV730QVMaster::SetRetryCounts(qint32 commandRetry, qint32 frameRetry)
{
    // The command count takes effect when the next command is prepared, the frame count at the
    // next successful Execute. A command count of zero or less makes a command fail without being
    // executed.
    m_commandRetry = commandRetry;
    m_frameRetry = frameRetry;
}

// ---- Callbacks of the library -------------------------------------------

void TV730QVMaster::onCommandStarted(int id, void* user)
{
    auto* self = static_cast<TV730QVMaster*>(user);
    self->m_logSource->Info(QStringLiteral("CommandStart with id %1").arg(id));
    self->m_started = true;
}

void TV730QVMaster::onCommandSendEnded(int id, void* user)
{
    auto* self = static_cast<TV730QVMaster*>(user);
    self->m_logSource->Info(QStringLiteral("CommandSendEnd with id %1").arg(id));
    self->m_sendEnded = true;
}

void TV730QVMaster::onCommandFinished(int id, void* user)
{
    auto* self = static_cast<TV730QVMaster*>(user);
    self->m_logSource->Info(QStringLiteral("CommandFinished with id %1").arg(id));
    self->m_finished = true;
}

void TV730QVMaster::onCommandError(int code, const char* text, void* user)
{
    // Codes of zero or below are not taken as errors: they leave neither a flag nor a log line.
    if (code <= 0)
        return;
    auto* self = static_cast<TV730QVMaster*>(user);
    const QString message = Decode1251(text ? text : "");
    self->m_logSource->Info(QStringLiteral("CommandError with id %1; Message: %2").arg(code).arg(message));
    // The first message of an attempt is kept, because RaiseLibraryError picks the exception by
    // its text; later ones reach only the log.
    if (self->m_errorText.isEmpty())
        self->m_errorText = message;
    // Set even when the text is empty: stepEnd then still turns the command into a failure, which
    // RunCommand returns as a code instead of raising.
    self->m_error = true;
}

void TV730QVMaster::onModuleMessage(int, const char* text, void* user)
{
    auto* self = static_cast<TV730QVMaster*>(user);
    self->m_logSource->Info(QStringLiteral("QV Module Message: ") + Decode1251(text ? text : ""));
}

void TV730QVMaster::onPluginStage(int stage, const char* answerFile, void* user)
{
    auto* self = static_cast<TV730QVMaster*>(user);
    const QString fileName = QFile::decodeName(answerFile ? answerFile : "");
    // stepAnswer looks at this value: stage 0 ends the command there, even without a finished
    // callback.
    self->m_pluginStage = stage;
    // The library appends every stage to the one answer file, so the file read
    // at the final stage holds the whole answer.
    if (stage == 0 || stage == 2) {
        QString text;
        LoadTextFromFile(fileName, text);
        self->m_pluginAnswers.append(text);
    }
    self->m_logSource->Info(QStringLiteral("QV OnPluginAnswer: stage=%1, answerFile \"%2\"").arg(stage).arg(fileName));
}

// ---- The engine ---------------------------------------------------------

void TV730QVMaster::RunCommand()
{
    m_errorText.clear();
    try {
        bool over = false;
        while (!over) {
            // Each step, the last one included, is followed by the abort check, so an abort
            // noticed after the End step still raises although the command itself is over.
            over = step();
            checkAbort();
            handOnEvents();
        }
    } catch (...) {
        // An exception skips stepEnd, so the library's command is stopped here before the
        // exception goes on to the caller.
        m_library->Stop();
        throw;
    }
    // Without a text the code alone goes back to the caller. This is how spent attempts and the
    // carrier's user abort end; refused access and write protection store a text and raise.
    if (m_result != 0 && !m_errorText.isEmpty())
        RaiseLibraryError();
}

bool TV730QVMaster::step()
{
    // One call does one step. The usual round is TakeFrame, Exchange, Answer and back to
    // TakeFrame; a lost answer returns from Exchange to TakeFrame, a failed attempt to Start.
    switch (m_state) {
    case TStep::Prepare:
        // Filled here and not in Start, because every repeated attempt passes through Start and
        // must count down from the same total.
        m_commandAttemptsLeft = m_commandRetry;
        m_state = TStep::Start;
        return false;
    case TStep::Start:
        stepStart();
        return false;
    case TStep::TakeFrame:
        stepTakeFrame();
        return false;
    case TStep::Exchange:
        stepExchange();
        return false;
    case TStep::Answer:
        stepAnswer();
        return false;
    case TStep::End:
        stepEnd();
        return true;
    }
    // Reached only with a state outside the enumeration; the command then fails through the End
    // step instead of looping.
    m_result = ProtocolResult::QVCommandFailed;
    m_state = TStep::End;
    return false;
}

void TV730QVMaster::stepStart()
{
    m_started = m_sendEnded = m_finished = m_error = false;
    m_result = ProtocolResult::Ok;
    m_afterExchange = TStep::TakeFrame;
    m_frame.clear();
    if (MainFormProtocol) {
        MainFormProtocol->SetCounter(0, false);
        MainFormProtocol->SetCounter(0, true);
    }
    // What went wrong in a stopped attempt is in the log: a repeated attempt
    // ends with its own error text, and spent attempts with the operation's
    // own error rather than the library's words for a damaged datagram.
    m_errorText.clear();
    // Tested before the count goes down, so a retry count of 3 allows three calls of Execute,
    // logged as 3, 2 and 1; the fourth entry ends the command with no error text.
    if (m_commandAttemptsLeft <= 0) {
        m_result = ProtocolResult::QVCommandFailed;
        m_state = TStep::End;
        return;
    }
    m_logSource->Info(QStringLiteral("Попытка выполнить команду номер - %1").arg(m_commandAttemptsLeft));
    --m_commandAttemptsLeft;
    if (m_command->Execute()) {
        // The one place that refills the frame attempts, so all datagrams of one command attempt
        // share them.
        m_frameAttemptsLeft = m_frameRetry;
        m_state = TStep::TakeFrame;
        return;
    }
    const QString reason = Decode1251(m_library->GetLastErrorMsg());
    m_logSource->Error(reason);
    if (!m_library->IsBusy())
        m_logSource->Error(reason);
    // The state stays at Start, so the next step tries again until the command attempts are spent.
    stopCommand();
}

void TV730QVMaster::stepTakeFrame()
{
    // With a frame retry count of 3, the third lost answer leaves 0 and the next entry here
    // abandons the attempt. The command then begins anew, at the cost of one command attempt.
    if (m_frameAttemptsLeft <= 0) {
        stopCommand();
        m_state = TStep::Start;
        return;
    }
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // After a lost answer the library is asked again rather than m_frame sent once more, as the
    // carrier may have changed that buffer.
    const int taken = m_library->GetFrameToSend(data, length);
    if (taken != 0) {
        m_logSource->Error(QStringLiteral("Команда не выполнена, данных нет - код: %1 %2")
                               .arg(taken)
                               .arg(Decode1251(m_library->GetLastErrorMsg())));
        stopCommand();
        m_state = TStep::Start;
        return;
    }
    m_frame = QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min<uint32_t>(length, FrameBufferSize)));
    m_afterExchange = TStep::Answer;
    m_state = TStep::Exchange;
    if (m_sendEnded) {
        m_sendEnded = false;
        m_logSource->Info(QStringLiteral("Пришло подтверждение выполнения команды."));
    }
}

void TV730QVMaster::stepExchange()
{
    // m_frame goes in as the request and, after Ok, holds the answer that stepAnswer passes to the
    // library.
    switch (m_carrier.Tunnel(m_frame, 0)) {
    case TunnelStatus::Ok:
        m_state = m_afterExchange;
        return;
    case TunnelStatus::UserAbort:
        // No text is stored, so the operation returns this code; an abort noticed by checkAbort
        // raises an exception instead.
        m_result = ProtocolResult::UserAbort;
        m_logSource->Error(QStringLiteral("Пользователь прекратил обмен."));
        m_state = TStep::End;
        return;
    case TunnelStatus::AccessDenied:
        // A refusal goes straight to End without using further attempts. The stored text makes
        // RunCommand raise; for this code RaiseLibraryError goes by the result, not by the text.
        m_result = ProtocolResult::AccessDenied;
        m_errorText = AccessDeniedText;
        m_logSource->Error(QStringLiteral("Отказано в доступе (низкий уровнь доступа у текущего пользователя)."));
        m_state = TStep::End;
        return;
    case TunnelStatus::WriteProtected:
        m_result = ProtocolResult::WriteProtected;
        m_errorText = WriteProtectedText;
        m_logSource->Error(WriteProtectedText);
        m_state = TStep::End;
        return;
    default:
        m_logSource->Error(QStringLiteral("Ошибка получения фрейма."));
        // Only the frame count drops here; the command itself goes on until that count is spent.
        --m_frameAttemptsLeft;
        m_state = TStep::TakeFrame;
        return;
    }
}

void TV730QVMaster::stepAnswer()
{
    // The callbacks may have reported the end before this answer is handed over; the answer is
    // then dropped unprocessed.
    if (m_finished || m_pluginStage == 0) {
        m_finished = false;
        m_state = TStep::End;
        return;
    }
    if (m_library->ProcessInputFrame(reinterpret_cast<const uint8_t*>(m_frame.constData()), uint32_t(m_frame.size()))) {
        // The library reports a failure that the controller answered with
        // through the error callback alone, without finishing the command:
        // the command is over, and starting it again would only repeat the
        // controller's answer.
        m_state = m_finished || m_error ? TStep::End : TStep::TakeFrame;
        m_finished = false;
        return;
    }
    // The library refused the answer. Its code is read before the stop and kept for
    // LastErrorCode(), then the whole command starts again.
    m_lastErrorCode = m_library->GetLastError();
    stopCommand();
    m_state = TStep::Start;
}

void TV730QVMaster::stepEnd()
{
    // A command that succeeded is not stopped, which keeps the agreed block size for the next
    // operation. An error reported by callback alone still has the result Ok at this point and
    // gets its failure code here, without which RunCommand would not raise.
    if (m_result != ProtocolResult::Ok) {
        stopCommand();
    } else if (m_error) {
        m_error = false;
        stopCommand();
        m_result = ProtocolResult::QVCommandFailed;
    }
    m_state = TStep::Prepare;
}

void TV730QVMaster::stopCommand()
{
    m_library->Stop();
    // A stop ends the agreement, so the next operation that needs a block size proposes it again.
    m_blockSizeNegotiated = false;
}

void TV730QVMaster::checkAbort()
{
    if (MainFormUI && MainFormUI->CheckAbort())
        throw EVX730AbortUserExcetion();
}

void TV730QVMaster::handOnEvents()
{
    // Event handlers run here in the middle of a command, while m_command and m_state are in use,
    // so none of them may start another operation on this object.
    QCoreApplication::processEvents();
    // The condition is never true, so the 1 ms deadline alone ends the wait.
    if (m_stepPause)
        TLocalWait(QDeadlineTimer(1)).Until([] { return false; });
}

void TV730QVMaster::RaiseLibraryError()
{
    // Access is decided by the result code, before the text is searched for the library's wording.
    if (m_result == ProtocolResult::AccessDenied)
        throw EVX730AccessDenied(m_errorText);
    // The search heeds letter case; leaving out the first letter of the last phrase lets it match
    // both "No such file or" and "no such file or". These phrases are tested before "unsupported"
    // and win if a text holds both.
    if (m_errorText.contains(u"not a regular") || m_errorText.contains(u"not found")
        || m_errorText.contains(u"o such file or"))
        throw EVX730FileNotExistsExcetion(QStringLiteral("Файл не найден."));
    if (!m_errorText.contains(u"unsupported"))
        throw EVX730Excetion(m_errorText);
    throw EVX730UnsupportedFunction(QStringLiteral("Функция не поддерживается"));
}

// ---- Operations ---------------------------------------------------------

int TV730QVMaster::run(std::unique_ptr<TCommand> command)
{
    // An exception leaves the state at the step where it arose, so each command sets it back
    // before starting.
    m_state = TStep::Prepare;
    m_command = std::move(command);
    // Frees the command on return and on an exception alike, so no finished command stays behind
    // in m_command.
    struct TRelease
    {
        std::unique_ptr<TCommand>& command;
        ~TRelease() { command.reset(); }
    } release{m_command};
    RunCommand();
    return m_result;
}

bool TV730QVMaster::compression() const
{
    return qvSettings().Compression;
}

bool TV730QVMaster::SetIoSizeLimit(uint32_t size)
{
    // An agreed size stays in force until a command is stopped; calls in between return at once,
    // whatever size they name.
    if (m_blockSizeNegotiated)
        return true;
    m_logSource->Info(QStringLiteral("Устанавливаем размер блока данных: %1").arg(size));
    // Assigned after the run, because a stopped attempt inside it clears the flag even when a
    // later attempt succeeds. If run() raises, the flag keeps the value the stop gave it.
    m_blockSizeNegotiated = run(std::make_unique<TCommandSetLimitSize>(*m_library, size)) == ProtocolResult::Ok;
    return m_blockSizeNegotiated;
}

bool TV730QVMaster::negotiateBlockSize()
{
    return SetIoSizeLimit(QvBlockSize(qvSettings().MaxPackLength));
}

int TV730QVMaster::GetDirList(const QString& remoteFolder, TFileList& list, bool filesOnly)
{
    if (remoteFolder.isEmpty())
        return ProtocolResult::CopyError;
    if (!negotiateBlockSize())
        return ProtocolResult::WriteError;
    m_logSource->Info(QStringLiteral("Берем список файлов в папке: ") + remoteFolder);
    const int result = run(std::make_unique<TCommandGetDirList>(*m_library, compression(), Encode1251(remoteFolder)));
    // Spent attempts are a read error, which the facade reports; its own
    // code would end the listing without a word.
    if (result == ProtocolResult::QVCommandFailed)
        return ProtocolResult::ReadError;
    if (result != ProtocolResult::Ok)
        return result;
    // The entries are read from the library only after the command has ended well, beginning with
    // the first.
    m_library->RewindDirList();
    QByteArray name;
    uint32_t mode = 0, uid = 0, gid = 0;
    uint64_t time = 0, size = 0;
    while (m_library->GetDirListItem(name, mode, uid, gid, time, size)) {
        // Keeps regular files only: folders, links, devices and entries of unknown type are passed
        // over.
        if (filesOnly && (mode & ModeTypeMask) != ModeRegular)
            continue;
        TFileInfo info;
        info.Name = Decode1251(name);
        // A size beyond the signed range is cut to its maximum, so it can't turn negative.
        info.Size = qint64(std::min<uint64_t>(size, uint64_t(std::numeric_limits<qint64>::max())));
        // The time comes in seconds and is scaled to microseconds. Values above 9,223,372,036,854
        // would overflow the product, so they, like zero, leave LastWriteTime at its default.
        if (time > 0 && time <= uint64_t(std::numeric_limits<qint64>::max() / 1000000))
            info.LastWriteTime = UnixMicroToDateTime(qint64(time) * 1000000);
        info.AttrText = QStringLiteral(" %1 %2:%3").arg(QvModeText(mode)).arg(uid).arg(gid);
        if ((mode & ModeTypeMask) == ModeDirectory)
            info.Attributes = DirectoryAttribute;
        // The list is not emptied first; entries it already holds are the caller's concern.
        list.AddCopy(info);
    }
    return ProtocolResult::Ok;
}

int TV730QVMaster::SendFile(const QString& remotePath, const QString& localPath)
{
    if (remotePath.isEmpty() || localPath.isEmpty())
        return ProtocolResult::CopyError;
    if (!negotiateBlockSize())
        return ProtocolResult::WriteError;
    m_logSource->Info(QStringLiteral("Копируем файл из ") + localPath + QStringLiteral(" в ") + remotePath);
    m_direction = 0;
    // Source comes before destination, so the local name is first here and second in RetrieveFile;
    // each is encoded for the system it belongs to.
    const int result = run(std::make_unique<TCommandSendFilePart>(*m_library, compression(), localName(localPath),
                                                                  Encode1251(remotePath), WholeFileOffset,
                                                                  WholeFileSize));
    // Spent attempts come back without a text and are reported as a write error, other codes
    // unchanged.
    return result == ProtocolResult::QVCommandFailed ? ProtocolResult::WriteError : result;
}

int TV730QVMaster::RetrieveFile(const QString& localPath, const QString& remotePath)
{
    if (remotePath.isEmpty() || localPath.isEmpty())
        return ProtocolResult::CopyError;
    if (!negotiateBlockSize())
        return m_result == ProtocolResult::AccessDenied ? ProtocolResult::AccessDenied : ProtocolResult::ReadError;
    m_logSource->Info(QStringLiteral("Копируем файл из ") + remotePath + QStringLiteral(" в ") + localPath);
    m_direction = 1;
    const int result = run(std::make_unique<TCommandRetrFilePart>(*m_library, compression(), Encode1251(remotePath),
                                                                  localName(localPath), WholeFileOffset,
                                                                  WholeFileSize));
    return result == ProtocolResult::QVCommandFailed ? ProtocolResult::ReadError : result;
}

int TV730QVMaster::MakeDir(const QString& remotePath)
{
    if (remotePath.isEmpty())
        return ProtocolResult::CopyError;
    // Making a folder, like deleting a file, goes ahead without agreeing on a block size.
    m_logSource->Info(QStringLiteral("Создаем директорию ") + remotePath);
    const int result = run(std::make_unique<TCommandCreateDir>(*m_library, Encode1251(remotePath)));
    return result == ProtocolResult::QVCommandFailed ? ProtocolResult::ReadError : result;
}

int TV730QVMaster::DeleteFile(const QString& remotePath)
{
    if (remotePath.isEmpty())
        return ProtocolResult::CopyError;
    m_logSource->Info(QStringLiteral("Удаляем файл ") + remotePath);
    const int result = run(std::make_unique<TCommandDeleteFile>(*m_library, Encode1251(remotePath)));
    return result == ProtocolResult::QVCommandFailed ? ProtocolResult::ReadError : result;
}

int TV730QVMaster::CallPlugin(const QString& request, QString& answer, int pluginNumber)
{
    m_pluginAnswers.clear();
    // The block size command below also passes through stepAnswer, where a stage of 0 would end it
    // at once.
    m_pluginStage = -1;
    const QString requestFile = MakeTempFileName(QStringLiteral("req"));
    const QString answerFile = MakeTempFileName(QStringLiteral("ans"));
    // Stands before the checks, so if only one of the two files could be made, or the request
    // could not be saved, what exists is still removed.
    const TTempFiles cleanup{requestFile, answerFile};
    if (requestFile.isEmpty() || answerFile.isEmpty() || !SaveTextToFile(requestFile, request, false, false))
        return ProtocolResult::CopyError;
    if (!negotiateBlockSize())
        return ProtocolResult::WriteError;
    m_logSource->Info(QStringLiteral("Запись плагина №%1, запрос: %2, ответ: %3")
                          .arg(pluginNumber)
                          .arg(requestFile, answerFile));
    m_direction = 0;
    // A stage left from a query that an exception ended would end the next
    // command at its first answer.
    struct TPluginScope
    {
        TV730QVMaster& self;
        ~TPluginScope()
        {
            self.m_pluginAnswers.clear();
            self.m_pluginStage = -1;
        }
    } scope{*this};
    const int result = run(std::make_unique<TCommandCallPlugin>(*m_library, compression(), uint32_t(pluginNumber),
                                                                localName(requestFile), localName(answerFile),
                                                                &onPluginStage, this));
    // Each stored text gets a line end, the last one too: "A" and "B" give "A\r\nB\r\n", and no
    // text gives an empty answer. The caller's string stays untouched when the query raises or
    // returns earlier.
    answer.clear();
    for (const QString& entry : std::as_const(m_pluginAnswers))
        answer += entry + QStringLiteral("\r\n");
    return result == ProtocolResult::QVCommandFailed ? ProtocolResult::WriteError : result;
}
