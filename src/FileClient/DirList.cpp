#include "DirList.h"

#include "LittleEndian.h"

#include <algorithm>

namespace qv::tran {

namespace {

constexpr std::size_t kNameOffset = 30;

} // namespace

DirList::DirList(const std::string& remote_path, CommitCallback commit_callback)
    : remote_path_(remote_path), commit_callback_(std::move(commit_callback))
{
    WriteOptionString(options(), remote_path_);
}

void DirList::AcceptData(const boost::asio::const_buffer& data)
{
    if (data.size() <= kNameOffset)
        return;
    const auto* p = static_cast<const uint8_t*>(data.data());
    const uint8_t* const end = p + data.size();
    XDirEntry entry;
    entry.mode = wire::Get<uint32_t>(p);
    entry.uid = wire::Get<uint32_t>(p + 4);
    entry.gid = wire::Get<uint32_t>(p + 8);
    entry.time = wire::Get<uint64_t>(p + 12);
    entry.size = wire::Get<uint64_t>(p + 20);
    // A name without its zero byte stops at the end of the chunk rather than
    // running on into whatever lies behind it.
    const uint8_t* const name = p + kNameOffset;
    entry.name.assign(name, std::find(name, end, uint8_t{0}));
    entries_.push_back(std::move(entry));
}

void DirList::DoCommit()
{
    commit_callback_(entries_);
}

} // namespace qv::tran
