/*
 * Drives the presenter behind the network settings window against a fake controller. A test puts
 * the interfaces file and the ports' MAC files on the controller, runs Create and then Load, edits
 * values through properties named by interface and field, such as "eth0ip", and calls Save. The
 * outcome is read from the text now on the controller, the upload paths the fixture gathers, and
 * the message boxes that a scripted presenter answers. Create comes before Load, and Save refuses
 * to run until a Load has succeeded.
 */
#include "NetConfig.h"

#include "AuthUsersFixture.h"
#include "FormNetConfig.h"
#include "FrameV730PropertiesUnit.h"
#include "HeaderPanel.h"
#include "ProgramSettings.h"
#include "ScriptedDialogPresenter.h"

#include <QLabel>

namespace {

const QString kInterfaces = "/etc/network/interfaces";
// Ends straight after the gateway line, so an appended stanza can be checked as kFile plus its own
// text. The hwaddress line is no editable value and has to come through a save unchanged.
const QString kFile = "auto lo\niface lo inet loopback\n\n"
                      "auto eth0\niface eth0 inet static\n\thwaddress ether 00:11:22:33:44:55\n"
                      "\taddress 192.168.0.10\n\tnetmask 255.255.255.0\n\tgateway 192.168.0.1\n";

class NetConfigTest : public AuthUsersFixture
{
protected:
    NetConfigTest()
    {
        put(kInterfaces, kFile);
        put("/sys/class/net/eth0/address", "00:11:22:33:44:55\n");
        // The hook gathers the path of any file sent, so sent() can pick out the uploads of the
        // interfaces file from the rest.
        controller.AfterSend = [this](const QString& path) { sentPaths << path; };
    }

    // The presenter of a window just opened.
    TNetConfig& opened()
    {
        // Create alone settles which interfaces exist; Load then fills their values from the
        // controller's file.
        net.Create();
        net.Load();
        return net;
    }
    QVariant value(const QString& name) { return net.Properties().Get(name).GetValue(); }
    void set(const QString& name, const QVariant& value) { net.Properties().Get(name).SetValue(value); }
    // The uploads of the interfaces file.
    qsizetype sent() const { return sentPaths.count(kInterfaces); }
    QStringList journals() const
    {
        // Tests count these files or take the first name, since they don't know in advance what a
        // journal is called.
        return QDir(controller.LocalPath("/tmp/cmd/changelog")).entryList(QDir::Files);
    }

    // Declared before net, so the boxes exist before the presenter is built and are still there
    // while it is destroyed.
    TScriptedDialogPresenter boxes;
    TNetConfig net{config};
    QStringList sentPaths;
};

} // namespace

TEST_F(NetConfigTest, AOnePortControllerShowsEth0WithItsMac)
{
    opened();
    ASSERT_EQ(net.Interfaces().size(), 1u);
    // Five rows for one port: active, ip, netmask, gateway and mac.
    EXPECT_EQ(net.Properties().GetCount(), 5);
    EXPECT_TRUE(value("eth0active").toBool());
    EXPECT_EQ(value("eth0ip").toString(), "192.168.0.10");
    EXPECT_EQ(value("eth0netmask").toString(), "255.255.255.0");
    EXPECT_EQ(value("eth0gateway").toString(), "192.168.0.1");
    TV730CustomProperty& mac = net.Properties().Get("eth0mac");
    EXPECT_EQ(mac.GetValue().toString(), "00:11:22:33:44:55");
    EXPECT_FALSE(mac.Hidden());
    EXPECT_THROW(mac.SetValue("x"), EVX730Excetion);
    {
        // Read-only also in the extended mode.
        const TScopedGlobal<bool> extended(ExclusiveMode, true);
        EXPECT_TRUE(mac.GetReadOnly());
    }
    // The number before the bar is the interface's position, so the second port gives "1|eth1" in
    // the next test.
    EXPECT_EQ(mac.Group(), "0|eth0");
    EXPECT_EQ(net.Properties().Get("eth0active").Caption(), "1|Использовать данное устройство");

    // Without the address file the MAC row hides.
    QFile::remove(controller.LocalPath("/sys/class/net/eth0/address"));
    // Refresh looks for the address file again, so a row shown a moment ago can hide without a new
    // presenter.
    net.Refresh();
    EXPECT_TRUE(net.Properties().Get("eth0mac").Hidden());
}

TEST_F(NetConfigTest, ASecondPortComesFromTheSettingsOrTheController)
{
    {
        // Neither an eth1 address file nor a listed hardware model is there yet, so a single port
        // is found.
        TNetConfig one(config);
        one.Create();
        EXPECT_EQ(one.Interfaces().size(), 1u);
    }
    {
        // The address file alone is enough for a second port. The interfaces file has no eth1
        // stanza, so the port reads as not in use.
        put("/sys/class/net/eth1/address", "00:11:22:33:44:66\n");
        TNetConfig two(config);
        two.Create();
        two.Load();
        ASSERT_EQ(two.Interfaces().size(), 2u);
        EXPECT_EQ(two.Properties().Get("eth1mac").GetValue().toString(), "00:11:22:33:44:66");
        EXPECT_FALSE(two.Properties().Get("eth1active").GetValue().toBool());
        EXPECT_EQ(two.Properties().Get("eth1ip").Group(), "1|eth1");
        // Taken away again so that the last part can get its second port from the hardware model
        // only.
        QFile::remove(controller.LocalPath("/sys/class/net/eth1/address"));
    }
    put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\nHardwareModel=730-02\r\n[Path]\r\n"
                                    "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\nCommand=/tmp/cmd\r\n"
                                    "[Version]\r\nVersion=2.0.2.4\r\n");
    // config has been used already, so it must be reset to take up the HardwareModel of the new
    // primary.ini.
    config.Reset();
    TProgramSettings settings;
    settings.TwoEthernetHardwareModels = QStringList({"730-02"});
    // Puts the previous ProgramSettings back at the end of the test, so the model list doesn't
    // leak into others.
    const TScopedGlobal<TProgramSettings> twoPorts(ProgramSettings, settings);
    TNetConfig listed(config);
    listed.Create();
    listed.Load();
    ASSERT_EQ(listed.Interfaces().size(), 2u);
    // eth1 in use with all its values: appended after everything else.
    listed.Properties().Get("eth1active").SetValue(true);
    listed.Properties().Get("eth1ip").SetValue(" 10.0.0.2 ");
    listed.Properties().Get("eth1netmask").SetValue("255.0.0.0");
    listed.Properties().Get("eth1gateway").SetValue("10.0.0.1");
    ASSERT_TRUE(listed.Save());
    EXPECT_EQ(text(kInterfaces), kFile + "auto eth1\niface eth1 inet static\n\tgateway 10.0.0.1\n"
                                         "\tnetmask 255.0.0.0\n\taddress 10.0.0.2\n");
    // This time no address file backs eth1, so the port is there but its MAC row has nothing to
    // show.
    EXPECT_TRUE(listed.Properties().Get("eth1mac").Hidden());
}

TEST_F(NetConfigTest, SavingWritesTheOwnLinesSendsTheFileAndJournalsIt)
{
    opened();
    set("eth0gateway", "");
    set("eth0ip", "192.168.0.20");
    // A blank value is accepted, unlike a malformed one: the gateway line stays in its place as a
    // comment with no value.
    ASSERT_TRUE(net.Save());
    const QString expected = "auto lo\niface lo inet loopback\n\n"
                             "auto eth0\niface eth0 inet static\n\thwaddress ether 00:11:22:33:44:55\n"
                             "\taddress 192.168.0.20\n\tnetmask 255.255.255.0\n#\tgateway \n";
    EXPECT_EQ(text(kInterfaces), expected);
    // The local copy must match the upload byte for byte, in Latin-1.
    EXPECT_EQ(ReadFileBytes(TNetConfig::LocalFolder() + "interfaces"), expected.toLatin1());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Настройки успешно сохранены.");
    ASSERT_EQ(journals().size(), 1);
    const QString journal = text("/tmp/cmd/changelog/" + journals()[0]);
    EXPECT_TRUE(journal.contains(" A=\"M\" P=\"/etc/network/interfaces\"")) << journal.toStdString();
    // The save leaves no change waiting in config for a later commit.
    EXPECT_TRUE(config.Changes().empty());

    // The CR LF of a file read is not kept.
    put(kInterfaces, "auto eth0\r\niface eth0 inet static\r\n\taddress 1.1.1.1\r\n");
    net.Refresh();
    set("eth0ip", "1.1.1.2");
    ASSERT_TRUE(net.Save());
    // The address line is changed where it stands. Netmask and gateway have no line yet, so they
    // go in directly below the iface line, the gateway last and therefore on top.
    EXPECT_EQ(text(kInterfaces), "auto eth0\niface eth0 inet static\n#\tgateway \n#\tnetmask \n\taddress 1.1.1.2\n");
}

// A save writes only the interfaces the user changed: one the window reads
// as not in use because it is set up otherwise (DHCP) keeps every line, and
// a save of nothing changed gives back the file as it was.
TEST_F(NetConfigTest, AnInterfaceTheUserLeftAloneKeepsItsLines)
{
    const QString dhcp = "auto lo\niface lo inet loopback\nauto eth0\niface eth0 inet dhcp\n";
    put(kInterfaces, dhcp);
    put("/sys/class/net/eth1/address", "00:11:22:33:44:66\n");
    opened();
    ASSERT_EQ(net.Interfaces().size(), 2u);
    // Only a static stanza counts as in use, so a DHCP port reads as off.
    EXPECT_FALSE(value("eth0active").toBool());

    // Were eth0 written as it was read, that is as off, its "auto" line would be commented out and
    // the DHCP port would no longer come up.
    ASSERT_TRUE(net.Save());
    EXPECT_EQ(text(kInterfaces), dhcp);

    set("eth1active", true);
    set("eth1ip", "10.0.0.2");
    ASSERT_TRUE(net.Save());
    EXPECT_EQ(text(kInterfaces), dhcp + "auto eth1\niface eth1 inet static\n#\tgateway \n#\tnetmask \n"
                                        "\taddress 10.0.0.2\n");
}

TEST_F(NetConfigTest, AValueThatIsNoAddressWritesAndSendsNothing)
{
    // A value is written into an option's line. The first two would bring in a further line or
    // further words; the others are no four-part numeric address.
    const char* const injected[] = {"10.0.0.1\n\taddress 1.1.1.1", "1.2.3.4 up reboot", "10.0.0", "host.local"};
    opened();
    for (const char* value : injected) {
        SCOPED_TRACE(value);
        set("eth0netmask", QString::fromLatin1(value));
        // Taken before the save, so the check below holds whether or not a local copy exists
        // already.
        const QByteArray local = ReadFileBytes(TNetConfig::LocalFolder() + "interfaces");
        try {
            net.Save();
            ADD_FAILURE();
        } catch (const EVX730Excetion& error) {
            // The message names the row by its caption and shows the value trimmed at the ends; a
            // line break inside it stays.
            EXPECT_EQ(error.Message(),
                      QString("Неверное значение \"Маска подсети\" устройства eth0: %1").arg(QString(value).trimmed()));
        }
        EXPECT_EQ(sent(), 0);
        EXPECT_EQ(ReadFileBytes(TNetConfig::LocalFolder() + "interfaces"), local);
        EXPECT_TRUE(boxes.Boxes().isEmpty());
        // Clears the refused value so that the next round starts from a blank row.
        net.Properties().Get("eth0netmask").SetInitialValue(QString());
    }
}

TEST_F(NetConfigTest, TurningEveryInterfaceOffAsksFirst)
{
    // With eth1 in use beside eth0, the test can switch off one port and then the last one.
    put("/sys/class/net/eth1/address", "00:11:22:33:44:66\n");
    put(kInterfaces, kFile + "auto eth1\niface eth1 inet static\n\taddress 10.0.0.1\n");
    opened();
    // One of two off keeps quiet.
    set("eth1active", false);
    ASSERT_TRUE(net.Save());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Настройки успешно сохранены.");
    EXPECT_EQ(sent(), 1);

    set("eth0active", false);
    // The answer has to be queued before Save, which asks while it runs.
    boxes.AnswerNextBox(IDCANCEL);
    // Cancel makes Save return false, and the upload count stays at 1. The edit stays too, so the
    // next Save asks again.
    EXPECT_FALSE(net.Save());
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].Text, TNetConfig::kAllOffQuestion);
    // The low four bits of the flags hold the button set; the mask drops the icon and other bits.
    EXPECT_EQ(boxes.Boxes()[1].Flags & 0xF, MB_OKCANCEL);
    EXPECT_EQ(sent(), 1);

    boxes.AnswerNextBox(IDOK);
    ASSERT_TRUE(net.Save());
    EXPECT_EQ(sent(), 2);
    EXPECT_TRUE(text(kInterfaces).contains("#iface eth0 inet static\n"));
    // Everything is off now and was when loaded: no question.
    ASSERT_TRUE(net.Save());
    // Five boxes in all: the first success, the question cancelled, the question accepted, its
    // success, and this last success without a question.
    ASSERT_EQ(boxes.Boxes().size(), 5);
    EXPECT_EQ(boxes.Boxes()[4].Text, "Настройки успешно сохранены.");
}

TEST_F(NetConfigTest, ARefusedUploadShowsNoSuccess)
{
    opened();
    set("eth0ip", "192.168.0.30");
    // The first failure is the transfer itself; the second, below, lets the file go and fails the
    // commit with -5. Both must end in an exception, so that the caller can't take the save for
    // done.
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_THROW(net.Save(), EVX730Excetion);
    controller.SetCommitResult(-5);
    try {
        net.Save();
        ADD_FAILURE();
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "Не удалось записать изменения");
    }
    EXPECT_TRUE(boxes.Boxes().isEmpty());
    // The journal is written only for a save that went through, so two failed ones leave none.
    EXPECT_TRUE(journals().isEmpty());
}

TEST_F(NetConfigTest, AFileThatDidNotArriveIsNeverWrittenOver)
{
    // opened() won't do here, because its Load would throw before the test could look at the
    // result.
    net.Create();
    QFile::remove(controller.LocalPath(kInterfaces));
    EXPECT_THROW(net.Load(), EVX730Excetion);
    EXPECT_FALSE(net.Loaded());
    // The file is back on the controller, but its transfer is refused. That has to count as a
    // failed load as well, not as a blank file.
    controller.RefuseNext(FakeController::Op::GetFile);
    put(kInterfaces, kFile);
    try {
        net.Load();
        ADD_FAILURE();
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "Не удалось загрузить файл: /etc/network/interfaces.");
    }
    try {
        // Without this refusal Save would build a file from no lines and replace the controller's
        // settings with it.
        net.Save();
        ADD_FAILURE();
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "Сетевые параметры не прочитаны с контроллера: запись невозможна.");
    }
    EXPECT_EQ(sent(), 0);
}

TEST_F(NetConfigTest, TheWindowShowsTheRowsUnlessTheConfigurationIsLocal)
{
    {
        const TScopedGlobal<bool> localMode(LocalConfigMode, true);
        // The local mode is checked before anything is fetched: no window, one box and no GetFile
        // call.
        EXPECT_EQ(OpenNetConfig(), nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].Text,
                  "Настройка сетевых параметров не поддерживается в режиме локальной конфигурации.");
        EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 0);
    }
    std::unique_ptr<QWidget> opened(OpenNetConfig());
    auto* window = dynamic_cast<TfrmNetConfig*>(opened.get());
    ASSERT_NE(window, nullptr);
    // The unique_ptr owns the window. With the attribute left on, closing the window would delete
    // it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Сетевые параметры контроллера");
    // The same object, not a copy, so an edit in the grid is an edit in the presenter.
    EXPECT_EQ(window->Frame()->GetPropertyList(0), &window->NetConfig().Properties());
    EXPECT_EQ(window->Header()->pnlDevName()->text(), "Подстанция - УСПД");
    EXPECT_FALSE(window->Header()->pnlUpdateTime()->text().isEmpty());
    window->NetConfig().Properties().Get("eth0ip").SetValue("bad");
    // Save throws on a bad address, as the tests above show; Write turns that into a box. It is
    // the second box here, after the one about the local mode.
    window->Write();
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_TRUE(boxes.Boxes()[1].Text.contains("IP-адрес")) << boxes.Boxes()[1].Text.toStdString();
    EXPECT_EQ(sent(), 0);
}
