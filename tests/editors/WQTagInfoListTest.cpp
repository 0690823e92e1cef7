/*
 * Checks how a signal's full name, its configuration and its extra info become one display record,
 * and how the list orders and finds these records. The first tests parse bare names or probe the
 * caption, unit and picture tables without a configuration. The fixture tests write signals with
 * PutTags and PutExtInfo, which has to happen before the load, then fill a list through
 * LoadFromConfig or LoadFromTagsSet, or ask DescribeSignal for a single record. parsed() and
 * rows() flatten records to text, so one string comparison covers many fields, and in rows() the
 * order as well.
 */
#include "QtTestPrinters.h"
#include "TagConfigFixture.h"
#include "V730TagList.h"
#include "WQTagInfoList.h"

#include <QStringList>

namespace {

// A parsed record as one line:
// "device|path|value name|type code|type|group|description|unit|power|caption".
QString parsed(const QString& fullName, TV730Config* config = nullptr)
{
    // ParseTagName needs just FullName and fills the rest. Without a configuration the device line
    // of the caption stays empty for dev$3: slot$1 gives "\nСлот 1" here, and "Счетчик 1\nСлот 1"
    // when a configuration is passed.
    TWQTagInfoList list;
    TWQTagInfo record;
    record.FullName = fullName;
    list.ParseTagName(config, record);
    return QStringList{record.DevicePart(),
                       record.Path(),
                       record.ValueName(),
                       record.TypeCode(),
                       QString::number(record.TypeIndex),
                       QString::number(record.GroupIndex),
                       record.Description,
                       record.UnitText(),
                       QString::number(record.Power),
                       record.DeviceCaption()}
        .join(u'|');
}

} // namespace

TEST(WQTagInfo, NamesParseIntoPartsGroupsAndGeneratedDescriptions)
{
    // The first row shows the split at the backslashes: device dev$3, path slot$01 with its number
    // padded to two digits, value name l$1\i, type code AI. Slot parts go into the path, while the
    // phase l$1 stays in the value name and feeds the description.
    const struct
    {
        // The type code is matched by case: AI gives type 0 and group 0, but ai falls to type 10
        // and group 6. The type alone does not fix the group: i$5\DI is in group 2 and sp\i\DI in
        // group 8.
        const char* name;
        const char* expected;
    } cases[] = {
        {"dev$3\\slot$1\\l$1\\i\\AI", "dev$3|slot$01|l$1\\i|AI|0|0|Ток по фазе A|А|3|\nСлот 1"},
        {"dev$3\\slot$1\\slot$12\\x\\DO", "dev$3|slot$01\\slot$12|x|DO|3|3|x||0|\nСлот 1\nСлот 12"},
        {"dev$3\\import\\a\\e\\AI", "dev$3||import\\a\\e|AI|0|0|Энергия (A+)|Вт*ч|3|"},
        {"dev$3\\r$1\\export\\r\\e\\AI", "dev$3||r$1\\export\\r\\e|AI|0|0|Энергия тариф 1 (R-)|ВАр*ч|3|"},
        {"dev$3\\r$0\\abs\\a\\e\\AI", "dev$3||r$0\\abs\\a\\e|AI|0|0|Энергия (A абсолютная)|Вт*ч|3|"},
        {"dev$3\\dt$60\\p\\AI", "dev$3||dt$60\\p|AI|0|0|Энергия за 1 час|Вт|3|"},
        {"dev$3\\dt$30\\p\\AI", "dev$3||dt$30\\p|AI|0|0|Мощность средняя за 30 мин|Вт|3|"},
        {"dev$3\\dt$5\\p\\AI", "dev$3||dt$5\\p|AI|0|0|Мощность средняя за  5 мин|Вт|3|"},
        {"dev$3\\dt$60\\i\\AI", "dev$3||dt$60\\i|AI|0|0|Ток за 1 час|А|3|"},
        {"dev$3\\dt$day\\total\\e\\AI",
         "dev$3||dt$day\\total\\e|AI|0|0|Энергия, показание нарастающим итогом за сутки|Вт*ч|3|"},
        {"dev$3\\appar\\p\\AO", "dev$3||appar\\p|AO|1|1|Мощность полная|ВА|3|"},
        {"dev$3\\f\\AI", "dev$3||f|AI|0|0|Частота|Гц|0|"},
        {"self\\inside\\t\\AI", "self||inside\\t|AI|0|0|Температура в корпусе|°|0|"},
        {"dev$3\\battery\\soc\\AI", "dev$3||battery\\soc|AI|0|0|Уровень заряда батареи|%|0|"},
        {"dev$3\\l$21\\v\\AI", "dev$3||l$21\\v|AI|0|0|Напряжение между фазами A и B|В|3|"},
        {"dev$3\\l$n\\i\\AI", "dev$3||l$n\\i|AI|0|0|Ток в нулевом проводнике|А|3|"},
        {"dev$3\\cosfi\\AI", "dev$3||cosfi|AI|0|0| cos fi||0|"},
        // A part the rules do not know: the value name itself, whatever came
        // before it in the walk.
        {"dev$3\\l$7\\v\\AI", "dev$3||l$7\\v|AI|0|0|l$7\\v|В|3|"},
        {"dev$3\\foo\\l$1\\i\\AI", "dev$3||foo\\l$1\\i|AI|0|0|foo\\l$1\\i|А|3|"},
        {"dev$3\\sp\\i\\DI", "dev$3||sp\\i|DI|2|8|sp\\i||0|"},
        {"dev$3\\sp\\i\\DDI", "dev$3||sp\\i|DDI|4|8|sp\\i||0|"},
        {"dev$3\\i$5\\DI", "dev$3||i$5|DI|2|2| ввод  5||0|"},
        {"dev$3\\pin$3\\o$12\\DO", "dev$3||pin$3\\o$12|DO|3|3|контакт  3: вывод 12||0|"},
        {"dev$3\\value$7\\AO", "dev$3||value$7|AO|1|1|Элемент   7||0|"},
        {"dev$3\\user$4\\ch$2\\DI", "dev$3||user$4\\ch$2|DI|2|2| канала 2 Пользовательский №4||0|"},
        {"dev$3\\reset\\CNT", "dev$3||reset|CNT|8|5|reset: Счетчик||0|"},
        {"dev$3\\CMD", "dev$3|||CMD|9|5|Команда||0|"},
        {"dev$3\\EV", "dev$3|||EV|6|4|Состояние обмена с устройством||0|"},
        {"dev$3\\e\\ai", "dev$3||e|ai|10|6|Энергия||0|"},
        {"mdm$0\\csq\\AI", "self||mdm$0\\csq|AI|0|0|mdm$0\\csq||0|GSM-модем"},
        {"AI", "|||AI|0|0|||0|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(WQTagInfo, UnitTextsTakeThePrefixOfTheirPowerOrAnExponent)
{
    // The exponent shown is the record's power plus the extra one. 3 + 3 = 6 has a prefix and
    // gives МВт; 3 + 1 = 4 has none and gives "Вт E+4"; 3 - 3 = 0 leaves the bare unit. An empty
    // unit gives an empty text even at power 3.
    const struct
    {
        const char* unit;
        int power;
        int extra;
        const char* expected;
    } cases[] = {
        {"Вт", 3, 0, "кВт"},    {"Вт", 3, 3, "МВт"},      {"Вт", 3, 1, "Вт E+4"}, {"Вт", 3, -3, "Вт"},
        {"А", 0, -6, "мкА"},    {"Вт", 3, -10, "Вт E-7"}, {"Гц", 0, 1, "даГц"},   {"В", 3, 21, "ИВ"},
        {"В", 3, -27, "иВ"},    {"В", 0, 30, "В E+30"},   {"В", 0, -30, "В E-30"}, {"", 3, 0, ""},
    };
    for (const auto& c : cases) {
        TWQTagInfo record;
        record.SetNameParts({.UnitText = QString::fromUtf8(c.unit)});
        record.Power = qint8(c.power);
        EXPECT_EQ(TagInfoUnitText(record, c.extra), QString::fromUtf8(c.expected)) << c.unit << c.extra;
    }
}

TEST(WQTagInfo, TablesAndPictureIndexes)
{
    EXPECT_EQ(TagTypeCaption(4), "Двойной дисктреный ввод");
    EXPECT_EQ(TagTypeCaption(10), "Неизвестный");
    EXPECT_EQ(TagTypeCaption(11), "Пустой");
    EXPECT_EQ(TagTypeCaption(12), "");
    EXPECT_EQ(TagTypeCode(7), "EVD");
    EXPECT_EQ(TagTypeCode(10), "");
    // The whole code has to match: AIX is not taken for AI, and like an empty code it gives 10,
    // the unknown type.
    EXPECT_EQ(TagTypeIndexFromCode(u"DDO"), 5);
    EXPECT_EQ(TagTypeIndexFromCode(u""), 10);
    EXPECT_EQ(TagTypeIndexFromCode(u"AIX"), 10);
    EXPECT_EQ(GroupCaption(8), "Дискретные вводы, срабатывание уставок");
    EXPECT_EQ(GroupCaption(7), "");
    // A null record is allowed and gets group 6, the group a name with an unknown type code gets
    // too.
    EXPECT_EQ(TagInfoGroupIndex(nullptr), 6);
    EXPECT_EQ(TagTypeGroup(kTagTypeCMD), kTagGroupSystem);

    // Indexed by group: 6, 7 and 9 give -1, and 8 shares picture 4 with groups 2 and 3.
    const int groupImages[] = {3, 3, 4, 4, 5, 6, -1, -1, 4, -1};
    for (int group = 0; group < 10; ++group)
        EXPECT_EQ(GroupImageIndex(group), groupImages[group]) << group;
    // A group index may carry 128 on top, which the look-up drops: 133 gives the picture of group
    // 5.
    EXPECT_EQ(GroupImageIndex(128 + 5), 6);
    const int typeImages[] = {7, 7, 8, 8, 9, 9, 10, 10, 11, 11, -1, -1};
    for (int type = 0; type < 12; ++type)
        EXPECT_EQ(TagTypeImageIndex(type), typeImages[type]) << type;
    EXPECT_EQ(TagTypeImageIndex(128 + 2), 8);

    // The family is compared without regard to case, so SYNC$1 gives 16 like sync$1. mdm$0 has no
    // entry of its own and lands on the 15 of plc$2; zsub$2 lies past the last entry and gives 1.
    const struct
    {
        const char* part;
        int image;
    } devices[] = {{"dev$3", 1}, {"exp$1", 12}, {"plc$2", 15}, {"self", 1}, {"sync$1", 16}, {"SYNC$1", 16},
                   // Families without an entry fall on the next one, and past
                   // the last one on the device picture.
                   {"abc", 1},   {"mdm$0", 15}, {"rim$1", 1},  {"zsub$2", 1}, {"", 1}};
    for (const auto& d : devices)
        EXPECT_EQ(DeviceImageIndex(d.part), d.image) << d.part;
}

TEST(WQTagInfo, TheListFileHookDescribesValueNamesItKnows)
{
    // Both hooks are globals, so these two objects have to live until the last ParseTagName of the
    // test.
    TScopedGlobal<TTagDescriptionLookup> lookup(
        TagDescriptionLookup, [](const QString& valueName, QString& description, QString& unit, int& power) {
            if (valueName == "pf") {
                description = "Коэффициент мощности";
                return true;
            }
            // The hook receives the whole value name, q\kvar, rather than its last part. Its unit
            // and power go into the record unchanged, as ВАр and 6.
            if (valueName == "q\\kvar") {
                description = "Реактивная";
                unit = "ВАр";
                power = 6;
                return true;
            }
            // False hands the name back to the built-in rules, so e still gets Энергия, Вт*ч and
            // 3.
            return false;
        });
    TScopedGlobal<TTagValueFormatterChooser> chooser(TagValueFormatterChooser, [](TWQTagInfo& record) {
        // Relies on ParseTagName setting TypeIndex before it calls the chooser.
        if (record.TypeIndex == kTagTypeAI)
            record.ValueFormatter = [](const QVariant& value) { return value.toString() + " ед."; };
    });
    EXPECT_EQ(parsed("dev$3\\pf\\AI"), "dev$3||pf|AI|0|0|Коэффициент мощности||0|");
    EXPECT_EQ(parsed("dev$3\\q\\kvar\\AI"), "dev$3||q\\kvar|AI|0|0|Реактивная|ВАр|6|");
    EXPECT_EQ(parsed("dev$3\\e\\AI"), "dev$3||e|AI|0|0|Энергия|Вт*ч|3|");

    TWQTagInfoList list;
    TWQTagInfo record;
    record.FullName = "dev$3\\pf\\AI";
    list.ParseTagName(nullptr, record);
    ASSERT_TRUE(record.ValueFormatter);
    EXPECT_EQ(record.ValueFormatter(5), "5 ед.");
    record.FullName = "dev$3\\pf\\DI";
    // The record is used a second time, so the formatter of the AI parse is cleared first; the
    // check below then shows that none was set for DI.
    record.ValueFormatter = nullptr;
    list.ParseTagName(nullptr, record);
    EXPECT_FALSE(record.ValueFormatter);
}

class WQTagInfoList : public TagConfigTest
{
protected:
    // "id:name" of the records in display order, "*" after a removal mark
    // (the reconciliation of the signal list marks the signals that no
    // device type declares).
    static QString rows(TWQTagInfoList& list)
    {
        QStringList rows;
        for (int i = 0; i < list.Count(); ++i) {
            const TWQTagInfo& record = *list.GetItem(i);
            rows << QString::number(record.TagID) + u':' + record.FullName + (record.RemovalMark ? "*" : "");
        }
        return rows.join(", ");
    }
};

TEST_F(WQTagInfoList, TheConfigurationGivesCaptionsDescriptionsAndStates)
{
    PutTags({"1=dev$3\\slot$1\\l$1\\i\\AI", "2=self\\inside\\t\\AI", "3=rim$99\\e\\AI", "4=exp$1\\EV",
             "5=dev$10\\v\\AI", "8=dev$3\\e\\AI"},
            {"6=dev$3\\f\\AI", "7=mdm$0\\csq\\AI"});
    PutExtInfo("[/Tags/ExtInfo/5]\r\nName=Напряжение ввода\r\nVal=220\r\n[/Tags/ExtInfo/6]\r\nVal=50\r\n");

    EXPECT_EQ(parsed("dev$3\\slot$1\\l$1\\i\\AI", &config),
              "dev$3|slot$01|l$1\\i|AI|0|0|Ток по фазе A|А|3|Счетчик 1\nСлот 1");
    // No list owns the family; the device list does not hold device 99.
    EXPECT_EQ(parsed("rim$99\\e\\AI", &config), "rim$99||e|AI|0|0|Энергия|Вт*ч|3|Неизвестное устройство rim$99");
    EXPECT_EQ(parsed("dev$99\\CMD", &config), "dev$99|||CMD|9|5|Команда||0|Неизвестное устройство dev$99");

    TWQTagInfoList list;
    ASSERT_TRUE(list.LoadFromConfig(config, true));
    // 8 is the last signal, and its device exists.
    EXPECT_EQ(rows(list), "2:self\\inside\\t\\AI*, 5:dev$10\\v\\AI*, 8:dev$3\\e\\AI*, "
                          "1:dev$3\\slot$1\\l$1\\i\\AI*, 4:exp$1\\EV*, 3:rim$99\\e\\AI");

    const TWQTagInfo* self = list.FindByName("self\\inside\\t\\AI");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->DeviceCaption(), "Контроллер");
    // A collected-only load leaves the tick off even for a switched-on signal. The full load below
    // ticks 5, which is on, and leaves 6 unticked, which is off.
    EXPECT_EQ(self->CheckState, kTagUnchecked);
    const TWQTagInfo* input = list.FindByID(5);
    EXPECT_EQ(input->UserDescription, "Напряжение ввода");
    EXPECT_EQ(input->DefaultValue, "220");
    // The user's text wins over the generated description.
    EXPECT_EQ(TagInfoDescription(*input), "Напряжение ввода");
    EXPECT_EQ(TagInfoGroupName(*input), "Измерения");
    EXPECT_EQ(list.FindByID(4)->DeviceCaption(), "МЭК 104");
    EXPECT_EQ(list.FindByID(4)->Description, "Состояние обмена с устройством");
    EXPECT_EQ(list.FindByID(3)->DeviceCaption(), "Неизвестное устройство rim$99");
    EXPECT_EQ(list.FindByID(6), nullptr);
    // FindByParts does not ask for the device, and the path goes in its padded form, slot$01 for
    // slot$1. An empty path means a record without a path, not any path, so the next call finds
    // nothing.
    EXPECT_EQ(list.FindByParts("slot$01", "l$1\\i", "AI"), list.FindByID(1));
    EXPECT_EQ(list.FindByParts("", "l$1\\i", "AI"), nullptr);
    EXPECT_EQ(list.FindByName("dev$3\\f\\AI"), nullptr);

    // Everything, ticked as the controller collects it.
    ASSERT_TRUE(list.LoadFromConfig(config, false));
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.FindByID(6)->CheckState, kTagUnchecked);
    EXPECT_EQ(list.FindByID(6)->DefaultValue, "50");
    EXPECT_EQ(list.FindByID(5)->CheckState, kTagChecked);
    // mdm$0 counts as a part of self: the family moves into the value name, mdm$0\csq.
    EXPECT_EQ(list.FindByID(7)->DevicePart(), "self");
    QStringList byId;
    // The argument of GetItemByID is a position in id order and not an id: 0 gives signal 1.
    for (int i = 0; i < list.Count(); ++i)
        byId << QString::number(list.GetItemByID(i)->TagID);
    EXPECT_EQ(byId.join(u' '), "1 2 3 4 5 6 7 8");
}

TEST_F(WQTagInfoList, TheLastSignalStaysOutWhenItsDeviceIsMissing)
{
    // rim$42 is last and its device is missing, so it is dropped. The previous test keeps rim$99,
    // also without a device, because other signals follow it.
    PutTags({"1=dev$3\\e\\AI", "2=rim$5\\e\\AI", "3=rim$42\\e\\AI"});
    TWQTagInfoList list;
    ASSERT_TRUE(list.LoadFromConfig(config, true));
    EXPECT_EQ(rows(list), "1:dev$3\\e\\AI*, 2:rim$5\\e\\AI");
}

TEST_F(WQTagInfoList, AnEmptySignalListLoadsNothing)
{
    PutTags({});
    TWQTagInfoList list;
    EXPECT_TRUE(list.LoadFromConfig(config, false));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FindByID(1), nullptr);
}

TEST_F(WQTagInfoList, ASignalSetLoadsInItsOwnNumbersWithItsDescriptions)
{
    PutTags({"1=dev$3\\e\\AI", "2=dev$3\\i\\AI"});
    // These ids are the configuration's, while the set numbers its signals afresh. dev$3\e\AI is 1
    // here and 2 in the set, yet gets the text of 1, "Из списка", so the extra info is found by
    // name.
    PutExtInfo("[/Tags/ExtInfo/1]\r\nName=Из списка\r\nVal=7\r\n[/Tags/ExtInfo/2]\r\nName=Ток списка\r\n");
    TV730TagsSet set;
    set.Add("dev$3\\e\\AI")->SetState(kTagOn);
    TV730SimpleTag* current = set.Add("dev$3\\i\\AI");
    current->SetDescription("Свой ток");
    current->SetState(kTagOff);
    current->MarkForRemoval();
    set.Add("dev$3\\DO");

    TWQTagInfoList list;
    ASSERT_TRUE(list.LoadFromTagsSet(&config, set));
    // Numbered in the set's (name) order, shown in display order.
    EXPECT_EQ(rows(list), "2:dev$3\\e\\AI, 3:dev$3\\i\\AI*, 1:dev$3\\DO");
    const TWQTagInfo* energy = list.FindByName("dev$3\\e\\AI");
    EXPECT_EQ(energy->UserDescription, "Из списка");
    EXPECT_EQ(energy->DefaultValue, "7");
    EXPECT_EQ(energy->CheckState, kTagChecked);
    // The set load leaves the device caption empty even with a configuration given.
    EXPECT_EQ(energy->DeviceCaption(), "");
    const TWQTagInfo* own = list.FindByName("dev$3\\i\\AI");
    // The set's own description takes the place of the configuration's "Ток списка".
    EXPECT_EQ(own->UserDescription, "Свой ток");
    EXPECT_EQ(own->CheckState, kTagUnchecked);
    EXPECT_EQ(list.FindByID(1)->CheckState, kTagCheckNone);

    // The finds follow additions and removals.
    auto* added = new TWQTagInfo;
    added->FullName = "dev$3\\slot$2\\e\\AI";
    added->TagID = 9;
    list.ParseTagName(nullptr, *added);
    list.Add(added);
    TWQTagInfo similar;
    similar.FullName = "dev$7\\slot$2\\e\\AI";
    list.ParseTagName(nullptr, similar);
    // FindSimilar ignores the device: dev$7 finds the dev$3 record with the same path, value name
    // and type.
    EXPECT_EQ(list.FindSimilar(similar), added);
    EXPECT_EQ(list.GetItem(list.Count() - 1), added);
    EXPECT_TRUE(list.Remove(added));
    EXPECT_FALSE(list.Remove(&similar));
    EXPECT_EQ(list.FindSimilar(similar), nullptr);
    EXPECT_EQ(list.FindByID(9), nullptr);
}

TEST_F(WQTagInfoList, DisplayOrderPutsSelfFirstThenDevicePathGroupTypeMarkAndDescription)
{
    PutTags({"1=dev$3\\DO", "2=dev$3\\i\\AI", "3=dev$3\\e\\AI", "4=dev$3\\slot$1\\e\\AI", "5=dev$10\\e\\AI",
             "6=self\\EV", "7=dev$3\\v\\AO", "8=dev$3\\CMD"});
    TWQTagInfoList list;
    ASSERT_TRUE(list.LoadFromConfig(config, false));
    // The reconciliation gave the outputs their command and counter (9, 10),
    // which bear no mark and so come before the marked 8.
    EXPECT_EQ(rows(list), "6:self\\EV*, 5:dev$10\\e\\AI*, 2:dev$3\\i\\AI*, 3:dev$3\\e\\AI*, 7:dev$3\\v\\AO*, "
                          "1:dev$3\\DO*, 9:dev$3\\CNT, 10:dev$3\\v\\CMD, 8:dev$3\\CMD*, 4:dev$3\\slot$1\\e\\AI*");
}

TEST_F(WQTagInfoList, ASignalDescribedAloneIsTheRecordTheWholeLoadHolds)
{
    // 9 is the last signal and its device is missing: the load leaves it out.
    PutTags({"1=dev$3\\slot$1\\l$1\\i\\AI", "2=self\\inside\\t\\AI", "3=rim$99\\e\\AI", "4=exp$1\\EV",
             "5=dev$10\\v\\AI", "8=dev$3\\e\\AI", "9=rim$42\\e\\AI"},
            {"6=dev$3\\f\\AI", "7=mdm$0\\csq\\AI"});
    PutExtInfo("[/Tags/ExtInfo/5]\r\nName=Напряжение ввода\r\nVal=220\r\n[/Tags/ExtInfo/6]\r\nVal=50\r\n");
    // A null record becomes "none", so a signal that is not described compares equal to one the
    // whole load lacks.
    const auto fields = [](const TWQTagInfo* record) {
        if (!record)
            return QStringLiteral("none");
        return QStringList{record->FullName, QString::number(record->TagID), QString::number(record->RemovalMark),
                           record->UserDescription, record->DefaultValue, record->DevicePart(), record->Path(),
                           record->ValueName(), record->TypeCode(), record->DeviceCaption(), record->Description,
                           QString::number(record->TypeIndex), QString::number(record->GroupIndex),
                           record->UnitText(), QString::number(record->Power), QString::number(record->CheckState)}
            .join(u'|');
    };
    TWQTagInfoList whole;
    ASSERT_TRUE(whole.LoadFromConfig(config, true));
    // Starts and stays empty, as DescribeSignal works from the configuration passed to it.
    TWQTagInfoList describer;
    const struct
    {
        const char* Name;
        // False for the two switched-off signals, for rim$42 and for a name the list does not
        // hold.
        bool Described;
    } cases[] = {
        {"dev$3\\slot$1\\l$1\\i\\AI", true}, {"self\\inside\\t\\AI", true}, {"rim$99\\e\\AI", true},
        {"exp$1\\EV", true},  {"dev$10\\v\\AI", true},  {"dev$3\\e\\AI", true},
        {"dev$3\\f\\AI", false},  // switched off
        {"mdm$0\\csq\\AI", false}, {"rim$42\\e\\AI", false}, {"dev$3\\nothing\\AI", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TWQTagInfo> alone = describer.DescribeSignal(config, QString::fromUtf8(c.Name));
        EXPECT_EQ(alone != nullptr, c.Described);
        EXPECT_EQ(fields(alone.get()), fields(whole.FindByName(QString::fromUtf8(c.Name))));
    }
    EXPECT_EQ(describer.Count(), 0) << "described records are the caller's";
}
