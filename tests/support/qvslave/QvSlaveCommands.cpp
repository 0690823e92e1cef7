/*
 * Carries out parsed query frames. Execute picks a handler by command code; the handler reads its
 * options through TQvReader, which must end exactly at the last byte, then works on the folder,
 * the plug-in scripts or the I/O size limit. Failures come back as ordinary answers whose status
 * is an errno value, built by QvStatusAnswer. The accepted I/O size, the refused reads and the
 * plug-in state outlive a single query, so earlier calls can change later answers.
 */
#include "QvSlaveCommands.h"

#include "QvSlaveDatagram.h"

#include <algorithm>
#include <cerrno>

namespace {

enum TCommandCode : uint8_t {
    kPing = 1,
    kDirList = 3,
    kDeleteFile = 4,
    kDownloadFile = 7,
    kSendFile = 8,
    kIoSize = 12,
    kPluginQuery = 13,
};

// Set on the query's type to form the answer's: DirList, 3, is answered as 0x83.
constexpr uint8_t kAnswerBit = 0x80;
constexpr uint32_t kSmallestIoSize = QvHeaderSize + 1;

uint8_t answerCompression(const TQvQueryFrame& query)
{
    // Any value other than 1 is answered uncompressed, with 0, not echoed.
    return query.compression == 1 ? 1 : 0;
}

TQvAnswerFrame success(const TQvQueryFrame& query)
{
    // The empty text is passed on purpose: the two-argument form would send "Success" as the
    // message.
    return QvStatusAnswer(query, 0, std::string());
}

// The single path that DirList and DeleteFile carry.
bool readPathOnly(const TQvQueryFrame& query, std::string& path)
{
    TQvReader reader(query.options);
    return reader.String(path) && reader.AtEnd();
}

// Offset, size and path of DownloadFile and SendFile.
bool readTransferOptions(const TQvQueryFrame& query, uint64_t& offset, uint64_t& size, std::string& path)
{
    TQvReader reader(query.options);
    return reader.U64(offset) && reader.U64(size) && reader.String(path) && reader.AtEnd();
}

// The fixed fields take 28 bytes and the name its length plus 3, so an entry named "abc" is 34
// bytes long. The order of the calls is the wire layout.
TQvBytes encodeEntry(const TQvDirEntry& entry)
{
    TQvBytes out;
    QvPutU32(out, entry.mode);
    QvPutU32(out, entry.uid);
    QvPutU32(out, entry.gid);
    QvPutU64(out, entry.time);
    QvPutU64(out, entry.size);
    QvPutString(out, entry.name);
    return out;
}

} // namespace

std::string QvStatusText(uint32_t status)
{
    switch (status) {
    case 0: return "Success";
    case ENOENT: return "No such file or directory";
    case EIO: return "Input/output error";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case ENOTDIR: return "Not a directory";
    case EISDIR: return "Is a directory";
    case EINVAL: return "Invalid argument";
    case EFBIG: return "File too large";
    case ENOSPC: return "No space left on device";
    case ENAMETOOLONG: return "File name too long";
    case ENOSYS: return "Function not implemented";
    case ELOOP: return "Too many levels of symbolic links";
    case EBADMSG: return "Bad message";
    default: return "Unknown error " + std::to_string(status);
    }
}

// The options are the status as a u32 and then the message, so ENOENT with its standard text takes
// 4 + 2 + 25 + 1 = 32 bytes. Callers may append further options or data to the result.
TQvAnswerFrame QvStatusAnswer(const TQvQueryFrame& query, uint32_t status, const std::string& message)
{
    TQvAnswerFrame answer;
    answer.type = uint8_t(query.type | kAnswerBit);
    answer.compression = answerCompression(query);
    QvPutU32(answer.options, status);
    QvPutString(answer.options, message);
    return answer;
}

TQvAnswerFrame QvStatusAnswer(const TQvQueryFrame& query, uint32_t status)
{
    return QvStatusAnswer(query, status, QvStatusText(status));
}

TQvSlaveCommands::TQvSlaveCommands(const std::filesystem::path& root)
    : m_files(root), m_ioSizeLimit(QvMaxDatagramSize)
{
}

TQvAnswerFrame TQvSlaveCommands::Execute(const TQvQueryFrame& query)
{
    switch (query.type) {
    case kPing: {
        // The answer to a ping is a bare prefix: no options, no data.
        TQvAnswerFrame answer;
        answer.type = uint8_t(kPing | kAnswerBit);
        answer.compression = answerCompression(query);
        return answer;
    }
    case kDirList: return dirList(query);
    case kDeleteFile: return deleteFile(query);
    case kDownloadFile: return downloadFile(query);
    case kSendFile: return sendFile(query);
    case kIoSize: return reconcileIoSize(query);
    case kPluginQuery: return pluginQuery(query);
    default: return QvStatusAnswer(query, ENOSYS, "unsupported command");
    }
}

TQvAnswerFrame TQvSlaveCommands::dirList(const TQvQueryFrame& query) const
{
    std::string path;
    if (!readPathOnly(query, path))
        return QvStatusAnswer(query, EINVAL);
    std::vector<TQvDirEntry> entries;
    if (const int error = m_files.List(path, entries))
        return QvStatusAnswer(query, uint32_t(error));
    TQvAnswerFrame answer = success(query);
    // Set even when the folder is empty, so the answer then has a data part without entries.
    answer.hasData = true;
    answer.chunkPerPiece = true;
    for (const TQvDirEntry& entry : entries)
        answer.pieces.push_back(encodeEntry(entry));
    return answer;
}

TQvAnswerFrame TQvSlaveCommands::deleteFile(const TQvQueryFrame& query) const
{
    std::string path;
    if (!readPathOnly(query, path))
        return QvStatusAnswer(query, EINVAL);
    if (const int error = m_files.Remove(path))
        return QvStatusAnswer(query, uint32_t(error));
    return success(query);
}

TQvAnswerFrame TQvSlaveCommands::downloadFile(const TQvQueryFrame& query) const
{
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string path;
    if (!readTransferOptions(query, offset, size, path))
        return QvStatusAnswer(query, EINVAL);
    // Looked up before the file is touched, with the path exactly as the master sent it, so a
    // refusal applies whether or not the file exists.
    if (const auto refused = m_refusedReads.find(path); refused != m_refusedReads.end())
        return QvStatusAnswer(query, refused->second);
    TQvBytes bytes;
    if (const int error = m_files.Read(path, offset, size, bytes))
        return QvStatusAnswer(query, uint32_t(error));
    TQvAnswerFrame answer = success(query);
    answer.hasData = true;
    answer.pieces.push_back(std::move(bytes));
    return answer;
}

TQvAnswerFrame TQvSlaveCommands::sendFile(const TQvQueryFrame& query) const
{
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string path;
    if (!readTransferOptions(query, offset, size, path))
        return QvStatusAnswer(query, EINVAL);
    // Compared before writing, so a mismatch, such as 99 bytes for an announced 100, gives EIO and
    // leaves the file as it was.
    if (query.data.size() != size)
        return QvStatusAnswer(query, EIO);
    if (const int error = m_files.Write(path, offset, query.data))
        return QvStatusAnswer(query, uint32_t(error));
    return success(query);
}

TQvAnswerFrame TQvSlaveCommands::reconcileIoSize(const TQvQueryFrame& query)
{
    TQvReader reader(query.options);
    uint32_t limit = 0;
    // A limit of 12 would hold a header and no payload, so it gets EINVAL and the previous limit
    // stays in force. A limit of 100,000 is accepted but stored as QvMaxDatagramSize. Each
    // accepted query replaces the limit, so it can rise again.
    if (!reader.U32(limit) || !reader.AtEnd() || limit < kSmallestIoSize)
        return QvStatusAnswer(query, EINVAL);
    m_ioSizeLimit = std::min<uint32_t>(limit, QvMaxDatagramSize);
    return success(query);
}

TQvAnswerFrame TQvSlaveCommands::pluginQuery(const TQvQueryFrame& query)
{
    TQvReader reader(query.options);
    uint32_t pluginId = 0;
    uint32_t requestStage = 0;
    if (!reader.U32(pluginId) || !reader.U32(requestStage) || !reader.AtEnd())
        return QvStatusAnswer(query, EINVAL);
    TQvPluginStage stage;
    // An error here means that no stage was obtained, so the answer has neither plug-in id nor
    // stage number.
    if (const int error = m_plugins.Query(pluginId, requestStage, query.data, stage))
        return QvStatusAnswer(query, uint32_t(error));
    // A stage that reports a failure of its own still sends its id and stage number after the
    // message, but its data is left out. With an empty message the options take 4 + 3 + 4 + 4 = 15
    // bytes.
    TQvAnswerFrame answer = QvStatusAnswer(query, stage.status, stage.message);
    QvPutU32(answer.options, pluginId);
    QvPutU32(answer.options, stage.stage);
    if (stage.status == 0) {
        answer.hasData = true;
        answer.pieces.push_back(std::move(stage.data));
    }
    return answer;
}
