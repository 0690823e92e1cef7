/*
 * Checks the records of configuration changes and the journal lines made from them. A record is
 * built either from plain values or from a property, whose old and new values it takes over unless
 * the property is a password. FormatLine turns one record into an XML-like line, with outside text
 * escaped. FormatChangeJournal walks a list of records in order and leaves some out, so the order
 * of the records decides the result.
 */
#include "QtTestPrinters.h"
#include "V730CfgChangeItem.h"
#include "V730ScalarProperties.h"

#include <gtest/gtest.h>

namespace {

// A secret of its own kind, named unlike "password".
class TTestSecretProperty final : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    // Makes Create() treat the property as secret by kind; the test gives it the name "community"
    // so that the name check cannot be the reason.
    bool IsPassword() const override { return true; }
};

// The new value comes before the old one here, while the line prints the old value (O) ahead of
// the new one (M).
std::unique_ptr<TV730CfgChangeItem> nodeChange(const char* key, const char* kind, int valueKind,
                                               const QVariant& newValue, const QVariant& oldValue,
                                               const char* path = "/devices/list/3", const char* description = "")
{
    return TV730CfgChangeItem::CreateWithValues(QString::fromUtf8(key), QString::fromUtf8(description),
                                                QString::fromUtf8(kind), valueKind, newValue, oldValue,
                                                QString::fromUtf8(path));
}

// Wraps the varying attributes in the fixed part of a journal line. The line ends in "\n\r", in
// that order, and the comparison is exact.
QString line(const QString& attributes)
{
    return QStringLiteral("<r S=\"$DATETIMETEMPLATEPE$\" N=\"self\\EVD\" C=\"1004\" ") + attributes +
           QStringLiteral(" V=\"0\" E=\"0\" />\n\r");
}

} // namespace

TEST(V730CfgChangeItem, EscapingReplacesEachSpecialCharacterOnce)
{
    EXPECT_EQ(TV730CfgChangeItem::Escape("<A&B>"), "&lt;A&amp;B&gt;");
    EXPECT_EQ(TV730CfgChangeItem::Escape("\"it's\""), "&quot;it&apos;s&quot;");
    // Text that already looks escaped is escaped again, so reading it back gives the same text. An
    // ampersand produced by a replacement is not replaced a second time.
    EXPECT_EQ(TV730CfgChangeItem::Escape("&amp;"), "&amp;amp;");
    EXPECT_EQ(TV730CfgChangeItem::Escape("Счётчик 1"), "Счётчик 1");
}

TEST(V730CfgChangeItem, LinesCarryPathsAndValuesByKeyAndValueKind)
{
    // The key decides the form: Enabled, Description, Ktt and Ktn are added to the path and show
    // both values, while a key such as "speed" gives only the node path. Ktn and speed have the
    // same value kind, so the kind alone does not decide. D appears only when there is a
    // description.
    const struct
    {
        std::unique_ptr<TV730CfgChangeItem> item;
        QString expected;
    } cases[] = {
        {nodeChange("Enabled", "M", 3, true, false),
         line("A=\"M\" P=\"/devices/list/3/Enabled\" O=\"0\" M=\"1\" U=\"root\"")},
        {nodeChange("Description", "M", 2, "Ввод <2>", "Ввод 1"),
         line("A=\"M\" P=\"/devices/list/3/Description\" O=\"Ввод 1\" M=\"Ввод &lt;2&gt;\" U=\"root\"")},
        {nodeChange("Ktt", "M", 1, 2.5, 10.0), line("A=\"M\" P=\"/devices/list/3/Ktt\" O=\"10\" M=\"2.5\" U=\"root\"")},
        {nodeChange("Ktn", "M", 0, 6000, 100), line("A=\"M\" P=\"/devices/list/3/Ktn\" O=\"100\" M=\"6000\" U=\"root\"")},
        {nodeChange("A", "M", 4, 45000.5, 0.0), line("A=\"M\" P=\"/devices/list/3/A\" U=\"root\"")},
        {nodeChange("speed", "M", 0, 9600, 1200, "/links/cfg/1"), line("A=\"M\" P=\"/links/cfg/1\" U=\"root\"")},
        {nodeChange("Add", "A", 5, QVariant(), QVariant()), line("A=\"A\" P=\"/devices/list/3\" U=\"root\"")},
        {nodeChange("Delete", "D", 5, QVariant(), QVariant(), "/exports/list/2", "<A&B>"),
         line("A=\"D\" P=\"/exports/list/2\" D=\"&lt;A&amp;B&gt;\" U=\"root\"")},
    };
    // Taken by reference because each case owns its item through a unique_ptr and cannot be
    // copied.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.item->FormatLine("root"), c.expected);
    }
    // Outside texts never end an attribute.
    EXPECT_EQ(nodeChange("Enabled", "M", 3, true, false, "/devices/list/x\"y")->FormatLine("a\"b"),
              line("A=\"M\" P=\"/devices/list/x&quot;y/Enabled\" O=\"0\" M=\"1\" U=\"a&quot;b\""));
}

TEST(V730CfgChangeItem, PropertyChangesKeepTheirValuesExceptPasswords)
{
    TV730FloatProperty ratio("Ktt", "Общие", "Ктт", 1, 0, 1000, nullptr);
    // The initial value becomes the old value of the record and the later SetValue the new one: 20
    // and 12.5, written without trailing zeros.
    ratio.SetInitialValue(20.0);
    ratio.SetValue(12.5);
    const auto ratioChange = TV730CfgChangeItem::Create(ratio, "M", "/devices/cfg/4");
    EXPECT_EQ(ratioChange->Key(), "Ktt");
    EXPECT_EQ(ratioChange->ValueKind(), TV730CustomProperty::kFloatValue);
    EXPECT_EQ(ratioChange->OldValue(), "20");
    EXPECT_EQ(ratioChange->NewValue(), "12.5");

    // This one is recognised by its exact lower-case name, the next one by its kind; "Password"
    // with a capital is neither, so its value is kept.
    TV730StringProperty named("password", "Общие", "Пароль", nullptr, "old secret");
    named.SetValue("new secret");
    TTestSecretProperty secret("community", "SNMP", "Сообщество", nullptr, "public");
    secret.SetValue("private");
    TV730StringProperty capital("Password", "Общие", "Пароль", nullptr, "a");
    capital.SetValue("b");
    for (const TV730CustomProperty* property : {static_cast<const TV730CustomProperty*>(&named),
                                                static_cast<const TV730CustomProperty*>(&secret)}) {
        const auto change = TV730CfgChangeItem::Create(*property, "M", "/mbox/cfg/1");
        EXPECT_EQ(change->OldValue(), "") << property->Name().toStdString();
        EXPECT_EQ(change->NewValue(), "") << property->Name().toStdString();
    }
    // Only the exact name, or a password kind, is a password.
    EXPECT_EQ(TV730CfgChangeItem::Create(capital, "M", "/mbox/cfg/1")->NewValue(), "b");
}

TEST(V730CfgChangeItem, TheJournalLeavesOutRepeatedPlainChangesAndTheDescriptionOfANewNode)
{
    // Ten records give six lines. Speed, address and mode on node 3 share one line, and both Ktt
    // changes are written. The second address change is still a repeat, since the Ktt lines
    // concern the same node. The description of the added node 4 is left out but its Enabled line
    // stays. The last speed change is written again because node 4 came between.
    TV730CfgChanges changes;
    changes.push_back(nodeChange("speed", "M", 0, 1, 0, "/devices/cfg/3"));
    changes.push_back(nodeChange("address", "M", 0, 1, 0, "/devices/cfg/3"));
    changes.push_back(nodeChange("mode", "M", 2, "a", "b", "/devices/cfg/3"));
    changes.push_back(nodeChange("Ktt", "M", 1, 2.0, 1.0, "/devices/cfg/3"));
    changes.push_back(nodeChange("Ktt", "M", 1, 3.0, 2.0, "/devices/cfg/3"));
    changes.push_back(nodeChange("address", "M", 0, 2, 1, "/devices/cfg/3"));
    changes.push_back(nodeChange("Add", "A", 5, QVariant(), QVariant(), "/devices/list/4"));
    changes.push_back(nodeChange("Description", "M", 2, "Новый", "", "/devices/list/4"));
    changes.push_back(nodeChange("Enabled", "M", 3, true, true, "/devices/list/4"));
    changes.push_back(nodeChange("speed", "M", 0, 2, 1, "/devices/cfg/3"));
    const QStringList lines = FormatChangeJournal(changes, "root");
    QStringList paths;
    // Cuts out the path: everything after P=" up to the next quote.
    for (const QString& text : lines)
        paths << text.section(QStringLiteral("P=\""), 1).section(u'"', 0, 0);
    EXPECT_EQ(paths, QStringList({"/devices/cfg/3", "/devices/cfg/3/Ktt", "/devices/cfg/3/Ktt", "/devices/list/4",
                                  "/devices/list/4/Enabled", "/devices/cfg/3"}));
    EXPECT_TRUE(FormatChangeJournal({}, "root").isEmpty());
}

TEST(V730CfgChangeItem, TheJournalFileIsNamedBySaveTimeBelowTheCommandFolder)
{
    // Single-digit parts and 23 milliseconds show the padding: 04-07-09.023. The two folders show
    // that a slash is added only where it is missing.
    const TDateTime saved = *TDateTime::FromDateTime(QDate(2026, 3, 5), QTime(4, 7, 9, 23));
    EXPECT_EQ(ChangeJournalFileName("/tmp/", saved), "/tmp/changelog/2026-03-05-04-07-09.023.xml");
    EXPECT_EQ(ChangeJournalFileName("/var/cmd", saved), "/var/cmd/changelog/2026-03-05-04-07-09.023.xml");
}
