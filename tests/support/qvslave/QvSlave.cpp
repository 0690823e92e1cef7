/*
 * Turns each master datagram into at most one reply. OnDatagram decodes and filters, then onQuery,
 * onNext or onAckV0 takes over by the datagram's kind. Query pieces gather in m_query until END,
 * when answerStream parses and executes them and cutAnswer fills m_answer with finished datagrams
 * for NEXT and ACK v0 to fetch. m_phase decides which of these requests fit, and a valid START
 * resets the exchange from any phase. Replies leave through send, which spends the armed datagram
 * faults; rejections bypass it and spend none.
 */
#include "QvSlave.h"

#include <algorithm>
#include <cerrno>
#include <utility>

TQvSlave::TQvSlave(const std::filesystem::path& root, TQvSlaveOptions options)
    : m_options(options), m_commands(root)
{
}

std::optional<TQvBytes> TQvSlave::OnDatagram(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    m_lastRejection = TQvRejection::None;
    if (IsQvAckV0(bytes))
        return onAckV0();
    TQvDatagram datagram;
    if (const TQvRejection why = DecodeQvDatagram(bytes, datagram); why != TQvRejection::None)
        return reject(why);
    if (datagram.version != 0 && datagram.version != 2)
        return reject(TQvRejection::BadVersion);
    if (!(datagram.flags & QvFlagQuery))
        return reject(TQvRejection::NotQuery);
    if (datagram.flags & QvFlagNext)
        return onNext(datagram);
    // Must come before onQuery: a repeated one-datagram query carries START and would run its
    // command again, and a repeated later piece would fail the sequence check.
    if (!m_lastQuery.empty() && std::ranges::equal(bytes, m_lastQuery))
        return send(m_lastReply);
    return onQuery(datagram, bytes);
}

void TQvSlave::ArmDatagramFault(TQvDatagramFault fault, unsigned skip)
{
    m_datagramFaults.push_back({fault, skip});
}

void TQvSlave::ArmFrameFaults(TQvFrameFaults faults)
{
    m_frameFaults = std::move(faults);
}

void TQvSlave::SetPluginScript(uint32_t pluginId, std::vector<TQvPluginStage> stages)
{
    m_commands.Plugins().SetScript(pluginId, std::move(stages));
}

std::optional<TQvBytes> TQvSlave::LastPluginRequest(uint32_t pluginId) const
{
    return m_commands.Plugins().LastRequest(pluginId);
}

size_t TQvSlave::AnswerDatagramSize() const
{
    // The lower bound leaves one byte of payload per datagram; with no room at all the loop in
    // cutAnswer would not advance.
    return std::clamp<size_t>(std::min<size_t>(m_options.answerDatagramSize, m_commands.IoSizeLimit()),
                              QvHeaderSize + 1, QvMaxDatagramSize);
}

std::optional<TQvBytes> TQvSlave::onQuery(const TQvDatagram& datagram, std::span<const uint8_t> bytes)
{
    if (datagram.flags & QvFlagStart) {
        if (datagram.sequence != 0)
            return reject(TQvRejection::WrongSequence);
        m_session = datagram.session;
        m_query.clear();
        m_answer.clear();
        m_phase = TPhase::Query;
    } else {
        if (m_phase != TPhase::Query)
            return reject(TQvRejection::NoExchange);
        if (datagram.session != m_session)
            return reject(TQvRejection::WrongSession);
        // The sequence number is a byte offset: after pieces of 100 and 50 bytes, 150 is accepted.
        // A mismatch leaves m_query as it was, so the right piece can still follow.
        if (datagram.sequence != m_query.size())
            return reject(TQvRejection::WrongSequence);
    }
    QvPutBytes(m_query, datagram.data);

    TQvBytes reply;
    if (datagram.flags & QvFlagEnd) {
        answerQuery();
        reply = m_answer.front();
        m_nextAnswer = 1;
        m_phase = TPhase::Answer;
    } else if (m_options.version == 0) {
        reply = QvAckV0();
    } else {
        reply = EncodeQvDatagram(m_session, uint32_t(m_query.size()), 0, m_options.version, {});
    }
    m_lastQuery.assign(bytes.begin(), bytes.end());
    // Stored as built, because send alters its own copy; a repetition then goes out without the
    // earlier fault.
    m_lastReply = reply;
    return send(std::move(reply));
}

std::optional<TQvBytes> TQvSlave::onNext(const TQvDatagram& datagram)
{
    if (m_phase != TPhase::Answer)
        return reject(TQvRejection::NoExchange);
    if (datagram.session != m_session)
        return reject(TQvRejection::WrongSession);
    const auto found = std::ranges::find_if(
        m_answer, [&](const TQvBytes& answer) { return QvGetU32(answer.data() + 2) == datagram.sequence; });
    if (found == m_answer.end())
        return reject(TQvRejection::WrongSequence);
    // An ACK v0 carries on after the datagram fetched here. Sent datagrams stay in m_answer, so
    // the same NEXT can be served again.
    m_nextAnswer = size_t(found - m_answer.begin()) + 1;
    return send(*found);
}

std::optional<TQvBytes> TQvSlave::onAckV0()
{
    if (m_phase != TPhase::Answer || m_nextAnswer >= m_answer.size())
        return reject(TQvRejection::NoExchange);
    return send(m_answer[m_nextAnswer++]);
}

std::optional<TQvBytes> TQvSlave::reject(TQvRejection why)
{
    m_lastRejection = why;
    return std::nullopt;
}

std::optional<TQvBytes> TQvSlave::send(TQvBytes datagram)
{
    bool drop = false;
    bool badCrc = false;
    bool wrongSession = false;
    bool wrongSequence = false;
    // Every armed fault counts down with each datagram sent: skip 2 lets two pass and hits the
    // third. Faults due together are all erased, even when Drop wins or an ACK v0 is too short to
    // change.
    for (auto armed = m_datagramFaults.begin(); armed != m_datagramFaults.end();) {
        if (armed->skip > 0) {
            --armed->skip;
            ++armed;
            continue;
        }
        switch (armed->fault) {
        case TQvDatagramFault::Drop: drop = true; break;
        case TQvDatagramFault::BadCrc16: badCrc = true; break;
        case TQvDatagramFault::WrongSession: wrongSession = true; break;
        case TQvDatagramFault::WrongSequence: wrongSequence = true; break;
        }
        armed = m_datagramFaults.erase(armed);
    }
    if (drop)
        return std::nullopt;
    // Only a datagram whose header a fault changes needs sealing again.
    if (datagram.size() >= QvHeaderSize && (wrongSession || wrongSequence || badCrc)) {
        if (wrongSession)
            QvSetU16(datagram, 0, uint16_t(QvGetU16(datagram.data()) + 1));
        if (wrongSequence)
            QvSetU32(datagram, 2, QvGetU32(datagram.data() + 2) + 1);
        SealQvDatagram(datagram);
        // Damaged after sealing, which would otherwise put a matching CRC back.
        if (badCrc)
            datagram[8] ^= 0xFF;
    }
    return datagram;
}

void TQvSlave::answerQuery()
{
    // Read first, because answerStream empties m_frameFaults.
    const size_t restartAfter = m_frameFaults ? m_frameFaults->restartAfter : 0;
    const TQvBytes stream = answerStream();
    m_answer.clear();
    auto sequence = uint32_t(m_query.size());
    // With a 40-byte query and restartAfter 10, the partial frame is numbered from 40 and the
    // whole one from 50. The limit of size - 1 keeps the first run incomplete.
    if (restartAfter > 0)
        cutAnswer(std::span(stream).first(std::min(restartAfter, stream.size() - 1)), sequence, false);
    cutAnswer(stream, sequence, true);
}

TQvBytes TQvSlave::answerStream()
{
    TQvQueryFrame query;
    const TQvFrameError error = ParseQvQueryFrame(m_query, query);
    const std::optional<TQvFrameFaults> faults = std::exchange(m_frameFaults, std::nullopt);
    ++m_processedQueries;

    TQvAnswerFrame answer;
    if (faults && faults->status)
        answer = QvStatusAnswer(query, *faults->status, faults->message);
    else if (error == TQvFrameError::TooLarge)
        answer = QvStatusAnswer(query, EFBIG);
    else if (error != TQvFrameError::None)
        answer = QvStatusAnswer(query, EBADMSG);
    else
        answer = m_commands.Execute(query);
    if (faults && faults->answerType)
        answer.type = *faults->answerType;

    TQvBytes stream = BuildQvAnswerFrame(answer, m_options.dataChunkSize);
    if (faults) {
        // Flipped before the trailing bytes go on, while the last byte is still the suffix's.
        if (faults->badCrc32)
            stream.back() ^= 0xFF;
        QvPutBytes(stream, faults->trailingBytes);
    }
    return stream;
}

void TQvSlave::cutAnswer(std::span<const uint8_t> stream, uint32_t& sequence, bool last)
{
    // Taken after the command has run, so a newly accepted I/O size already limits the answer to
    // that very query.
    const size_t room = AnswerDatagramSize() - QvHeaderSize;
    // With room 10, a 25-byte stream starting at sequence 40 becomes pieces of 10, 10 and 5 bytes
    // numbered 40, 50 and 60.
    for (size_t at = 0; at < stream.size(); at += room) {
        const auto piece = stream.subspan(at, std::min(room, stream.size() - at));
        uint8_t flags = at == 0 ? QvFlagStart : 0;
        if (last && at + piece.size() == stream.size())
            flags |= QvFlagEnd;
        m_answer.push_back(EncodeQvDatagram(m_session, sequence, flags, m_options.version, piece));
        sequence += uint32_t(piece.size());
    }
}
