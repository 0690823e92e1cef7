/*
 * Checks the behaviour shared by single properties and the helpers around them: keys and captions
 * derived from names, read-only rules, choice lists, required values, cloning and conversions from
 * QVariant. Properties are made inside a list, which owns them and passes on their layout changes.
 * Two globals affect the results, the extended mode and the decimal separator, and the tests that
 * depend on them set them through a scoped guard.
 */
#include "FloatFormat.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"

#include <gtest/gtest.h>

namespace {

TV730StringProperty& addString(TV730PropertyList& list, const QString& name, const QString& caption = "10|Имя")
{
    return *list.AddNew<TV730StringProperty>(name, "Общие", caption, nullptr, QString());
}

} // namespace

TEST(V730Property, NameToKeyDropsTheGroupTag)
{
    const struct
    {
        QString name;
        QString key;
    } cases[] = {
        {"_ab_speed", "speed"},  // "_", a group tag, "_" and the word
        {"_x_y_z", "y_z"},       // only up to the second "_"
        {"__speed", "speed"},    // the second "_" right after the first
        {"_a", "_a"},            // "_" and one letter
        {"_a_", "_a_"},          // the second "_" is the last character
        {"_", "_"},
        {"speed", "speed"},
        {"baud_rate", "baud_rate"},  // no leading "_"
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TV730CustomProperty::NameToKey(c.name), c.key) << c.name.toStdString();

    TV730PropertyList list;
    // The key is derived from the name when the property is created, with no call to SetKey.
    EXPECT_EQ(addString(list, "_sr_permission").Key(), "permission");
}

TEST(V730Property, DisplayCaptionAndSectionForms)
{
    // What stands before the first bar is dropped, provided something follows it: 1|2|3 shows 2|3,
    // while 10| would leave nothing and is shown whole.
    const struct
    {
        QString caption;
        QString shown;
    } cases[] = {
        {"10|Скорость", "Скорость"},
        {"Скорость", "Скорость"},
        {"10|", "10|"}, // the caption ends right after its bar
        {"01|", "01|"},
        {"01|k", "k"},
        {"02|w", "w"},
        {"10|Ок", "Ок"},
        {"|x", "x"},
        {"|Текст", "Текст"},
        {"1|2|3", "2|3"},
    };
    TV730PropertyList list;
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each property its own name, as the list would refuse a repeated one.
        const TV730StringProperty& property = addString(list, QString("p%1").arg(++n), c.caption);
        EXPECT_EQ(property.GetDisplayCaption(), c.shown) << c.caption.toStdString();
    }

    TV730StringProperty& speed = addString(list, "speed");
    EXPECT_EQ(speed.GetSection("/devices/cfg/5"), "/devices/cfg/5");
    speed.SetSubSection("links");
    // The subsection is appended to the section with a slash; without one the section is returned
    // as given.
    EXPECT_EQ(speed.GetSection("/devices/cfg/5"), "/devices/cfg/5/links");
}

TEST(V730Property, ReadOnlyIsLiftedByTheExtendedModeUnlessLocked)
{
    TScopedGlobal<bool> mode(ExclusiveMode, false);
    TV730PropertyList list;
    TV730StringProperty& property = addString(list, "name", "20|Имя узла");
    property.SetReadOnly(true);
    try {
        // SetValue refuses before it changes anything, so the text and the modified flag stay as
        // they were. The message uses the display caption, without the 20| in front.
        property.SetValue("x");
        ADD_FAILURE() << "read-only property accepted a value";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Свойство Имя узла только для чтения!");
    }
    EXPECT_EQ(property.Text(), "");
    EXPECT_FALSE(property.IsModified());

    ExclusiveMode = true;
    // GetReadOnly() is the effective state: the extended mode overrides the property's own flag,
    // but a lock overrides the extended mode.
    EXPECT_FALSE(property.GetReadOnly());
    property.SetValue("x");
    EXPECT_EQ(property.Text(), "x");

    property.SetLocked(true);
    EXPECT_TRUE(property.GetReadOnly());
    EXPECT_THROW(property.SetValue("y"), EInvalidOperation);
}

TEST(V730Property, ValueListFillsBeforeValueAndCountButNotBeforeCaption)
{
    TV730ValueList list;
    int fills = 0;
    list.SetOnFill([&fills](TV730ValueList& self) {
        ++fills;
        // The filler runs again on later reads, so it has to clear first. Without this the list
        // would hold three items by the time GetCount is called below.
        self.Clear();
        self.Add(7, "семь");
    });
    QString caption = "untouched";
    // GetCaption does not trigger a fill. The list is still empty, so index 0 is out of range and
    // the caller's variable is left alone.
    list.GetCaption(0, caption);
    EXPECT_EQ(caption, "untouched");
    EXPECT_EQ(fills, 0);

    QVariant value = "untouched";
    // The fill comes first and gives one item, so index 1 is still out of range and the value is
    // kept.
    list.GetValue(1, value);
    EXPECT_EQ(value, QVariant("untouched"));
    EXPECT_EQ(fills, 1);
    list.GetValue(0, value);
    EXPECT_EQ(value, QVariant(7));
    list.GetCaption(0, caption);
    EXPECT_EQ(caption, "семь");
    EXPECT_EQ(list.GetCount(), 1);
    // One fill for each of the two GetValue calls and one for GetCount; the GetCaption call in
    // between added none.
    EXPECT_EQ(fills, 3);
    list.GetCaption(-1, caption);
    EXPECT_EQ(caption, "семь");
}

TEST(V730Property, RequiredValueIsReportedNotRaised)
{
    TV730PropertyList list;
    TV730StringProperty& text = addString(list, "name");
    auto& number = *list.AddNew<TV730IntegerProperty>("count", "Общие", "Число", 0, kNoBound, kNoBound, nullptr);

    EXPECT_FALSE(text.HasError());
    // A missing value only sets an error state that can be read; neither the flag nor the check
    // raises anything.
    text.SetRequired(true);
    EXPECT_TRUE(text.HasError());
    EXPECT_EQ(text.ErrorText(), "Не задано значение обязательного параметра");
    text.SetValue("Щит");
    EXPECT_FALSE(text.HasError());
    EXPECT_EQ(text.ErrorText(), "");

    // The base test: a number always has a display text.
    number.SetRequired(true);
    // The value 0 is shown as text, so the check for an empty display never applies to a number.
    EXPECT_FALSE(number.HasError());
}

TEST(V730Property, CloneToCarriesFlagsButNotKeySubSectionOrExternal)
{
    TV730PropertyList source;
    TV730StringProperty& original = addString(source, "_sr_permission");
    // These three settings differ from what the name alone gives, so the checks at the end can
    // tell a copied setting from a fresh one.
    original.SetKey("active");
    original.SetSubSection("sealreset");
    original.SetExternal(true);
    original.SetInitialValue("абв");
    original.SetReadOnly(true);
    original.SetRequired(true);
    original.SetHidden(true);
    original.SetAffectsTags(true);
    original.SetStored(false);

    TV730PropertyList target;
    TV730CustomProperty* clone = original.CloneTo(target);
    ASSERT_EQ(target.Find("_SR_PERMISSION"), clone);
    EXPECT_NE(dynamic_cast<TV730StringProperty*>(clone), nullptr);
    EXPECT_EQ(clone->GetValue(), QVariant("абв"));
    EXPECT_EQ(clone->GetInitialValue(), QVariant("абв"));
    EXPECT_TRUE(clone->ReadOnly());
    EXPECT_TRUE(clone->Required());
    EXPECT_TRUE(clone->Hidden());
    EXPECT_TRUE(clone->AffectsTags());
    EXPECT_TRUE(clone->HasValue());
    EXPECT_FALSE(clone->Stored());
    // The clone works out its key anew from _sr_permission, so the key active that was set by hand
    // is lost. Code that needs it must set it again on the clone.
    EXPECT_EQ(clone->Key(), "permission");
    EXPECT_EQ(clone->SubSection(), "");
    EXPECT_FALSE(clone->External());
}

TEST(V730Property, HiddenChangesReachTheLayoutListenerOnce)
{
    TV730PropertyList list;
    TV730StringProperty& property = addString(list, "name");
    int layoutChanges = 0;
    list.SetOnLayoutChange([&layoutChanges](TV730CustomProperty&) { ++layoutChanges; });
    property.SetHidden(true);
    property.SetHidden(true);
    property.SetHidden(false);
    // Three calls but two changes: setting the state it already has raises no event.
    EXPECT_EQ(layoutChanges, 2);
}

TEST(V730Property, RemoveChoiceDropsEveryItemOfThatTextFromTextKindsOnly)
{
    // Declared before the list because both properties refer to this one object and do not copy
    // it; it has to outlive them.
    TV730ValueList choices;
    choices.Add("a", "A");
    choices.Add("b", "B");
    choices.Add("a", "A again");
    TV730PropertyList list;
    auto& text = *list.AddNew<TV730StringProperty>("s", "Общие", "Строка", &choices, QString());
    auto& number = *list.AddNew<TV730IntegerProperty>("n", "Общие", "Число", 0, kNoBound, kNoBound, &choices);

    // An integer property ignores the request, so the shared list keeps its three items.
    number.RemoveChoice("b");
    EXPECT_EQ(choices.GetCount(), 3);
    // The match is on the value, not on the caption, so both A and A again go.
    text.RemoveChoice("a");
    ASSERT_EQ(choices.GetCount(), 1);
    QVariant value;
    choices.GetValue(0, value);
    EXPECT_EQ(value, QVariant("b"));
}

TEST(V730Property, VariantConversionsAcceptBothSeparatorsAndRefuseOtherTexts)
{
    // The separator is fixed to a comma because the text expected from VarToStr(1.5) below depends
    // on it.
    TScopedGlobal<QChar> separator(DisplayDecimalSeparator, u',');
    EXPECT_DOUBLE_EQ(VarToDouble(QVariant("1,5")), 1.5);
    EXPECT_DOUBLE_EQ(VarToDouble(QVariant(" 2.25 ")), 2.25);
    EXPECT_DOUBLE_EQ(VarToDouble(QVariant(3)), 3);
    // A comma is accepted as the decimal separator once; a second one makes the text invalid.
    EXPECT_THROW(VarToDouble(QVariant("1,2,3")), EConvertError);
    EXPECT_THROW(VarToDouble(QVariant()), EConvertError);

    EXPECT_EQ(VarToInt(QVariant("42")), 42);
    EXPECT_EQ(VarToInt(QVariant(2.5)), 2);  // half to even
    EXPECT_EQ(VarToInt(QVariant(3.5)), 4);
    // Rounds to the nearest whole number and does not cut off: -2.7 becomes -3. Only exact halves
    // go to the even neighbour, as in the two lines above.
    EXPECT_EQ(VarToInt(QVariant("-2,7")), -3);
    // The value is beyond the range of a 32-bit int and is refused instead of wrapping round.
    EXPECT_THROW(VarToInt(QVariant(1e12)), EConvertError);
    try {
        VarToInt(QVariant("десять"));
        ADD_FAILURE() << "converted";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Не удалось преобразовать значение \"десять\" в число");
    }

    EXPECT_TRUE(VarToBool(QVariant("TRUE")));
    EXPECT_FALSE(VarToBool(QVariant("0")));
    EXPECT_TRUE(VarToBool(QVariant(-1)));
    EXPECT_THROW(VarToBool(QVariant("да")), EConvertError);

    // An empty variant is fine as text but raises when converted to a number, as checked above.
    EXPECT_EQ(VarToStr(QVariant()), "");
    EXPECT_EQ(VarToStr(QVariant(1.5)), "1,5");
    EXPECT_EQ(VarToStr(QVariant(true)), "True");
    EXPECT_EQ(VarToStr(QVariant(12)), "12");
}
