/*
 * Tests how the main window's settings travel between TMainFormSettings and an INI held in memory.
 * Read fills the record and puts defaults in place of missing or unreadable values. Write,
 * WriteCurrentEntry and WriteRegistryView each put their part back into an INI that may already
 * hold other keys, and the first two return a list of the values they refused. The last test
 * covers a separate path, from the [Others] section into the global ProgramSettings.
 */
#include "MainFormSettings.h"

#include "GlobalGuard.h"
#include "ProfileIniFile.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Parses the text in memory, so no test here needs a file on disk.
TProfileIniFile fromText(const QString& text)
{
    TProfileIniFile ini;
    ini.SetText(text);
    return ini;
}

} // namespace

TEST(MainFormSettings, NoFileGivesEveryDefault)
{
    TMainFormSettings s;
    // An empty INI has no sections, so every field checked below comes from its default.
    s.Read(TProfileIniFile());
    EXPECT_EQ(s.View.Left, 0);
    EXPECT_EQ(s.View.Top, 0);
    EXPECT_EQ(s.View.Height, 480);
    EXPECT_EQ(s.View.Width, 640);
    EXPECT_FALSE(s.View.Maximize);
    EXPECT_EQ(s.AccessInterface, 2);
    EXPECT_EQ(s.AccessProtocol, 1);
    EXPECT_EQ(s.Protocol.RetryCount, 1);
    EXPECT_EQ(s.Protocol.RxTimeOut, 50000);
    EXPECT_EQ(s.Protocol.Rx2TimeOut, 3000);
    EXPECT_EQ(s.Protocol.FtpTimeOut, 1000);
    EXPECT_EQ(s.Protocol.ModbusAddress, 0);
    EXPECT_EQ(s.Signtes, 3);
    EXPECT_TRUE(s.DisableExclusive);
    EXPECT_EQ(s.Net.Host, "169.254.1.53");
    EXPECT_EQ(s.Net.Port, 502);
    EXPECT_EQ(s.Comm.Port, "COM1");
    EXPECT_EQ(s.Comm.BaudRate, 9600);
    EXPECT_EQ(s.Comm.StopBits, 2);
    EXPECT_EQ(s.Comm.Parity, 2);
    EXPECT_EQ(s.Comm.DataBits, 8);
    EXPECT_EQ(s.Modem.PortName, "COM2");
    EXPECT_EQ(s.Modem.BaudRate, 9600);
    EXPECT_EQ(s.Modem.PhoneNumber, "");
    EXPECT_EQ(s.Modem.InitString, "ATE0&D2&W");
    EXPECT_FALSE(s.Modem.CarrierDetect);
    EXPECT_EQ(s.Modem.CarrierDetectTimeOut, 1000);
    EXPECT_EQ(s.Modem.ATTimeOut, 1000);
    EXPECT_EQ(s.QVMaster.MaxPackLength, 1000);
    EXPECT_EQ(s.QVMaster.TimeOut, 1000);
    EXPECT_EQ(s.QVMaster.CmdRetry, 2);
    EXPECT_EQ(s.QVMaster.FrameRetry, 2);
    EXPECT_TRUE(s.QVMaster.Compression);
    EXPECT_EQ(s.Registry.RegistrySortingIndex, -1);
    EXPECT_EQ(s.Registry.RegistrySort, 0);
    EXPECT_EQ(s.Registry.TopNode, -1);
    EXPECT_EQ(s.Registry.FocusedIndex, -1);
    EXPECT_EQ(s.Registry.CurrGUID, "");
}

TEST(MainFormSettings, ReadsEveryKeyAndToleratesBadValues)
{
    TMainFormSettings s;
    // Apart from Top, FTPTimeOut and ModemAddress, each value differs from its default, so a key
    // that was not read would show up. Several keys and fields have different names: GlobalPortTyp
    // fills AccessInterface, PovtorData fills RetryCount and ZipeFile fills Compression.
    s.Read(fromText("[View]\r\nLeft=10\r\nTop=x\r\nHeight=300\r\nWidth=400\r\nMaximize=1\r\n"
                    "[Others]\r\nGlobalPortTyp=0\r\nProtocol=3\r\nPovtorData=4\r\nRxTimeOut=1500,5\r\n"
                    "Rx2TimeOut=250.25\r\nFTPTimeOut=oops\r\nModbusAddress=17\r\nSigntes=9\r\nDisableExclusive=0\r\n"
                    "[TCP/IP]\r\nIP=10.0.0.5\r\nport=1502\r\n"
                    "[COMPORT]\r\nPort=COM3\r\nBaudRate=19200\r\nStopbits=0\r\nParity=1\r\nDatabits=7\r\n"
                    "ModemPort=/dev/ttyUSB0\r\nModemBaudRate=115200\r\nModemAddress=77\r\nPhoneNumber=8-800\r\n"
                    "ModemIni=ATZ\r\nbCarrierDetect=1\r\nCDTimeout=2,5\r\nATTimeout=0.5\r\n"
                    "[QVMaster]\r\nMaxPackLength=4000\r\nTimeOut=2000\r\nCmdRetry=3\r\nFrameRetry=4\r\nZipeFile=0\r\n"
                    "[CfgRegistry]\r\nRegistrySortingIndex=2\r\nRegistrySort=1\r\nTopNode=5\r\nFocusedIndex=6\r\n"
                    "CurrGUID=0123456789ABCDEF0123456789ABCDEF\r\n"));
    EXPECT_EQ(s.View.Left, 10);
    EXPECT_EQ(s.View.Top, 0) << "an unreadable value takes its default";
    EXPECT_EQ(s.View.Height, 300);
    EXPECT_EQ(s.View.Width, 400);
    EXPECT_TRUE(s.View.Maximize);
    EXPECT_EQ(s.AccessInterface, 0);
    EXPECT_EQ(s.AccessProtocol, 3);
    EXPECT_EQ(s.Protocol.RetryCount, 4);
    EXPECT_EQ(s.Protocol.RxTimeOut, 1500.5) << "a time-out once written with a comma reads back";
    // A point is accepted as the decimal separator as well as a comma.
    EXPECT_EQ(s.Protocol.Rx2TimeOut, 250.25);
    // The text "oops" is no number, so the default stays, as it does for the whole-number key Top.
    EXPECT_EQ(s.Protocol.FtpTimeOut, 1000);
    EXPECT_EQ(s.Protocol.ModbusAddress, 17);
    EXPECT_EQ(s.Signtes, 9);
    EXPECT_FALSE(s.DisableExclusive);
    EXPECT_EQ(s.Net.Host, "10.0.0.5");
    EXPECT_EQ(s.Net.Port, 1502);
    EXPECT_EQ(s.Comm.Port, "COM3");
    EXPECT_EQ(s.Comm.BaudRate, 19200);
    EXPECT_EQ(s.Comm.StopBits, 0);
    EXPECT_EQ(s.Comm.Parity, 1);
    EXPECT_EQ(s.Comm.DataBits, 7);
    EXPECT_EQ(s.Modem.PortName, "/dev/ttyUSB0");
    EXPECT_EQ(s.Modem.BaudRate, 115200);
    EXPECT_EQ(s.Modem.Address, 0) << "ModemAddress is written only";
    EXPECT_EQ(s.Modem.PhoneNumber, "8-800");
    EXPECT_EQ(s.Modem.InitString, "ATZ");
    EXPECT_TRUE(s.Modem.CarrierDetect);
    EXPECT_EQ(s.Modem.CarrierDetectTimeOut, 2500) << "seconds in the file, milliseconds in the record";
    // The text 0.5 is multiplied by 1000, just as 2,5 became 2500 above.
    EXPECT_EQ(s.Modem.ATTimeOut, 500);
    EXPECT_EQ(s.QVMaster.MaxPackLength, 4000);
    EXPECT_EQ(s.QVMaster.TimeOut, 2000);
    EXPECT_EQ(s.QVMaster.CmdRetry, 3);
    EXPECT_EQ(s.QVMaster.FrameRetry, 4);
    EXPECT_FALSE(s.QVMaster.Compression);
    EXPECT_EQ(s.Registry.RegistrySortingIndex, 2);
    EXPECT_EQ(s.Registry.RegistrySort, 1);
    EXPECT_EQ(s.Registry.TopNode, 5);
    EXPECT_EQ(s.Registry.FocusedIndex, 6);
    EXPECT_EQ(s.Registry.CurrGUID, "0123456789ABCDEF0123456789ABCDEF");
}

TEST(MainFormSettings, WritesInTheProgramsOrderAndNeverTheReadOnlyKeys)
{
    TMainFormSettings s;
    // The fraction makes the decimal separator visible: the text below must hold 1500,5 with a
    // comma.
    s.Protocol.RxTimeOut = 1500.5;
    s.Modem.Address = 77;
    // Changed from its default to show that even a new value is not written: the expected text has
    // no CDTimeout.
    s.Modem.CarrierDetectTimeOut = 5000;
    s.Registry.CurrGUID = "ABC";
    TProfileIniFile ini;
    // The result lists refused values, so an empty list means that all were accepted.
    EXPECT_EQ(s.Write(ini), QStringList());
    // The order of the calls shows in the text: [CfgRegistry] comes last, and CurrGUID stands in
    // it before the keys of the registry view.
    EXPECT_EQ(s.WriteCurrentEntry(ini), QStringList());
    s.WriteRegistryView(ini);
    // The whole text is compared, so a moved key, a new key or a changed blank line between
    // sections fails the test. DisableExclusive, CDTimeout and ATTimeout are absent because they
    // are read but not written.
    EXPECT_EQ(ini.GetText(), QStringLiteral("[View]\r\nMaximize=0\r\nLeft=0\r\nTop=0\r\nHeight=480\r\nWidth=640\r\n\r\n"
                                            "[Others]\r\nProtocol=1\r\nGlobalPortTyp=2\r\nRxTimeOut=1500,5\r\n"
                                            "Rx2TimeOut=3000\r\nFTPTimeOut=1000\r\nModbusAddress=0\r\nPovtorData=1\r\n"
                                            "Signtes=3\r\n\r\n"
                                            "[TCP/IP]\r\nIP=169.254.1.53\r\nport=502\r\n\r\n"
                                            "[COMPORT]\r\nPort=COM1\r\nBaudRate=9600\r\nStopbits=2\r\nParity=2\r\n"
                                            "Databits=8\r\nModemPort=COM2\r\nModemBaudRate=9600\r\nModemAddress=77\r\n"
                                            "PhoneNumber=\r\nModemIni=ATE0&D2&W\r\nbCarrierDetect=0\r\n\r\n"
                                            "[QVMaster]\r\nMaxPackLength=1000\r\nTimeOut=1000\r\nCmdRetry=2\r\n"
                                            "FrameRetry=2\r\nZipeFile=1\r\n\r\n"
                                            "[Test]\r\nInterrogation=0\r\nTime=0\r\nTSFilter=0\r\nTIFilter=0\r\n"
                                            "TUFilter=0\r\n\r\n"
                                            "[CfgRegistry]\r\nCurrGUID=ABC\r\nRegistrySortingIndex=-1\r\n"
                                            "RegistrySort=0\r\nTopNode=-1\r\nFocusedIndex=-1\r\n"));
}

TEST(MainFormSettings, RewritingKeepsUnknownKeysCommentsAndTheLastNormalGeometry)
{
    TProfileIniFile ini;
    // Mixes keys the record knows with ones it does not, under a leading comment, to show what a
    // rewrite leaves alone.
    ini.SetText("; site settings\r\n[View]\r\nLeft=11\r\nTop=12\r\nHeight=500\r\nWidth=700\r\nMaximize=0\r\n\r\n"
                "[Others]\r\nDisableExclusive=0\r\nAddMsecs=40\r\nSnmpCommunity=x;y\r\nStatsOddColor=255\r\n\r\n"
                "[StatsMdm]\r\nmnuViewColumns1=1\r\n");
    TMainFormSettings s;
    s.Read(ini);
    // With the maximize flag set, just the flag may reach the file; the other four numbers must be
    // dropped in favour of the geometry already stored.
    s.View = {1, 2, 3, 4, true};
    // Contradicts the 0 in the file on purpose: reading false again later proves that Write did
    // not touch the key.
    s.DisableExclusive = true;
    EXPECT_EQ(s.Write(ini), QStringList());
    TMainFormSettings again;
    // A second record reads the INI, so the checks see what was stored and not what the first
    // record still holds.
    again.Read(ini);
    EXPECT_EQ(again.View.Left, 11) << "a maximized window keeps the last normal geometry";
    EXPECT_EQ(again.View.Width, 700);
    EXPECT_TRUE(again.View.Maximize);
    EXPECT_FALSE(again.DisableExclusive) << "DisableExclusive is never written";
    EXPECT_EQ(ini.ReadString("Others", "AddMsecs", ""), "40");
    // The semicolon belongs to the value and does not begin a comment.
    EXPECT_EQ(ini.ReadString("Others", "SnmpCommunity", ""), "x;y");
    EXPECT_EQ(ini.ReadString("StatsMdm", "mnuViewColumns1", ""), "1");
    EXPECT_TRUE(ini.GetText().startsWith("; site settings\r\n[View]\r\nLeft=11\r\n"));
    // Write must not add these keys to a file that lacks them.
    EXPECT_FALSE(ini.ValueExists("COMPORT", "CDTimeout"));
    EXPECT_FALSE(ini.ValueExists("COMPORT", "ATTimeout"));
}

// A refused value must cost its own key alone: the other settings changed in
// the run are written, and the log line never carries the value (it may be a
// phone number or a planted section).
TEST(MainFormSettings, ARefusedValueKeepsItsOldValueAndTheOtherKeysAreWritten)
{
    // One refused value per case: plant puts it into the record, while section and key say where
    // it would have been stored.
    struct TCase
    {
        const char* name;
        std::function<void(TMainFormSettings&)> plant;
        QString section;
        QString key;
    };
    // Holds an old value for each key under test, so that a key that was emptied or removed can be
    // told from one that was kept.
    const QString kOld = QStringLiteral("[TCP/IP]\r\nIP=10.9.9.9\r\n[COMPORT]\r\nPhoneNumber=111\r\n"
                                        "ModemIni=ATZ\r\n[CfgRegistry]\r\nCurrGUID=OLD\r\n");
    // Written as it stands, this value would end its line and open an [Others] section with
    // DisableExclusive=0, a key the program reads but does not write.
    const QString planted = QStringLiteral("555\r\n[Others]\r\nDisableExclusive=0");
    const QList<TCase> cases = {
        {"phone number", [&](TMainFormSettings& s) { s.Modem.PhoneNumber = planted; }, "COMPORT", "PhoneNumber"},
        {"modem init", [&](TMainFormSettings& s) { s.Modem.InitString = "AT\nZ"; }, "COMPORT", "ModemIni"},
        {"host", [&](TMainFormSettings& s) { s.Net.Host = "10.0.0.1\r"; }, "TCP/IP", "IP"},
        {"current entry", [&](TMainFormSettings& s) { s.Registry.CurrGUID = "AB\rCD"; }, "CfgRegistry", "CurrGUID"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProfileIniFile ini = fromText(kOld);
        TMainFormSettings s;
        s.Read(ini);
        // Three ordinary changes from different sections, which must arrive although another value
        // is refused.
        s.View.Left = 33;
        s.Comm.BaudRate = 19200;
        s.Protocol.RetryCount = 7;
        c.plant(s);
        // Phone number, modem init string and host go through Write, the current entry through
        // WriteCurrentEntry. Joining the lists lets one check serve all the cases.
        const QStringList refusals = s.Write(ini) + s.WriteCurrentEntry(ini);
        // Stops the test if the count is wrong, because the first element is read next.
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_TRUE(refusals[0].contains(c.section) && refusals[0].contains(c.key)) << refusals[0].toStdString();
        // One fragment from each planted value: the phone number, the modem string, the host and
        // the current entry. The search is case-sensitive.
        EXPECT_FALSE(refusals[0].contains("555") || refusals[0].contains("AT") || refusals[0].contains("10.0")
                     || refusals[0].contains("AB"))
            << "the value stays out of the log";
        // The expected value comes from a fresh parse of the old text, so the comparison does not
        // depend on the INI that was just written to.
        EXPECT_EQ(ini.ReadString(c.section, c.key, "?"), fromText(kOld).ReadString(c.section, c.key, "?"));
        TMainFormSettings again;
        again.Read(ini);
        // Write itself creates [Others] for keys such as Protocol, so the section may exist, but
        // the planted key must not be in it.
        EXPECT_FALSE(ini.SectionExists("Others") && ini.ValueExists("Others", "DisableExclusive"));
        EXPECT_EQ(again.View.Left, 33);
        EXPECT_EQ(again.Comm.BaudRate, 19200);
        EXPECT_EQ(again.Protocol.RetryCount, 7);
    }
}

TEST(MainFormSettings, ProgramSettingsComeFromOthers)
{
    // Starts from default settings and restores the global afterwards, since
    // ApplyProgramSettingsFrom changes it for the whole process.
    TScopedGlobal<TProgramSettings> guard(ProgramSettings, TProgramSettings());
    const QStringList warnings = ApplyProgramSettingsFrom(
        fromText("[View]\r\nDefaultLogin=wrong section\r\n[Others]\r\nDefaultPassword=\r\nSnmpCommunity=pub;lic\r\n"
                 "PasswordDigestKey=xyz\r\n"));
    EXPECT_EQ(ProgramSettings.DefaultLogin, "root") << "only [Others] counts";
    EXPECT_EQ(ProgramSettings.DefaultPassword, "") << "a present empty value is a value";
    EXPECT_EQ(ProgramSettings.SnmpCommunity, "pub;lic");
    // The key is not in the text, so the default survives.
    EXPECT_EQ(ProgramSettings.MeterDefaultPassword, "471958");
    // Has to hold before front() is called, which must not be done on an empty list.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_FALSE(warnings.front().contains("xyz")) << "the value is never shown";
}
