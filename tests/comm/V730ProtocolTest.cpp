/*
 * Tests the facade that wraps each controller operation in a common frame: a wait window with a
 * caption, a check of the modem line where one is needed, preparation of the local mirror for some
 * reads, the link call itself, and the translation of its result code into a return value or an
 * exception. A recording link replaces the real protocol, and the fixture's services count what
 * the facade asks for. The facade obtains its link from the factory in SelectLink, so settings
 * that influence the choice must be in place before that call.
 */
#include "V730Protocol.h"

#include "FSFileList.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "RaisedMessage.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

namespace {

// A link that records the operations it is asked for and answers Code.
class RecordingLink final : public IProtocolInterface
{
public:
    // Returned by every operation, so one assignment is enough to make any of them fail.
    int Code = ProtocolResult::Ok;
    QStringList Calls;
    // Runs inside every operation, before it answers.
    std::function<void()> During;
    QString PluginAnswer;

    int ChangeAuthParams(const QString&, const QString&, const QString&, const QString&) override
    {
        return call("ChangeAuthParams");
    }
    int GetFile(const QString&, const QString&, const QString&, bool) override { return call("GetFile"); }
    int SendFile(const QString&, const QString&, const QString&, bool) override { return call("SendFile"); }
    int CreateDir(const QString&, bool) override { return call("CreateDir"); }
    int DeleteFile(const QString&, bool) override { return call("DeleteFile"); }
    int GetFileList(const QString&, TFileList&, bool) override { return call("GetFileList"); }
    int CallPlugin(const QString&, QString& answer, int, bool) override
    {
        // Written before the code is returned, so an answer is delivered even when the call
        // reports a failure.
        answer = PluginAnswer;
        return call("CallPlugin");
    }
    int ReadControllerSettings() override { return call("ReadControllerSettings"); }
    int GetArchive(const QString&) override { return call("GetArchive"); }
    int GetDateTime(TDateTime&) override { return call("GetDateTime"); }
    int SetDateTime(bool, TDateTime) override { return call("SetDateTime"); }
    int ReadConfiguration() override { return call("ReadConfiguration"); }
    int WriteConfiguration() override { return call("WriteConfiguration"); }
    int GetTimeCorrection(qint32&) override { return call("GetTimeCorrection"); }
    int SetTimeCorrection(qint32) override { return call("SetTimeCorrection"); }
    int GetTSState(TV730TSState&) override { return call("GetTSState"); }
    int Tunnel(TV730IniFile& attributes) override
    {
        // The outcome travels in the attributes, apart from the return code: the code tells
        // whether the exchange worked, res what became of the tunnel request.
        attributes.WriteInteger(QStringLiteral("a"), QStringLiteral("res"), TunnelRes);
        return call("Tunnel");
    }
    int Commit() override { return call("Commit"); }

    int TunnelRes = 0;

private:
    int call(const char* name)
    {
        Calls.append(QString::fromLatin1(name));
        // Runs after the name is recorded, so the hook can look at Calls.last(). If it throws, no
        // code is returned.
        if (During)
            During();
        // Reads a member after the hook, so this object must outlive a hook that replaces the
        // facade's link.
        return Code;
    }
};

// One facade operation as the table of operations runs it.
struct Operation
{
    const char* Name;
    std::function<int(TV730Protocol&)> Run;
};

TFileList& scratchList()
{
    // GetFileList takes its list by reference, so the table needs an object that outlives the
    // lambda. Its contents are not checked.
    static TFileList list(true);
    return list;
}

// The first test pairs this list with its own rows by index, so the order here must match the
// order there. The closing false arguments ask for the wait window. GetFile gets a real temporary
// folder because the facade creates the local folder itself.
std::vector<Operation> allOperations()
{
    return {
        {"ChangeAuthParams", [](TV730Protocol& p) { return p.ChangeAuthParams("a", "b", "c", "d"); }},
        {"GetFile", [](TV730Protocol& p) { return p.GetFile(QDir::tempPath() + "/", "/r/", "f", false); }},
        {"SendFile", [](TV730Protocol& p) { return p.SendFile("/l/", "/r/", "f", false); }},
        {"CreateDir", [](TV730Protocol& p) { return p.CreateDir("/r/", false); }},
        {"DeleteFile", [](TV730Protocol& p) { return p.DeleteFile("/r/f", false); }},
        {"GetFileList", [](TV730Protocol& p) { return p.GetFileList("/r/", scratchList(), false); }},
        {"CallPlugin", [](TV730Protocol& p) { QString a; return p.CallPlugin("q", a, 0, false); }},
        {"ReadControllerSettings", [](TV730Protocol& p) { return p.ReadControllerSettings(); }},
        {"GetArchive", [](TV730Protocol& p) { return p.GetArchive("a.arc"); }},
        {"GetDateTime", [](TV730Protocol& p) { TDateTime t; return p.GetDateTime(t); }},
        {"SetDateTime", [](TV730Protocol& p) { return p.SetDateTime(true, TDateTime(45000)); }},
        {"ReadConfiguration", [](TV730Protocol& p) { return p.ReadConfiguration(); }},
        {"WriteConfiguration", [](TV730Protocol& p) { return p.WriteConfiguration(); }},
        {"GetTimeCorrection", [](TV730Protocol& p) { qint32 d = 0; return p.GetTimeCorrection(d); }},
        {"SetTimeCorrection", [](TV730Protocol& p) { return p.SetTimeCorrection(5); }},
        {"GetTSState", [](TV730Protocol& p) { TV730TSState s; return p.GetTSState(s); }},
        {"Tunnel", [](TV730Protocol& p) { TV730IniFile a; return p.SetTunnel(a); }},
    };
}

class V730ProtocolTest : public ::testing::Test
{
protected:
    V730ProtocolTest()
    {
        services.ShowWait = [this](const QString& caption) {
            Shown.append(caption);
            ++WaitDepth;
        };
        services.HideWait = [this] {
            ++Hidden;
            --WaitDepth;
        };
        // Answers from the live depth, so an operation started inside another one sees that the
        // window is already open.
        services.WaitOpen = [this] { return WaitDepth > 0; };
        services.PrepareMirror = [this] {
            ++MirrorPreparations;
            return MirrorReady;
        };
        services.EnsureModemChannel = [this] {
            ++ModemChecks;
            return ModemUp;
        };
        services.ShowMessage = [this](const QString& text, bool error) {
            Messages.append(text);
            MessageErrors.append(error);
        };
        // The lambda reads link when it is called, so a test can replace the link and have the
        // next SelectLink pick up the new one. Other protocol numbers stay unregistered.
        factory.RegisterProtocolLink(1, [this](const TLinkChoice&) {
            ++LinksMade;
            return link;
        });
    }

    // Built on first use, so a test can first change the controller, the services or the factory.
    // The link is selected only at that moment; a later change takes effect only after another
    // SelectLink.
    TV730Protocol& facade()
    {
        if (!m_facade) {
            m_facade = std::make_unique<TV730Protocol>(services, factory);
            m_facade->SelectLink();
        }
        return *m_facade;
    }

    FakeMainFormUI ui;
    FakeController controller;
    // The guards follow the objects they point to, so they are destroyed while ui and controller
    // still exist.
    TScopedGlobal<IMainFormUI*> uiGuard {MainFormUI, &ui};
    TScopedGlobal<IMainFormProtocol*> protocolGuard {MainFormProtocol, &controller};
    TV730ProtocolServices services;
    TLinkFactory factory;
    std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();

    QStringList Shown;
    int Hidden = 0;
    int WaitDepth = 0;
    int MirrorPreparations = 0;
    bool MirrorReady = true;
    int ModemChecks = 0;
    bool ModemUp = true;
    int LinksMade = 0;
    QStringList Messages;
    QList<bool> MessageErrors;

private:
    // Declared last and therefore destroyed first, while the services, the factory and the link
    // are still there.
    std::unique_ptr<TV730Protocol> m_facade;
};

TEST_F(V730ProtocolTest, EveryOperationReachesItsLinkCallOnceWithItsCaptionAndReleasesTheWindow)
{
    struct Row
    {
        const char* Name;
        const char* Caption;
        // True for the four reads that need the local mirror; the test with an unprepared mirror
        // goes through the same four.
        bool PreparesMirror;
    };
    const Row rows[] = {
        {"ChangeAuthParams", "Смена параметров авторизации.", false},
        {"GetFile", "Чтение данных.", false},
        {"SendFile", "Запись данных.", false},
        {"CreateDir", "Создание директории", false},
        {"DeleteFile", "Удаление файла данных.", false},
        {"GetFileList", "Чтение списка файлов", false},
        {"CallPlugin", "Выборка данных", false},
        {"ReadControllerSettings", "Чтение настроек контроллера.", true},
        {"GetArchive", "Чтение данных.", true},
        {"GetDateTime", "Чтение даты и времени.", true},
        {"SetDateTime", "Запись даты и времени.", false},
        {"ReadConfiguration", "Чтение конфигурации контроллера.", true},
        {"WriteConfiguration", "Запись конфигурации контроллера.", false},
        {"GetTimeCorrection", "Чтение дельты коррекции времени.", false},
        {"SetTimeCorrection", "Запись дельты коррекции времени.", false},
        {"GetTSState", "Чтение текущего состояния ТС.", false},
        {"Tunnel", "Изменение режима туннеля...", false},
    };
    const auto operations = allOperations();
    // Fatal on mismatch, because the loop uses one index for both tables. An operation added to
    // only one of them is caught here.
    ASSERT_EQ(std::size(rows), operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(rows[i].Name);
        link->Calls.clear();
        Shown.clear();
        ui.EnableUICalls.clear();
        const int before = MirrorPreparations;
        EXPECT_EQ(operations[i].Run(facade()), ProtocolResult::Ok);
        // Compares the whole list, so a repeated or additional link call fails as well.
        EXPECT_EQ(link->Calls, QStringList {QString::fromLatin1(rows[i].Name)});
        EXPECT_EQ(Shown, QStringList {QString::fromUtf8(rows[i].Caption)});
        EXPECT_EQ(ui.EnableUICalls, QList<bool> {false});
        EXPECT_EQ(WaitDepth, 0);
        // The counter runs on through the loop, so only its growth during this operation is
        // compared.
        EXPECT_EQ(MirrorPreparations - before, rows[i].PreparesMirror ? 1 : 0);
    }
}

TEST_F(V730ProtocolTest, ResultTableRaisesItsExceptionsAndPassesTheOtherCodes)
{
    struct Row
    {
        int Code;
        // Compared with the dynamic type of the exception, so a row naming the base class does not
        // accept one of its subclasses.
        const std::type_info* Type; // null: the code comes back
        const char* Message;
    };
    const Row rows[] = {
        {-1, &typeid(EVX730Excetion), "Ошибка связи с контроллером\r\nПроверьте параметры соединения."},
        {-2, &typeid(EVX730Excetion), "Ошибка при копировании файла"},
        {-3, nullptr, ""},
        {-4, &typeid(EVX730Excetion), "Данный конфигуратор не умеет работать с контроллером этой версии!"},
        {-6, &typeid(EVX730AuthExcetion), "Ошибка авторизации.\r\nНе верно заданы имя оператора и (или) пароль."},
        {-7, &typeid(EVX730Excetion), "Ошибка записи"},
        {-8, &typeid(EVX730Excetion), "Ошибка чтения"},
        {-9, &typeid(EVX730Excetion), "Невозможно создать канал до контроллера"},
        {-11, nullptr, ""},
        {-12, nullptr, ""},
        {-13, &typeid(EVX730AccessDenied), "Доступ запрещен для данного пользователя."},
        {-14, nullptr, ""},
        {128, nullptr, ""},
        {129, &typeid(EVX730Excetion), "Записана не вся конфигурация"},
        {130, &typeid(EVX730Excetion), "Данная функция не поддерживается протоколом"},
        {246, nullptr, ""},
        {7, nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Code);
        link->Code = row.Code;
        const int hiddenBefore = Hidden;
        qint32 delta = 0;
        if (row.Type == nullptr) {
            // GetTimeCorrection serves as the sample because it prepares no mirror and, unlike
            // GetArchive, does not reinterpret a code.
            EXPECT_EQ(facade().GetTimeCorrection(delta), row.Code);
        } else {
            try {
                facade().GetTimeCorrection(delta);
                ADD_FAILURE() << "nothing raised";
            } catch (const EVX730Excetion& e) {
                EXPECT_EQ(typeid(e), *row.Type);
                EXPECT_EQ(e.Message(), QString::fromUtf8(row.Message));
            }
        }
        // The window is hidden exactly once whether the call returned or raised.
        EXPECT_EQ(Hidden - hiddenBefore, 1);
    }
}

TEST_F(V730ProtocolTest, WithoutALinkEveryOperationRaisesNotSupportedAndCommitGives130)
{
    // No link is registered for protocol 4. It has to be set before the first facade() call, which
    // selects the link.
    controller.AccessProtocol = 4;
    for (const Operation& operation : allOperations()) {
        SCOPED_TRACE(operation.Name);
        EXPECT_EQ(RaisedMessage([&] { operation.Run(facade()); }),
                  QStringLiteral("Данная функция не поддерживается протоколом"));
    }
    EXPECT_EQ(LinksMade, 0);
    EXPECT_FALSE(facade().HasLink());
    // Commit reports the missing link by its return value, where the operations in the table
    // raise.
    EXPECT_EQ(facade().Commit(), ProtocolResult::NotSupported);
    EXPECT_EQ(WaitDepth, 0);
}

TEST_F(V730ProtocolTest, FailedModemLineRaisesNoChannelAndNoRequestReachesTheLink)
{
    controller.AccessInterface = 1;
    ModemUp = false;
    for (const Operation& operation : allOperations()) {
        SCOPED_TRACE(operation.Name);
        EXPECT_EQ(RaisedMessage([&] { operation.Run(facade()); }),
                  QStringLiteral("Невозможно создать канал до контроллера"));
    }
    // The line is checked before the request, so a failed dial never touches the link.
    EXPECT_TRUE(link->Calls.isEmpty());

    ModemUp = true;
    const int checks = ModemChecks;
    EXPECT_EQ(facade().WriteConfiguration(), ProtocolResult::Ok);
    // The earlier failure is not remembered: the next operation asks for the line again, exactly
    // once.
    EXPECT_EQ(ModemChecks, checks + 1);
    EXPECT_EQ(link->Calls, QStringList {"WriteConfiguration"});
}

TEST_F(V730ProtocolTest, OtherInterfacesNeedNoModemLine)
{
    for (quint8 accessInterface : {0, 2}) {
        controller.AccessInterface = accessInterface;
        // Left down on purpose: if the facade did ask for the line, the operation would fail as
        // well as the count.
        ModemUp = false;
        EXPECT_EQ(facade().WriteConfiguration(), ProtocolResult::Ok);
    }
    EXPECT_EQ(ModemChecks, 0);
}

TEST_F(V730ProtocolTest, UnpreparedMirrorGivesLocalFolderErrorWithoutRequest)
{
    MirrorReady = false;
    TDateTime time;
    // This error comes back as a return value and raises nothing, so a caller must look at the
    // code.
    EXPECT_EQ(facade().ReadConfiguration(), ProtocolResult::LocalFolderError);
    EXPECT_EQ(facade().ReadControllerSettings(), ProtocolResult::LocalFolderError);
    EXPECT_EQ(facade().GetArchive("x"), ProtocolResult::LocalFolderError);
    EXPECT_EQ(facade().GetDateTime(time), ProtocolResult::LocalFolderError);
    EXPECT_TRUE(link->Calls.isEmpty());
    EXPECT_EQ(WaitDepth, 0);
}

TEST_F(V730ProtocolTest, MissingArchiveIsNoFailureButOtherCodesStillRaise)
{
    link->Code = ProtocolResult::ReadError;
    // For an archive alone a read error becomes Ok. GetDateTime below raises on the same code.
    EXPECT_EQ(facade().GetArchive("a.arc"), ProtocolResult::Ok);
    link->Code = ProtocolResult::WriteError;
    EXPECT_EQ(RaisedMessage([&] { facade().GetArchive("a.arc"); }), QStringLiteral("Ошибка записи"));
    link->Code = ProtocolResult::ReadError;
    TDateTime time;
    EXPECT_EQ(RaisedMessage([&] { facade().GetDateTime(time); }), QStringLiteral("Ошибка чтения"));
}

TEST_F(V730ProtocolTest, TunnelCaptionAndAnswerBox)
{
    struct Row
    {
        const char* Type;
        const char* LinkDesc;
        int Res;
        const char* Text;
        bool Error;
    };
    // A trailing "!" in the type does not change the caption, while a link description is added to
    // it. A res of 0 reports success, 1 has its own text, and 7 and -2 fall into the unknown
    // error.
    const Row rows[] = {
        {"free!", "", 0, "Отключение туннеля.\r\nВыполнено успешно.", false},
        {"free", "", 0, "Отключение туннеля.\r\nВыполнено успешно.", false},
        {"new", "", 0, "Включение туннеля.\r\nВыполнено успешно.", false},
        {"new!", "COM2", 1,
         "Включение туннеля к \r\n\"COM2\"\r\nЗавершилось с ошибкой 1: не найден порт с таким именем!", true},
        {"mode", "", 7, "Изменение режима туннеля...\r\nВыполнено с неизвестной ошибкой: 7", true},
        {"", "", -2, "Изменение режима туннеля...\r\nВыполнено с неизвестной ошибкой: -2", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Type);
        Messages.clear();
        MessageErrors.clear();
        Shown.clear();
        TV730IniFile attributes;
        attributes.WriteString("r", "type", row.Type);
        // An empty description is not written at all, so those rows test a missing attribute.
        if (*row.LinkDesc != 0)
            attributes.WriteString("r", "link-desc", row.LinkDesc);
        link->TunnelRes = row.Res;
        // A refused tunnel still returns Ok, because the exchange itself worked; the refusal
        // appears only in the message box.
        EXPECT_EQ(facade().SetTunnel(attributes), ProtocolResult::Ok);
        const QString text = QString::fromUtf8(row.Text);
        EXPECT_EQ(Messages, QStringList {text});
        EXPECT_EQ(MessageErrors, QList<bool> {row.Error});
        // The box text is the caption plus one result line, so the caption is everything before
        // the last line break. The COM2 text has two breaks, giving sections 0 to 1; the others
        // have one, giving section 0 alone.
        EXPECT_EQ(Shown, QStringList {text.section("\r\n", 0, text.count("\r\n") - 1)});
    }
}

TEST_F(V730ProtocolTest, FailedTunnelShowsNoBox)
{
    link->Code = ProtocolResult::ModbusExchangeFailed;
    TV730IniFile attributes;
    // This code is returned without an exception, so the empty message list shows that the box
    // depends on the link's result.
    EXPECT_EQ(facade().Tunnel(attributes), ProtocolResult::ModbusExchangeFailed);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(V730ProtocolTest, QuietOperationsAndNestedListingsLeaveTheWaitWindowAlone)
{
    // The last argument asks for a quiet run: no window, and the user interface is not disabled.
    EXPECT_EQ(facade().GetFile(QDir::tempPath() + "/", "/r/", "f", true), ProtocolResult::Ok);
    TFileList list(true);
    EXPECT_EQ(facade().GetFileList("/r/", list, true), ProtocolResult::Ok);
    EXPECT_TRUE(Shown.isEmpty());
    EXPECT_EQ(Hidden, 0);
    EXPECT_TRUE(ui.EnableUICalls.isEmpty());

    // A listing inside an operation that shows the window.
    link->During = [&] {
        // The nested listing runs this hook too. By then the last call is GetFileList, so the
        // condition stops endless recursion.
        if (link->Calls.last() == "ReadConfiguration")
            facade().GetFileList("/r/", list, false);
    };
    EXPECT_EQ(facade().ReadConfiguration(), ProtocolResult::Ok);
    EXPECT_EQ(Shown, QStringList {"Чтение конфигурации контроллера."});
    // One hide for two operations: the inner one found the window open and left both showing and
    // hiding to the outer one.
    EXPECT_EQ(Hidden, 1);
    EXPECT_EQ(link->Calls.last(), "GetFileList");
}

TEST_F(V730ProtocolTest, CallPluginCaptionsAndAnswerCopiedAlsoOnFailure)
{
    link->PluginAnswer = "ответ";
    link->Code = ProtocolResult::ModbusExchangeFailed;
    // Indexed by the loop counter. The last entry is run with plugin number 17, which shares the
    // caption of number 2.
    const char* captions[] = {"Выборка данных", "Запись сигналов управления", "Получение данных", "Получение данных"};
    for (int number = 0; number < 4; ++number) {
        // A non-empty start value proves that the facade overwrites the caller's string.
        QString answer = "old";
        Shown.clear();
        EXPECT_EQ(facade().CallPlugin("q", answer, number == 3 ? 17 : number, false),
                  ProtocolResult::ModbusExchangeFailed);
        EXPECT_EQ(answer, "ответ");
        EXPECT_EQ(Shown, QStringList {QString::fromUtf8(captions[number])});
    }
    link->Code = ProtocolResult::LinkError;
    QString answer;
    EXPECT_THROW(facade().CallPlugin("q", answer, 0, true), EVX730Excetion);
    // The answer has to be copied out before the result code is turned into an exception.
    EXPECT_EQ(answer, "ответ");
}

TEST_F(V730ProtocolTest, AbortPendingAtTheEndRaisesAfterTheWindowIsReleased)
{
    link->During = [&] { ui.RequestAbort(true); };
    // The link itself reports Ok, yet the pending abort still turns the finished write into an
    // exception.
    EXPECT_THROW(facade().WriteConfiguration(), EVX730AbortUserExcetion);
    EXPECT_EQ(WaitDepth, 0);
    // The request is cleared on the way out, so it cannot abort the following operation.
    EXPECT_FALSE(ui.AbortRequested);
}

TEST_F(V730ProtocolTest, LinkExceptionPassesUnchangedAfterTheFrameEnds)
{
    link->During = [&] {
        // An abort is pending as well, but the link's own exception must win and arrive with its
        // type and message intact.
        ui.RequestAbort(true);
        throw EVX730FileNotExistsExcetion("Файл не найден.");
    };
    try {
        facade().SendFile("/l/", "/r/", "f", false);
        ADD_FAILURE() << "nothing raised";
    } catch (const EVX730FileNotExistsExcetion& e) {
        EXPECT_EQ(e.Message(), "Файл не найден.");
    }
    EXPECT_EQ(WaitDepth, 0);
}

TEST_F(V730ProtocolTest, LinkReplacedDuringARequestLivesUntilItReturns)
{
    // A weak pointer observes the first link without keeping it alive.
    std::weak_ptr<RecordingLink> first = link;
    bool aliveInside = false;
    link->During = [&] {
        // This drops the fixture's reference and SelectLink drops the facade's, so only a
        // reference held by the running request can keep the old link alive.
        link = std::make_shared<RecordingLink>();
        facade().SelectLink();
        aliveInside = !first.expired();
    };
    EXPECT_EQ(facade().WriteConfiguration(), ProtocolResult::Ok);
    EXPECT_TRUE(aliveInside);
    // That reference must end with the request, otherwise replaced links would pile up.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(facade().WriteConfiguration(), ProtocolResult::Ok);
    // The new link saw only the second write. It has no hook, so nothing is replaced again.
    EXPECT_EQ(link->Calls, QStringList {"WriteConfiguration"});
}

TEST_F(V730ProtocolTest, CommitGoesToTheLinkWithoutTheFrame)
{
    link->Code = 1;
    // The code comes back as the link gave it, with no wait window and no disabling of the
    // interface.
    EXPECT_EQ(facade().Commit(), 1);
    EXPECT_TRUE(Shown.isEmpty());
    EXPECT_TRUE(ui.EnableUICalls.isEmpty());
}

TEST_F(V730ProtocolTest, GetFileMakesTheLocalFolder)
{
    QTemporaryDir dir;
    // Neither a nor b exists, so the whole path must be created. The recording link touches no
    // files, which leaves the facade as the creator.
    const QString local = dir.path() + "/a/b/";
    EXPECT_EQ(facade().GetFile(local, "/r/", "f", true), ProtocolResult::Ok);
    EXPECT_TRUE(QDir(local).exists());
}

TEST_F(V730ProtocolTest, LinkChoiceFollowsLocalModeAndAccessProtocol)
{
    QString madeFor;
    factory.RegisterLocalLink([&](const TLinkChoice& choice) {
        madeFor = choice.LocalConfigFile;
        return std::make_shared<RecordingLink>();
    });
    controller.LocalMode = true;
    controller.LocalConfigFile = "/tmp/x.vx730cfg";
    // The first facade() call makes the choice, so the local link and the controller's mode are
    // set up before it.
    EXPECT_TRUE(facade().HasLink());
    EXPECT_EQ(madeFor, "/tmp/x.vx730cfg");
    EXPECT_EQ(LinksMade, 0);

    controller.LocalMode = false;
    // Needed because facade() selects a link only when it creates the object.
    facade().SelectLink();
    EXPECT_EQ(LinksMade, 1);

    factory.RegisterProtocolLink(1, [](const TLinkChoice&) -> std::shared_ptr<IProtocolInterface> {
        throw EVX730Excetion("no link");
    });
    EXPECT_THROW(facade().SelectLink(), EVX730Excetion);
    // A failed selection leaves the facade with no link; it does not fall back to the previous
    // one.
    EXPECT_FALSE(facade().HasLink());
}

} // namespace
