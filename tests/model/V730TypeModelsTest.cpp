/*
 * Exercises the installation's type descriptions: a types file is read into a list of models, a
 * model may name a configuration template and a tag model, and from it come real nodes and one
 * cached prototype. The fixture writes export types, a template and a tag file into the local
 * configuration; a test that needs other content overwrites a file before the list is first
 * requested. Two plain tests cover the text helpers that fill an Id into a pattern and split comma
 * lists.
 */
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730FamilyModels.h"
#include "V730IniFile.h"

namespace {

// The export types of the installation: a shared template and tag model, a
// type whose code is not registered but whose default type is, one whose
// default type is not registered either, the export section 8, a "stub"
// type, and sections that are not numbered types.
const QString kExportTypes = QStringLiteral(
    "[exports/types]\r\n"
    "[exports/types/1]\r\ntype=0\r\ndescription=Экспорт МЭК 104\r\nprogram=iec104slave\r\n"
    "cfgmodel=iec104.ini\r\ntagmodel=exp.tags\r\nroottype=3\r\nsingleagent=1\r\n"
    "[exports/types/2]\r\ntype=5\r\ndeftype=0\r\ndescription=Экспорт Modbus\r\nprogram=modbusslave\r\n"
    "cfgmodel=iec104.ini\r\ntagmodel=exp.tags\r\norder=20\r\n"
    "[exports/types/8]\r\ntype=0\r\ndescription=Снятый с поддержки экспорт\r\nprogram=oldexport\r\n"
    "[exports/types/9]\r\ntype=7\r\ndeftype=5\r\ndescription=Экспорт СПОДЭС\r\nprogram=iec104slave\r\n"
    "[exports/types/10]\r\ntype=0\r\ndescription=Заглушка\r\nprogram=stub\r\n"
    "[exports/types/11]\r\ntype=42\r\ndeftype=43\r\ndescription=Новый экспорт\r\n"
    "[exports/types/x1]\r\ntype=0\r\n"
    "[exports/other/3]\r\ntype=0\r\n");

class V730TypeModels : public TypedModelTest
{
protected:
    V730TypeModels()
    {
        PutLocal("exports/types.ini", kExportTypes);
        PutLocal("exports/iec104.ini", "[exports/cfg/%s]\r\naddress=7\r\nmode=manual\r\n");
        // One line per form the reader must cope with: number first, number last, blanks around
        // the equals sign, no equals sign, and a value that is not a number.
        PutLocal("exports/exp.tags", "[Tags]\r\n12=dev%s_state\r\ndev%s_mode=3\r\n"
                                     "dev%s_off = 2\r\nplain\\DI\r\n 5 = dev%s_sum \r\ndev%s_bad=x\r\n");
    }

    // The list is made on first use and then reused, so a test can replace exports/types.ini up to
    // its first call.
    TV730ExportModelList& models()
    {
        if (!m_models)
            m_models = TV730CustomObject::Create<TV730ExportModelList>(Params());
        return *m_models;
    }

private:
    std::unique_ptr<TV730ExportModelList> m_models;
};

// Gives "Id:Order" in list order, so one comparison covers both the sorting and the order numbers
// worked out while loading.
QStringList idsInOrder(TV730CustomModelList& list)
{
    QStringList ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids << list.GetModel(i)->Id() + u':' + QString::number(list.GetModel(i)->Order());
    return ids;
}

} // namespace

// A single %s is replaced, in upper or lower case, and %% becomes a percent sign. A %d, a %n, a
// second %s or a lone % at the end makes the whole call fail.
TEST(V730TypeModelsFormat, OnlyTheIdDirectiveAndTheEscapedPercentFormat)
{
    const struct
    {
        const char* pattern;
        bool formats;
        const char* result;
    } cases[] = {
        {"[devices/cfg/%s]", true, "[devices/cfg/7]"},
        {"dev%S_state", true, "dev7_state"},
        {"100%% от %s", true, "100% от 7"},
        {"no directive", true, "no directive"},
        {"[x/%d]", false, ""},
        {"%s and %s", false, ""},
        {"ends in %", false, ""},
        {"%n%s", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // A failed call must leave the output as it was, which a result that starts empty could
        // not show.
        QString result = QStringLiteral("untouched");
        EXPECT_EQ(FormatWithId(QString::fromUtf8(c.pattern), QStringLiteral("7"), result), c.formats);
        EXPECT_EQ(result, c.formats ? QString::fromUtf8(c.result) : QStringLiteral("untouched"));
    }
}

TEST_F(V730TypeModels, ATypesFileGivesItsNumberedTypesWithoutExportEightAndStubs)
{
    TV730ExportModelList& list = models();
    EXPECT_EQ(list.LocalFile(), home.Path() + "V730Config/Local/cfg/exports/types.ini");
    EXPECT_EQ(list.RemoteFolder(), "");
    // Without "order" a type follows the kept ones: 1 gets 0 + 2, 9 gets 2 + 2.
    EXPECT_EQ(idsInOrder(list), QStringList({"1:2", "9:4", "11:5", "2:20"}));
    // Types 8 and 10 are dropped and do not count for the order either: 11 follows 1, 2 and 9 and
    // gets 3 + 2 = 5.
    EXPECT_EQ(list.FindModel("8"), nullptr);
    EXPECT_EQ(list.FindModel("10"), nullptr);
    // A program shared by several types is listed once, as types 1 and 9 show, and type 11 without
    // a program adds no name.
    EXPECT_EQ(list.GetProgramNames(), QStringList({"iec104slave", "modbusslave"}));

    TV730ExportModel* first = list.FindModel("1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Description(), "Экспорт МЭК 104");
    EXPECT_EQ(first->RootType(), 3);
    EXPECT_EQ(first->TypeCode(), 0);
    EXPECT_EQ(first->DefType(), -1);
    EXPECT_TRUE(first->SingleAgent());
    EXPECT_EQ(first->Section(), "/exports/types/1");
    EXPECT_EQ(first->GetValue("ProgramName"), QVariant("iec104slave"));
    EXPECT_EQ(first->ClassName(), "TV730ExportModel");

    // One template and one tag model, shared by the types that name them.
    TV730ExportModel* second = list.FindModel("2");
    ASSERT_NE(first->CfgModel(), nullptr);
    EXPECT_EQ(first->CfgModel(), second->CfgModel());
    EXPECT_EQ(first->TagModel(), second->TagModel());
    EXPECT_EQ(list.GetCfgModels().GetCount(), 1);
    EXPECT_EQ(list.GetTagModels().GetCount(), 1);
    EXPECT_EQ(first->CfgModel()->ClassName(), "TV730ExportCfgModel");
    EXPECT_EQ(list.FindModel("9")->CfgModel(), nullptr);

    // The default model exists beside the types of the file; its type code of -1 sets it apart
    // from type 1, whose code is 0.
    ASSERT_NE(list.DefaultModel(), nullptr);
    EXPECT_EQ(list.DefaultModel()->Id(), "0");
    EXPECT_EQ(list.DefaultModel()->TypeCode(), -1);

    // Type descriptions are installation data: nothing is ever written.
    EXPECT_FALSE(list.StoreToFile());
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 0);
}

TEST_F(V730TypeModels, AnUnregisteredCodeFallsBackToTheDefaultTypeThenToCodeZero)
{
    const struct
    {
        const char* model;
        const TV730ClassInfo& nodeClass;
    } cases[] = {
        {"1", TTestExport::StaticClass()},     // code 0
        {"2", TTestNetExport::StaticClass()},  // code 5
        {"9", TTestNetExport::StaticClass()},  // code 7 unregistered, default type 5
        {"11", TTestExport::StaticClass()},    // 42 and default type 43 unregistered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        TV730ExportModel* model = models().FindModel(c.model);
        std::unique_ptr<TV730TypedDynListNode> node = model->CreateNode("4", true);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(&node->ClassType(), &c.nodeClass);
        EXPECT_EQ(node->Model(), model);
        EXPECT_EQ(node->Id(), "4");
        EXPECT_EQ(node->LocalFile(), home.Path() + "V730Config/Device/cfg/exports/4.ini");
        EXPECT_TRUE(node->IsNew());
        EXPECT_TRUE(node->Loaded());  // a new numbered node needs no download
    }

    // A family without a class for code 0 makes no node of an unknown type.
    TV730NodeClassList none;
    // Declared after the empty registry it points to, so the global is put back before that
    // registry is destroyed.
    TScopedGlobal<TV730NodeClassList*> noPoolClasses{PlcIINodeClasses, &none};
    PutLocal("plc/types.ini", "[plc/types/3]\r\ntype=77\r\n");
    auto pools = TV730CustomObject::Create<TV730PlcIIModelList>(Params());
    // 77 has no class, no deftype is given and the registry is empty, so the fallback finds
    // nothing for code 0 either.
    EXPECT_EQ(pools->FindModel("3")->CreateNode("1", true), nullptr);
}

TEST_F(V730TypeModels, ThePrototypeShowsTheTemplatesValuesAndIsMadeOnce)
{
    TV730ExportModel* model = models().FindModel("1");
    // The prototype has no Id and hence no file of its own; its values come from the template, so
    // address is 7 and not the declared default of 1.
    TV730TypedDynListNode* prototype = model->GetPrototype();
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype, model->GetPrototype());
    EXPECT_EQ(prototype->Id(), "");
    EXPECT_EQ(prototype->LocalFile(), "");
    EXPECT_TRUE(prototype->Loaded());
    EXPECT_EQ(prototype->GetValue("address"), QVariant(7));
    EXPECT_EQ(prototype->GetValue("mode"), QVariant("manual"));

    // A type without a template shows the declared defaults.
    TV730TypedDynListNode* plain = models().FindModel("9")->GetPrototype();
    EXPECT_EQ(plain->GetValue("address"), QVariant(1));
    EXPECT_EQ(plain->GetValue("mode"), QVariant("auto"));
}

TEST_F(V730TypeModels, AMissingTemplateFileFailsTheLoadWithItsName)
{
    // This replaces the fixture's types file and must come before models() builds the list.
    PutLocal("exports/types.ini", "[exports/types/1]\r\ntype=0\r\ncfgmodel=gone.ini\r\n");
    try {
        models().FindModel("1")->GetPrototype();
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(),
                  "Не удалось загрузить файл: " + home.Path() + "V730Config/Local/cfg/exports/gone.ini.");
    }
}

TEST_F(V730TypeModels, TagModelPatternsFlagsAndStates)
{
    TV730TagModel* tags = models().FindModel("1")->TagModel();
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->FileName(), home.Path() + "V730Config/Local/cfg/exports/exp.tags");
    // A number before the pattern gives flags 1, as in 12=dev%s_state; a number after it is the
    // flags value itself, 3 for dev%s_mode. No number, or text such as x, falls back to 1. The
    // state depends on the flags and on whether it is asked for a node or a template: flags 3 give
    // 2 and 1, flags 2 give 0 and 3.
    const struct
    {
        const char* pattern;
        int flags;
        int stateOfNode;
        int stateOfTemplate;
    } expected[] = {
        {"dev%s_state", 1, 0, 1}, {"dev%s_mode", 3, 2, 1}, {"dev%s_off", 2, 0, 3},
        {"plain\\DI", 1, 0, 1},   {"dev%s_sum", 1, 0, 1},  {"dev%s_bad", 1, 0, 1},
    };
    ASSERT_EQ(tags->GetCount(), int(std::size(expected)));
    EXPECT_EQ(tags->GetValue("Count"), QVariant(int(std::size(expected))));
    for (int i = 0; i < tags->GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tags->GetPattern(i), QString::fromUtf8(expected[i].pattern));
        EXPECT_EQ(tags->GetFlags(i), expected[i].flags);
        EXPECT_EQ(tags->GetState(i, false), expected[i].stateOfNode);
        EXPECT_EQ(tags->GetState(i, true), expected[i].stateOfTemplate);
    }
    QString name;
    EXPECT_TRUE(FormatWithId(tags->GetPattern(0), "5", name));
    EXPECT_EQ(name, "dev5_state");
}

TEST_F(V730TypeModels, ATagModelWithoutItsFileFailsOnFirstUse)
{
    // The second name would reach the existing exp.tags if it were followed, so the exception
    // below shows that the name itself is refused.
    PutLocal("exports/types.ini", "[exports/types/1]\r\ntype=0\r\ntagmodel=missing.tags\r\n"
                                  "[exports/types/2]\r\ntype=0\r\ntagmodel=../exports/exp.tags\r\n");
    // The tag model can be had without its file; the error shows up at the first query, here
    // GetCount().
    TV730TagModel* missing = models().FindModel("1")->TagModel();
    EXPECT_THROW(missing->GetCount(), EVX730Excetion);
    // A name that is not a plain file name reads nothing outside the folder.
    TV730TagModel* outside = models().FindModel("2")->TagModel();
    EXPECT_EQ(outside->FileName(), "");
    EXPECT_THROW(outside->GetCount(), EVX730Excetion);
}

TEST_F(V730TypeModels, DeviceTypesKnowTheirModemPoolTypesSorted)
{
    PutLocal("devices/types.ini", "[devices/types/30]\r\ntype=0\r\nmdmpooltypes=7, 4 \"12\",4,,1\r\n"
                                  "[devices/types/31]\r\ntype=0\r\n");
    auto devices = TV730CustomObject::Create<TV730DeviceModelList>(Params());
    // The items 7, 4, 12, 4, empty and 1 lose the duplicate and the empty one and are sorted as
    // text, which puts 12 before 4.
    EXPECT_EQ(devices->FindModel("30")->ModemPoolTypes(), QStringList({"1", "12", "4", "7"}));
    EXPECT_EQ(devices->FindModel("31")->ModemPoolTypes(), QStringList());
}

TEST_F(V730TypeModels, PoolTypesKnowTheirChannelPoolTypesAndOnlyTheLumorRFTypeItsFirmwareFolder)
{
    // Type 15 has code 15, types 19 and 20 both have code 19: the code, not the section number,
    // decides whether fwpath is used, so /x/ is ignored.
    PutLocal("plc/types.ini", "[plc/types/15]\r\ntype=15\r\nmdmpooltypes=7 4,\"12\",4\r\nfwpath=/x/\r\n"
                              "[plc/types/19]\r\ntype=19\r\n"
                              "[plc/types/20]\r\ntype=19\r\nfwpath=/media/sd/fw\r\n");
    auto pools = TV730CustomObject::Create<TV730PlcIIModelList>(Params());
    TV730PlcIIModel* reserve = pools->FindModel("15");
    ASSERT_NE(reserve, nullptr);
    EXPECT_EQ(reserve->ModemPoolTypes(), QStringList({"12", "4", "7"}));
    EXPECT_EQ(reserve->FirmwarePath(), "");
    EXPECT_EQ(reserve->NodeClasses(), PlcIINodeClasses);
    EXPECT_EQ(pools->FindModel("19")->ModemPoolTypes(), QStringList());
    // Without fwpath a type of code 19 gets a built-in folder; type 20 shows the key overriding
    // it.
    EXPECT_EQ(pools->FindModel("19")->FirmwarePath(), "/media/flash/LumorRF");
    EXPECT_EQ(pools->FindModel("20")->FirmwarePath(), "/media/sd/fw");
}

// A quoted item keeps its commas and blanks, and a doubled quote inside it stands for one. Two
// commas in a row give an empty item, while an empty text gives no items.
TEST(V730TypeModelsCommaText, ItemsAreSeparatedByCommasOrBlanksAndMayBeQuoted)
{
    EXPECT_EQ(SplitCommaText("a,b c"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(SplitCommaText(" \"x, y\",z"), QStringList({"x, y", "z"}));
    EXPECT_EQ(SplitCommaText("\"say \"\"hi\"\"\""), QStringList({"say \"hi\""}));
    EXPECT_EQ(SplitCommaText("a,,b"), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitCommaText(""), QStringList());
}
