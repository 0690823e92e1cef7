#pragma once

#include "QvSlaveFileSystem.h"
#include "QvSlaveFrame.h"
#include "QvSlavePlugins.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// What the controller does with one query frame, and the answer frame it
// gives. Answer options begin with a u32 status and an options string, the
// message; the status is the errno value of the failed call (0 success, with
// an empty message) and the message its Linux text in English, whatever the
// process locale, so a missing file gives 2, "No such file or directory".
//
// Choices where the master's side leaves the controller open:
// - Options must hold exactly the command's fields; anything else is
//   refused with EINVAL, so that a malformed query shows up in tests.
// - Codes other than 1, 3, 4, 7, 8, 12 and 13 are answered with ENOSYS and
//   the message "unsupported command".
// - An upload must bring exactly the size its options announce (EIO
//   otherwise): for a compressed upload that is the only length check.
// - I/O size: a limit below 13 (no room for a data byte) is refused with
//   EINVAL; an accepted limit bounds the slave's answer datagrams from the
//   answer that confirms it on.
// - The answer's compression byte repeats the query's (1 when the query's
//   was 1); a compressed answer deflates its data, and the suffix's data
//   length counts the bytes before compression.
// - A listing sends one entry per chunk: mode, uid, gid (u32), time, size
//   (u64), then the name as an options string (its u16 length is the two
//   bytes that the master skips); "." and ".." are left out.
// - A plug-in answer carries status, message, plug-in id (that of the query)
//   and the script's stage; data goes out only with status 0.
class TQvSlaveCommands
{
public:
    explicit TQvSlaveCommands(const std::filesystem::path& root);

    TQvAnswerFrame Execute(const TQvQueryFrame& query);

    TQvSlavePlugins& Plugins() { return m_plugins; }
    const TQvSlavePlugins& Plugins() const { return m_plugins; }
    // The datagram size last accepted from the master; 65,535 at first.
    uint32_t IoSizeLimit() const { return m_ioSizeLimit; }
    // Downloads of exactly this remote path are answered with status (an
    // errno value) from now on, whatever the file.
    void RefuseReading(const std::string& remote, uint32_t status) { m_refusedReads[remote] = status; }

private:
    TQvAnswerFrame dirList(const TQvQueryFrame& query) const;
    TQvAnswerFrame deleteFile(const TQvQueryFrame& query) const;
    TQvAnswerFrame downloadFile(const TQvQueryFrame& query) const;
    TQvAnswerFrame sendFile(const TQvQueryFrame& query) const;
    TQvAnswerFrame reconcileIoSize(const TQvQueryFrame& query);
    TQvAnswerFrame pluginQuery(const TQvQueryFrame& query);

    TQvSlaveFileSystem m_files;
    TQvSlavePlugins m_plugins;
    uint32_t m_ioSizeLimit;
    std::map<std::string, uint32_t> m_refusedReads;
};

// The Linux C library's text for the errno values the slave answers with
// ("Unknown error N" for others).
std::string QvStatusText(uint32_t status);
// An answer of the query's type carrying only a status and its message.
TQvAnswerFrame QvStatusAnswer(const TQvQueryFrame& query, uint32_t status, const std::string& message);
TQvAnswerFrame QvStatusAnswer(const TQvQueryFrame& query, uint32_t status);
