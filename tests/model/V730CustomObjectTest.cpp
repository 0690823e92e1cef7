/*
 * Follows a configuration object through its life against a fake controller: its paths are worked
 * out from its Id, the first read fetches and parses the file, a change marks it, and Save writes
 * the local copy and then uploads it. Storing and uploading have separate flags, so a failed
 * upload can be repeated without writing the local file again. Other tests cover failing loads,
 * Ids that cannot serve as file names, and the precedence between published values and properties
 * of the same name.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730ConfigSources.h"
#include "V730IniFile.h"
#include "V730ScalarProperties.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kLinkFile = QStringLiteral("/usr/moravel/cfg/links/3.ini");

class V730CustomObject : public ModelObjectTest
{
protected:
    // Each call builds a new object that the caller owns. The Id decides the paths, and the
    // default of 3 leads to kLinkFile.
    std::unique_ptr<TTestComLink> link(const QString& id = QStringLiteral("3"))
    {
        return TV730CustomObject::Create<TTestComLink>(Params(id));
    }
};

// A node of the test with a published Id and an own property "Id" as well.
class TIdShadowNode : public TV730Node
{
    V730_OBJECT_CLASS(TIdShadowNode, TV730Node)

public:
    explicit TIdShadowNode(const TV730Construction& construction) : TV730Node(construction)
    {
        // Has the same name as the published Id but its own default, so a test can tell which of
        // the two a read or write reached. The class defines no loading or storing.
        Properties().AddNew<TV730StringProperty>("Id", "Общие", "Свой Id", nullptr, "own");
    }
};

} // namespace

TEST_F(V730CustomObject, ANodeClassResolvesItsSourcesFromItsParentClassRow)
{
    auto node = link();
    EXPECT_EQ(node->ClassName(), "TTestComLink");
    // The class itself has no row, so the paths that follow must come from the row of its parent
    // class.
    EXPECT_EQ(ConfigSources->Find(node->ClassType()), nullptr);
    EXPECT_EQ(node->LocalFile(), home.Path() + "V730Config/Device/cfg/links/3.ini");
    EXPECT_EQ(node->RemoteFolder(), "/usr/moravel/cfg/links/");
    EXPECT_EQ(node->Section(), "/links/cfg/");
    EXPECT_EQ(node->GetBranch(), "/links/cfg/3");
    // Working out the paths does not touch the controller; loading waits for the first value.
    EXPECT_FALSE(node->Loaded());
    EXPECT_EQ(node->ExpandSource("<%cfg%>devices/"), "/usr/moravel/cfg/devices/");
    EXPECT_EQ(node->ExpandSource("<%preset%>sub/<Id>.ini"), "/usr/moravel/preset/sub/3.ini");
    // An empty pair of brackets vanishes, while an opening bracket that is never closed stays as
    // plain text. An unknown name, as on the next line, empties the whole result and not just its
    // own place.
    EXPECT_EQ(node->ExpandSource("a<>b<unclosed"), "ab<unclosed");
    EXPECT_EQ(node->ExpandSource("x/<NoSuchValue>/y"), "");
}

TEST_F(V730CustomObject, ReadingAValueFetchesTheFileOnceAndParsesIt)
{
    // The heading lacks the leading slash that Section() has and is found all the same.
    PutControllerText(kLinkFile, "[links/cfg/3]\r\nspeed=19200\r\nDescription=Порт 1\r\n");
    auto node = link();
    root.Progress.clear();
    // Counted as a difference, so fetches made earlier in the fixture do not matter. The three
    // reads that follow may add one between them.
    const int fetchesBefore = controller.CallCount(FakeController::Op::GetFile);
    EXPECT_EQ(node->GetValue("speed"), QVariant("19200"));
    EXPECT_EQ(node->GetValue("DESCRIPTION"), QVariant("Порт 1"));
    EXPECT_EQ(node->GetProperty("speed").GetDisplayText(), "19200");
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetchesBefore + 1);
    EXPECT_TRUE(node->Loaded());
    EXPECT_FALSE(node->IsMissing());
    EXPECT_FALSE(node->GetChanged());
    EXPECT_TRUE(node->GetProperty("speed").HasValue());
    EXPECT_EQ(node->GetProperty("speed").Node(), node.get());
    EXPECT_TRUE(QFileInfo::exists(node->LocalFile()));
    // The progress text is shown at the start of the fetch and cleared with an empty one at the
    // end.
    EXPECT_EQ(root.Progress, QStringList({"Чтение конфигурации контроллера", ""}));
    // An unknown name gives an invalid QVariant and does not throw.
    EXPECT_EQ(node->GetValue("nothing"), QVariant());

    // The path is copied because the node that supplies it is destroyed on the next line.
    const QString local = node->LocalFile();
    node.reset();
    EXPECT_FALSE(QFileInfo::exists(local));  // the mirror copy goes with its object
}

TEST_F(V730CustomObject, AMissingFileGivesAnEmptyObjectThatTheNextSaveCreates)
{
    auto node = link();
    EXPECT_EQ(node->GetValue("speed"), QVariant("9600"));  // the declared default
    EXPECT_TRUE(node->Loaded());
    EXPECT_TRUE(node->IsMissing());
    // A local file is created even though the controller has none. The object counts as loaded and
    // missing at once, and with nothing changed Save succeeds without sending anything.
    EXPECT_TRUE(QFileInfo::exists(node->LocalFile()));
    EXPECT_TRUE(node->Save());
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);

    QStringList events;
    // The source may be null when a change comes from no particular property, hence the dash.
    node->SetOnChange([&events](TV730CustomObject* sender, TV730CustomProperty* source) {
        events << sender->ClassName() + ":" + (source ? source->Name() : "-");
    });
    node->SetValue("speed", "115200");
    // The first assigned value ends the missing state, before anything has been saved.
    EXPECT_FALSE(node->IsMissing());
    EXPECT_TRUE(node->GetChanged());
    EXPECT_EQ(root.Changes, QStringList({"M /links/cfg/3 speed"}));
    EXPECT_EQ(events, QStringList({"TTestComLink:speed"}));

    root.Progress.clear();
    EXPECT_TRUE(node->Save());
    EXPECT_FALSE(node->GetChanged());
    EXPECT_EQ(root.Progress, QStringList({"Запись конфигурации контроллера", ""}));
    const TV730IniFile stored = ControllerIni(kLinkFile);
    EXPECT_EQ(stored.ReadString("/links/cfg/3", "speed", ""), "115200");
    // Description was never set, so the key must be absent. The fallback "none" proves it, because
    // an empty stored value would read differently.
    EXPECT_EQ(stored.ReadString("/links/cfg/3", "Description", "none"), "none");
}

TEST_F(V730CustomObject, AFailedUploadKeepsTheFlagsAndTheNextSaveUploadsWithoutRewriting)
{
    PutControllerText(kLinkFile, "[links/cfg/3]\r\nspeed=19200\r\n");
    auto node = link();
    node->SetValue("speed", "300");
    // A refusal makes the call fail without giving a reason, so the message ends after the path.
    // The exception armed further down has its text added behind a bullet.
    controller.RefuseNext(FakeController::Op::SendFile);
    try {
        node->Save();
        ADD_FAILURE() << "a refused upload passed";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Не удалось записать файл: /usr/moravel/cfg/links/3.ini.");
    }
    // The local file was written before the upload was refused, so just the second half of the
    // save is outstanding.
    EXPECT_FALSE(node->NeedsStore());
    EXPECT_TRUE(node->NeedsUpload());

    // Only an upload is left: the local file goes as it is.
    QFile local(node->LocalFile());
    ASSERT_TRUE(local.open(QIODevice::Append));
    local.write("; edited\r\n");
    // Closing flushes the added line to disk before Save sends the file. If Save rewrote the file
    // from the properties, the line would be lost.
    local.close();
    EXPECT_TRUE(node->Save());
    EXPECT_TRUE(ControllerText(kLinkFile).endsWith("; edited\r\n"));

    node->SetValue("speed", "600");
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Ошибка связи"));
    try {
        node->Save();
        ADD_FAILURE() << "a failed upload passed";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Не удалось загрузить файл: /usr/moravel/cfg/links/3.ini.\r\n\u2022 Ошибка связи");
    }
    EXPECT_TRUE(node->GetChanged());
}

TEST_F(V730CustomObject, LoadFailuresReachEveryReaderWithTheirTexts)
{
    // An ordinary error is wrapped in a message with the path, access denied passes through with
    // its own text, and a refusal has no reason to add.
    const struct
    {
        std::function<void(FakeController&)> fault;
        QString message;
    } cases[] = {
        {[](FakeController& c) { c.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи")); },
         "Не удалось загрузить файл: /usr/moravel/cfg/links/3.ini.\r\n\u2022 Нет связи"},
        {[](FakeController& c) { c.FailNext(FakeController::Op::GetFile, EVX730AccessDenied("Доступ запрещен")); },
         "Доступ запрещен"},
        {[](FakeController& c) { c.RefuseNext(FakeController::Op::GetFile); },
         "Не удалось загрузить файл: /usr/moravel/cfg/links/3.ini."},
    };
    PutControllerText(kLinkFile, "[links/cfg/3]\r\nspeed=19200\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        auto node = link();
        // Armed after the object exists and before its first read, so that the fault hits the load
        // itself.
        c.fault(controller);
        try {
            node->GetValue("speed");
            ADD_FAILURE() << "the load passed";
        } catch (const EVX730Excetion& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(node->Loaded());
        EXPECT_EQ(node->GetValue("speed"), QVariant("19200"));  // no negative cache: the next read loads
    }
}

TEST_F(V730CustomObject, AnObjectWithoutLoaderSaysSo)
{
    PutControllerText("/usr/moravel/cfg/links/4.ini", "[links/cfg/4]\r\n");
    auto node = TV730CustomObject::Create<TV730DynListNode>(Params("4"));
    EXPECT_EQ(node->ClassName(), "TV730DynListNode");
    EXPECT_EQ(node->LocalFile(), "");  // TV730DynListNode has no row of its own

    // This class overrides neither loading nor storing, so both calls end in the base class, whose
    // message names the actual class of the object.
    auto plain = TV730CustomObject::Create<TIdShadowNode>(Params("4"));
    TV730IniFile ini;
    try {
        plain->LoadFromIniFile(ini);
        ADD_FAILURE() << "loaded";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "LoadFromIniFile не реализован для TIdShadowNode!");
    }
    EXPECT_THROW(plain->StoreToIniFile(ini), EVX730Excetion);
}

TEST_F(V730CustomObject, ReadingPrefersThePublishedValueAndWritingTheOwnProperty)
{
    auto node = TV730CustomObject::Create<TIdShadowNode>(Params("12"));
    // Reading by name finds the published Id first, and SetValue goes to the property. The 13
    // written next is therefore visible through GetProperty, while GetValue still returns 12.
    EXPECT_EQ(node->GetValue("Id"), QVariant("12"));
    node->SetValue("Id", "13");
    EXPECT_EQ(node->GetValue("Id"), QVariant("12"));
    EXPECT_EQ(node->GetProperty("Id").GetValue(), QVariant("13"));
    // There is no property called Order, so this write reaches the published value. The name is
    // matched without regard to case when read back.
    node->SetValue("Order", 4);
    EXPECT_EQ(node->Order(), 4);
    EXPECT_EQ(node->GetValue("order"), QVariant(4));
    EXPECT_EQ(node->GetValue("Changed"), QVariant(true));
}

TEST_F(V730CustomObject, ANodeWithoutIdHasNoFileAndLoadsNothing)
{
    auto node = link(QString());
    // An empty Id leaves the folder and section usable and removes just the file name. Loading
    // then counts as done without a fetch, and Save clears the changed flag with nothing to send.
    EXPECT_EQ(node->LocalFile(), "");
    EXPECT_EQ(node->RemoteFolder(), "/usr/moravel/cfg/links/");
    EXPECT_EQ(node->Section(), "/links/cfg/");
    const int fetches = controller.CallCount(FakeController::Op::GetFile);
    EXPECT_EQ(node->GetValue("speed"), QVariant("9600"));
    EXPECT_TRUE(node->Loaded());
    node->SetValue("speed", "1200");
    EXPECT_TRUE(node->Save());
    EXPECT_FALSE(node->GetChanged());
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetches);
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}

TEST_F(V730CustomObject, AnIdThatIsNotAPlainNameGivesNoPathsAndIsLogged)
{
    const QString nul(QChar(0));
    // Each of these would step out of the folder, name a folder or break the path. Unlike an empty
    // Id, they leave the folder and section empty too. The null character is joined in from a
    // QString because a plain literal would end at it.
    const QString ids[] = {"..", ".", "/", "\\", "../../etc", "a/b", "a\\b", "x" + nul + "y"};
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        log.clear();
        auto node = link(id);
        EXPECT_EQ(node->LocalFile(), "");
        EXPECT_EQ(node->RemoteFolder(), "");
        EXPECT_EQ(node->Section(), "");
        // The log was cleared for this Id, and the three path queries above together add a single
        // line to it.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith("Недопустимый идентификатор объекта \"")) << log[0].toStdString();
        EXPECT_TRUE(log[0].endsWith("(TTestComLink): объект оставлен без файла")) << log[0].toStdString();
        EXPECT_FALSE(log[0].contains(nul));

        const int fetches = controller.CallCount(FakeController::Op::GetFile);
        EXPECT_EQ(node->GetValue("speed"), QVariant("9600"));
        node->SetValue("speed", "1200");
        EXPECT_TRUE(node->Save());
        EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetches);
        EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
    }
    // Nothing was written beside the configuration folder.
    EXPECT_EQ(QDir(home.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"V730Config"}));

    // A list that belongs to a node takes the owner's Id the same way.
    auto list = TV730CustomObject::Create<TTestUserList>(Params("../auth"));
    EXPECT_EQ(list->LocalFile(), "");
    EXPECT_EQ(list->RemoteFolder(), "");
    EXPECT_EQ(list->Section(), "");
}

TEST_F(V730CustomObject, CloneAndAssignPropertiesCarryValuesByName)
{
    PutControllerText(kLinkFile, "[links/cfg/3]\r\nspeed=19200\r\nDescription=Порт\r\n");
    auto node = link();
    std::unique_ptr<TV730PropertyList> copy = node->CloneProperties();
    EXPECT_EQ(copy->Get("speed").GetValue(), QVariant("19200"));
    // The clone holds its own values, so the node still reads 19200 until AssignProperties copies
    // them back by name, and that marks the node as changed.
    copy->Get("speed").SetValue("57600");
    EXPECT_EQ(node->GetValue("speed"), QVariant("19200"));
    node->AssignProperties(*copy);
    EXPECT_EQ(node->GetValue("speed"), QVariant("57600"));
    EXPECT_TRUE(node->GetChanged());
}
