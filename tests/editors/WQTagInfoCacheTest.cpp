/*
 * Checks that the parsed signal records shared between windows stay one object while the
 * configuration is unchanged, are rebuilt after a change, and are copied rather than lent to each
 * caller. A plain LoadFromConfig on the same configuration supplies the reference, and records()
 * flattens both sides to text for the comparison. The shared list outlives a single request, so a
 * test that needs a known start resets the configuration or calls ForgetSharedTagInfo first.
 */
#include "QtTestPrinters.h"
#include "TagConfigFixture.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"
#include "WQTagInfoCache.h"
#include "WQTagInfoList.h"

#include <functional>

namespace {

// Every field a load fills, one line a record, in display order.
QString records(const TWQTagInfoList& list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TWQTagInfo& r = *list.GetItem(i);
        lines << QStringList{r.FullName, QString::number(r.TagID), QString::number(r.RemovalMark), r.DevicePart(),
                             r.Path(), r.ValueName(), r.TypeCode(), r.DeviceCaption(), r.Description, r.UserDescription,
                             r.DefaultValue, QString::number(r.TypeIndex), QString::number(r.GroupIndex),
                             QString::number(r.CheckState), r.UnitText(), QString::number(r.Power)}
                     .join(u'|');
    }
    return lines.join(u'\n');
}

class WQTagInfoCache : public TagConfigTest
{
protected:
    WQTagInfoCache()
    {
        // The first list is switched on, the second switched off. Six and one give the 7 records
        // of a full load and the 6 of a collected-only load.
        PutTags({"1=dev$3\\e\\AI", "2=dev$3\\slot$1\\l$1\\i\\AI", "3=dev$10\\v\\AI", "4=self\\inside\\t\\AI",
                 "5=mdm$0\\csq\\AI", "8=dev$10\\i$1\\DI"},
                {"6=dev$3\\f\\AI"});
        PutExtInfo("[/Tags/ExtInfo/3]\r\nName=Напряжение ввода\r\nVal=220\r\n");
    }

    TV730TagList& tags() { return *config.GetTagList(); }
};

} // namespace

TEST_F(WQTagInfoCache, TheSharedListIsTheConfigurationsLoadAndStaysWhileTheSignalsDo)
{
    TWQTagInfoList own;
    own.LoadFromConfig(config, false);
    const std::shared_ptr<const TWQTagInfoList> shared = SharedTagInfo(config);
    ASSERT_TRUE(shared);
    EXPECT_EQ(records(*shared), records(own));
    EXPECT_EQ(own.Count(), 7);

    // Reading the signals changes nothing.
    tags().FindTag("dev$3\\e\\AI");
    tags().GetExtInfo()->GetName(3);
    // Compares addresses: the same object has to come back, and an equal rebuilt list would fail.
    EXPECT_EQ(SharedTagInfo(config), shared);

    // Finds by name because a collected-only copy lacks the switched-off record, which shifts the
    // positions after it.
    const auto sourceOf = [&shared](const QString& fullName) -> const TWQTagInfo* {
        for (int i = 0; i < shared->Count(); ++i) {
            if (shared->GetItem(i)->FullName == fullName)
                return shared->GetItem(i);
        }
        return nullptr;
    };
    for (const bool collectedOnly : {false, true}) {
        SCOPED_TRACE(collectedOnly);
        TWQTagInfoList loaded;
        loaded.LoadFromConfig(config, collectedOnly);
        EXPECT_EQ(loaded.Count(), collectedOnly ? 6 : 7);
        // A window's copy holds the shared texts themselves: nothing parsed
        // again, and no tree node of anyone else's.
        TWQTagInfoList copy;
        // Loads with the opposite filter first, so records left over from it would show: for
        // collectedOnly the copy starts with 7 and has to end with 6.
        copy.LoadFromConfig(config, !collectedOnly);
        // The address only serves as a marker and is never dereferenced. A copy that carried Node
        // over would fail the nullptr check below.
        for (int i = 0; i < shared->Count(); ++i)
            shared->GetItem(i)->Node = reinterpret_cast<TTagTreeNode*>(&copy);
        LoadSharedTagInfo(copy, config, collectedOnly);
        // The cache keeps this list, so the markers come off before later requests meet them.
        for (int i = 0; i < shared->Count(); ++i)
            shared->GetItem(i)->Node = nullptr;
        EXPECT_EQ(records(copy), records(loaded));
        for (int i = 0; i < copy.Count(); ++i) {
            const TWQTagInfo* source = sourceOf(copy.GetItem(i)->FullName);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(copy.GetItem(i)->Node, nullptr);
            // QString copies share one buffer until one is modified, so equal addresses tell a
            // copied text from an equal one built anew.
            EXPECT_EQ(copy.GetItem(i)->Description.constData(), source->Description.constData());
            // Its records are its own, and so are its look-ups.
            EXPECT_NE(copy.GetItem(i), source);
        }
        EXPECT_EQ(copy.FindByID(3)->UserDescription, "Напряжение ввода");
    }
}

TEST_F(WQTagInfoCache, EachChangeOfTheSignalsGivesTheNextRequestAFreshList)
{
    struct TCase
    {
        const char* change;
        std::function<void(TV730Config&)> make;
        // What the fresh list shows of it.
        std::function<QString(TWQTagInfoList&)> shown;
        const char* expected;
    };
    // A field or an accessor of the named record.
    const auto record = [](const char* name, auto field) {
        // The name and field are captured by value, as the returned function outlives this call.
        // std::invoke accepts a data member such as FullName and a method such as DeviceCaption
        // alike.
        return [name, field](TWQTagInfoList& list) {
            const TWQTagInfo* found = list.FindByName(name);
            return found ? QString(std::invoke(field, *found)) : QStringLiteral("-");
        };
    };
    const auto tagsOf = [](TV730Config& config) { return config.GetTagList(); };
    const TCase cases[] = {
        {"a signal switched off", [&](TV730Config& c) { tagsOf(c)->FindTag("dev$3\\e\\AI")->SetEnabled(false); },
         record("dev$3\\e\\AI", &TWQTagInfo::FullName), "-"},
        {"a signal switched on", [&](TV730Config& c) { tagsOf(c)->FindTag("dev$3\\f\\AI")->SetEnabled(true); },
         record("dev$3\\f\\AI", &TWQTagInfo::Description), "Частота"},
        {"a description", [&](TV730Config& c) { tagsOf(c)->GetExtInfo()->SetName(1, "Своя энергия"); },
         record("dev$3\\e\\AI", &TWQTagInfo::UserDescription), "Своя энергия"},
        {"a default value", [&](TV730Config& c) { tagsOf(c)->GetExtInfo()->SetVal(3, "230"); },
         record("dev$10\\v\\AI", &TWQTagInfo::DefaultValue), "230"},
        {"a signal added",
         [&](TV730Config& c) { tagsOf(c)->AddTag(std::make_unique<TV730Tag>("dev$10\\e\\AI")); },
         record("dev$10\\e\\AI", &TWQTagInfo::DeviceCaption), "Счетчик 10"},
        {"a signal removed", [&](TV730Config& c) { tagsOf(c)->RemoveTag(tagsOf(c)->FindTag("dev$3\\e\\AI")); },
         record("dev$3\\e\\AI", &TWQTagInfo::FullName), "-"},
        {"a device renamed", [](TV730Config& c) { c.GetDevices()->FindByName("3")->SetDescription("Ввод 3"); },
         record("dev$3\\e\\AI", &TWQTagInfo::DeviceCaption), "Ввод 3"},
        {"the configuration reset", [](TV730Config& c) { c.Reset(); },
         record("dev$3\\e\\AI", &TWQTagInfo::DeviceCaption), "Счетчик 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.change);
        // Undoes the previous case: the first one switches off the signal whose description the
        // third one sets. The last case therefore resets twice in a row, and still has to get a
        // new list.
        config.Reset();
        // Has to stay alive: were it freed, the fresh list could land on the same address and the
        // EXPECT_NE below would fail.
        const std::shared_ptr<const TWQTagInfoList> before = SharedTagInfo(config);
        c.make(config);
        const std::shared_ptr<const TWQTagInfoList> after = SharedTagInfo(config);
        EXPECT_NE(after, before);
        TWQTagInfoList shown;
        LoadSharedTagInfo(shown, config, true);
        EXPECT_EQ(c.shown(shown), c.expected);
        TWQTagInfoList loaded;
        loaded.LoadFromConfig(config, false);
        EXPECT_EQ(records(*after), records(loaded));
        loaded.LoadFromConfig(config, true);
        EXPECT_EQ(records(shown), records(loaded));
        // And then it stays.
        EXPECT_EQ(SharedTagInfo(config), after);
    }
}

TEST_F(WQTagInfoCache, EachWindowCopiesTheRecordsAsItsOwnLoadWouldWhicheverListWasAskedFirst)
{
    TWQTagInfoList all;
    all.LoadFromConfig(config, false);
    TWQTagInfoList collected;
    collected.LoadFromConfig(config, true);
    // True is a collected-only window. The full list is asked for first, in the middle, last and
    // not at all.
    const std::vector<std::vector<bool>> orders = {
        {false, true, true}, {true, false, true}, {true, true, false}, {true, true}};
    for (const std::vector<bool>& order : orders) {
        // Makes the first window of each order the one that builds the list; otherwise it would
        // find what the previous order left.
        ForgetSharedTagInfo();
        for (size_t window = 0; window < order.size(); ++window) {
            const bool collectedOnly = order[window];
            SCOPED_TRACE(testing::Message() << "order " << &order - orders.data() << ", window " << window);
            TWQTagInfoList shown;
            LoadSharedTagInfo(shown, config, collectedOnly);
            EXPECT_EQ(records(shown), records(collectedOnly ? collected : all));
            // A window ticks and edits its own copy; the next window sees none of it.
            for (int i = 0; i < shown.Count(); ++i) {
                // Takes the tick opposite to the one a load gives a switched-on signal, so a leak
                // into the shared list would show in the next window's records.
                shown.GetItem(i)->CheckState = collectedOnly ? kTagChecked : kTagUnchecked;
                shown.GetItem(i)->UserDescription = QStringLiteral("правка");
            }
        }
    }
}
