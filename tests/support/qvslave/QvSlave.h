#pragma once

#include "QvSlaveCommands.h"
#include "QvSlaveDatagram.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The controller side of the QV file-transfer protocol, in process, for
// end-to-end tests of the master library: it takes the master's datagrams and
// gives back the controller's, over a local folder that plays the
// controller's file system (see TQvSlaveFileSystem and TQvSlaveCommands).
//
// The transport interface is the single call OnDatagram: hand it each
// datagram exactly as the master sent it and carry back what it returns; an
// empty result means the controller keeps silent (a rejected datagram or a
// dropped answer), and the master is expected to repeat its datagram.
//
// Exchange, from the controller's side:
// - A query datagram with START opens a new query (its session id is echoed
//   in every answer, its sequence number must be 0); the following ones must
//   carry that session and the sequence number of the next query byte.
// - Each query datagram without END is acknowledged: by version 2 with an
//   empty datagram whose sequence number is that of the query byte after it,
//   by version 0 with the two zero bytes of an ACK v0.
// - The datagram with END completes the query frame, which is then carried
//   out; its answer frame is cut into datagrams of at most
//   AnswerDatagramSize() bytes, numbered on from the length of the query
//   (the sequence is not reset for the answer), START on the first and END
//   on the last. The first is the reply to the END datagram; the others are
//   handed out for a NEXT datagram carrying their sequence number, or in
//   turn for each ACK v0.
// - A datagram identical to the last query datagram accepted is answered with
//   the same reply again, without carrying anything out twice: that is how
//   the master repeats a datagram whose answer was lost. A lost ACK v0 answer
//   cannot be recovered this way; it could not be on a version-0 controller
//   either.
// - A datagram that is shorter than 12 bytes (other than an ACK v0), whose
//   size field or CRC-16 is wrong, whose version is neither 0 nor 2, whose
//   QUERY flag is clear, or that does not fit the exchange in progress is
//   ignored; LastRejection() tells why.
// - A query frame that is truncated or whose CRC-32 or data length is wrong
//   is answered with status EBADMSG, "Bad message"; one that inflates to more
//   than QvMaxInflatedQuery with EFBIG.

struct TQvSlaveOptions
{
    // 2, or 0 to play an old controller that acknowledges with ACK v0.
    uint8_t version = 2;
    // Largest answer datagram, header included: 13 to 65,535. An accepted
    // I/O size query lowers it further.
    size_t answerDatagramSize = QvMaxDatagramSize;
    // Chunk size for file and plug-in data: 1 to 65,535 (directory entries
    // always travel one per chunk).
    size_t dataChunkSize = QvMaxChunkSize;
};

// Faults of the next datagram the slave sends (acknowledgement or answer),
// applied to that transmission only: a repetition goes out sound. Only Drop
// affects an ACK v0.
enum class TQvDatagramFault {
    Drop,          // nothing is sent
    BadCrc16,      // the CRC-16 field does not match
    WrongSession,  // session id + 1, CRC-16 correct
    WrongSequence, // sequence number + 1, CRC-16 correct
};

// Faults of the next answer frame; a repetition repeats them, since the
// frame is built once.
struct TQvFrameFaults
{
    bool badCrc32 = false;                 // the suffix's CRC-32 is off in its last byte
    std::optional<uint8_t> answerType;     // this type in the prefix instead of code + 0x80
    std::optional<uint32_t> status;        // answered with this status and message
    std::string message;                   // instead of carrying out the command
    TQvBytes trailingBytes;                // sent after the suffix
    // When not 0: this many bytes of the frame go out first, then the whole
    // frame from a datagram that carries START again.
    size_t restartAfter = 0;
};

class TQvSlave
{
public:
    // root must exist; it is the controller's "/".
    explicit TQvSlave(const std::filesystem::path& root, TQvSlaveOptions options = {});

    std::optional<TQvBytes> OnDatagram(const uint8_t* data, size_t size);

    // skip: how many sent datagrams to let pass first.
    void ArmDatagramFault(TQvDatagramFault fault, unsigned skip = 0);
    void ArmFrameFaults(TQvFrameFaults faults);

    void SetPluginScript(uint32_t pluginId, std::vector<TQvPluginStage> stages);
    // A file the controller will not give: its downloads get the status.
    void RefuseReading(const std::string& remotePath, uint32_t status) { m_commands.RefuseReading(remotePath, status); }
    std::optional<TQvBytes> LastPluginRequest(uint32_t pluginId) const;

    TQvRejection LastRejection() const { return m_lastRejection; }
    // Query frames carried out (or refused) so far; a repeated query does not count.
    unsigned ProcessedQueries() const { return m_processedQueries; }
    size_t AnswerDatagramSize() const;

private:
    enum class TPhase { Idle, Query, Answer };

    struct TArmedFault
    {
        TQvDatagramFault fault;
        unsigned skip;
    };

    std::optional<TQvBytes> onQuery(const TQvDatagram& datagram, std::span<const uint8_t> bytes);
    std::optional<TQvBytes> onNext(const TQvDatagram& datagram);
    std::optional<TQvBytes> onAckV0();
    std::optional<TQvBytes> reject(TQvRejection why);
    std::optional<TQvBytes> send(TQvBytes datagram);
    void answerQuery();
    TQvBytes answerStream();
    void cutAnswer(std::span<const uint8_t> stream, uint32_t& sequence, bool last);

    TQvSlaveOptions m_options;
    TQvSlaveCommands m_commands;
    TPhase m_phase = TPhase::Idle;
    uint16_t m_session = 0;
    TQvBytes m_query;
    std::vector<TQvBytes> m_answer;
    size_t m_nextAnswer = 0;
    TQvBytes m_lastQuery;
    TQvBytes m_lastReply;
    std::vector<TArmedFault> m_datagramFaults;
    std::optional<TQvFrameFaults> m_frameFaults;
    TQvRejection m_lastRejection = TQvRejection::None;
    unsigned m_processedQueries = 0;
};
