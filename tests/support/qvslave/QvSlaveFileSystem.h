#pragma once

#include "QvSlaveBytes.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// One directory entry as the controller's lstat reports it.
struct TQvDirEntry
{
    uint32_t mode = 0; // type bits 0xF000: 0x4000 folder, 0x8000 regular file, 0xA000 link
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t time = 0; // modification time, seconds since 1970
    uint64_t size = 0;
    std::string name;
};

// The controller's file system, played by a local folder: the controller path
// "/" is the folder itself. A remote path is split at "/"; empty and "."
// components are skipped, and a ".." component or a symbolic link that leads
// out of the folder is refused with EACCES, so nothing outside the folder is
// ever read, written or removed.
//
// Every operation returns 0 or the errno value of the POSIX call that failed,
// which is what a Linux controller puts into its answer status.
class TQvSlaveFileSystem
{
public:
    // The folder must exist.
    explicit TQvSlaveFileSystem(const std::filesystem::path& root);

    // The folder's entries without "." and "..", sorted by name so that a
    // listing is reproducible (readdir's order is not).
    int List(const std::string& remote, std::vector<TQvDirEntry>& entries) const;
    // At most size bytes from offset; an offset past the end gives no bytes.
    int Read(const std::string& remote, uint64_t offset, uint64_t size, TQvBytes& bytes) const;
    // Creates the file (mode 0644) or, with offset 0, truncates it; the
    // folder must exist.
    int Write(const std::string& remote, uint64_t offset, std::span<const uint8_t> bytes) const;
    // unlink: a folder gives EISDIR, as on Linux.
    int Remove(const std::string& remote) const;

    int Resolve(const std::string& remote, std::filesystem::path& local) const;

private:
    std::filesystem::path m_root;
};
