/*
 * Drives a TQvSlave in memory, one datagram at a time, and checks its replies and what happens to
 * the files below its root. feed passes one encoded datagram in and returns the reply, if there is
 * one; TMiniMaster builds a whole exchange on it, sending query pieces and then pulling answer
 * pieces until END. Tests about repeats, refusals and faults feed datagrams by hand, because the
 * master would report those replies as failures. Sequence numbers count bytes: they start at 0
 * with the query and run on through the answer. The last test replays exchanges computed by an
 * external script.
 */
#include "QvSlave.h"

#include "QvSlaveTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace QvTest;
using TChunks = std::vector<TQvBytes>;

namespace {

// Writes two lower-case digits per byte, high half first, so 0xA5 becomes "a5". The reference test
// compares this text directly, so the letter case matters.
std::string hex(const TQvBytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads two digits at a time and ignores an odd digit at the end: "abc" gives the single byte
// 0xab.
TQvBytes fromHex(const std::string& text)
{
    TQvBytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// An empty result means that the slave sends nothing; LastRejection then tells a refused datagram
// from a reply lost to an armed fault.
std::optional<TQvBytes> feed(TQvSlave& slave, const TQvBytes& datagram)
{
    return slave.OnDatagram(datagram.data(), datagram.size());
}

// A decoding error is recorded but does not stop the test, so the caller goes on with whatever was
// decoded. Replies that are meant to be damaged go through DecodeQvDatagram directly instead.
TQvDatagram decoded(const TQvBytes& bytes)
{
    TQvDatagram datagram;
    EXPECT_EQ(DecodeQvDatagram(bytes, datagram), TQvRejection::None);
    return datagram;
}

// The master's side of the exchange, as far as these tests need it: cuts a
// query frame into datagrams, checks each acknowledgement, pulls the answer
// datagrams and joins their data. Failures are reported to GoogleTest.
class TMiniMaster
{
public:
    // querySize counts the header too, so it must be larger than QvHeaderSize: an equal value
    // leaves no room and the sending loop would not advance, and a smaller one wraps around.
    explicit TMiniMaster(TQvSlave& slave, size_t querySize = QvMaxDatagramSize)
        : m_slave(slave), m_room(querySize - QvHeaderSize)
    {
    }

    // When RunRaw gives up early, the stream is empty or cut short and the parsed answer normally
    // keeps complete == false.
    TAnswer Run(const TQvBytes& query)
    {
        const TQvBytes stream = RunRaw(query);
        return ParseAnswer(stream);
    }

    // Returns the joined answer stream unparsed, for tests that compare bytes. The query must not
    // be empty: the first loop would send nothing and leave no reply for the second loop to read.
    TQvBytes RunRaw(const TQvBytes& query)
    {
        // A new session for each run keeps the slave from taking an equal query for a repeat,
        // which it would answer without running it again.
        ++m_session;
        m_answerDatagrams.clear();
        uint32_t sequence = 0;
        bool peerV0 = false;
        std::optional<TQvBytes> reply;
        // Cuts the query into pieces of m_room bytes. With a room of 31, a query of 100 bytes goes
        // out at 0, 31, 62 and 93, the last piece holding 7 bytes.
        for (size_t at = 0; at < query.size(); at += m_room) {
            // A query that fills its last piece exactly gets END on that piece, so no empty
            // datagram follows; EmptyEndDatagramClosesQuery covers the other way.
            const bool last = at + m_room >= query.size();
            const uint8_t flags = QvFlagQuery | (at == 0 ? QvFlagStart : 0) | (last ? QvFlagEnd : 0);
            const TQvBytes piece(query.begin() + at, query.begin() + std::min(query.size(), at + m_room));
            // The first datagram goes out as version 2, since the peer's version is not known yet;
            // after an ACK v0 the rest follow as version 0.
            reply = feed(m_slave, EncodeQvDatagram(m_session, sequence, flags, at == 0 || !peerV0 ? 2 : 0, piece));
            // From here on sequence is the offset of the next byte to send, which is the value the
            // acknowledgement must carry.
            sequence += uint32_t(piece.size());
            if (!reply) {
                ADD_FAILURE() << "no reply to the query datagram at " << at;
                return {};
            }
            // The reply to the END datagram is already the first answer datagram, so it must not
            // be checked as an acknowledgement.
            if (last)
                break;
            // An ACK v0 names neither session nor sequence, so there is nothing to compare; it
            // only shows which version the peer speaks.
            if (IsQvAckV0(*reply)) {
                peerV0 = true;
                continue;
            }
            const TQvDatagram ack = decoded(*reply);
            EXPECT_EQ(ack.session, m_session);
            EXPECT_EQ(ack.sequence, sequence);
            EXPECT_EQ(ack.flags, 0);
            EXPECT_TRUE(ack.data.empty());
        }
        TQvBytes answer;
        // Starts with the reply left over from the query loop. sequence is not reset, so the first
        // answer datagram must carry the query's length.
        for (;;) {
            m_answerDatagrams.push_back(*reply);
            const TQvDatagram datagram = decoded(*reply);
            EXPECT_EQ(datagram.session, m_session);
            EXPECT_EQ(datagram.sequence, sequence);
            // START belongs to the first answer datagram alone; an answer restarted on purpose
            // would fail here.
            EXPECT_EQ(bool(datagram.flags & QvFlagStart), m_answerDatagrams.size() == 1);
            QvPutBytes(answer, datagram.data);
            sequence += uint32_t(datagram.data.size());
            if (datagram.flags & QvFlagEnd)
                return answer;
            // A request for more names the next byte wanted, while a version-0 peer is asked with
            // a bare ACK v0. A query that fits one datagram brings no acknowledgement, so peerV0
            // stays false for it.
            reply = feed(m_slave, peerV0 ? QvAckV0() : EncodeQvDatagram(m_session, sequence, QvFlagQuery | QvFlagNext, 2, {}));
            if (!reply) {
                ADD_FAILURE() << "no answer datagram at " << sequence;
                return answer;
            }
        }
    }

    // Holds the encoded datagrams, headers included, of the latest run; the next run clears them,
    // also behind a reference taken earlier.
    const std::vector<TQvBytes>& AnswerDatagrams() const { return m_answerDatagrams; }
    uint16_t Session() const { return m_session; }

private:
    // Not owned: the slave must outlive the master.
    TQvSlave& m_slave;
    // Data bytes per query datagram, header not counted.
    size_t m_room;
    uint16_t m_session = 0;
    std::vector<TQvBytes> m_answerDatagrams;
};

using QvSlaveFixture = TQvTreeFixture;

// Command 4 deletes; the answer carries the same code with the top bit set, 0x84.
TQvBytes deleteQuery(const std::string& path)
{
    return QueryFrame(4, PathOptions(path));
}

TQvBytes listQuery(const std::string& path)
{
    return QueryFrame(3, PathOptions(path));
}

} // namespace

// Uses one slave and one master for three exchanges in a row, so it also shows that a finished
// answer does not block the next query.
TEST_F(QvSlaveFixture, AnswersPingListingAndMissingDelete)
{
    TQvSlave slave(m_root);
    TMiniMaster master(slave);

    const TAnswer ping = master.Run(QueryFrame(1, {}));
    EXPECT_TRUE(ping.complete && ping.crcOk);
    EXPECT_EQ(ping.type, 0x81);
    EXPECT_TRUE(ping.options.empty());

    const TAnswer listing = master.Run(listQuery("/dir"));
    EXPECT_TRUE(listing.crcOk);
    EXPECT_EQ(listing.status, 0u);
    ASSERT_EQ(listing.chunks.size(), 3u);
    // The name is cut out of the entry: it starts at byte 30 and stops before the last byte.
    EXPECT_EQ(std::string(listing.chunks[0].begin() + 30, listing.chunks[0].end() - 1), "a.txt");

    const TAnswer missing = master.Run(deleteQuery("/dir/missing.txt"));
    EXPECT_TRUE(missing.crcOk);
    EXPECT_EQ(missing.type, 0x84);
    EXPECT_EQ(missing.status, uint32_t(ENOENT));
    EXPECT_EQ(missing.message, "No such file or directory");
    // The refused delete counts as processed too: it was run and failed, unlike a datagram that is
    // rejected.
    EXPECT_EQ(slave.ProcessedQueries(), 3u);
}

TEST_F(QvSlaveFixture, AnswerSequenceRunsOnFromQueryAndHonoursDatagramSize)
{
    // At most 43 bytes per datagram, header included, which forces the listing into several
    // pieces.
    TQvSlave slave(m_root, {2, 43, QvMaxChunkSize});
    TMiniMaster master(slave);
    const TQvBytes query = listQuery("/dir");
    const TAnswer listing = master.Run(query);
    EXPECT_TRUE(listing.crcOk);
    EXPECT_EQ(listing.chunks.size(), 3u);
    const auto& datagrams = master.AnswerDatagrams();
    ASSERT_GT(datagrams.size(), 3u);
    // The query took the offsets from 0 to size - 1, so the answer's first byte has the offset
    // size.
    EXPECT_EQ(decoded(datagrams.front()).sequence, query.size());
    for (size_t i = 0; i < datagrams.size(); ++i) {
        EXPECT_LE(datagrams[i].size(), 43u);
        // Byte 11 is 0x10 from a version-2 slave and 0x00 from a version-0 one, see
        // VersionZeroPeer.
        EXPECT_EQ(datagrams[i][11], 0x10);
        EXPECT_EQ(bool(datagrams[i][10] & QvFlagEnd), i + 1 == datagrams.size());
        EXPECT_FALSE(datagrams[i][10] & QvFlagQuery);
    }
}

// The size in force is the smaller of the configured one and the one sent with command 12: 100 and
// 50 give 50, then 100 and 1000 give 100.
TEST_F(QvSlaveFixture, IoSizeLowersAnswerDatagrams)
{
    TQvSlave slave(m_root, {2, 100, QvMaxChunkSize});
    EXPECT_EQ(slave.AnswerDatagramSize(), 100u);
    TMiniMaster master(slave);
    TQvBytes limit;
    QvPutU32(limit, 50);
    EXPECT_EQ(master.Run(QueryFrame(12, limit)).status, 0u);
    EXPECT_EQ(slave.AnswerDatagramSize(), 50u);
    master.Run(listQuery("/dir"));
    for (const TQvBytes& datagram : master.AnswerDatagrams())
        EXPECT_LE(datagram.size(), 50u);
    // Overwrites the same four option bytes; appending would make the options longer.
    QvSetU32(limit, 0, 1000);
    master.Run(QueryFrame(12, limit));
    EXPECT_EQ(slave.AnswerDatagramSize(), 100u); // the configured size still bounds it

    // A configured size of 5 could not hold even the header, so it is raised to 13: 12 header
    // bytes and one data byte, enough for an answer to advance.
    EXPECT_EQ(TQvSlave(m_root, {2, 5, 1}).AnswerDatagramSize(), 13u);
}

TEST_F(QvSlaveFixture, UploadIsAcknowledgedDatagramByDatagram)
{
    TQvSlave slave(m_root);
    // Datagrams of 43 bytes spread the 500 data bytes over many pieces, and RunRaw checks the
    // acknowledgement of each piece before the last.
    TMiniMaster master(slave, 43);
    const std::string data(500, 'q');
    const TQvBytes bytes(data.begin(), data.end());
    const TAnswer answer = master.Run(QueryFrame(8, TransferOptions(0, bytes.size(), "/dir/up.txt"), TChunks {bytes}));
    EXPECT_EQ(answer.status, 0u);
    EXPECT_EQ(FileText("dir/up.txt"), data);
}

TEST_F(QvSlaveFixture, EmptyEndDatagramClosesQuery)
{
    // A query frame that ends exactly at the end of a datagram's room is
    // closed by one more datagram without data.
    TQvSlave slave(m_root);
    const TQvBytes ping = QueryFrame(1, {});
    // The frame is whole but END is missing, so the slave has to acknowledge it and wait instead
    // of answering.
    const auto ack = feed(slave, EncodeQvDatagram(2, 0, QvFlagQuery | QvFlagStart, 2, ping));
    ASSERT_TRUE(ack);
    EXPECT_EQ(decoded(*ack).sequence, ping.size());
    // Continues at 18, the length of the ping frame. It adds no bytes, so the answer starts at 18
    // as well.
    const auto answer = feed(slave, EncodeQvDatagram(2, uint32_t(ping.size()), QvFlagQuery | QvFlagEnd, 2, {}));
    ASSERT_TRUE(answer);
    const TQvDatagram datagram = decoded(*answer);
    EXPECT_EQ(datagram.sequence, ping.size());
    EXPECT_EQ(datagram.flags, QvFlagStart | QvFlagEnd);
    EXPECT_EQ(ParseAnswer(TQvBytes(datagram.data.begin(), datagram.data.end())).type, 0x81);
}

TEST_F(QvSlaveFixture, RepeatedQueryIsAnsweredIdenticallyAndRunOnce)
{
    TQvSlave slave(m_root);
    const TQvBytes stream = deleteQuery("/dir/a.txt");
    const TQvBytes datagram = EncodeQvDatagram(1, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2, stream);
    // The fault loses the reply, not the query: the file is gone afterwards although nothing came
    // back, and no rejection is recorded.
    slave.ArmDatagramFault(TQvDatagramFault::Drop);
    EXPECT_EQ(feed(slave, datagram), std::nullopt);
    EXPECT_EQ(slave.LastRejection(), TQvRejection::None);
    EXPECT_FALSE(fs::exists(m_root / "dir" / "a.txt"));

    // This is what a master does after a timeout. Running the delete again would report ENOENT, so
    // the status 0 checked below shows that the first answer was kept and sent again.
    const std::optional<TQvBytes> first = feed(slave, datagram);
    ASSERT_TRUE(first);
    const std::optional<TQvBytes> second = feed(slave, datagram);
    EXPECT_EQ(first, second);
    EXPECT_EQ(slave.ProcessedQueries(), 1u);
    const TQvDatagram answer = decoded(*first);
    EXPECT_EQ(ParseAnswer(TQvBytes(answer.data.begin(), answer.data.end())).status, 0u);

    // A repeated datagram in the middle of a query is acknowledged again and
    // its bytes are not taken twice.
    const TQvBytes upload = QueryFrame(8, TransferOptions(0, 3, "/dir/r.txt"), TChunks {{'a', 'b', 'c'}});
    // The cut at 10 lies inside the frame, so the slave cannot finish the query with the first
    // part.
    const TQvBytes head(upload.begin(), upload.begin() + 10);
    const TQvBytes tail(upload.begin() + 10, upload.end());
    const TQvBytes part1 = EncodeQvDatagram(2, 0, QvFlagQuery | QvFlagStart, 2, head);
    const auto ack = feed(slave, part1);
    ASSERT_TRUE(ack);
    EXPECT_EQ(feed(slave, part1), ack);
    // Still continues at 10 after the repeat; had the ten bytes been taken twice, the slave would
    // expect 20 and the frame would be broken.
    const auto end = feed(slave, EncodeQvDatagram(2, 10, QvFlagQuery | QvFlagEnd, 2, tail));
    ASSERT_TRUE(end);
    const TQvDatagram endAnswer = decoded(*end);
    EXPECT_EQ(endAnswer.sequence, upload.size());
    EXPECT_EQ(ParseAnswer(TQvBytes(endAnswer.data.begin(), endAnswer.data.end())).status, 0u);
    EXPECT_EQ(fs::file_size(m_root / "dir" / "r.txt"), 3u);
}

TEST_F(QvSlaveFixture, NextIsServedBySequence)
{
    TQvSlave slave(m_root, {2, 40, QvMaxChunkSize});
    TMiniMaster master(slave);
    master.Run(listQuery("/dir"));
    const auto& datagrams = master.AnswerDatagrams();
    ASSERT_GE(datagrams.size(), 3u);
    const uint16_t session = master.Session();
    // A NEXT for an answer datagram already handed out gets it again.
    const uint32_t second = decoded(datagrams[1]).sequence;
    // The sequence of a NEXT names the first byte of the wanted datagram, so the earlier datagram
    // comes back byte for byte, although the answer was already pulled to its end.
    EXPECT_EQ(feed(slave, EncodeQvDatagram(session, second, QvFlagQuery | QvFlagNext, 2, {})), datagrams[1]);
    // One byte further lies inside a datagram and not at its start, so nothing is served.
    EXPECT_EQ(feed(slave, EncodeQvDatagram(session, second + 1, QvFlagQuery | QvFlagNext, 2, {})), std::nullopt);
    EXPECT_EQ(slave.LastRejection(), TQvRejection::WrongSequence);
    EXPECT_EQ(feed(slave, EncodeQvDatagram(session + 1, second, QvFlagQuery | QvFlagNext, 2, {})), std::nullopt);
    EXPECT_EQ(slave.LastRejection(), TQvRejection::WrongSession);
}

TEST_F(QvSlaveFixture, VersionZeroPeer)
{
    TQvSlave slave(m_root, {0, 30, QvMaxChunkSize});
    // Size 20 leaves 8 data bytes, so the query needs several datagrams. That matters: the master
    // learns of version 0 from an acknowledgement, and a query in one piece would bring none.
    TMiniMaster master(slave, 20);
    const TAnswer listing = master.Run(listQuery("/dir"));
    EXPECT_TRUE(listing.crcOk);
    EXPECT_EQ(listing.chunks.size(), 3u);
    for (const TQvBytes& datagram : master.AnswerDatagrams())
        EXPECT_EQ(datagram[11], 0x00);
    // The answer is complete: one more ACK v0 has nothing to pull.
    EXPECT_EQ(feed(slave, QvAckV0()), std::nullopt);
    EXPECT_EQ(slave.LastRejection(), TQvRejection::NoExchange);

    // A version-2 slave serves an ACK v0 as a request for the next datagram.
    TQvSlave modern(m_root, {2, 30, QvMaxChunkSize});
    const TQvBytes query = listQuery("/dir");
    const auto first = feed(modern, EncodeQvDatagram(1, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2, query));
    ASSERT_TRUE(first);
    const auto next = feed(modern, QvAckV0());
    ASSERT_TRUE(next);
    // The first answer datagram of 30 bytes carried 18 data bytes after its 12-byte header, so the
    // second one starts 18 further on.
    EXPECT_EQ(decoded(*next).sequence, query.size() + 18);
}

// Sends the same ping twice per fault: the first reply must show the fault, the second must be
// sound, and the query must have run once.
TEST_F(QvSlaveFixture, DatagramFaultsHitOneTransmission)
{
    struct Case
    {
        TQvDatagramFault fault;
        const char* name;
    };
    const Case cases[] = {
        {TQvDatagramFault::Drop, "drop"},
        {TQvDatagramFault::BadCrc16, "CRC-16"},
        {TQvDatagramFault::WrongSession, "session"},
        {TQvDatagramFault::WrongSequence, "sequence"},
    };
    const TQvBytes ping = EncodeQvDatagram(4, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2, QueryFrame(1, {}));
    for (const Case& c : cases) {
        // A new slave per case keeps the query count and the stored answer of one case out of the
        // next.
        TQvSlave slave(m_root);
        slave.ArmDatagramFault(c.fault);
        const std::optional<TQvBytes> faulty = feed(slave, ping);
        const std::optional<TQvBytes> sound = feed(slave, ping);
        ASSERT_TRUE(sound) << c.name;
        TQvDatagram good = decoded(*sound);
        EXPECT_EQ(good.session, 4) << c.name;
        // The ping frame is 18 bytes long: 2 for type and compression, 4 for the options length, 8
        // for the data length and 4 for the CRC.
        EXPECT_EQ(good.sequence, 18u) << c.name;
        if (c.fault == TQvDatagramFault::Drop) {
            EXPECT_FALSE(faulty) << c.name;
            continue;
        }
        ASSERT_TRUE(faulty) << c.name;
        TQvDatagram bad;
        // Not through decoded(), which would report the expected BadCrc as a failure.
        const TQvRejection decoding = DecodeQvDatagram(*faulty, bad);
        if (c.fault == TQvDatagramFault::BadCrc16) {
            EXPECT_EQ(decoding, TQvRejection::BadCrc);
        } else {
            ASSERT_EQ(decoding, TQvRejection::None) << c.name;
            // The wrong values are one too high, 5 for 4 and 19 for 18, in a datagram that still
            // decodes, so a master can notice them only by comparing the fields.
            EXPECT_EQ(bad.session, c.fault == TQvDatagramFault::WrongSession ? 5 : 4) << c.name;
            EXPECT_EQ(bad.sequence, c.fault == TQvDatagramFault::WrongSequence ? 19u : 18u) << c.name;
        }
        EXPECT_EQ(slave.ProcessedQueries(), 1u) << c.name;
    }

    // skip lets datagrams pass: here the acknowledgement, then the answer is lost.
    TQvSlave slave(m_root);
    // The second argument is the number of transmissions to let through before the fault strikes.
    slave.ArmDatagramFault(TQvDatagramFault::Drop, 1);
    const TQvBytes query = QueryFrame(1, {});
    const TQvBytes head(query.begin(), query.begin() + 5);
    const TQvBytes tail(query.begin() + 5, query.end());
    EXPECT_TRUE(feed(slave, EncodeQvDatagram(9, 0, QvFlagQuery | QvFlagStart, 2, head)));
    const TQvBytes last = EncodeQvDatagram(9, 5, QvFlagQuery | QvFlagEnd, 2, tail);
    EXPECT_FALSE(feed(slave, last));
    // The same END datagram again: the fault is used up, so the answer arrives now.
    EXPECT_TRUE(feed(slave, last));
}

// Each armed fault alters the next answer and is then gone. The order of the steps matters: the
// refused delete has to leave a.txt in place for the last step, which really deletes it.
TEST_F(QvSlaveFixture, FrameFaults)
{
    TQvSlave slave(m_root);
    TMiniMaster master(slave);

    TQvFrameFaults badCrc;
    badCrc.badCrc32 = true;
    slave.ArmFrameFaults(badCrc);
    const TAnswer broken = master.Run(QueryFrame(1, {}));
    // The frame still has every element; just its checksum is wrong, so complete and crcOk differ.
    EXPECT_TRUE(broken.complete);
    EXPECT_FALSE(broken.crcOk);
    EXPECT_TRUE(master.Run(QueryFrame(1, {})).crcOk); // one answer only

    TQvFrameFaults wrongCode;
    wrongCode.answerType = 0x83;
    slave.ArmFrameFaults(wrongCode);
    const TAnswer wrongType = master.Run(QueryFrame(1, {}));
    // Only the type is compared: ParseAnswer looks for a status and a message in an answer that is
    // not 0x81, and a ping answer has no options to read them from.
    EXPECT_EQ(wrongType.type, 0x83);

    TQvFrameFaults status;
    status.status = 5;
    status.message = "no such file";
    slave.ArmFrameFaults(status);
    const TAnswer refused = master.Run(deleteQuery("/dir/a.txt"));
    EXPECT_TRUE(refused.crcOk);
    EXPECT_EQ(refused.status, 5u);
    EXPECT_EQ(refused.message, "no such file");
    EXPECT_TRUE(fs::exists(m_root / "dir" / "a.txt")); // not carried out

    TQvFrameFaults trailingBytes;
    trailingBytes.trailingBytes = {1, 2, 3};
    slave.ArmFrameFaults(trailingBytes);
    const TAnswer trailing = master.Run(deleteQuery("/dir/a.txt"));
    EXPECT_TRUE(trailing.crcOk);
    EXPECT_EQ(trailing.status, 0u);
    // The extra bytes follow the suffix, so the checksum still holds and ParseAnswer counts them
    // as left over.
    EXPECT_EQ(trailing.trailing, 3u);
}

// The armed answer breaks off after 50 bytes and begins again from its first byte, with START set
// a second time but the sequence running on.
TEST_F(QvSlaveFixture, StartInTheMiddleOfAnAnswer)
{
    TQvSlave reference(m_root, {2, 40, QvMaxChunkSize});
    // The undisturbed answer to the same query, taken from a second slave with equal options, is
    // what the broken stream is compared with.
    const TQvBytes sound = TMiniMaster(reference).RunRaw(listQuery("/dir"));

    TQvSlave slave(m_root, {2, 40, QvMaxChunkSize});
    TQvFrameFaults restart;
    // Datagrams of 40 bytes carry at most 28 data bytes, and 50 is no multiple of 28, so a
    // datagram has to be cut short for START to fall exactly there.
    restart.restartAfter = 50;
    slave.ArmFrameFaults(restart);
    TQvBytes stream;
    // The mini master insists on START in the first datagram only, so
    // collect the datagrams by hand.
    const TQvBytes query = listQuery("/dir");
    auto reply = feed(slave, EncodeQvDatagram(1, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2, query));
    std::vector<size_t> starts;
    uint32_t sequence = uint32_t(query.size());
    while (reply) {
        const TQvDatagram datagram = decoded(*reply);
        EXPECT_EQ(datagram.sequence, sequence);
        // Notes how many answer bytes came before each START; 0 and 50 are expected.
        if (datagram.flags & QvFlagStart)
            starts.push_back(stream.size());
        QvPutBytes(stream, datagram.data);
        sequence += uint32_t(datagram.data.size());
        if (datagram.flags & QvFlagEnd)
            break;
        reply = feed(slave, EncodeQvDatagram(1, sequence, QvFlagQuery | QvFlagNext, 2, {}));
    }
    ASSERT_EQ(starts, (std::vector<size_t> {0, 50}));
    EXPECT_EQ(TQvBytes(stream.begin(), stream.begin() + 50), TQvBytes(sound.begin(), sound.begin() + 50));
    // After the break the whole answer follows, not just the part that was missing.
    EXPECT_EQ(TQvBytes(stream.begin() + 50, stream.end()), sound);
}

TEST_F(QvSlaveFixture, BrokenQueryFramesAreAnsweredWithBadMessage)
{
    TQvSlave slave(m_root);
    TMiniMaster master(slave);
    TQvBytes badCrc = deleteQuery("/dir/a.txt");
    // The CRC-32 is the last field of a frame, so this flips a bit of the checksum and leaves the
    // command itself readable.
    badCrc.back() ^= 1;
    TQvBytes truncated = deleteQuery("/dir/a.txt");
    // The datagrams stay sound; it is the frame inside them that ends one byte early.
    truncated.resize(truncated.size() - 1);
    for (const TQvBytes& query : {badCrc, truncated}) {
        const TAnswer answer = master.Run(query);
        // The type byte arrived intact, so the slave can still answer under the code of the
        // command, 0x84.
        EXPECT_EQ(answer.type, 0x84);
        EXPECT_EQ(answer.status, uint32_t(EBADMSG));
        EXPECT_EQ(answer.message, "Bad message");
    }
    EXPECT_TRUE(fs::exists(m_root / "dir" / "a.txt"));
}

TEST_F(QvSlaveFixture, RejectsDatagramsThatDoNotFit)
{
    TQvSlave slave(m_root);
    const TQvBytes ping = QueryFrame(1, {});
    // The data is the same ping each time, so a refusal comes from the header fields under test
    // and not from the frame. The checksum is computed after they are set.
    auto with = [&](uint16_t session, uint32_t sequence, uint8_t flags, uint8_t version) {
        return EncodeQvDatagram(session, sequence, flags, version, ping);
    };
    TQvBytes badCrc = with(1, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2);
    // Changed after encoding, so the stored CRC-16 no longer matches.
    badCrc[9] ^= 1;
    TQvBytes badSize = with(1, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2);
    badSize.pop_back();
    struct Case
    {
        const char* name;
        TQvBytes datagram;
        TQvRejection expected;
    };
    // These run on one slave that has no exchange open. As they are all refused, none of them
    // opens one, which the NoExchange cases rely on.
    const Case idle[] = {
        {"short", {1, 2, 3, 4, 5}, TQvRejection::TooShort},
        {"00 01", {0, 1}, TQvRejection::TooShort},
        {"size", badSize, TQvRejection::SizeMismatch},
        {"CRC", badCrc, TQvRejection::BadCrc},
        {"version 1", with(1, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 1), TQvRejection::BadVersion},
        {"version 3", with(1, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 3), TQvRejection::BadVersion},
        {"answer flag", with(1, 0, QvFlagStart | QvFlagEnd, 2), TQvRejection::NotQuery},
        {"START at 5", with(1, 5, QvFlagQuery | QvFlagStart | QvFlagEnd, 2), TQvRejection::WrongSequence},
        {"no START", with(1, 0, QvFlagQuery | QvFlagEnd, 2), TQvRejection::NoExchange},
        {"NEXT", EncodeQvDatagram(1, 0, QvFlagQuery | QvFlagNext, 2, {}), TQvRejection::NoExchange},
        {"ACK v0", QvAckV0(), TQvRejection::NoExchange},
    };
    for (const Case& c : idle) {
        EXPECT_EQ(feed(slave, c.datagram), std::nullopt) << c.name;
        EXPECT_EQ(slave.LastRejection(), c.expected) << c.name;
    }

    // In the middle of a query.
    const TQvBytes head(ping.begin(), ping.begin() + 8);
    // Opens session 7 and hands over 8 bytes, so the slave now expects offset 8 of that session.
    ASSERT_TRUE(feed(slave, EncodeQvDatagram(7, 0, QvFlagQuery | QvFlagStart, 2, head)));
    const TQvBytes tail(ping.begin() + 8, ping.end());
    EXPECT_FALSE(feed(slave, EncodeQvDatagram(8, 8, QvFlagQuery | QvFlagEnd, 2, tail)));
    EXPECT_EQ(slave.LastRejection(), TQvRejection::WrongSession);
    EXPECT_FALSE(feed(slave, EncodeQvDatagram(7, 9, QvFlagQuery | QvFlagEnd, 2, tail)));
    EXPECT_EQ(slave.LastRejection(), TQvRejection::WrongSequence);
    // Session and sequence fit here, but the query is still open and there is no answer to pull.
    EXPECT_FALSE(feed(slave, EncodeQvDatagram(7, 8, QvFlagQuery | QvFlagNext, 2, {})));
    EXPECT_EQ(slave.LastRejection(), TQvRejection::NoExchange);
    EXPECT_EQ(slave.ProcessedQueries(), 0u);
    // The refused datagrams left the open query alone: the tail at offset 8 still completes it.
    const auto answer = feed(slave, EncodeQvDatagram(7, 8, QvFlagQuery | QvFlagEnd, 2, tail));
    ASSERT_TRUE(answer);
    EXPECT_EQ(slave.LastRejection(), TQvRejection::None);
    EXPECT_EQ(decoded(*answer).sequence, ping.size());

    // A new START abandons a query in progress.
    ASSERT_TRUE(feed(slave, EncodeQvDatagram(10, 0, QvFlagQuery | QvFlagStart, 2, head)));
    // The 8 bytes of session 10 must be thrown away; joined with this frame they would not form a
    // sound ping.
    const auto restarted = feed(slave, EncodeQvDatagram(11, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2, ping));
    ASSERT_TRUE(restarted);
    EXPECT_EQ(decoded(*restarted).session, 11);
}

TEST_F(QvSlaveFixture, SurvivesGarbageAndMutatedDatagrams)
{
    // Random bytes and single-byte mutations of sound datagrams must never
    // make the slave read out of bounds (the sanitizer build watches) nor
    // answer a datagram whose CRC-16 no longer matches.
    TQvSlave slave(m_root, {2, 60, 100});
    // A fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(730);
    std::vector<TQvBytes> sound;
    const TQvBytes upload = QueryFrame(8, TransferOptions(0, 3, "/dir/g.txt"), TChunks {{'g', 'g', 'g'}});
    for (const TQvBytes& query : {listQuery("/dir"), upload, QueryFrame(13, TQvBytes(8, 0), TChunks {})}) {
        sound.push_back(EncodeQvDatagram(3, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2, query));
        // Only nine bytes of the frame, yet closed with END: the datagram is sound and the frame
        // inside is cut off.
        sound.push_back(EncodeQvDatagram(3, 0, QvFlagQuery | QvFlagStart | QvFlagEnd, 2,
                                         TQvBytes(query.begin(), query.begin() + 9)));
    }
    for (int round = 0; round < 3000; ++round) {
        TQvBytes datagram;
        if (round % 2 == 0) {
            // Lengths from 0 to 79, which includes empty datagrams and ones shorter than a header.
            datagram.resize(random() % 80);
            for (uint8_t& b : datagram)
                b = uint8_t(random());
        } else {
            datagram = sound[random() % sound.size()];
            // The value lies between 1 and 255 and never 0, so the chosen byte really changes.
            datagram[random() % datagram.size()] ^= uint8_t(1 + random() % 255);
        }
        const auto reply = feed(slave, datagram);
        TQvDatagram decodedDatagram;
        // An ACK v0 is left out of the check because it is accepted although it does not decode as
        // a datagram.
        if (reply && !IsQvAckV0(datagram) && DecodeQvDatagram(datagram, decodedDatagram) != TQvRejection::None)
            ADD_FAILURE() << "answered a damaged datagram " << hex(datagram);
    }
    // Mutated frames inside sound datagrams reach the frame parser too.
    for (int round = 0; round < 500; ++round) {
        TQvBytes query = upload;
        query[random() % query.size()] ^= uint8_t(1 + random() % 255);
        // Each round has its own session, 100 to 599, so no query is taken for a repeat of the one
        // before.
        const auto reply = feed(slave, EncodeQvDatagram(uint16_t(100 + round), 0,
                                                        QvFlagQuery | QvFlagStart | QvFlagEnd, 2, query));
        // A sound datagram deserves a reply whatever its frame holds; a broken frame is answered
        // with an error, not with silence.
        ASSERT_TRUE(reply);
    }
}

TEST(QvSlaveReference, MatchesFramesBuiltFromWireFormat)
{
    // The script builds a controller tree and the exact datagrams a
    // controller must answer with, from the wire format alone (crcmod, zlib).
    const QString script = QStringLiteral(QV_REFERENCE_SCRIPT);
    QTemporaryDir temp;
    const QString root = temp.filePath("root");
    const QString output = temp.filePath("reference.txt");
    QProcess python;
    python.start("/usr/bin/python3", {script, root, output});
    // Waits up to a minute; this also fails when the interpreter cannot be started.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::istringstream lines(file.readAll().toStdString());
    std::unique_ptr<TQvSlave> slave;
    std::string caseName;
    // Keeps the reply to the latest "q" line until the "a" line that follows compares it.
    std::optional<TQvBytes> reply;
    int compared = 0;
    int files = 0;
    // The first word of a line says what it is: "case" sets up a slave, "q" sends a datagram, "a"
    // gives the expected reply and "file" the expected content of a file. Their order counts,
    // since each works on what the earlier lines left behind.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "case") {
            std::string version;
            std::string answer;
            words >> caseName >> version >> answer;
            TQvSlaveOptions options;
            // Takes the number after the equals sign. Without one, find gives npos, adding 1 wraps
            // to 0 and the whole word is read as the number.
            options.version = uint8_t(std::stoi(version.substr(version.find('=') + 1)));
            options.answerDatagramSize = std::stoul(answer.substr(answer.find('=') + 1));
            // A new slave but the same root, so changes that earlier cases made to the files
            // remain.
            slave = std::make_unique<TQvSlave>(root.toStdString(), options);
        } else if (tag == "q") {
            // A "q" line before the first "case" would have no slave to go to.
            ASSERT_TRUE(slave);
            std::string bytes;
            words >> bytes;
            reply = feed(*slave, fromHex(bytes));
        } else if (tag == "a") {
            std::string bytes;
            words >> bytes;
            // A lone "-" stands for silence: the slave must not reply at all.
            if (bytes == "-")
                EXPECT_EQ(reply, std::nullopt) << caseName;
            else
                EXPECT_EQ(hex(reply.value_or(TQvBytes {})), bytes) << caseName << ": reply " << compared;
            ++compared;
        } else if (tag == "file") {
            std::string path;
            std::string bytes;
            words >> path >> bytes;
            // The path is appended as it stands, so it has to begin with its own slash.
            std::ifstream in(root.toStdString() + path, std::ios::binary);
            const std::string content(std::istreambuf_iterator<char>(in), {});
            EXPECT_EQ(hex(TQvBytes(content.begin(), content.end())), bytes) << path;
            ++files;
        }
    }
    // Without these counts, an empty or shortened output would pass with little or nothing
    // compared.
    EXPECT_GT(compared, 20);
    EXPECT_EQ(files, 1);
}
