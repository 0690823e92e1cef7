#include "TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A start from a folder other than the program's own: the library's log
// still opens, under the program folder, and the start folder stays clean.
TEST(QvLibrary, TheLogGoesUnderTheProgramFolderWhateverTheStartFolder)
{
    QTemporaryDir home;
    QTemporaryDir start;
    ASSERT_TRUE(home.isValid() && start.isValid());
    QProcess host;
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.setWorkingDirectory(start.path());
    host.start(QStringLiteral(OVX_QVLOG_HOST), {QStringLiteral("--home"), home.path()});
    ASSERT_TRUE(host.waitForFinished(10000));
    const QByteArray output = host.readAll();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("log4cplus:ERROR")) << output.toStdString();
    const QByteArray log = ReadFileBytes(home.filePath("logger/qvmaster.log"));
    EXPECT_TRUE(log.contains("DgramProtocol present.")) << log.toStdString();
    EXPECT_TRUE(QDir(start.path()).isEmpty());
}

} // namespace
