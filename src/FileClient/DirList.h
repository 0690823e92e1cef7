#pragma once

#include "SPTransactions.h"

#include <boost/function.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// One entry of a controller folder, as the controller reports it. The host
// tells folders from files by the type bits of mode (mask 0xF000: 0x4000 a
// folder, 0x8000 a regular file).
struct XDirEntry
{
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t time = 0;
    uint64_t size = 0;
    std::string name;
};

namespace tran {

// Lists a controller folder. The controller sends one entry per data chunk:
//   0 mode (u32), 4 uid (u32), 8 gid (u32), 12 time (u64), 20 size (u64),
//   28 the name's u16 length (not read), 30 the name, ended by a zero byte.
// A committed listing hands its entries over; a failed one hands nothing.
class DirList : public BasicTransaction<FP_CMD_DIR_LIST>
{
public:
    using CommitCallback = boost::function<void(std::vector<XDirEntry>&)>;

    DirList(const std::string& remote_path, CommitCallback commit_callback);

    // One entry from the delivery; a delivery of 30 bytes or fewer holds no
    // entry (an inflate step may deliver nothing). The name ends at its zero
    // byte or at the end of the delivery, whichever comes first.
    void AcceptData(const boost::asio::const_buffer& data) override;
    void DoCommit() override;

    const std::vector<XDirEntry>& entries() const { return entries_; }

private:
    std::string remote_path_;
    std::vector<XDirEntry> entries_;
    CommitCallback commit_callback_;
};

} // namespace tran

} // namespace qv
