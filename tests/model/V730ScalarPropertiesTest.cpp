/*
 * Checks the properties that hold a single value: numbers, 32-bit and 64-bit integers, dates,
 * flags, paths and other texts. Tests create properties in a list, set them by type or through a
 * general value, and look at the displayed text, the change notices, the modified state and the
 * errors. Others load from and store to ini sections, in memory or in a temporary file. The
 * display separator and the exclusive mode are global, so the fixture fixes both for each test.
 */
#include "FloatFormat.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730IniFile.h"
#include "V730ScalarProperties.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Test data is found through an environment variable, which must therefore be set when the tests
// run.
QString fixture(const char* name)
{
    return QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + QStringLiteral("/data/") + QString::fromUtf8(name);
}

class V730ScalarProperties : public ::testing::Test
{
protected:
    // The expected texts below use a decimal comma. These guards are declared before the list, so
    // the list is destroyed while the two globals still have their test values.
    TScopedGlobal<QChar> separator{DisplayDecimalSeparator, u','};
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TV730PropertyList list;
};

} // namespace

TEST_F(V730ScalarProperties, BoundsMessagesShowTheBoundsThatAreSetWithTheDisplaySeparator)
{
    // A row with kNoBound leaves that side out of the message. The double space before the upper
    // bound is part of the expected text. Whole bounds appear in full, up to 2147483647, while
    // 1.5e-5 appears with an exponent.
    const struct
    {
        double minimum;
        double maximum;
        double value;
        QString message;
    } cases[] = {
        {0, 100, 101, "Значение должно быть >= 0, и  <= 100"},
        {0, 100, -1, "Значение должно быть >= 0, и  <= 100"},
        {0.5, 2.5, 3, "Значение должно быть >= 0,5, и  <= 2,5"},
        {kNoBound, 10, 11, "Значение должно быть <= 10"},
        {60, kNoBound, 59, "Значение должно быть >= 60"},
        {-1, 2147483647, -2, "Значение должно быть >= -1, и  <= 2147483647"},
        {1.5e-5, kNoBound, 0, "Значение должно быть >= 1,5E-5"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // All rows share one list, so each pair gets names of its own: p1 and p1i, then p2 and
        // p2i.
        const QString name = QString("p%1").arg(++n);
        auto* number = list.AddNew<TV730FloatProperty>(name, "Общие", "Число", 1, c.minimum, c.maximum, nullptr);
        auto* integer = list.AddNew<TV730IntegerProperty>(name + "i", "Общие", "Целое", 1, c.minimum, c.maximum,
                                                          nullptr);
        // The integer property is used through its float base, so both take the same path. In the
        // third row even the integer shows its bounds as 0,5 and 2,5, since bounds are not
        // rounded.
        for (TV730FloatProperty* property : std::initializer_list<TV730FloatProperty*>{number, integer}) {
            try {
                property->SetAsFloat(c.value);
                ADD_FAILURE() << "out of range accepted";
            } catch (const ERangeError& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
            // A refused value leaves the property untouched: it keeps the 1 it was created with
            // and is not marked as modified.
            EXPECT_EQ(property->Value(), 1);
            EXPECT_FALSE(property->IsModified());
        }
    }

    auto* free = list.AddNew<TV730FloatProperty>("free", "Общие", "Число", 0, kNoBound, kNoBound, nullptr);
    // With both sides open even an extreme negative number is accepted, so the marker for no bound
    // must not be taken as a limit itself.
    free->SetAsFloat(-1e300);
    EXPECT_EQ(free->Value(), -1e300);
}

TEST_F(V730ScalarProperties, SettingANumberFiresOnlyForARealChange)
{
    auto* number = list.AddNew<TV730FloatProperty>("x", "Общие", "Число", 2, 0, 10, nullptr);
    int changes = 0;
    list.SetOnChange([&changes](TV730CustomProperty&) { ++changes; });

    // Neither setting the same number nor setting NaN counts as a change. NaN differs from every
    // number, itself included, so a plain comparison with the held value would have reported one.
    number->SetAsFloat(2);
    number->SetAsFloat(std::nan(""));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(number->IsModified());
    // The 2 given at creation does not count as a value by itself.
    EXPECT_FALSE(number->HasValue());

    // Text is read with the display separator, so "2,5" becomes 2.5.
    number->SetValue("2,5");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(number->Value(), 2.5);
    EXPECT_TRUE(number->IsModified());
    // The initial value is still 0 although the property was created with 2: neither creating nor
    // editing sets it.
    EXPECT_EQ(number->GetInitialValue(), QVariant(0.0));

    number->SetInitialFloat(11);  // outside the bounds: dropped without a message
    EXPECT_EQ(number->Value(), 2.5);
    // Unlike an ordinary set, this moves the value and the initial value together, so the property
    // is no longer modified even though it was edited before.
    number->SetInitialFloat(4);
    EXPECT_EQ(number->Value(), 4);
    EXPECT_EQ(number->GetInitialValue(), QVariant(4.0));
    EXPECT_FALSE(number->IsModified());
}

TEST_F(V730ScalarProperties, IntegersTruncateTowardsZero)
{
    auto* integer = list.AddNew<TV730IntegerProperty>("n", "Общие", "Целое", 0, kNoBound, kNoBound, nullptr);
    // The fraction is cut off and not rounded: 2.7 gives 2, and -2.7 gives -2 where rounding down
    // would give -3.
    integer->SetAsFloat(2.7);
    EXPECT_EQ(integer->GetAsInteger(), 2);
    // The value is handed out as an int, while the initial value stays a double.
    EXPECT_EQ(integer->GetValue(), QVariant(2));
    EXPECT_EQ(integer->GetInitialValue(), QVariant(0.0));
    integer->SetAsFloat(-2.7);
    EXPECT_EQ(integer->GetAsInteger(), -2);
    EXPECT_EQ(integer->GetDisplayText(), "-2");
    integer->SetValue("17");
    EXPECT_EQ(integer->GetAsInteger(), 17);
    // Setting text that is no number throws; the same kind of text met while loading is skipped
    // and the old value stays.
    EXPECT_THROW(integer->SetValue("семнадцать"), EConvertError);
}

TEST_F(V730ScalarProperties, SixtyFourBitIntegersKeepNumbersAbove32BitsThroughLoadAndStore)
{
    // Bounds are passed as doubles. A power of two such as this is held exactly, so the limit is
    // not blurred.
    const double twoTo32 = 4294967296.0;
    const struct
    {
        const char* stored;
        // The property starts at 7, so a row that expects 7 is one whose stored text must be
        // ignored. The second row is one above the largest 32-bit signed number, and the third is
        // the same number in hexadecimal.
        qint64 read;
    } cases[] = {
        {"4294967296", 4294967296LL},
        {"2147483648", 2147483648LL},
        {"0x80000000", 2147483648LL},
        {"4294967297", 7},  // beyond the maximum: dropped, the value stays
        {"-1", 7},
        {"x", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // A fresh list for each row lets every property use the same name and start again from 7.
        TV730PropertyList own;
        auto* build = own.AddNew<TV730Integer64Property>("UpdateBuild", "Общие", "Сборка", 7, 0, twoTo32);
        TV730IniFile in;
        in.WriteString("/plc/cfg/1", "UpdateBuild", QString::fromLatin1(c.stored));
        build->LoadFromIni(in, "/plc/cfg/1");
        EXPECT_EQ(build->GetAsInt64(), c.read);
        EXPECT_EQ(build->GetValue(), QVariant(c.read));
        EXPECT_EQ(build->GetDisplayText(), QString::number(c.read));
        TV730IniFile out;
        build->StoreToIni(out, "/plc/cfg/1");
        // Storing writes decimal digits whatever form was read, so 0x80000000 goes back as
        // 2147483648. A dropped text is overwritten with 7.
        EXPECT_EQ(out.ReadString("/plc/cfg/1", "UpdateBuild", QString()), QString::number(c.read));
    }

    auto* build = list.AddNew<TV730Integer64Property>("b", "Общие", "Сборка", 0, 0, twoTo32);
    build->SetValue("3000000000");
    EXPECT_EQ(build->GetAsInt64(), 3000000000LL);
    // The 32-bit view clamps; the held value does not.
    EXPECT_EQ(build->GetAsInteger(), std::numeric_limits<int>::max());
    // One above the maximum throws when set directly, whereas the same number read from a file is
    // dropped without a message. The earlier value survives in both cases.
    EXPECT_THROW(build->SetValue(4294967297.0), ERangeError);
    EXPECT_EQ(build->GetAsInt64(), 3000000000LL);
    // The maximum itself is allowed, and the copy below must carry it along with the bound.
    build->SetAsInt64(4294967296LL);
    TV730PropertyList copies;
    auto* copy = dynamic_cast<TV730Integer64Property*>(build->Clone(copies));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetAsInt64(), 4294967296LL);
    EXPECT_EQ(copy->Maximum(), twoTo32);
}

TEST_F(V730ScalarProperties, DisplayTexts)
{
    auto* number = list.AddNew<TV730FloatProperty>("f", "Общие", "Ч", 1.5, kNoBound, kNoBound, nullptr);
    auto* big = list.AddNew<TV730FloatProperty>("big", "Общие", "Ч", 1e20, kNoBound, kNoBound, nullptr);
    // The pairs that follow differ in their value: 0 equals the minimum and shows as empty text,
    // while 0.5 and 5 lie above it and show as numbers.
    auto* floatEmpty = list.AddNew<TV730FloatMinEmptyProperty>("fe", "Общие", "Ч", 0, 0, kNoBound, nullptr);
    auto* floatSet = list.AddNew<TV730FloatMinEmptyProperty>("fs", "Общие", "Ч", 0.5, 0, kNoBound, nullptr);
    auto* intEmpty = list.AddNew<TV730IntegerMinEmptyProperty>("ie", "Общие", "Ч", 0, 0, kNoBound, nullptr);
    auto* intSet = list.AddNew<TV730IntegerMinEmptyProperty>("is", "Общие", "Ч", 5, 0, kNoBound, nullptr);
    // Zero has a wording of its own in these two classes, and the wording differs between them.
    // Another number, such as 15, shows as digits.
    auto* pump = list.AddNew<TV730PumpPeriodProperty>("p", "Общие", "Ч", 0);
    auto* pumpSet = list.AddNew<TV730PumpPeriodProperty>("ps", "Общие", "Ч", 15);
    auto* pump2 = list.AddNew<TV730PumpPeriod2Property>("p2", "Общие", "Ч", 0);
    auto* date = list.AddNew<TV730DateTimeProperty>("d", "Общие", "Ч");
    auto* dateSet = list.AddNew<TV730DateTimeProperty>("ds", "Общие", "Ч");
    dateSet->SetAsDateTime(*TDateTime::FromDateTime(QDate(2023, 10, 31), QTime(13, 5, 9)));
    auto* flag = list.AddNew<TV730BoolProperty>("b", "Общие", "Ч", true);
    // The displayed path gains a slash at both ends. An empty path stays empty and does not turn
    // into a lone slash.
    auto* path = list.AddNew<TV730UnixPathProperty>("u", "Общие", "Ч", nullptr, "usr/moravel");
    auto* emptyPath = list.AddNew<TV730UnixPathProperty>("ue", "Общие", "Ч", nullptr, "");

    const struct
    {
        TV730CustomProperty* property;
        QString shown;
        // In these rows the kind is 0 for integers, 1 for floats, 2 for texts, 3 for flags and 4
        // for dates. The classes derived for special display keep the kind of their base.
        int kind;
    } cases[] = {
        {number, "1,5", 1},      {big, "1E20", 1},        {floatEmpty, "", 1},
        {floatSet, "0,5", 1},    {intEmpty, "", 0},       {intSet, "5", 0},
        {pump, "Не выполнять", 0}, {pumpSet, "15", 0},   {pump2, "Непрерывно", 0},
        {date, "", 4},           {dateSet, "31.10.2023 13:05:09", 4},
        {flag, "1", 3},          {path, "/usr/moravel/", 2}, {emptyPath, "", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.property->GetDisplayText(), c.shown) << c.property->Name().toStdString();
        EXPECT_EQ(c.property->ValueKind(), c.kind) << c.property->Name().toStdString();
    }
}

TEST_F(V730ScalarProperties, RequiredMinEmptyValuesAreMissingAtTheirMinimum)
{
    auto* integer = list.AddNew<TV730IntegerMinEmptyProperty>("n", "Общие", "Ч", 0, 0, kNoBound, nullptr);
    // The minimum is treated as no value, so a required property at 0 is in error although 0 lies
    // within its bounds. Setting 5 clears the error and 5 is what gets stored.
    integer->SetRequired(true);
    EXPECT_TRUE(integer->HasError());
    EXPECT_EQ(integer->ErrorText(), "Не задано значение обязательного параметра");
    integer->SetAsInteger(5);
    EXPECT_FALSE(integer->HasError());
    TV730IniFile ini;
    list.StoreToIni(ini, "/obj");
    EXPECT_EQ(ini.ReadString("/obj", "n", "none"), "5");
}

// Every scalar kind reads its key from a fixture, some values change, and the
// stored file is compared byte for byte: "," reads as ".", the scale divides
// on reading and multiplies on writing, min-empty and empty values remove
// their keys, keys the properties do not know stay.
TEST_F(V730ScalarProperties, RoundTripThroughAnIniFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("obj.ini");
    // The test works on a copy, because UpdateFile writes to the path the ini object was opened
    // with and the fixture must stay as it is.
    WriteFileBytes(path, ReadFileBytes(fixture("scalars.ini")));

    auto* ratio = list.AddNew<TV730FloatProperty>("ratio", "Числа", "Ч", 0, kNoBound, kNoBound, nullptr);
    auto* bad = list.AddNew<TV730FloatProperty>("bad", "Числа", "Ч", 7, kNoBound, kNoBound, nullptr);
    auto* timeout = list.AddNew<TV730FloatProperty>("timeout", "Числа", "Ч", 0, kNoBound, kNoBound, nullptr);
    // With this scale 1500 in the file reads as 1.5 in memory, and 1.5 is written back as 1500.
    timeout->SetScale(1000);
    auto* count = list.AddNew<TV730IntegerProperty>("count", "Числа", "Ч", 0, kNoBound, kNoBound, nullptr);
    // Created with 3, which must still be there after loading a text that is no number; the float
    // above does the same with 7.
    auto* notNumber = list.AddNew<TV730IntegerProperty>("notnumber", "Числа", "Ч", 3, kNoBound, kNoBound, nullptr);
    auto* stamp = list.AddNew<TV730DateTimeProperty>("stamp", "Числа", "Ч");
    auto* pump = list.AddNew<TV730PumpPeriodProperty>("pump", "Числа", "Ч", 0);
    auto* period = list.AddNew<TV730IntegerMinEmptyProperty>("period", "Числа", "Ч", 0, 0, kNoBound, nullptr);
    auto* serial = list.AddNew<TV730SerialNumberProperty>("serial", "Тексты", "Ч", nullptr, "");
    auto* unixPath = list.AddNew<TV730UnixPathProperty>("path", "Тексты", "Ч", nullptr, "");
    auto* gprs = list.AddNew<TV730GPRSTagProperty>("gprs", "Флаги", "Ч", false);
    auto* flag = list.AddNew<TV730BoolProperty>("flag", "Флаги", "Ч", false);
    auto* name = list.AddNew<TV730StringProperty>("name", "Тексты", "Ч", nullptr, "");
    list.AddNew<TV730StringProperty>("missing", "Тексты", "Ч", nullptr, "");
    list.AddNew<TV730EmptyStringProperty>("empty", "Тексты", "Ч", nullptr, "");
    auto* speed = list.AddNew<TV730StringProperty>("speed", "Тексты", "Ч", nullptr, "");
    // The key is looked for in the links subsection and not among the object's own keys.
    speed->SetSubSection("links");
    auto* readOnly = list.AddNew<TV730IntegerProperty>("ro", "Числа", "Ч", 5, kNoBound, kNoBound, nullptr);
    readOnly->SetReadOnly(true);

    TV730IniFile ini(path, true);
    list.LoadFromIni(ini, "/obj", nullptr);
    EXPECT_EQ(ratio->Value(), 1.5);
    EXPECT_EQ(bad->Value(), 7);  // "1,2,3" does not convert
    EXPECT_EQ(timeout->Value(), 1.5);
    EXPECT_EQ(count->GetAsInteger(), 16);
    EXPECT_EQ(notNumber->GetAsInteger(), 3);
    EXPECT_EQ(stamp->GetDisplayText(), "31.10.2023 13:05:09");
    EXPECT_EQ(pump->GetAsInteger(), 30);
    EXPECT_EQ(period->GetAsInteger(), 7);
    EXPECT_EQ(serial->GetDisplayText(), "");
    EXPECT_EQ(unixPath->GetValue(), QVariant("/usr/moravel/"));
    EXPECT_TRUE(gprs->GetAsBoolean());
    EXPECT_TRUE(flag->GetAsBoolean());
    EXPECT_EQ(name->Text(), "Щит 1");
    EXPECT_EQ(speed->Text(), "9600");
    // Loading must leave all properties unmodified, so that a later modified mark can come from an
    // edit alone.
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_FALSE(list.GetItem(i)->IsModified()) << list.GetItem(i)->Name().toStdString();

    // These edits prepare the comparison. For the period, 0 is its minimum, so its key has to
    // disappear from the file instead of being written as 0.
    pump->SetValue(0);
    period->SetValue(0);
    flag->SetValue(false);
    list.StoreToIni(ini, "/obj");
    // StoreToIni fills the ini object; the file on disk is compared next, so the contents have to
    // be written out first.
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(fixture("scalars.expected.ini")));

    // The store is repeated with the exclusive mode on, after which the read-only property's 5
    // must be in the ini. The fixture's guard puts the mode back.
    ExclusiveMode = true;
    list.StoreToIni(ini, "/obj");
    EXPECT_EQ(ini.ReadString("/obj", "ro", "none"), "5");
}

TEST_F(V730ScalarProperties, TextKindsOnTheirOwn)
{
    TV730IniFile ini;
    ini.SetText("[/obj]\r\nserial= 123 \r\n");
    auto* serial = list.AddNew<TV730SerialNumberProperty>("serial", "Т", "Ч", nullptr, "");
    serial->LoadFromIni(ini, "/obj");
    // The spaces around the number are stripped on the way to the file, so " 123 " is stored as
    // "123".
    serial->SetValue(" 123 ");
    serial->StoreToIni(ini, "/obj");
    EXPECT_EQ(ini.ReadString("/obj", "serial", ""), "123");

    auto* text = list.AddNew<TV730StringProperty>("text", "Т", "Ч", nullptr, "был");
    int changes = 0;
    list.SetOnChange([&changes](TV730CustomProperty&) { ++changes; });
    // Setting the text it already has raises no notice. In contrast to the number tested earlier,
    // a text given at creation does count as a value.
    text->SetText("был");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(text->HasValue());
    EXPECT_FALSE(text->IsModified());
    // A null value empties the text, which counts as one change. Once the property is required,
    // that empty text is an error.
    text->SetValue(QVariant());
    EXPECT_EQ(changes, 1);
    text->SetRequired(true);
    EXPECT_TRUE(text->HasError());
    EXPECT_EQ(text->ErrorText(), "Не задано значение обязательного параметра");
    // An old key is planted first, so the check proves that storing an empty text removes the key
    // and does not merely skip it.
    ini.WriteString("/obj", "text", "old");
    text->StoreToIni(ini, "/obj");
    EXPECT_FALSE(ini.ValueExists("/obj", "text"));
    // A property marked as not stored writes nothing, even with a new text to write.
    text->SetStored(false);
    text->SetValue("new");
    text->StoreToIni(ini, "/obj");
    EXPECT_FALSE(ini.ValueExists("/obj", "text"));
}

TEST_F(V730ScalarProperties, ExportReferenceHidesItsDependentWhileItNamesAnotherBranch)
{
    // The reference is created before the property it governs, so the name has to be resolved
    // later, when both are in the list. The third property names a dependent that does not exist.
    auto* reference = list.AddNew<TV730ExportProperty>("source", "Общие", "Источник", nullptr, "", "tags");
    auto* tags = list.AddNew<TV730StringProperty>("tags", "Общие", "Сигналы", nullptr, "");
    auto* orphan = list.AddNew<TV730ExportProperty>("orphan", "Общие", "Без пары", nullptr, "", "absent");
    EXPECT_TRUE(reference->HasDependent());
    EXPECT_EQ(reference->DependentName(), "tags");

    const struct
    {
        QString value;
        bool hidden;
    } cases[] = {
        {"/exports/cfg/2", true},
        {"/exports/cfg/1", false},  // its own branch
        {"", false},
    };
    TV730IniFile ini;
    for (const auto& c : cases) {
        ini.SetText("[/exports/cfg/1]\r\nsource=" + c.value + "\r\norphan=" + c.value + "\r\n");
        // The value is judged against the section being loaded: /exports/cfg/2 is another branch,
        // while /exports/cfg/1 is the object's own.
        list.LoadFromIni(ini, "/exports/cfg/1", nullptr);
        EXPECT_EQ(tags->Hidden(), c.hidden) << c.value.toStdString();
        // A missing dependent does no harm: the text is loaded as usual.
        EXPECT_EQ(orphan->Text(), c.value);
    }

    // A copy, as the windows edit, still governs its dependent.
    TV730PropertyList copies;
    // The new list does not contain "tags", yet the copy reports a dependent, because it carries
    // the name and not a link to the property.
    auto* copy = reference->CloneTo(copies);
    EXPECT_TRUE(copy->HasDependent());
    EXPECT_EQ(copy->DependentName(), "tags");
}

TEST_F(V730ScalarProperties, ClonesKeepKindBoundsAndValueButNotScale)
{
    auto* timeout = list.AddNew<TV730IntegerMinEmptyProperty>("timeout", "Общие", "Ч", 5, 0, 60, nullptr);
    timeout->SetScale(1000);
    auto* path = list.AddNew<TV730UnixPathProperty>("path", "Общие", "Ч", nullptr, "usr");
    auto* flag = list.AddNew<TV730GPRSTagProperty>("gprs", "Общие", "Ч", true);

    TV730PropertyList copies;
    // The cast shows that the copy is of the same derived class. A copy of the base class would
    // lose the empty display at the minimum.
    auto* timeoutCopy = dynamic_cast<TV730IntegerMinEmptyProperty*>(timeout->Clone(copies));
    ASSERT_NE(timeoutCopy, nullptr);
    EXPECT_EQ(timeoutCopy->GetAsInteger(), 5);
    // The copy takes the current value as its initial value, whereas a newly created number has 0
    // there.
    EXPECT_EQ(timeoutCopy->GetInitialValue(), QVariant(5.0));
    EXPECT_EQ(timeoutCopy->Maximum(), 60);
    // The scale falls back to 1, so a copy stored to a file would write 5 and not 5000.
    EXPECT_EQ(timeoutCopy->Scale(), 1.0);
    EXPECT_THROW(timeoutCopy->SetAsInteger(61), ERangeError);

    auto* pathCopy = dynamic_cast<TV730UnixPathProperty*>(path->Clone(copies));
    ASSERT_NE(pathCopy, nullptr);
    // The held text is still "usr"; the slashes appear when the path is displayed and are not
    // copied into it.
    EXPECT_EQ(pathCopy->Text(), "usr");
    EXPECT_EQ(pathCopy->GetInitialText(), "usr");

    auto* flagCopy = dynamic_cast<TV730GPRSTagProperty*>(flag->Clone(copies));
    ASSERT_NE(flagCopy, nullptr);
    EXPECT_TRUE(flagCopy->GetAsBoolean());
}
