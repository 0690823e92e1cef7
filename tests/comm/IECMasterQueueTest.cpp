/*
 * Checks how queued objects are gathered into ASDUs and handed to a link. Enqueue either adds an
 * object to a waiting ASDU or starts a new one, and Flush offers the waiting ASDUs in order
 * through a sender callback whose result says whether the link took them. The tests read the
 * waiting bytes through Packets() and let the callback accept, refuse or call back into the queue.
 */
#include "IECMasterQueue.h"

#include "HexBytes.h"
#include "QtTestPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr quint8 kRead = 102;
constexpr quint8 kInterrogation = 100;
constexpr quint8 kRequest = 5;
constexpr quint8 kActivation = 6;

// A link that takes or refuses ASDUs as the test says and keeps what it took.
struct TFakeLink
{
    bool accept = true;
    // Counts refused offers as well, so the tests can tell how often Flush tried.
    int offered = 0;
    std::vector<std::string> sent;

    // The returned callback captures this, so the link must outlive each Flush that uses it.
    TIECMasterQueue::TSender Sender()
    {
        return [this](const QByteArray& asdu, int) {
            ++offered;
            if (accept)
                sent.push_back(HexText(asdu));
            return accept;
        };
    }
};

std::vector<std::string> Contents(const TIECMasterQueue& queue)
{
    std::vector<std::string> out;
    for (const TIECMasterPacket& p : queue.Packets())
        out.push_back(HexText(p.Bytes));
    return out;
}

} // namespace

TEST(IECMasterQueue, ObjectsShareAnAsduByTypeCauseAndStation)
{
    TIECMasterQueue queue{TIECAsduSizes{}};
    EXPECT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("01 00 00")));
    EXPECT_TRUE(queue.Enqueue(kInterrogation, kActivation, false, false, 1, 0, HexBytes("00 00 00 14")));
    EXPECT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("02 00 00")));
    EXPECT_TRUE(queue.Enqueue(kRead, kActivation, false, false, 1, 0, HexBytes("03 00 00")));
    EXPECT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 7, HexBytes("04 00 00")));
    EXPECT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 2, 0, HexBytes("05 00 00")));
    // Joins the first ASDU although others were queued after it: the match is by type, cause, key
    // and station, not by position. That raises the first count to 03 and sends this object ahead
    // of the ones queued before it.
    EXPECT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("06 00 00")));
    const std::vector<std::string> expected{
        "66 03 05 00 01 00 01 00 00 02 00 00 06 00 00",
        "64 01 06 00 01 00 00 00 00 14",
        "66 01 06 00 01 00 03 00 00",
        "66 01 05 00 01 00 04 00 00",
        // The same key under another common address never joins the first ASDU.
        "66 01 05 00 02 00 05 00 00",
    };
    EXPECT_EQ(Contents(queue), expected);
    EXPECT_EQ(queue.Packets()[3].Key, 7);
    EXPECT_EQ(queue.Packets()[0].TypeId, kRead);
    EXPECT_EQ(queue.Packets()[0].Cause, kRequest);
}

TEST(IECMasterQueue, NoAsduOutgrowsTheLimitOrTheCount)
{
    const TIECAsduSizes sizes;
    TIECMasterQueue queue{sizes};
    // 6 bytes of identifier and 81 objects of 3 bytes make 249.
    for (int i = 0; i < 82; ++i)
        ASSERT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("01 00 00")));
    // An 82nd object would make 6 + 82 * 3 = 252 bytes, so it starts a second ASDU.
    ASSERT_EQ(queue.Packets().size(), 2u);
    EXPECT_EQ(queue.Packets()[0].Bytes.size(), 249);
    EXPECT_EQ(quint8(queue.Packets()[0].Bytes[1]), 81);
    EXPECT_EQ(quint8(queue.Packets()[1].Bytes[1]), 1);

    // 6 + 243 = 249 bytes just fits. One byte more could not be sent even alone, so Enqueue
    // returns false and leaves the queue as it was.
    EXPECT_TRUE(queue.Enqueue(kInterrogation, kActivation, false, false, 1, 0, QByteArray(243, '\1')));
    EXPECT_FALSE(queue.Enqueue(kInterrogation, kActivation, false, false, 1, 0, QByteArray(244, '\1')));
    EXPECT_EQ(queue.Packets().size(), 3u);

    // One-byte addresses: 127 objects fill the seven count bits long before
    // the length limit.
    TIECAsduSizes narrow;
    narrow.ObjectAddressSize = 1;
    TIECMasterQueue counted{narrow};
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(counted.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("01")));
    // The first ASDU is a mere 6 + 127 = 133 bytes long; a 128th object would overflow the count
    // into the SQ bit.
    ASSERT_EQ(counted.Packets().size(), 2u);
    EXPECT_EQ(quint8(counted.Packets()[0].Bytes[1]), 127);
    EXPECT_EQ(quint8(counted.Packets()[1].Bytes[1]), 1);
}

TEST(IECMasterQueue, RefusedAsduStaysAloneAtTheHead)
{
    TIECMasterQueue queue{TIECAsduSizes{}};
    TFakeLink link;
    link.accept = false;
    ASSERT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("01 00 00")));
    queue.Flush(link.Sender());
    EXPECT_EQ(link.offered, 1);
    ASSERT_EQ(queue.Packets().size(), 1u);
    // Once offered, an ASDU is sealed: later objects must not change bytes the link has already
    // seen.
    EXPECT_TRUE(queue.Packets()[0].Sealed);

    // Each Flush stops at the refused head, so the ASDU behind it is not offered and can go on
    // collecting objects. That makes one offer per pass, four in total with the first.
    for (const char* object : {"02 00 00", "03 00 00", "04 00 00"}) {
        ASSERT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes(object)));
        queue.Flush(link.Sender());
    }
    const std::vector<std::string> waiting{
        "66 01 05 00 01 00 01 00 00",
        "66 03 05 00 01 00 02 00 00 03 00 00 04 00 00",
    };
    EXPECT_EQ(Contents(queue), waiting);
    EXPECT_EQ(link.offered, 4);
    EXPECT_FALSE(queue.Packets()[1].Sealed);

    link.accept = true;
    // One Flush empties the queue once the link accepts, oldest first.
    queue.Flush(link.Sender());
    EXPECT_EQ(link.sent, waiting);
    EXPECT_TRUE(queue.Packets().empty());
}

TEST(IECMasterQueue, FlushFromInsideTheLinkReturnsAndTheRunningOneSendsWhatWasQueued)
{
    TIECMasterQueue queue{TIECAsduSizes{}};
    std::vector<std::string> sent;
    // The callback captures itself by reference so it can pass itself to the nested Flush. The
    // size check on the first call restricts that to one nesting.
    TIECMasterQueue::TSender send = [&](const QByteArray& asdu, int) {
        sent.push_back(HexText(asdu));
        if (sent.size() == 1) {
            queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("02 00 00"));
            queue.Flush(send);
            // Still one ASDU sent: the nested Flush came back without offering anything, which
            // keeps the link from being entered twice.
            EXPECT_EQ(sent.size(), 1u);
        }
        return true;
    };
    ASSERT_TRUE(queue.Enqueue(kRead, kRequest, false, false, 1, 0, HexBytes("01 00 00")));
    queue.Flush(send);
    // The second object has the same key but gets its own ASDU, since the first was already with
    // the link. The outer Flush picks it up before it ends.
    const std::vector<std::string> expected{"66 01 05 00 01 00 01 00 00", "66 01 05 00 01 00 02 00 00"};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(queue.Packets().empty());
}
