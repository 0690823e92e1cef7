#pragma once

#include "SPTransactions.h"

#include <log4cplus/logger.h>

#include <fstream>
#include <string>

namespace qv::tran {

// Brings a controller file into a local file. The answer's data goes into a
// temporary file beside the target, which replaces the target by one rename
// only when the whole answer has arrived well; until then, and after any
// failure, an existing target stays as it was.
class DownloadFile : public BasicTransaction<FP_CMD_DOWNLOAD_FILE>
{
public:
    static constexpr const char* kTemporarySuffix = ".^_^-mi-mi-mi";

    // Raises std::runtime_error for an empty local path and when the
    // temporary file cannot be created.
    DownloadFile(const std::string& local_path, const std::string& remote_path);

    // Raises std::runtime_error when the temporary file cannot be written;
    // the temporary file is gone then.
    void AcceptData(const boost::asio::const_buffer& data) override;
    // Raises std::runtime_error when the temporary file cannot be completed
    // or cannot replace the target; the temporary file is gone then.
    void DoCommit() override;
    void DoRollback() override;

    const std::string& temporary_path() const { return temporary_path_; }

private:
    // Removes the temporary file and raises the write's error.
    [[noreturn]] void FailWriting();

    log4cplus::Logger logger_;
    std::string local_path_;
    std::string remote_path_;
    std::string temporary_path_;
    std::ofstream temporary_file_;
};

// Sends a whole local file to a path on the controller.
class SendFile : public BasicTransaction<FP_CMD_SEND_FILE>
{
public:
    // Raises std::runtime_error when the local file cannot be opened.
    SendFile(const std::string& local_path, const std::string& remote_path);

    std::istream& GetDataStream() override { return local_file_; }
    void DoCommit() override;
    void DoRollback() override;

private:
    log4cplus::Logger logger_;
    std::string local_path_;
    std::string remote_path_;
    std::ifstream local_file_;
};

} // namespace qv::tran
