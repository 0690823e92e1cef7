/*
 * Loads copies of a test plug-in from a temporary installation and checks loading order, menu
 * wiring, closing, refused files and the function table handed to plug-ins. A copy has its knobs
 * in the settings section that bears its name, and the copies append their calls to one text file
 * that the tests read back. Plug-ins and settings therefore have to be in place before
 * LoadFolder() runs.
 */
#include "PluginHost.h"

#include "MainMenuModel.h"
#include "TempInstallFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty list, so a call log that was never created reads as
// no calls. The empty part after the last newline is dropped.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// A short write counts as a failure too. The file is closed when the local object goes.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A temporary installation with a "Device" folder, a settings file giving the
// test plug-in its knobs per copy, and the file the copies record their calls
// in.
class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_install.Path()).mkdir(QStringLiteral("Device")));
        m_calls = m_install.Path() + QStringLiteral("calls.txt");
        m_settings = m_install.Path() + QStringLiteral("V730Config.ini");
    }

    // An empty name gives the folder itself.
    QString device(const QString& name) const { return m_install.Path() + QStringLiteral("Device/") + name; }

    // Sections add up in m_knobs and the whole file is rewritten, so plug-ins installed earlier
    // keep theirs. A failing ASSERT leaves only this function; the calling test goes on, marked as
    // failed.
    void installPlugin(const QString& name, const QString& knobs)
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(OVX_TEST_PLUGIN), device(name + QStringLiteral(".so"))));
        m_knobs += QStringLiteral("[%1]\r\nCalls=%2\r\n%3\r\n").arg(name, m_calls, knobs);
        ASSERT_TRUE(writeFile(m_settings, m_knobs.toUtf8()));
    }

    // The callbacks capture the fixture, so the host must not outlive it.
    TPluginHost makeHost()
    {
        return TPluginHost(
            m_settings, [this](const QString& text) { m_log.append(text); },
            [this](bool enabled) { m_enabled.append(enabled); });
    }

    QStringList calls() const { return readLines(m_calls); }

    TTempInstallFolder m_install;
    QString m_calls;
    QString m_settings;
    QString m_knobs;
    QStringList m_log;
    QList<bool> m_enabled;
};

TEST_F(PluginHostTest, ToolsOfTwoPluginsFollowFileNamesAndClicksReachTheirOwner)
{
    // Installed in reverse order, so that the file names and not the order of installation must
    // put alpha's tools first.
    installPlugin(QStringLiteral("beta"), QStringLiteral("Tools=3:Третий"));
    installPlugin(QStringLiteral("alpha"), QStringLiteral("Tools=7:Первый,8:Второй"));
    TMainMenuModel menu;
    const QStringList before = menu.ItemNames(MenuCaption::Tools);
    TPluginHost host(m_settings, [this](const QString& text) { m_log.append(text); }, {});
    host.SetMenuModel(&menu);
    host.LoadFolder(TPluginHost::PluginFolder());

    ASSERT_EQ(host.Count(), 2);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u'\n').toStdString();
    // The menu has tools of its own in front; mid() leaves those the host added.
    const QStringList added = menu.ItemNames(MenuCaption::Tools).mid(before.size());
    ASSERT_EQ(added.size(), 3);
    QStringList captions;
    for (const QString& name : added) {
        captions.append(menu.Item(name).Def.Caption);
        EXPECT_FALSE(menu.Item(name).Def.Icon.isNull()) << name.toStdString();
        EXPECT_EQ(menu.Item(name).Def.Tag, 0) << "a tool carries no availability bits";
    }
    EXPECT_EQ(captions, QStringList({"Первый", "Второй", "Третий"}));
    // Indexes count through all plug-ins while Ids are each plug-in's own numbers: alpha's 7 and 8
    // get 0 and 1, beta's 3 gets 2.
    EXPECT_EQ(host.PluginList()[0].Indexes, QList<int>({0, 1}));
    EXPECT_EQ(host.PluginList()[0].Ids, QList<qint32>({7, 8}));
    EXPECT_EQ(host.PluginList()[1].Indexes, QList<int>({2}));
    EXPECT_EQ(host.PluginList()[1].Captions, QStringList({"Третий"}));

    // Position 2 must reach beta as 3 and position 1 alpha as 8. ToolClick(3) is one past the last
    // tool.
    menu.Click(added[2]);
    menu.Click(added[1]);
    EXPECT_FALSE(host.ToolClick(3));
    host.NotifyAll(PROJECTLIB_NOTIFY_REFRESH);
    host.NotifyAll(PROJECTLIB_NOTIFY_AUTOQUERY);
    // Loading finishes one plug-in, both value queries and then init, before it starts the next.
    // Each notification goes to the plug-ins in the same order, the first as 11 and the second as
    // 13.
    const QStringList expected = {
        "alpha getvalue1 -1 unchanged", "alpha getvalue2 0 2", "alpha init c app",
        "beta getvalue1 -1 unchanged",  "beta getvalue2 0 2",  "beta init c app",
        "beta execute 3",               "alpha execute 8",     "alpha notify 11",
        "beta notify 11",               "alpha notify 13",     "beta notify 13",
    };
    EXPECT_EQ(calls(), expected);
}

TEST_F(PluginHostTest, ARefusingPluginHoldsTheClosingUntilItAgreesAndEachIsReleasedOnce)
{
    installPlugin(QStringLiteral("alpha"), QStringLiteral("Refusals=0"));
    installPlugin(QStringLiteral("beta"), QStringLiteral("Refusals=2"));
    TPluginHost host = makeHost();
    host.LoadFolder(TPluginHost::PluginFolder());
    ASSERT_EQ(host.Count(), 2);

    // In the log canclose 1 is a refusal and 0 an agreement. Round one releases alpha and keeps
    // beta, round two asks beta alone and is refused again, round three releases it.
    EXPECT_FALSE(host.AskClose());
    EXPECT_EQ(host.Count(), 1) << "alpha agreed and went";
    EXPECT_FALSE(host.AskClose());
    EXPECT_TRUE(host.AskClose());
    EXPECT_EQ(host.Count(), 0);
    // No plug-in is left here, so this must add no second release line.
    host.ReleaseAll();
    const QStringList asked = calls().filter(QRegularExpression("canclose|release"));
    EXPECT_EQ(asked, QStringList({"alpha canclose 0", "alpha release", "beta canclose 1", "beta canclose 1",
                                  "beta canclose 0", "beta release"}));
}

TEST_F(PluginHostTest, FilesThatAreNoUsablePluginAreSkippedAndLogged)
{
    installPlugin(QStringLiteral("good"), QStringLiteral("Tools=1:Инструмент"));
    installPlugin(QStringLiteral("declines"), QStringLiteral("Decline=1"));
    installPlugin(QStringLiteral("stranger"), QStringLiteral("WrongIid=1"));
    // A name that is only the suffix is a hidden file on Unix, yet it has to be found and
    // reported.
    ASSERT_TRUE(writeFile(device(QStringLiteral(".so")), "not a shared object\n"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OVX_TEST_PLUGIN_NOEXPORT), device(QStringLiteral("bare.so"))));
    // The target is a usable plug-in, so the link is refused for being a link; otherwise good.so
    // would count twice.
    ASSERT_TRUE(QFile::link(device(QStringLiteral("good.so")), device(QStringLiteral("link.so"))));
    installPlugin(QStringLiteral("open"), QStringLiteral("Tools=2:Чужой"));
    // Write access for others is the reason for the refusal; the owner can still read and execute
    // the file.
    QFile(device(QStringLiteral("open.so"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadOther | QFile::WriteOther);
    ASSERT_TRUE(writeFile(device(QStringLiteral("notes.txt")), "ignored\n"));

    TPluginHost host = makeHost();
    host.LoadFolder(TPluginHost::PluginFolder());

    ASSERT_EQ(host.Count(), 1);
    EXPECT_EQ(host.PluginList()[0].Captions, QStringList({"Инструмент"}));
    const QString folder = TPluginHost::PluginFolder() + u'/';
    // The messages follow the file names. good.so loads and notes.txt lacks the suffix, so neither
    // has a line.
    const QStringList expected = {
        "Модуль " + folder + ".so пропущен: файл не загружается.",
        "Модуль " + folder + "bare.so пропущен: нет функции ProjectLibInit.",
        "Модуль " + folder + "declines.so пропущен: модуль отказался работать.",
        "Модуль " + folder + "link.so пропущен: не обычный файл.",
        "Модуль " + folder + "open.so пропущен: файл доступен для записи всем.",
        "Модуль " + folder + "stranger.so пропущен: неизвестный интерфейс модуля.",
    };
    EXPECT_EQ(m_log, expected);
    // A plug-in asks for value 2 while it is being initialised, so the missing line shows that its
    // code did not run.
    EXPECT_FALSE(calls().contains("open getvalue2 0 2")) << "a refused file is never loaded";
}

TEST_F(PluginHostTest, AWorldWritableFolderIsNotSearched)
{
    installPlugin(QStringLiteral("alpha"), QStringLiteral("Tools=1:Инструмент"));
    // Others may also read and enter the folder; the write bit is what stops the search, before
    // any file in it is looked at.
    QFile(device(QString())).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    TPluginHost host = makeHost();
    host.LoadFolder(TPluginHost::PluginFolder());
    EXPECT_EQ(host.Count(), 0);
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log[0].endsWith("папка доступна для записи всем.")) << m_log[0].toStdString();
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(PluginHostTest, TheHostTableAnswersAsItsContractSays)
{
    TPluginHost host = makeHost();
    TProjectLibHost* table = host.Table();
    EXPECT_STREQ(table->Iid, PROJECTLIBHOST_IID);

    void* value = nullptr;
    ASSERT_EQ(table->GetValue(table, 0, &value), 0);
    EXPECT_EQ(QString::fromUtf8(static_cast<const char*>(value)), m_settings);
    ASSERT_EQ(table->GetValue(table, 2, &value), 0);
    EXPECT_EQ(*static_cast<const qint32*>(value), 2);
    // An unknown index must fail and leave the output pointer alone; the address of host serves as
    // a mark that would be seen to change.
    for (const int index : {1, 3, -1}) {
        void* untouched = &host;
        EXPECT_EQ(table->GetValue(table, index, &untouched), -1) << index;
        EXPECT_EQ(untouched, &host) << index;
    }
    EXPECT_EQ(table->GetValue(table, 0, nullptr), -1);
    EXPECT_EQ(table->GetValue(nullptr, 0, &value), -1);

    // The result is -1 for each argument, so the effect shows only in m_enabled: 0 disables, 1
    // enables, and neither 5 nor a null table reaches the callback.
    for (const int argument : {0, 1, 5})
        EXPECT_EQ(table->EnableMainForm(table, argument), -1) << argument;
    EXPECT_EQ(table->EnableMainForm(nullptr, 0), -1);
    EXPECT_EQ(m_enabled, QList<bool>({false, true})) << "5 changes nothing";
}

} // namespace
