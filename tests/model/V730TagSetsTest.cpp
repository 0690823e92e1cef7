#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730Config.h"
#include "V730FamilyModels.h"
#include "V730TagList.h"

namespace {

const QString kTagsFile = QStringLiteral("/usr/moravel/cfg/tags.ini");
const QString kExtInfoFile = QStringLiteral("/usr/moravel/cfg/tagsextinfo.ini");
const QString kDeviceListFile = QStringLiteral("/usr/moravel/cfg/devices/list.ini");

inline constexpr char kTestMeter[] = "TTestMeter";

// A device that describes its signals from a setting, as the families that
// derive signals from their properties do: each "AI" gets the "mode" of the
// property list handed in, else of the node's own.
class TTestMeter final : public TV730TypedDynListNode
{
public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QString::fromUtf8(kTestMeter),
                                         &StandInClass(kCustomDevice, TV730TypedDynListNode::StaticClass()),
                                         V730ClassFactory<TTestMeter>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override
    {
        TV730TypedDynListNode::FillTagSet(set, properties);
        const TV730PropertyList& source = properties ? *properties : GetProperties();
        const QString mode = VarToStr(source.Get(QStringLiteral("mode")).GetValue());
        for (int i = 0; i < set.GetCount(); ++i) {
            if (TagNameKind(set.GetItem(i)->Name()) == u"AI")
                set.GetItem(i)->SetDescription(mode);
        }
    }

protected:
    void OnCreate() override
    {
        Properties().AddNew<TV730StringProperty>(QStringLiteral("mode"), QStringLiteral("Общие"),
                                                 QStringLiteral("20|Режим"), nullptr, QString());
    }
};

// Type 1: a device of the plain test class, type 2 a meter, both declaring
// an input on by type, an output on by type and a discrete input that the
// type leaves unset; type 3 declares nothing.
const QString kDeviceTypes = QStringLiteral("[devices/types/1]\r\ntype=0\r\ntagmodel=io\r\n"
                                            "[devices/types/2]\r\ntype=7\r\ntagmodel=io\r\n"
                                            "[devices/types/3]\r\ntype=0\r\n");
const QString kIoTagModel = QStringLiteral("[Tags]\r\ndev$%s\\AI=3\r\ndev$%s\\DO=3\r\ndev$%s\\DI=1\r\n");

class V730TagSets : public TypedModelTest
{
protected:
    V730TagSets()
    {
        DeviceNodeClasses->Add(7, TTestMeter::StaticClass());
        RegisterV730Class(TTestTagOwningDeviceList::StaticClass());
        PutLocal("devices/types.ini", kDeviceTypes);
        PutLocal("devices/io", kIoTagModel);
    }

    // A device list of the test root, whose signals the root reconciles.
    TV730TypedDynList& devices()
    {
        if (!m_devices) {
            m_devices = NewList<TTestTagOwningDeviceList>();
            root.TagOwners.push_back(m_devices.get());
        }
        return *m_devices;
    }
    TV730TagList& tags() { return *root.GetTagListNoRefresh(); }
    void putDevices(const QString& entries)
    {
        PutControllerText(kDeviceListFile, QStringLiteral("[devices/list]\r\nnextid=10\r\n") + entries);
    }
    void putTags(const QString& text) { PutControllerText(kTagsFile, text); }

    // "number=name" in number order; off signals with " off", new ones " new".
    static QStringList signalLines(TV730TagList& list)
    {
        QStringList lines;
        for (int i = 0; i < list.GetCount(); ++i) {
            const TV730Tag* tag = list.GetTag(i);
            lines << QString::number(tag->Number()) + u'=' + tag->Name() + (tag->GetEnabled() ? "" : " off")
                         + (tag->IsNew() ? " new" : "");
        }
        return lines;
    }
    static QStringList setLines(const TV730TagsSet& set)
    {
        QStringList lines;
        for (int i = 0; i < set.GetCount(); ++i) {
            const TV730SimpleTag* tag = set.GetItem(i);
            lines << tag->Name() + u':' + QString::number(tag->State()) + (tag->FromModel() ? " model" : "");
        }
        return lines;
    }
    static std::unique_ptr<TV730TagsSet> setOf(std::initializer_list<std::pair<const char*, quint8>> entries)
    {
        auto set = std::make_unique<TV730TagsSet>();
        for (const auto& [name, state] : entries)
            set->Add(QString::fromUtf8(name))->SetState(state);
        return set;
    }

private:
    std::unique_ptr<TV730TypedDynList> m_devices;
};

} // namespace

TEST_F(V730TagSets, ANodeDeclaresItsTypesPatternsWithItsIdAndTheTemplateTheRawOnes)
{
    putDevices("[devices/list/5]\r\ntype=1\r\n[devices/list/6]\r\ntype=3\r\n");
    TV730TypedDynListNode* node = devices().FindByName("5");
    EXPECT_EQ(setLines(*node->GetTagSet(false)),
              QStringList({"dev$5\\AI:2 model", "dev$5\\DI:0 model", "dev$5\\DO:2 model"}));
    // A type without a tag model declares nothing.
    EXPECT_EQ(devices().FindByName("6")->GetTagSet(false)->GetCount(), 0);
    // The type's template node keeps the patterns, on or off by the flags.
    TV730TypedDynListNode* prototype = devices().GetModels()->FindModel("1")->GetPrototype();
    EXPECT_EQ(setLines(*prototype->GetTagSet(false)),
              QStringList({"dev$%s\\AI:1 model", "dev$%s\\DI:1 model", "dev$%s\\DO:1 model"}));
}

TEST_F(V730TagSets, APatternThatIsNotAFormatOfTheIdRaises)
{
    PutLocal("devices/io", "[Tags]\r\ndev$%s\\%d\\AI=3\r\n");
    putDevices("[devices/list/5]\r\ntype=1\r\n");
    EXPECT_THROW(devices().FindByName("5")->GetTagSet(false), EConvertError);
}

TEST_F(V730TagSets, TheKeptSetAndTheSignalListDecideTheStatesOfTheSetHandedOut)
{
    putDevices("[devices/list/5]\r\ntype=1\r\n");
    putTags("[/Tags]\r\n1=dev$5\\AI\r\n\r\n[/TagsOff]\r\n2=dev$5\\DO\r\n");
    TV730TypedDynListNode* node = devices().FindByName("5");
    devices().RefreshTags(false);

    std::unique_ptr<TV730TagsSet> handed = setOf({{"dev$5\\DI", kTagOff}, {"dev$5\\AI", kTagNotSet}, {"x", kTagOn}});
    node->SetTagSet(handed);
    EXPECT_EQ(setLines(*handed), QStringList({"dev$5\\AI:0", "dev$5\\DI:3", "x:1"}));
    EXPECT_EQ(setLines(*node->KeptTagSet()), QStringList({"dev$5\\AI:0", "dev$5\\DI:3", "x:1"}));
    EXPECT_EQ(setLines(*node->GetTagSet(false)),
              QStringList({"dev$5\\AI:2 model", "dev$5\\DI:3 model", "dev$5\\DO:2 model"}));
    // The list's states win for the signals it has.
    EXPECT_EQ(setLines(*node->GetTagSet(true)),
              QStringList({"dev$5\\AI:1 model", "dev$5\\DI:3 model", "dev$5\\DO:3 model"}));

    std::unique_ptr<TV730TagsSet> none;
    node->SetTagSet(none);
    EXPECT_EQ(node->KeptTagSet(), nullptr);
}

TEST_F(V730TagSets, ANewNodeTakesTheHandedPatternsWithItsIdAndHandsTheFormattedCopyBack)
{
    putDevices("");
    TV730TypedDynListNode* node = devices().AddNode(devices().GetModels()->FindModel("1"));
    ASSERT_EQ(node->Id(), "10");
    std::unique_ptr<TV730TagsSet> handed =
        setOf({{"dev$%s\\DI", kTagOff}, {"dev$%s\\AI", kTagOn}, {"100%% dev$%s\\AO", kTagOn}});
    const TV730TagsSet* original = handed.get();
    node->SetTagSet(handed);
    EXPECT_NE(handed.get(), original);
    EXPECT_NE(handed.get(), node->KeptTagSet());
    const QStringList formatted = {"100% dev$10\\AO:1", "dev$10\\AI:1", "dev$10\\DI:3"};
    EXPECT_EQ(setLines(*handed), formatted);
    EXPECT_EQ(setLines(*node->KeptTagSet()), formatted);

    // A handed name that does not format leaves the kept set as it was.
    std::unique_ptr<TV730TagsSet> broken = setOf({{"dev$%d", kTagOn}});
    EXPECT_THROW(node->SetTagSet(broken), EConvertError);
    EXPECT_EQ(setLines(*node->KeptTagSet()), formatted);
}

TEST_F(V730TagSets, ADeletedNodesSignalsGoExceptTheHighestAndNewOutputsGetTheirCompanions)
{
    putDevices("[devices/list/1]\r\ntype=1\r\n[devices/list/2]\r\ntype=1\r\n[devices/list/3]\r\ntype=1\r\n");
    putTags("[/Tags]\r\n1=dev$1\\AI\r\n2=dev$1\\DO\r\n3=dev$1\\CMD\r\n4=dev$1\\CNT\r\n5=dev$2\\AI\r\n"
            "6=dev$2\\DO\r\n7=dev$2\\CMD\r\n8=dev$2\\CNT\r\n9=dev$3\\AI\r\n10=dev$3\\DO\r\n11=dev$3\\CMD\r\n"
            "12=dev$2\\value\\CMD\r\n13=plc$1\\DO\r\n\r\n[/TagsOff]\r\n16=dev$3\\CNT\r\n");
    TV730TypedDynList& list = devices();
    ASSERT_TRUE(list.Delete("3"));
    std::unique_ptr<TV730TagsSet> chosen = setOf({{"dev$2\\DI", kTagOn}});
    list.FindByName("2")->SetTagSet(chosen);
    TV730TypedDynListNode* added = list.AddNode(list.GetModels()->FindModel("1"));
    EXPECT_FALSE(list.TagsRefreshed());

    TV730TagList& tagList = *root.GetTagList();
    EXPECT_TRUE(list.TagsRefreshed());
    EXPECT_EQ(list.FindByName("2")->KeptTagSet(), nullptr);
    EXPECT_EQ(signalLines(tagList), QStringList({
                                        "1=dev$1\\AI",
                                        "2=dev$1\\DO",
                                        "3=dev$1\\CMD",
                                        "4=dev$1\\CNT",
                                        "5=dev$2\\AI",
                                        "6=dev$2\\DO",
                                        "7=dev$2\\CMD",
                                        "8=dev$2\\CNT",
                                        "13=plc$1\\DO",
                                        "16=dev$3\\CNT off",
                                        // What the type leaves unset is off for a stored node ...
                                        "17=dev$1\\DI off new",
                                        // ... unless the editor switched it on ...
                                        "18=dev$2\\DI new",
                                        // ... and on for a new one.
                                        "19=dev$10\\AI new",
                                        "20=dev$10\\DI new",
                                        "21=dev$10\\DO new",
                                        "22=dev$10\\CMD new",
                                        "23=dev$10\\CNT new",
                                    }));
    EXPECT_TRUE(tagList.FindTag("dev$10\\DO")->FromModel());
    EXPECT_FALSE(tagList.FindTag("dev$10\\CMD")->FromModel());
    EXPECT_EQ(added->Id(), "10");

    // Asked again, the list is not reconciled again until the nodes change.
    tagList.FindTag("dev$1\\DI")->SetEnabled(true);
    root.GetTagList();
    EXPECT_TRUE(tagList.FindTag("dev$1\\DI")->GetEnabled());
}

TEST_F(V730TagSets, OutputsSwitchTheirCompanionsAndOrphanedCompanionsGo)
{
    putDevices("[devices/list/1]\r\ntype=3\r\n[devices/list/2]\r\ntype=3\r\n");
    const struct
    {
        const char* tags;
        QStringList after;
    } cases[] = {
        // One companion for the "DDO" and the "DO" of one base.
        {"[/Tags]\r\n1=dev$1\\x\\DO\r\n\r\n[/TagsOff]\r\n2=dev$1\\x\\DDO\r\n",
         {"1=dev$1\\x\\DO", "2=dev$1\\x\\DDO off", "3=dev$1\\x\\CMD off new", "4=dev$1\\x\\CNT off new"}},
        // An "AO" needs a command only; existing companions follow it.
        {"[/Tags]\r\n1=dev$1\\AO\r\n2=dev$1\\CNT\r\n\r\n[/TagsOff]\r\n3=dev$1\\y\\DO\r\n4=dev$1\\y\\CMD\r\n"
         "5=dev$1\\y\\CNT\r\n",
         {"1=dev$1\\AO", "2=dev$1\\CNT", "3=dev$1\\y\\DO off", "4=dev$1\\y\\CMD off", "5=dev$1\\y\\CNT off",
          "6=dev$1\\CMD new"}},
        {"[/Tags]\r\n1=dev$1\\y\\DO\r\n\r\n[/TagsOff]\r\n2=dev$1\\y\\CMD\r\n",
         {"1=dev$1\\y\\DO", "2=dev$1\\y\\CMD", "3=dev$1\\y\\CNT new"}},
        // Companions without an output go; the highest only goes off.
        {"[/Tags]\r\n1=dev$1\\a\\CMD\r\n2=dev$1\\a\\CNT\r\n3=dev$2\\b\\CNT\r\n4=dev$2\\b\\DI\r\n",
         {"4=dev$2\\b\\DI"}},
        {"[/Tags]\r\n1=dev$1\\a\\CMD\r\n2=dev$1\\a\\CNT\r\n", {"2=dev$1\\a\\CNT off"}},
        // Signals of deleted nodes and of nodes that no longer declare them.
        {"[/Tags]\r\n1=dev$7\\DO\r\n2=dev$7\\CMD\r\n3=dev$1\\z\\AI\r\n4=plc$7\\DO\r\n5=dev$7\\AI\r\n",
         {"3=dev$1\\z\\AI", "4=plc$7\\DO", "5=dev$7\\AI off"}},
        {"[/Tags]\r\n1=dev$7\\DO\r\n\r\n[/TagsOff]\r\n2=dev$0\\AI\r\n3=selfish\\AI\r\n", {"3=selfish\\AI off"}},
    };
    for (const auto& c : cases) {
        root.ResetTagList();
        putTags(QString::fromUtf8(c.tags));
        devices().RefreshTags(true);
        EXPECT_EQ(signalLines(tags()), c.after) << c.tags;
    }
}

TEST_F(V730TagSets, ANodeThatCannotTellItsSignalsLeavesTheListAsItWas)
{
    putDevices("[devices/list/1]\r\ntype=1\r\n[devices/list/2\x01]\r\ntype=1\r\n");
    putTags("[/Tags]\r\n1=dev$5\\AI\r\n");
    EXPECT_THROW(devices().RefreshTags(false), EVX730Excetion);
    EXPECT_EQ(signalLines(tags()), QStringList({"1=dev$5\\AI"}));
    EXPECT_FALSE(tags().GetChanged());
    EXPECT_FALSE(devices().TagsRefreshed());
}

TEST_F(V730TagSets, ASignalListThatCannotLoadGetsNothingAndTheFailurePassesOn)
{
    putDevices("[devices/list/1]\r\ntype=1\r\n");
    putTags("[/Tags]\r\n1=dev$1\\AI\r\n");
    devices().GetCount();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи"));
    EXPECT_THROW(root.GetTagList(), EVX730Excetion);
    EXPECT_FALSE(devices().TagsRefreshed());
    EXPECT_FALSE(tags().Loaded());
    EXPECT_EQ(signalLines(*root.GetTagList()),
              QStringList({"1=dev$1\\AI", "2=dev$1\\DI off new", "3=dev$1\\DO new", "4=dev$1\\CMD new",
                           "5=dev$1\\CNT new"}));
}

TEST_F(V730TagSets, DescriptionsBecomeExtendedNames)
{
    putDevices("[devices/list/1]\r\ntype=2\r\n");
    PutControllerText("/usr/moravel/cfg/devices/1.ini", "[devices/cfg/1]\r\nmode=Ввод 1\r\n");
    putTags("[/Tags]\r\n1=dev$1\\AI\r\n");
    TV730TypedDynListNode* meter = devices().FindByName("1");
    TV730TagExtInfoList& info = *root.GetTagList()->GetExtInfo();
    EXPECT_EQ(info.GetName(1), "Ввод 1");
    EXPECT_EQ(info.GetNameByTag("dev$1\\AI"), "Ввод 1");

    // The property list an editor works on is the one that describes.
    std::unique_ptr<TV730PropertyList> edited = meter->CloneProperties();
    edited->Get("mode").SetValue("Ввод 2");
    EXPECT_EQ(meter->GetTagSet(false, edited.get())->FindByName("dev$1\\AI")->Description(), "Ввод 2");
    EXPECT_EQ(info.GetName(1), "Ввод 1");
}

// A controller with devices 1 and 2, device 2 holding the highest signal;
// device 2 is deleted and device 10 added, then everything is saved: the
// list is reconciled once the devices are stored.
TEST_F(V730TagSets, SaveAllWritesTheReconciledListAndTheTextsOfTheSignalsThatRemain)
{
    putDevices("[devices/list/1]\r\ntype=2\r\n[devices/list/2]\r\ntype=2\r\n");
    PutControllerText("/usr/moravel/cfg/devices/1.ini", "[devices/cfg/1]\r\nmode=Фидер 1\r\n");
    putTags("[/Tags]\r\n1=dev$1\\AI\r\n2=dev$1\\DO\r\n3=dev$2\\AI\r\n4=dev$2\\DO\r\n5=dev$2\\CMD\r\n"
            "6=dev$2\\CNT\r\n\r\n[/TagsOff]\r\n7=dev$2\\DI\r\n");
    PutControllerText(kExtInfoFile, "[/Tags/ExtInfo/3]\r\nName=Фидер 2\r\n[/Tags/ExtInfo/7]\r\nVal=1\r\n"
                                    "[/Tags/ExtInfo/2]\r\nVal=0\r\n");
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
    TV730TypedDynList* list = config.GetDevices();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Delete("2"));
    TV730TypedDynListNode* added = list->AddNode(list->GetModels()->FindModel("2"));
    added->SetValue("mode", "Фидер 10");
    EXPECT_TRUE(config.SaveAll());

    EXPECT_EQ(controller.FileBytes(kTagsFile), Encode1251(u"[/Tags]\r\n1=dev$1\\AI\r\n2=dev$1\\DO\r\n"
                                                          u"9=dev$10\\AI\r\n11=dev$10\\DO\r\n12=dev$10\\CMD\r\n"
                                                          u"13=dev$10\\CNT\r\n14=dev$1\\CMD\r\n15=dev$1\\CNT\r\n"
                                                          u"\r\n[/TagsOff]\r\n7=dev$2\\DI\r\n8=dev$1\\DI\r\n"
                                                          u"10=dev$10\\DI\r\n"));
    EXPECT_EQ(controller.FileBytes(kExtInfoFile), Encode1251(u"[/Tags/ExtInfo/1]\r\nName=\"Фидер 1\"\r\n\r\n"
                                                             u"[/Tags/ExtInfo/2]\r\nVal=0\r\n\r\n"
                                                             u"[/Tags/ExtInfo/7]\r\nVal=1\r\n\r\n"
                                                             u"[/Tags/ExtInfo/9]\r\nName=\"Фидер 10\"\r\n\r\n"));
    EXPECT_FALSE(config.GetTagListNoRefresh()->GetChanged());
    EXPECT_FALSE(config.GetTagListNoRefresh()->FindTag("dev$10\\AI")->IsNew());
}

// Thousands of new signals at once (a large configuration read with an empty
// signal list): numbered node after node, each node's in name order, the
// companions last; found by name and walked in name order as one added after
// the other would be.
TEST_F(V730TagSets, ManyNewSignalsAreNumberedAndOrderedAsOneAfterTheOther)
{
    constexpr int kDevices = 3000;
    QString entries;
    for (int id = 1; id <= kDevices; ++id)
        entries += QStringLiteral("[devices/list/%1]\r\ntype=1\r\norder=%1\r\n").arg(id);
    putDevices(entries);
    // Two signals the file holds already, one of them off.
    putTags("[/Tags]\r\n1=dev$7\\DO\r\n\r\n[/TagsOff]\r\n2=dev$20\\AI\r\n");
    devices().RefreshTags(true);

    QStringList expected = {"1=dev$7\\DO", "2=dev$20\\AI off"};
    int number = 3;
    for (int id = 1; id <= kDevices; ++id) {
        const QString device = QStringLiteral("dev$%1\\").arg(id);
        // The type switches its input and output on, its "DI" stays off.
        for (const QString& kind : {QStringLiteral("AI"), QStringLiteral("DI"), QStringLiteral("DO")}) {
            if ((id == 7 && kind == u"DO") || (id == 20 && kind == u"AI"))
                continue;
            expected << QString::number(number++) + u'=' + device + kind + (kind == u"DI" ? " off new" : " new");
        }
    }
    // Companions of the outputs, in name order of the outputs.
    QStringList outputs;
    for (int id = 1; id <= kDevices; ++id)
        outputs << QStringLiteral("dev$%1\\").arg(id);
    std::sort(outputs.begin(), outputs.end());
    for (const QString& device : outputs) {
        expected << QString::number(number++) + u'=' + device + "CMD new";
        expected << QString::number(number++) + u'=' + device + "CNT new";
    }
    TV730TagList& list = tags();
    EXPECT_EQ(signalLines(list), expected);

    QStringList names;
    for (int i = 0; i < list.GetCount(); ++i)
        names << list.GetTag(i)->Name();
    std::sort(names.begin(), names.end());
    QStringList inNameOrder;
    for (int i = 0; i < list.GetCount(); ++i)
        inNameOrder << list.GetTagInNameOrder(i)->Name();
    EXPECT_EQ(inNameOrder, names);
    for (int i = 0; i < list.GetCount(); ++i)
        ASSERT_EQ(list.FindTag(list.GetTag(i)->Name()), list.GetTag(i));

    // Reconciled again, nothing changes.
    const QStringList before = signalLines(list);
    devices().RefreshTags(true);
    EXPECT_EQ(signalLines(list), before);
}
