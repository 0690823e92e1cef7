#include "LogConfiguration.h"

#include "LogLineLayout.h"

#include <log4cplus/configurator.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace qv {

namespace {

// The rolling log file, written through its stream's buffer instead of line
// by line, and rolled over by the bytes it has written: the base appender
// asks the stream for its position twice a line, a system call each, and a
// write per line besides; both cost most of a transfer's time at small
// datagrams. The file names and the rollover are the base's; the lines are
// those of the pattern, made by LogLineLayout into one reused string.
class LibraryLogFile final : public log4cplus::RollingFileAppender
{
public:
    LibraryLogFile(const log4cplus::tstring& fileName, long maxFileSize, int maxBackupIndex)
        : RollingFileAppender(fileName, maxFileSize, maxBackupIndex, false /* buffered */,
                              false /* the host makes the folder */)
    {
        const std::streamoff size = out.tellp();
        written_ = size > 0 ? size : 0;
    }

    void Flush()
    {
        // The appender's own lock, which every append holds too.
        log4cplus::thread::MutexGuard guard(access_mutex);
        out.flush();
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        if (!out.good()) {
            if (!reopen()) {
                getErrorHandler()->error(LOG4CPLUS_TEXT("file is not open: ") + filename);
                return;
            }
            getErrorHandler()->reset();
            const std::streamoff size = out.tellp();
            written_ = size > 0 ? size : 0;
        }
        if (written_ > maxFileSize)
            rollOver();
        line_.clear();
        lines_.AppendLine(line_, event);
        out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
        written_ += static_cast<std::streamoff>(line_.size());
        if (written_ > maxFileSize)
            rollOver();
    }

private:
    void rollOver()
    {
        rollover(true);
        written_ = 0;
    }

    std::streamoff written_ = 0;
    LogLineLayout lines_;
    std::string line_;
};

// The host's folder for the file and whether the set-up has taken it.
struct LogPlace
{
    std::mutex lock;
    std::string folder;
    bool taken = false;
};

LogPlace& Place()
{
    static LogPlace place;
    return place;
}

std::string TakeFileName()
{
    LogPlace& place = Place();
    std::lock_guard<std::mutex> guard(place.lock);
    place.taken = true;
    if (place.folder.empty())
        return LogConfiguration::kFileName;
    std::string name = place.folder;
    if (name.back() != '/')
        name += '/';
    return name + LogConfiguration::kFileName;
}

log4cplus::helpers::SharedObjectPtr<LibraryLogFile>& LogFile()
{
    static log4cplus::helpers::SharedObjectPtr<LibraryLogFile> file;
    return file;
}

void Configure()
{
    log4cplus::initialize();
    log4cplus::BasicConfigurator console(log4cplus::Logger::getDefaultHierarchy(), false);
    console.configure();

    log4cplus::helpers::SharedObjectPtr<LibraryLogFile> file(
        new LibraryLogFile(TakeFileName(), LogConfiguration::kMaxFileSize, LogConfiguration::kMaxBackupIndex));
    file->setName(LogConfiguration::kAppenderName);
    LogFile() = file;

    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.addAppender(log4cplus::SharedAppenderPtr(file.get()));
    root.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    // A host that ends normally gets the buffer's last lines into the file.
    std::atexit(FlushLibraryLog);
}

} // namespace

LogConfiguration::LogConfiguration()
{
    static std::once_flag configured;
    std::call_once(configured, Configure);
}

bool SetLogFolder(const std::string& folder)
{
    LogPlace& place = Place();
    std::lock_guard<std::mutex> guard(place.lock);
    if (place.taken || folder.empty())
        return false;
    place.folder = folder;
    return true;
}

log4cplus::Logger LibraryLogger()
{
    return log4cplus::Logger::getRoot();
}

void FlushLibraryLog()
{
    if (LogFile())
        LogFile()->Flush();
}

} // namespace qv
