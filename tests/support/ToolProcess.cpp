/*
 * Runs a child process in three blocking steps, start, feed and collect, and turns a failed start,
 * a timeout or a bad exit into a non-fatal test failure.
 */
#include "ToolProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

QByteArray RunTool(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    const std::string command = (program + u' ' + arguments.join(u' ')).toStdString();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << command;
        return {};
    }
    process.write(input);
    // Tools that read to the end of their input finish only once it is closed.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << command << " did not finish";
        return {};
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << command;
    EXPECT_EQ(process.exitCode(), 0) << command << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}
