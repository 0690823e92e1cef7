/*
 * Runs one user journey from a menu command to files on disk: open the links table, add a channel,
 * write the configuration, then check the ini files. The fixture lays out a controller's folder
 * tree under a temporary root, serves it through an FTP peer, and points the program's globals at
 * objects it owns. A menu click goes through the window registry to the table window, whose
 * configuration reads and writes pass through the protocol adapter to the real facade and its FTP
 * link. Members depend on earlier ones, so declaration order matters.
 */
#include "ControllerConfigRecords.h"
#include "ControllerFileTree.h"
#include "Cp1251.h"
#include "FTPLink.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "FormZRVSettings.h"
#include "FormZRVTables.h"
#include "ForwardingProtocol.h"
#include "FtpClient.h"
#include "FtpPeer.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "ProfileIniFile.h"
#include "V730Protocol.h"
#include "ZRVRowsModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// The Configuration path has to match the folder the fixture fills, /etc/cfg; change both
// together.
const QByteArray kPrimaryIni = "[Main]\r\nName=ZRV-7\r\n"
                               "[Path]\r\nStorage=/var/storage\r\nUserware=/usr/ware\r\nConfiguration=/etc/cfg\r\n"
                               "[Version]\r\nVersion=2.1.0.7\r\n";

// The main window's facade as the windows reach it: the configuration goes
// through the real protocol facade and its FTP link; the rest is the fake's.
class TFacadeProtocol final : public TForwardingProtocol
{
public:
    explicit TFacadeProtocol(FakeController& controller) : TForwardingProtocol(controller) {}
    bool ReadConfiguration() override
    {
        // Counted before the call, so a failed read counts too. The facade reports success as 0,
        // which becomes true here.
        ++Reads;
        return Facade->ReadConfiguration() == 0;
    }
    bool WriteConfiguration() override { return Facade->WriteConfiguration() == 0; }

    // Borrowed from the fixture's unique_ptr and null until its constructor sets it, so neither
    // configuration call may come earlier.
    TV730Protocol* Facade = nullptr;
    int Reads = 0;
};

// "Каналы связи" of the menu, against pyftpdlib serving a ZRV controller.
class ZRVTablesMenuTest : public ::testing::Test
{
protected:
    ZRVTablesMenuTest()
    {
        controller.AccessProtocol = 2;
        controller.FTP = {QStringLiteral("127.0.0.1"), peer.Port(), QStringLiteral("oper"), QStringLiteral("secret")};
        PutRemote("/usr/moravel/primary.ini", kPrimaryIni);
        CopyFolderTree(QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + "/../comm/data/mirror-zrv/cfg",
                       Remote("/etc/cfg"));
        client.SetTimeout(3000);
        // The link goes into the factory before the facade is built on that factory and asked to
        // select a link.
        RegisterFTPLink(factory, client);
        TV730ProtocolServices services;
        services.PrepareMirror = [] { return ClearMirror(ExeFolder() + QStringLiteral("V730/")); };
        facade = std::make_unique<TV730Protocol>(services, factory);
        facade->SelectLink();
        protocol.Facade = facade.get();

        window.setCentralWidget(area);
        window.resize(1000, 600);
        menu.SetOwner(&window);
        // The callback is set before the factory is registered, so the registration itself can
        // bind the menu command.
        registry.SetOnFactoriesChanged([this] { BindWindowCommands(menu, registry, busy); });
        registry.RegisterWindowFactory("ShowZRVTables", [](const TWindowRequest& request) -> QWidget* {
            return OpenZRVTables(request.Argument.toInt(), request.Owner);
        });
        window.show();
    }
    ~ZRVTablesMenuTest() override
    {
        area->closeAllSubWindows();
        // No event loop runs here, so pending deleteLater calls are delivered by hand while the
        // members those widgets may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Paths must begin with a slash, since they are simply appended: "/etc/cfg" becomes the root's
    // path followed by "/etc/cfg".
    QString Remote(const QString& path) const { return root.path() + path; }
    void PutRemote(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Remote(path)).path());
        WriteFileBytes(Remote(path), bytes);
    }

    TTempHome home;
    TScopedGlobal<TPrimary> primary{Primary, {}};
    TScopedGlobal<QList<int>> codes{ConfigFolderCodes, {}};
    TScopedGlobal<TTAGS> tags{ZRVTags, {}};
    TScopedGlobal<TLinkTypes> linkTypes{LinkTypes, {}};
    TScopedGlobal<THWTypes> hwTypes{HWTypes, {}};
    TScopedGlobal<QList<TLink>> links{Links, {}};
    TScopedGlobal<TDevTypes> devTypes{DevTypes, {}};
    TScopedGlobal<QList<TDevice>> devices{Devices, {}};
    TScopedGlobal<TExportTypes> exportTypes{ExportTypes, {}};
    TScopedGlobal<TServiceTypes> serviceTypes{ServiceTypes, {}};
    TScopedGlobal<QList<TService>> services{Services, {}};
    TScopedGlobal<QList<TExport>> exports{Exports, {}};
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    FakeController controller;
    QTemporaryDir root;
    // Takes its folder from root, which therefore has to be declared first.
    TFtpPeer peer{root.path(), QStringLiteral("oper"), QStringLiteral("secret")};
    TFtpClient client;
    TLinkFactory factory;
    std::unique_ptr<TV730Protocol> facade;
    TFacadeProtocol protocol{controller};
    TScopedGlobal<IMainFormProtocol*> protocolGuard{MainFormProtocol, &protocol};
    TScriptedDialogPresenter dialogs;
    QMainWindow window;
    // Created without a parent; setCentralWidget hands it to the window, so the fixture must not
    // delete it.
    QMdiArea* area = new QMdiArea;
    TMainMenuModel menu;
    TWindowRegistry registry{window, *area};
    bool busy = false;
};

} // namespace

TEST_F(ZRVTablesMenuTest, ANewChannelFromTheMenuReachesTheControllersLinksFolder)
{
    ASSERT_NE(peer.Port(), 0);
    EXPECT_EQ(menu.Item("mnuLinks").Def.Caption, "Каналы связи");
    menu.Click("mnuLinks");
    auto* tables = qobject_cast<TZRVTables*>(registry.Instance("ShowZRVTables", QString::number(kFolderLinks)));
    // The message shows the first dialog's text, if there was one, as the likeliest reason no
    // window opened.
    ASSERT_NE(tables, nullptr) << (dialogs.Boxes().isEmpty() ? "" : dialogs.Boxes().first().Text.toStdString());
    EXPECT_EQ(area->currentSubWindow()->widget(), tables);
    ASSERT_EQ(tables->dxDBGrid1()->model()->rowCount(), 2);
    EXPECT_EQ(tables->dxDBGrid1()->model()->index(1, 1).data().toString(), "Последовательный порт");
    menu.Click("mnuLinks");
    EXPECT_EQ(protocol.Reads, 1) << "the second command reads nothing";
    EXPECT_EQ(area->subWindowList().size(), 1);

    tables->RunCommand(ZRVCommand::Add);
    auto* settings = tables->findChild<TForm11*>();
    ASSERT_NE(settings, nullptr);
    TZRVRowsModel& rows = *settings->Rows();
    // Rows are found by caption, so the test does not depend on their order; column 1 holds the
    // value.
    rows.setData(rows.index(ZRVRowIndex(settings->Editor().Rows(), "Комментарий"), 1), "Резерв", Qt::EditRole);
    rows.setData(rows.index(ZRVRowIndex(settings->Editor().Rows(), "Порт"), 1), "2405", Qt::EditRole);
    settings->Button2()->click();
    // Delivers the deferred deletes before writing; treat settings and rows as dangling from here
    // on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tables->Write();
    // The streamed text is evaluated only when the check fails, which means the list has a first
    // box.
    EXPECT_TRUE(dialogs.Boxes().isEmpty()) << dialogs.Boxes().first().Text.toStdString();

    // Reads the file from the peer's folder, so the check covers what was uploaded and not the
    // window's memory.
    const TProfileIniFile list(Remote("/etc/cfg/links/list.ini"));
    EXPECT_EQ(list.ReadString("/links/list/3", "description", {}), "Резерв");
    EXPECT_EQ(list.ReadString("/links/list/3", "type", {}), "1");
    EXPECT_EQ(list.ReadString("/links/list/3", "state", {}), "Enabled");
    EXPECT_EQ(list.ReadString("/links/list/eth0", "type", {}), "2") << "the others stay";
    const TProfileIniFile own(Remote("/etc/cfg/links/3.ini"));
    EXPECT_EQ(own.ReadString("/links/cfg/3", "port", {}), "2405");
    // The test never typed this value or the timeout; they must reach the file without being
    // edited.
    EXPECT_EQ(own.ReadString("/links/cfg/3", "buffersize", {}), "1024");
    EXPECT_EQ(own.ReadString("/links/cfg/3", "timeout", {}), "1000");
}
