#pragma once

#include "uFormatter.h"

#include <QString>

// Appends formatted events to one file in the "logger" folder of the program
// folder. The file is recreated empty when the writer is created (normally once
// a program run) and opened, appended and closed for every event, so it can be
// read while the program runs. Failures are passed over: logging never stops
// the program.
class Writer
{
public:
    // Only the file name part of fileName counts: the file is always in the
    // logger folder. The formatter is not owned and must outlive the writer.
    Writer(const QString& fileName, const Formatter& formatter);

    const QString& FullName() const { return m_fullName; }
    void WriteEvent(LoggingEvent& event) const;

private:
    QString m_fullName;
    const Formatter& m_formatter;
};
