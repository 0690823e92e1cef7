#include "LogConfiguration.h"

#include <log4cplus/configurator.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <memory>
#include <mutex>

namespace qv {

namespace {

void Configure()
{
    log4cplus::initialize();
    log4cplus::BasicConfigurator console(log4cplus::Logger::getDefaultHierarchy(), false);
    console.configure();

    log4cplus::SharedAppenderPtr file(new log4cplus::RollingFileAppender(
        LogConfiguration::kFileName, LogConfiguration::kMaxFileSize, LogConfiguration::kMaxBackupIndex,
        true /* immediate flush */, false /* the host makes the folder */));
    file->setName(LogConfiguration::kAppenderName);
    file->setLayout(std::make_unique<log4cplus::PatternLayout>(LogConfiguration::kPattern));

    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.addAppender(file);
    root.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
}

} // namespace

LogConfiguration::LogConfiguration()
{
    static std::once_flag configured;
    std::call_once(configured, Configure);
}

log4cplus::Logger LibraryLogger()
{
    return log4cplus::Logger::getRoot();
}

} // namespace qv
