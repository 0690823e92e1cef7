/*
 * Plays a remote machine's file operations on a local folder through POSIX calls. Listing,
 * reading, writing and removing first map the remote path with Resolve, stop at its errno value,
 * and then work on the local path it gave. The object keeps only the canonical root, so no call
 * depends on state left in it by an earlier one.
 */
#include "QvSlaveFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace fs = std::filesystem;

namespace {

class TFileDescriptor
{
public:
    explicit TFileDescriptor(int fd) : m_fd(fd) {}
    ~TFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // The result of close, which reports a delayed write error.
    int Close()
    {
        const int result = ::close(m_fd);
        // Cleared even when close failed: Linux releases the number anyway, and a second close
        // from the destructor could hit a descriptor opened since.
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

struct TDirCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Compares whole components: "/a/bc" relative to "/a/b" is "../bc" and so outside, while the root
// itself gives "." and counts as inside.
bool isInside(const fs::path& path, const fs::path& root)
{
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

// Links in the root are resolved here because Resolve compares canonical paths with it; canonical
// throws if the folder is missing.
TQvSlaveFileSystem::TQvSlaveFileSystem(const fs::path& root) : m_root(fs::canonical(root)) {}

int TQvSlaveFileSystem::Resolve(const std::string& remote, fs::path& local) const
{
    if (remote.empty())
        return ENOENT;
    // The system calls take C strings, so a NUL would cut the path short and they would act on
    // another name.
    if (remote.find('\0') != std::string::npos)
        return EINVAL;
    local = m_root;
    size_t start = 0;
    // The string's end acts as a last slash: "/a//b" gives "", "a", "" and "b", hence root/a/b.
    while (start <= remote.size()) {
        const size_t slash = std::min(remote.find('/', start), remote.size());
        const std::string component = remote.substr(start, slash - start);
        start = slash + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            return EACCES;
        local /= component;
    }
    // The nearest part of the path that exists must stay inside the tree
    // once its links are followed; a dangling link is refused too, since
    // creating a file through it would create its target.
    fs::path probe = local;
    // symlink_status does not follow links, so a dangling one stops the walk and makes canonical
    // fail. For "new/x" without a folder "new" the walk ends at the root and Resolve succeeds; a
    // later open reports ENOENT.
    std::error_code error;
    while (probe != m_root && !fs::exists(fs::symlink_status(probe, error)))
        probe = probe.parent_path();
    const fs::path real = fs::canonical(probe, error);
    if (error || !isInside(real, m_root))
        return EACCES;
    return 0;
}

int TQvSlaveFileSystem::List(const std::string& remote, std::vector<TQvDirEntry>& entries) const
{
    fs::path local;
    if (const int error = Resolve(remote, local))
        return error;
    std::unique_ptr<DIR, TDirCloser> dir(::opendir(local.c_str()));
    if (!dir)
        return errno;
    entries.clear();
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // An entry whose stat fails, for instance because it was deleted since readdir, is left
        // out instead of failing the listing.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back({uint32_t(info.st_mode), uint32_t(info.st_uid), uint32_t(info.st_gid),
                           uint64_t(info.st_mtime), uint64_t(info.st_size), name});
    }
    std::sort(entries.begin(), entries.end(),
              [](const TQvDirEntry& a, const TQvDirEntry& b) { return a.name < b.name; });
    return 0;
}

int TQvSlaveFileSystem::Read(const std::string& remote, uint64_t offset, uint64_t size, TQvBytes& bytes) const
{
    fs::path local;
    if (const int error = Resolve(remote, local))
        return error;
    TFileDescriptor file(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return errno;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return errno;
    // Linux lets a folder be opened read-only, so the error has to be raised here.
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    const auto length = uint64_t(info.st_size);
    bytes.clear();
    if (offset >= length)
        return 0;
    // Clipped before allocating, so a huge size costs no memory: 10 bytes from offset 4 of a
    // 6-byte file give 2.
    bytes.resize(size_t(std::min(size, length - offset)));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(file.Get(), bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0)
            return errno;
        // The file shrank after fstat; the resize below drops the unread tail.
        if (n == 0)
            break;
        done += size_t(n);
    }
    bytes.resize(done);
    return 0;
}

int TQvSlaveFileSystem::Write(const std::string& remote, uint64_t offset, std::span<const uint8_t> bytes) const
{
    fs::path local;
    if (const int error = Resolve(remote, local))
        return error;
    // A file sent in pieces must begin with the one at offset 0, which empties it; later pieces
    // keep what is there.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (offset == 0 ? O_TRUNC : 0);
    TFileDescriptor file(::open(local.c_str(), flags, 0644));
    if (file.Get() < 0)
        return errno;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(file.Get(), bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0)
            return errno;
        done += size_t(n);
    }
    return file.Close() == 0 ? 0 : errno;
}

int TQvSlaveFileSystem::Remove(const std::string& remote) const
{
    fs::path local;
    if (const int error = Resolve(remote, local))
        return error;
    // Removes a link itself and not its target, although Resolve has followed it for the check.
    return ::unlink(local.c_str()) == 0 ? 0 : errno;
}
