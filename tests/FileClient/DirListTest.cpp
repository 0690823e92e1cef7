/*
 * Feeds hand-made listing chunks to a DirList transaction and checks the directory entries it
 * makes of them. Every chunk goes in through the general Transaction interface. Entries gather in
 * the list and reach the callback only at commit; after a rollback the callback stays uncalled.
 */
#include "DirList.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

using qvtest::Bytes;

namespace {

// One entry as the controller puts it into a chunk, with distinct bytes in
// every field so that a misplaced or mis-ordered read shows.
Bytes EntryChunk(const std::string& name, bool terminated = true)
{
    // The fixed fields take 4 + 4 + 4 + 8 + 8 = 28 bytes, each little-endian; two length bytes,
    // the name and its zero follow, so an empty name makes 31.
    Bytes chunk = {0xA4, 0x81, 0x00, 0x00,                          // mode 0x81A4
                   0xE8, 0x03, 0x00, 0x00,                          // uid 1000
                   0xE9, 0x03, 0x00, 0x00,                          // gid 1001
                   0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // time
                   0x10, 0x20, 0x30, 0x40, 0x50, 0x00, 0x00, 0x00}; // size
    chunk.push_back(static_cast<uint8_t>(name.size()));
    // High byte of the name length, left 0, so a name must stay under 256 bytes.
    chunk.push_back(0);
    chunk.insert(chunk.end(), name.begin(), name.end());
    if (terminated)
        chunk.push_back(0);
    return chunk;
}

void Deliver(qv::Transaction& transaction, const Bytes& chunk)
{
    transaction.AcceptData(boost::asio::const_buffer(chunk.data(), chunk.size()));
}

TEST(DirList, OneEntryPerDeliveryOfMoreThanThirtyBytes)
{
    std::vector<qv::XDirEntry> committed;
    qv::tran::DirList list("/cfg", [&](std::vector<qv::XDirEntry>& entries) { committed.swap(entries); });
    Deliver(list, EntryChunk(""));            // 31 bytes: an empty name
    Deliver(list, Bytes(30, 0x41));           // 30 bytes: no entry
    Deliver(list, {});                        // an empty inflate step
    Deliver(list, EntryChunk("tags.ini", false));
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_TRUE(committed.empty()) << "handed over only at commit";

    list.Commit();
    ASSERT_EQ(committed.size(), 2u);
    const qv::XDirEntry& entry = committed[1];
    EXPECT_EQ(entry.mode, 0x81A4u);
    EXPECT_EQ(entry.uid, 1000u);
    EXPECT_EQ(entry.gid, 1001u);
    EXPECT_EQ(entry.time, 0x0102030405060708ull);
    // Five bytes of the size are set, so a read of only 32 bits would give 0x40302010.
    EXPECT_EQ(entry.size, 0x5040302010ull);
    EXPECT_EQ(committed[0].name, "");
    EXPECT_EQ(entry.name, "tags.ini") << "a name without its zero byte ends with the chunk";
}

TEST(DirList, NameEndsAtItsZeroByteWhateverFollows)
{
    qv::tran::DirList list("/", [](std::vector<qv::XDirEntry>&) {});
    Bytes chunk = EntryChunk("first");
    // The length field still says 5, so the four extra bytes lie beyond both the length and the
    // zero.
    chunk.insert(chunk.end(), {'t', 'a', 'i', 'l'});
    Deliver(list, chunk);
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_EQ(list.entries()[0].name, "first");
}

TEST(DirList, AsksForItsPathAndHandsNothingOverWhenRolledBack)
{
    bool called = false;
    auto list = qv::MakeTransaction<qv::tran::DirList>(
        "/etc", qv::tran::DirList::CommitCallback([&](std::vector<qv::XDirEntry>&) { called = true; }));
    std::istream& options = list->GetOptionsStream();
    // The leading 4 counts the characters of the path without its closing zero.
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>()),
              (Bytes{0x04, 0x00, '/', 'e', 't', 'c', 0x00}));
    Deliver(*list, EntryChunk("x"));
    list->Rollback();
    EXPECT_FALSE(called);
}

} // namespace
