/*
 * Checks the list that owns the model's properties: lookup by name, display order, cloning, change
 * events, ini traffic and copying values between lists. Properties are created through the list,
 * and the tests keep the returned pointers to read results back, which works as long as the list
 * holds the property. The extended mode is a shared global that changes what gets stored, so the
 * test that switches it does so under a scoped guard. The last test covers a store that takes over
 * whole lists under an Id.
 */
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ItemNames.h"
#include "QtTestPrinters.h"
#include "V730IniFile.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"

#include <gtest/gtest.h>

namespace {

TV730StringProperty* addString(TV730PropertyList& list, const QString& name, const QString& group,
                               const QString& caption, const QString& text = {})
{
    return list.AddNew<TV730StringProperty>(name, group, caption, nullptr, text);
}

} // namespace

TEST(V730PropertyList, FindsByNameInAnyCaseAndRefusesDuplicates)
{
    TV730PropertyList list;
    TV730StringProperty* name = addString(list, "Name", "Общие", "Имя");
    EXPECT_EQ(list.Find("name"), name);
    EXPECT_EQ(list.Find("NAME"), name);
    // The lookup goes by name alone; this text is the caption of the same property.
    EXPECT_EQ(list.Find("Имя"), nullptr);
    EXPECT_EQ(&list.Get("nAmE"), name);
    EXPECT_EQ(name->Owner(), &list);

    addString(list, "ID", "Общие", "Код");
    try {
        // Id and ID are one name to the list. The refused property must not stay behind, hence the
        // count of 2 afterwards.
        addString(list, "Id", "Общие", "Код 2");
        ADD_FAILURE() << "a second Id was added";
    } catch (const EInvalidInsert& e) {
        EXPECT_EQ(e.Message(), "Параметр Id уже существует!");
    }
    EXPECT_EQ(list.GetCount(), 2);

    try {
        list.Get("Адрес");
        ADD_FAILURE() << "a missing name was found";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Параметр Адрес отсутствует!");
    }

    EXPECT_TRUE(list.DeleteByName("id"));
    EXPECT_FALSE(list.DeleteByName("id"));
    EXPECT_EQ(list.Find("ID"), nullptr);
    EXPECT_EQ(ItemNames(list), QStringList({"Name"}));
}

TEST(V730PropertyList, DisplayOrderIsGroupThenCaptionWithoutRegardToCase)
{
    TV730PropertyList list;
    // Added out of order on purpose. общие and Общие form one group, within which the caption
    // numbers 03, 10 and 20 decide. Latin letters sort before Cyrillic ones, so Common comes first
    // and яIP123 comes before яяComProps123.
    addString(list, "port", "яяComProps123|Порт", "10|Скорость");
    addString(list, "ip", "яIP123|IP", "IP адрес");
    addString(list, "b", "общие", "20|Второй");
    addString(list, "a", "Общие", "10|Первый");
    addString(list, "c", "Общие", "03|Нулевой");
    addString(list, "latin", "Common", "x");
    EXPECT_EQ(ItemNames(list), QStringList({"latin", "c", "a", "b", "ip", "port"}));

    // A property moved into another group takes its place there.
    list.SetGroup(list.Get("port"), "Общие");
    EXPECT_EQ(list.Get("port").Group(), "Общие");
    EXPECT_EQ(ItemNames(list), QStringList({"latin", "c", "a", "port", "b", "ip"}));
    // я is the beginning of яIP123 and shorter, so it sorts right before it.
    list.SetGroup(list.Get("latin"), "я");
    EXPECT_EQ(ItemNames(list), QStringList({"c", "a", "port", "b", "latin", "ip"}));
}

TEST(V730PropertyList, ReadOnlyListsMakeReadOnlyPropertiesAndClonesAreWritable)
{
    TV730PropertyList readOnly(true);
    TV730StringProperty* name = addString(readOnly, "name", "Общие", "Имя", "Щит");
    EXPECT_TRUE(name->ReadOnly());

    std::unique_ptr<TV730PropertyList> clone = readOnly.Clone();
    EXPECT_FALSE(clone->ReadOnly());
    TV730CustomProperty& copy = clone->Get("name");
    EXPECT_NE(&copy, name);
    EXPECT_EQ(copy.GetValue(), QVariant("Щит"));
    EXPECT_TRUE(copy.ReadOnly());  // CloneTo carries the property's own flag
    EXPECT_EQ(copy.Owner(), clone.get());
}

TEST(V730PropertyList, ChangeEventsReachEveryPropertyAddedBeforeOrAfter)
{
    TV730PropertyList list;
    TV730StringProperty* before = addString(list, "a", "Общие", "А");
    QStringList changed;
    // The handler is set between the two additions to show that it serves both the property
    // already there and the later one.
    list.SetOnChange([&changed](TV730CustomProperty& property) { changed << property.Name(); });
    TV730StringProperty* after = addString(list, "b", "Общие", "Б");
    before->SetValue("1");
    after->SetValue("2");
    after->SetValue("2");  // unchanged: no event
    // An initial value is the state to compare against, so setting it raises no event and clears
    // the modified mark left by the value 2.
    after->SetInitialValue("3");
    EXPECT_EQ(changed, QStringList({"a", "b"}));
    EXPECT_TRUE(before->IsModified());
    EXPECT_FALSE(after->IsModified());
}

TEST(V730PropertyList, StoreSkipsExternalAndReadOnlyKeysUnlessInExtendedMode)
{
    // The guard sets the mode for this test and puts the old value back, so other tests do not see
    // the change.
    TScopedGlobal<bool> mode(ExclusiveMode, false);
    TV730PropertyList list;
    addString(list, "plain", "Общие", "Обычный", "1");
    addString(list, "locked", "Общие", "Только чтение", "2")->SetReadOnly(true);
    addString(list, "outside", "Общие", "Внешний", "3")->SetExternal(true);

    TV730IniFile ini;
    list.StoreToIni(ini, "/obj");
    EXPECT_EQ(ini.ReadSection("/obj"), QStringList({"plain"}));

    ExclusiveMode = true;
    list.StoreToIni(ini, "/obj");
    // The extended mode adds the read-only key but not the external one, which stays out in both
    // modes.
    EXPECT_EQ(ini.ReadSection("/obj"), QStringList({"plain", "locked"}));
}

TEST(V730PropertyList, LoadSkipsExternalProperties)
{
    TV730IniFile ini;
    ini.SetText("[/obj]\r\nplain=A\r\noutside=B\r\n");
    TV730PropertyList list;
    TV730StringProperty* plain = addString(list, "plain", "Общие", "Обычный");
    TV730StringProperty* outside = addString(list, "outside", "Общие", "Внешний", "keep");
    outside->SetExternal(true);
    list.LoadFromIni(ini, "/obj", nullptr);
    EXPECT_EQ(plain->Text(), "A");
    EXPECT_TRUE(plain->HasValue());
    EXPECT_EQ(outside->Text(), "keep");
    // B is in the section, yet an external property neither takes it nor counts as having a value
    // from the file.
    EXPECT_FALSE(outside->HasValue());
}

TEST(V730PropertyList, AssignValuesCarriesWhatItCanAndPassesOverTheRest)
{
    TV730PropertyList source;
    addString(source, "name", "Общие", "Имя", "новое");
    addString(source, "count", "Общие", "Число", "500");
    addString(source, "locked", "Общие", "Закрыт", "новое");

    TV730PropertyList target;
    TV730StringProperty* name = addString(target, "NAME", "Общие", "Имя", "старое");
    // The range 0 to 100 is what makes the source's 500 fail. The text converts to a number, but
    // the refusal must not stop the properties after it.
    auto* count = target.AddNew<TV730IntegerProperty>("count", "Общие", "Число", 5, 0, 100, nullptr);
    TV730StringProperty* locked = addString(target, "locked", "Общие", "Закрыт", "старое");
    locked->SetReadOnly(true);
    TV730StringProperty* absent = addString(target, "absent", "Общие", "Нет в источнике", "старое");

    // Values are matched by name in any case, so NAME takes the value of name. A null source is
    // accepted and changes nothing.
    target.AssignValues(&source);
    target.AssignValues(nullptr);
    EXPECT_EQ(name->Text(), "новое");
    EXPECT_EQ(count->GetAsInteger(), 5);  // 500 is out of range: passed over
    EXPECT_EQ(locked->Text(), "старое");
    EXPECT_EQ(absent->Text(), "старое");
}

TEST(V730PropertyList, TempPropsListKeepsOneBagPerCaseSensitiveId)
{
    TTempPropsList store;
    auto bag = std::make_unique<TV730PropertyList>();
    addString(*bag, "name", "Общие", "Имя", "первый");
    // Taken before the move, because bag is empty afterwards. It lets the test check that the
    // store hands back the very same list.
    TV730PropertyList* kept = bag.get();
    store.Add("a1", "Узел", std::move(bag));
    store.Add("A1", "Другой", std::make_unique<TV730PropertyList>());
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.FindById("a1"), kept);
    // Unlike property names, Ids here differ by case, so a1 and A1 each have their own list.
    EXPECT_NE(store.FindById("A1"), kept);
    EXPECT_EQ(store.FindById("b"), nullptr);
    store.Clear();
    EXPECT_EQ(store.FindById("a1"), nullptr);
}
