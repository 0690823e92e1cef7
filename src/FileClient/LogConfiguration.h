#pragma once

#include <log4cplus/logger.h>

#include <string>

namespace qv {

// The library's log: log4cplus's console output on standard output plus the
// rolling file logger/qvmaster.log below the folder the host names with
// SetLogFolder, or below the process's current folder when it names none (the
// host makes the logger folder; without it only the console gets the lines). Every
// class logs through the root logger at TRACE and above. The file is written
// in blocks: its lines reach it at the end of every command, on every error,
// when a library object goes and when the process ends normally.
//
// The set-up runs once per process, however many objects are made: one file
// appender per library object would write every line once per object and
// keep a file handle per object.
class LogConfiguration
{
public:
    LogConfiguration();

    static constexpr const char* kFileName = "logger/qvmaster.log";
    static constexpr long kMaxFileSize = 52428800;
    static constexpr int kMaxBackupIndex = 10;
    static constexpr const char* kAppenderName = "qvmasterAppender";
    static constexpr const char* kPattern = "%D{%d.%m.%Y %H:%M:%S.%q} [%c][%p] - %m%n";
};

// Names the folder whose logger/ receives the log file. The log is set up
// once, with the first library object: true when called before that, false
// afterwards or for an empty name (the file stays where it is).
bool SetLogFolder(const std::string& folder);

// The logger all classes of the library write to.
log4cplus::Logger LibraryLogger();

// Writes the log file's buffered lines into the file.
void FlushLibraryLog();

} // namespace qv
