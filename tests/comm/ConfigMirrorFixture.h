#pragma once

#include "ControllerConfigReader.h"
#include "ControllerConfigRecords.h"
#include "ControllerFileTree.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ProgramSettings.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The fixtures of the configuration reader's and writer's suites.

inline QList<int> Numbers(const TTagTable& table)
{
    QList<int> result;
    for (const TTag& tag : table)
        result.append(tag.Number);
    return result;
}

// A fixture folder of data/.
inline QString Fixture(const char* name)
{
    return QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + QStringLiteral("/data/") + QString::fromUtf8(name);
}

// Every test leaves the program-wide records as it found them.
class ConfigReader : public ::testing::Test
{
protected:
    TScopedGlobal<TPrimary> primary{Primary, {}};
    TScopedGlobal<QList<int>> codes{ConfigFolderCodes, {}};
    TScopedGlobal<TTAGS> tags{ZRVTags, {}};
};

// A mirror whose files the test writes.
class ConfigMirror : public ConfigReader
{
protected:
    void SetUp() override { controller.LocalMirrorDir = dir.path() + '/'; }
    void Put(int folderCode, const QString& name, const QByteArray& text)
    {
        const QString folder = GetLocalControllerPath(folderCode);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<TLinkTypes> linkTypes{LinkTypes, {}};
    TScopedGlobal<THWTypes> hwTypes{HWTypes, {}};
    TScopedGlobal<QList<TLink>> links{Links, {}};
    TScopedGlobal<TDevTypes> devTypes{DevTypes, {}};
    TScopedGlobal<QList<TDevice>> devices{Devices, {}};
    TScopedGlobal<TExportTypes> exportTypes{ExportTypes, {}};
    TScopedGlobal<TServiceTypes> serviceTypes{ServiceTypes, {}};
    TScopedGlobal<QList<TService>> services{Services, {}};
    TScopedGlobal<QList<TExport>> exports{Exports, {}};
};

// A copy of a fixture mirror from data/, which the test may change.
class FixtureMirror : public ConfigMirror
{
protected:
    void UseFixture(const char* name) { CopyFolderTree(Fixture(name), dir.path()); }
    // The ZRV fixture read into the records from another mirror folder.
    void UseFixtureIn(const QString& root)
    {
        CopyFolderTree(Fixture("mirror-zrv"), root);
        Primary.VersionNumber = 0;
        ASSERT_EQ(ReadControllerConfiguration(), 0);
    }

    TScopedGlobal<TProgramSettings> settings{ProgramSettings, {}};
};
