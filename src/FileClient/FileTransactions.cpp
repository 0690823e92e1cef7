#include "FileTransactions.h"

#include "FileErrorText.h"
#include "LogConfiguration.h"

#include <log4cplus/loggingmacros.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qv::tran {

namespace {

// The whole file, from its first byte.
constexpr uint64_t kWholeFileOffset = 0;
constexpr uint64_t kWholeFileSize = UINT64_MAX;

} // namespace

DownloadFile::DownloadFile(const std::string& local_path, const std::string& remote_path)
    : logger_(LibraryLogger()), local_path_(local_path), remote_path_(remote_path),
      temporary_path_(local_path + kTemporarySuffix)
{
    // An empty target would leave its temporary file lying in the current
    // folder and still report a download that put nothing anywhere.
    if (local_path_.empty())
        throw std::runtime_error("Can't download " + remote_path_ + ": the local path is empty");
    WriteOptionU64(options(), kWholeFileOffset);
    WriteOptionU64(options(), kWholeFileSize);
    WriteOptionString(options(), remote_path_);

    errno = 0;
    temporary_file_.open(temporary_path_, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!temporary_file_.is_open())
        throw std::runtime_error("Can't open file " + temporary_path_ + ": " + FileErrorText(temporary_file_));
    LOG4CPLUS_INFO(logger_, "Created DownloadFile transaction. Download " << remote_path_ << " to " << local_path_);
}

void DownloadFile::AcceptData(const boost::asio::const_buffer& data)
{
    errno = 0;
    temporary_file_.write(static_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!temporary_file_)
        FailWriting();
}

// The error goes up to the host as the command's failure; the incomplete
// file goes at once, not when the next command or the host's stop lets go of
// this one.
void DownloadFile::FailWriting()
{
    const std::string reason = FileErrorText(temporary_file_);
    temporary_file_.close();
    std::remove(temporary_path_.c_str());
    throw std::runtime_error("Error while append data to " + temporary_path_ + ": " + reason);
}

void DownloadFile::DoCommit()
{
    errno = 0;
    // The last bytes reach the disk only now (a full disk shows here).
    temporary_file_.flush();
    if (!temporary_file_)
        FailWriting();
    temporary_file_.close();
    if (temporary_file_.fail())
        FailWriting();
    // rename replaces an existing target in one step: at every moment the
    // target is either the old file or the complete new one.
    errno = 0;
    const bool renamed = std::rename(temporary_path_.c_str(), local_path_.c_str()) == 0;
    const std::string outcome = std::generic_category().message(errno);
    LOG4CPLUS_INFO(logger_, "Rename " << temporary_path_ << " --> " << local_path_ << ": " << outcome);
    if (!renamed) {
        std::remove(temporary_path_.c_str());
        throw std::runtime_error("Can't rename " + temporary_path_ + " to " + local_path_ + ": " + outcome);
    }
    LOG4CPLUS_INFO(logger_, "File " << remote_path_ << " was successfully downloaded to " << local_path_);
}

void DownloadFile::DoRollback()
{
    temporary_file_.close();
    std::remove(temporary_path_.c_str());
    LOG4CPLUS_WARN(logger_, "File " << remote_path_ << " not downloaded.");
}

SendFile::SendFile(const std::string& local_path, const std::string& remote_path)
    : logger_(LibraryLogger()), local_path_(local_path), remote_path_(remote_path)
{
    LOG4CPLUS_INFO(logger_, "Created SendFile Transaction. Upload " << local_path_ << " to " << remote_path_);
    errno = 0;
    // A folder opens for reading here, with a size of its own and no bytes.
    std::error_code ignored;
    if (std::filesystem::is_directory(local_path_, ignored))
        throw std::runtime_error("Can't open file " + local_path_ + ": " + std::generic_category().message(EISDIR));
    local_file_.open(local_path_, std::ios::in | std::ios::binary);
    if (!local_file_.is_open())
        throw std::runtime_error("Can't open file " + local_path_ + ": " + FileErrorText(local_file_));
    local_file_.seekg(0, std::ios::end);
    const std::streamoff size = local_file_.tellg();
    local_file_.seekg(0, std::ios::beg);
    if (size < 0 || !local_file_)
        throw std::runtime_error("Can't open file " + local_path_ + ": " + FileErrorText(local_file_));
    WriteOptionU64(options(), kWholeFileOffset);
    WriteOptionU64(options(), static_cast<uint64_t>(size));
    WriteOptionString(options(), remote_path_);
}

void SendFile::DoCommit()
{
    local_file_.close();
    LOG4CPLUS_INFO(logger_, "File " << local_path_ << " was uploaded to " << remote_path_);
}

void SendFile::DoRollback()
{
    local_file_.close();
    LOG4CPLUS_WARN(logger_, "Errors while uploading File " << local_path_ << " to " << remote_path_);
}

} // namespace qv::tran
