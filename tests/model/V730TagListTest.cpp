/*
 * Checks the signal list of tags.ini with its two sections for signals that are on and off, the
 * extended texts kept beside it, and the plain signal sets. The list is read on first use; it is
 * kept in number order and has a second index by name, and both must agree after additions and
 * removals. New signals take the number after the highest one. A save writes the whole list anew,
 * then the extended information, and a refused or failed operation must leave the list and the
 * files as they were.
 */
#include "Cp1251.h"
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730ModelText.h"
#include "V730TagList.h"

namespace {

const QString kTagsFile = QStringLiteral("/usr/moravel/cfg/tags.ini");
const QString kExtInfoFile = QStringLiteral("/usr/moravel/cfg/tagsextinfo.ini");

// Files of the test data are found through an environment variable, which the test run has to set.
QString fixture(const char* name)
{
    return QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + QStringLiteral("/data/") + QString::fromUtf8(name);
}

class V730TagList : public ModelObjectTest
{
protected:
    TV730TagList& tags() { return *root.GetTagListNoRefresh(); }

    // "number=name" in number order, off signals with " off".
    static QStringList signalLines(TV730TagList& list)
    {
        // The index of GetTag follows the numbers, so the lines show the order as well as the
        // content.
        QStringList lines;
        for (int i = 0; i < list.GetCount(); ++i) {
            const TV730Tag* tag = list.GetTag(i);
            lines << QString::number(tag->Number()) + u'=' + tag->Name() + (tag->GetEnabled() ? "" : " off");
        }
        return lines;
    }
    static QStringList namesInNameOrder(TV730TagList& list)
    {
        QStringList names;
        for (int i = 0; i < list.GetCount(); ++i)
            names << list.GetTagInNameOrder(i)->Name();
        return names;
    }
    void putTags(const QString& text) { PutControllerText(kTagsFile, text); }
};

} // namespace

TEST_F(V730TagList, AMessyFileLoadsItsWellFormedEntriesAndIsWrittenBackInTheProgramsLayout)
{
    // The bytes are put as they are, because a conversion of the text could smooth out the
    // irregular lines that matter here.
    controller.PutFile(kTagsFile, ReadFileBytes(fixture("tags.ini")));
    TV730TagList& list = tags();
    EXPECT_EQ(list.GetCount(), 13);
    EXPECT_EQ(list.FindTag("dev$1\\value$1\\AI")->Number(), 1);
    // The name itself contains an equals sign, so the line is divided at the first one.
    EXPECT_EQ(list.FindByNumber(14)->Name(), "Резерв=2");
    EXPECT_FALSE(list.FindByNumber(14)->GetEnabled());
    // An entry with a number but no name is still loaded.
    EXPECT_EQ(list.FindByNumber(12)->Name(), "");
    EXPECT_EQ(list.FindTag("dev$5\\other section\\DI"), nullptr);
    EXPECT_EQ(list.FindTag("dev$9\\same number\\AI"), nullptr);
    EXPECT_EQ(list.FindByNumber(10), nullptr);
    // The highest number loaded is 17. The gap at 10 is not filled.
    EXPECT_EQ(list.NextNumber(), 18);
    EXPECT_FALSE(list.GetChanged());
    EXPECT_FALSE(list.GetTag(0)->IsNew());
    EXPECT_FALSE(list.GetTag(0)->FromModel());
    // The empty name sorts before the others, and the Cyrillic one after the Latin ones.
    EXPECT_EQ(namesInNameOrder(list).first(), "");
    EXPECT_EQ(namesInNameOrder(list).last(), "Резерв=2");

    // Any change makes the save write the whole list anew.
    list.FindByNumber(16)->SetEnabled(true);
    // Setting a signal to the state it already has is no change.
    EXPECT_FALSE(list.GetChanged());
    // Switching signal 15 on and off is what marks the list as changed; without it the save would
    // have nothing to write.
    list.FindByNumber(15)->SetEnabled(true);
    list.FindByNumber(15)->SetEnabled(false);
    EXPECT_TRUE(list.Save());
    EXPECT_EQ(controller.FileBytes(kTagsFile), ReadFileBytes(fixture("tags.expected.ini")));
}

TEST_F(V730TagList, ASignalInBothSectionsLoadsOnceOnlyWhenTheOnSectionComesFirst)
{
    // An entry of the off section is skipped if its number or name is already there, while the on
    // section takes its entries without that check. In the first case 4=b falls to the number 4
    // and 5=a to the name a, so only 6=c joins 4=a. With the off section first, all three entries
    // stay. In the fifth case lines before any section are ignored, the section is recognised
    // without slash, in any letter case and with text behind the bracket, but tagsoff2 is another
    // section.
    const struct
    {
        const char* text;
        QStringList loaded;
    } cases[] = {
        {"[/Tags]\r\n4=a\r\n\r\n[/TagsOff]\r\n4=b\r\n5=a\r\n6=c\r\n", {"4=a", "6=c off"}},
        {"[/TagsOff]\r\n4=b\r\n5=a\r\n[/Tags]\r\n4=a\r\n", {"4=b off", "4=a", "5=a off"}},
        {"[/TagsOff]\r\n4=b\r\n4=c\r\nb=5\r\n", {"4=b off"}},
        {"[/Tags]\r\n4=a\r\n4=a\r\n", {"4=a", "4=a"}},
        {"4=a\r\n[tags]x\r\n5=b\r\n[/tagsOFF]\r\n6=c\r\n[/tagsoff2]\r\n7=d\r\n", {"5=b", "6=c off"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // The same list is used for all the cases; loading a text replaces what it held.
        TV730TagList& list = tags();
        list.LoadFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(signalLines(list), c.loaded) << c.text;
        // Every signal is written; what the next read leaves out of that is
        // left out once, and from then on the file reads back as written.
        const QString written = list.GetText();
        // None of these names contains an equals sign, so their number in the text is the number
        // of signals written.
        EXPECT_EQ(written.count(u'='), c.loaded.size()) << c.text;
        // The second case shows the loss: it is written with the on section first, as 4=a, then
        // 4=b and 5=a off. Reading that drops both off entries, since 4 and a are taken, and from
        // 4=a on the text no longer changes.
        list.LoadFromText(written);
        const QString again = list.GetText();
        list.LoadFromText(again);
        EXPECT_EQ(list.GetText(), again) << c.text;
    }
}

TEST_F(V730TagList, TheSaveWritesEverySignalTheListHoldsAlsoOfAnotherSignalsNumberOrName)
{
    // The off section comes first, so nothing is skipped although the number 5 and the name
    // dev$1\i$3\DI occur twice.
    putTags("[/TagsOff]\r\n5=dev$1\\i$2\\DI\r\n9=dev$1\\i$3\\DI\r\n7=dev$1\\i$7\\DI\r\n"
            "[/Tags]\r\n5=dev$1\\i$1\\DI\r\n6=dev$1\\i$3\\DI\r\n8=dev$1\\i$8\\DI\r\n");
    TV730TagList& list = tags();
    EXPECT_EQ(list.GetCount(), 6);
    // Marks the list as changed without touching a signal, so that the save writes it.
    list.Modified(nullptr);
    EXPECT_TRUE(list.Save());
    // The sections change places and each is sorted by number: 5, 9, 7 become 5, 7, 9.
    EXPECT_EQ(ControllerText(kTagsFile), "[/Tags]\r\n5=dev$1\\i$1\\DI\r\n6=dev$1\\i$3\\DI\r\n8=dev$1\\i$8\\DI\r\n"
                                         "\r\n[/TagsOff]\r\n5=dev$1\\i$2\\DI\r\n7=dev$1\\i$7\\DI\r\n9=dev$1\\i$3\\DI\r\n");

    // Signals switched off beside one of their number stay in the file too.
    list.FindTag("dev$1\\i$1\\DI")->SetEnabled(false);
    // Afterwards two off signals carry the number 5, and the one that stood first in the file is
    // written first.
    list.FindTag("dev$1\\i$8\\DI")->SetEnabled(false);
    EXPECT_TRUE(list.Save());
    EXPECT_EQ(ControllerText(kTagsFile), "[/Tags]\r\n6=dev$1\\i$3\\DI\r\n\r\n[/TagsOff]\r\n5=dev$1\\i$2\\DI\r\n"
                                         "5=dev$1\\i$1\\DI\r\n7=dev$1\\i$7\\DI\r\n8=dev$1\\i$8\\DI\r\n9=dev$1\\i$3\\DI\r\n");
}

// Added signals join the name index in one merge; until then, and after it,
// every look-up answers as if each had been inserted in its place at once.
TEST_F(V730TagList, AddedSignalsAreFoundAndOrderedAsIfEachWereInsertedAtOnce)
{
    putTags("[/Tags]\r\n5=b\r\n9=d\r\n\r\n[/TagsOff]\r\n7=b$x\r\n");
    TV730TagList& list = tags();
    // The highest number is 9, so these get 10 to 15 in turn: c 10, a 11, d 12, b 13, a 14, e 15.
    // Some names repeat each other or a name of the file.
    for (const char* name : {"c", "a", "d", "b", "a", "e"})
        list.AddTag(std::make_unique<TV730Tag>(QString::fromUtf8(name)));
    // Returns 0 for a name that is not found; the numbers used here start at 5, so the two cannot
    // be confused.
    const auto numberOf = [&list](const char* name) {
        const TV730Tag* tag = list.FindTag(QString::fromUtf8(name));
        return tag ? tag->Number() : 0;
    };
    // The first of a name: a signal of the file before the added ones, and
    // among these the earliest.
    EXPECT_EQ(numberOf("d"), 9);
    EXPECT_EQ(numberOf("a"), 11);
    EXPECT_EQ(numberOf("z"), 0);
    const auto inNameOrder = [&list](const std::vector<TV730Tag*>& tags) {
        QStringList lines;
        for (const TV730Tag* tag : tags)
            lines << tag->Name() + u':' + QString::number(tag->Number());
        return lines;
    };
    std::vector<TV730Tag*> all;
    for (int i = 0; i < list.GetCount(); ++i)
        all.push_back(list.GetTagInNameOrder(i));
    // Equal names stand in order of their numbers here, and b comes before b$x, which it begins.
    EXPECT_EQ(inNameOrder(all), QStringList({"a:11", "a:14", "b:5", "b:13", "b$x:7", "c:10", "d:9", "d:12", "e:15"}));
    EXPECT_EQ(list.NextNumber(), 16);

    // FindTag gives the earlier a, number 11. The new one gets 16, so afterwards 14 is the first
    // of that name.
    list.RemoveTag(list.FindTag("a"));
    list.AddTag(std::make_unique<TV730Tag>("a"));
    EXPECT_EQ(numberOf("a"), 14);
    // The signals of some beginnings, in name order, each once.
    const struct
    {
        // The beginnings may be unsorted and may cover one another: b$x begins with both b$ and b
        // but is listed once. An empty beginning matches every name, whereas no beginnings at all
        // match none.
        QStringList prefixes;
        QStringList tags;
    } cases[] = {
        {{"b", "a"}, {"a:14", "a:16", "b:5", "b:13", "b$x:7"}},
        {{"b$", "b"}, {"b:5", "b:13", "b$x:7"}},
        {{"", "c"}, {"a:14", "a:16", "b:5", "b:13", "b$x:7", "c:10", "d:9", "d:12", "e:15"}},
        {{"f", "bb"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inNameOrder(list.TagsWithPrefixes(c.prefixes)), c.tags) << c.prefixes.join(u',').toStdString();
    // The text goes by number and not by name, and the signal switched off in the file is still
    // off.
    EXPECT_EQ(list.GetText(), "[/Tags]\r\n5=b\r\n9=d\r\n10=c\r\n12=d\r\n13=b\r\n14=a\r\n15=e\r\n16=a\r\n"
                              "\r\n[/TagsOff]\r\n7=b$x\r\n");
}

// A series of look-ups that carries a cursor answers each name as FindTag
// does, in ascending order, in any other and across changes of the list.
TEST_F(V730TagList, ACursorSeriesFindsWhatFindTagFinds)
{
    // Number i gets the name of 2 * i, from n0002 to n0600, so odd names are gaps.
    QString text = QStringLiteral("[/Tags]\r\n");
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("%1=n%2\r\n").arg(i).arg(i * 2, 4, 10, QLatin1Char('0'));
    putTags(text);
    TV730TagList& list = tags();
    QStringList asked;
    // Steps of three hit a signal only at multiples of six, so about half the names asked for are
    // not there. The range also goes past both ends of the list.
    for (int i = 0; i <= 610; i += 3)
        asked << QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0'));
    QStringList descending = asked;
    std::reverse(descending.begin(), descending.end());
    QStringList scattered;
    // There are 204 names, and 37 has no common factor with 204, so the steps visit each name
    // once, in scattered order.
    for (int i = 0; i < asked.size(); ++i)
        scattered << asked[(i * 37) % asked.size()];
    bool first = true;
    for (const QStringList& series : {asked, descending, scattered}) {
        // Each series starts with a fresh cursor and carries it along from one look-up to the
        // next.
        TV730TagList::TNameCursor cursor;
        for (const QString& name : series) {
            // The plain look-up is the measure: both have to give the same signal, or null for a
            // gap.
            ASSERT_EQ(list.FindTag(name, cursor), list.FindTag(name)) << name.toStdString();
            // During the first series an added signal, and a removal that
            // moves the index under the cursor.
            if (first && name == u"n0300")
                list.AddTag(std::make_unique<TV730Tag>("n0301"));
            // n0452 is the next signal after the one just found, so the removal happens right
            // beside the cursor's place.
            if (first && name == u"n0450")
                list.RemoveTag(list.FindTag("n0452"));
        }
        first = false;
    }
    TV730TagList::TNameCursor cursor;
    // The added signal got 301, one above the 300 of the text. Neither it nor n0452 was asked for
    // in the series, since their numbers are not multiples of three.
    EXPECT_EQ(list.FindTag("n0301", cursor)->Number(), 301);
    EXPECT_EQ(list.FindTag("n0452", cursor), nullptr);
    EXPECT_EQ(list.FindTag("n0600", cursor)->Number(), 300);
    EXPECT_EQ(list.FindTag("zz", cursor), nullptr);
}

TEST_F(V730TagList, TheLargestNumberLeavesNoneForANewSignal)
{
    // This is the largest 32-bit signed integer, so the highest number plus one would overflow.
    putTags("[/Tags]\r\n2147483647=a\r\n");
    TV730TagList& list = tags();
    EXPECT_EQ(FailureOf([&] { list.AddTag(std::make_unique<TV730Tag>("b")); }),
              "Нет свободного номера для нового сигнала");
    EXPECT_THROW(list.AddNew("dev$%d\\DO"), EVX730Excetion);
    // Both refusals come before the list is touched.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.GetChanged());
}

TEST_F(V730TagList, NumbersBelowTheHighestAreNotHandedOutAgain)
{
    putTags("[/Tags]\r\n1=a\r\n2=b\r\n\r\n[/TagsOff]\r\n7=c\r\n");
    TV730TagList& list = tags();
    // The signal switched off counts too: 7 + 1. The free numbers 3 to 6 are not looked for.
    EXPECT_EQ(list.NextNumber(), 8);
    list.RemoveTag(list.FindByNumber(7));
    // With 7 gone the highest is 2. A number is therefore kept back only as long as it lies below
    // one still in use.
    EXPECT_EQ(list.NextNumber(), 3);
    EXPECT_TRUE(list.GetChanged());

    TV730Tag* added = list.AddTag(std::make_unique<TV730Tag>("d", kTagNotSet));
    EXPECT_EQ(added->Number(), 3);
    EXPECT_EQ(added->OwnerList(), &list);
    EXPECT_EQ(added->State(), kTagNotSet);
    // A signal whose state is not set counts as enabled.
    EXPECT_TRUE(added->GetEnabled());
    EXPECT_EQ(list.FindTag("d"), added);
    EXPECT_EQ(list.FindByNumber(3), added);

    // A signal of state 0 switched on says so, and the list is written.
    EXPECT_TRUE(list.Save());
    EXPECT_FALSE(list.GetChanged());
    // GetEnabled was true before, yet this is a real change: the state goes from not set to on,
    // and the list has to be saved again.
    added->SetEnabled(true);
    EXPECT_EQ(added->State(), kTagOn);
    EXPECT_TRUE(list.GetChanged());
}

TEST_F(V730TagList, AnEmptyOrMissingListStartsAtOneAndIsCreatedByTheFirstSave)
{
    // No file was put on the controller, so loading finds nothing and the list starts out empty.
    TV730TagList& list = tags();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.NextNumber(), 1);
    EXPECT_TRUE(list.IsMissing());
    list.AddTag(std::make_unique<TV730Tag>("Ввод\\DI"));
    EXPECT_TRUE(list.Save());
    // The heading of the off section is written even without signals. The bytes are compared, so
    // the Windows-1251 encoding is checked as well.
    EXPECT_EQ(controller.FileBytes(kTagsFile), Encode1251(u"[/Tags]\r\n1=Ввод\\DI\r\n\r\n[/TagsOff]\r\n"));
}

TEST_F(V730TagList, AnOutputComesWithItsCommandAndCounterSignals)
{
    putTags("[/Tags]\r\n4=dev$1\\AI\r\n");
    TV730TagList& list = tags();
    const struct
    {
        // The directive %d, in either letter case, is replaced by the number the new signal gets,
        // and %% by a single percent sign.
        const char* nameTemplate;
        // The last part of the name decides about companions: DO and DDO bring CMD and CNT, while
        // AO and lower-case do come alone. The companions have their own numbers, 6 and 7 in the
        // first case, but keep the 5 of the output in their names.
        QStringList added;
    } cases[] = {
        {"dev$%d\\DO", {"5=dev$5\\DO", "6=dev$5\\CMD", "7=dev$5\\CNT"}},
        {"plc$1\\p%D\\DDO", {"8=plc$1\\p8\\DDO", "9=plc$1\\p8\\CMD", "10=plc$1\\p8\\CNT"}},
        {"dev$2\\AO", {"11=dev$2\\AO"}},
        {"dev$2\\do", {"12=dev$2\\do"}},
        {"DO", {"13=DO", "14=CMD", "15=CNT"}},
        {"100%% dev$%d\\DI", {"16=100% dev$16\\DI"}},
    };
    for (const auto& c : cases) {
        const int before = list.GetCount();
        TV730Tag* first = list.AddNew(QString::fromUtf8(c.nameTemplate));
        // The output itself is returned, not a companion. New numbers are the highest, so it
        // stands at the former end of the list.
        EXPECT_EQ(first, list.GetTag(before)) << c.nameTemplate;
        EXPECT_EQ(signalLines(list).mid(before), c.added) << c.nameTemplate;
        for (int i = before; i < list.GetCount(); ++i) {
            // The mark is what allows RemoveMarked to take these signals out again.
            EXPECT_TRUE(list.GetTag(i)->RemovalMark());
            EXPECT_FALSE(list.GetTag(i)->IsNew());
        }
    }
}

TEST_F(V730TagList, ATemplateWithAnyOtherDirectiveAddsNothing)
{
    putTags("[/Tags]\r\n4=dev$1\\AI\r\n");
    TV730TagList& list = tags();
    // There is one integer to insert, so a second directive, another letter, a width or a lone
    // percent sign at the end is refused.
    for (const char* nameTemplate : {"dev$%s\\DO", "dev$%d\\%d", "dev$%d\\%", "%x", "%n%n%n", "dev$%5d"}) {
        EXPECT_THROW(list.AddNew(QString::fromUtf8(nameTemplate)), EConvertError) << nameTemplate;
        // The template is judged before anything is added, so not even the output without its
        // companions remains.
        EXPECT_EQ(list.GetCount(), 1) << nameTemplate;
    }
    EXPECT_EQ(FailureOf([&] { list.AddNew("dev$%s\\DO"); }),
              "Формат 'dev$%s\\DO' неверный или несовместим с аргументом");
    EXPECT_FALSE(list.GetChanged());
}

TEST_F(V730TagList, ANameThatWouldBreakTheLinesOfTheFileIsRefused)
{
    putTags("[/Tags]\r\n4=dev$1\\AI\r\n");
    TV730TagList& list = tags();
    // A line break would make one name read as two entries of the file. Tab, the null character
    // and 0x7f are refused like it.
    for (const QString& name : {QStringLiteral("dev$1\r\n5=dev$1\\DO"), QStringLiteral("a\rb"),
                                QStringLiteral("a\nb"), QStringLiteral("a\tb"), QString(QChar(0)),
                                QStringLiteral("a\x7f")}) {
        EXPECT_EQ(FailureOf([&] { list.AddTag(std::make_unique<TV730Tag>(name)); }),
                  "Недопустимые символы в имени сигнала \"" + PrintableText(name) + "\"");
        // The same rule holds when the name comes from a template.
        EXPECT_THROW(list.AddNew(name + "\\DO"), EVX730Excetion);
        EXPECT_EQ(list.GetCount(), 1);
    }
    // In the message the carriage return and the line feed each become a question mark.
    EXPECT_EQ(FailureOf([&] { list.AddTag(std::make_unique<TV730Tag>("dev$1\r\n5=x")); }),
              "Недопустимые символы в имени сигнала \"dev$1??5=x\"");
    EXPECT_FALSE(list.GetChanged());
    // Quotes, semicolons, blanks and equals signs are allowed. The number 5 follows the 4 of the
    // file, so the refused names have used up none.
    EXPECT_EQ(list.AddTag(std::make_unique<TV730Tag>("Ввод \"1\"; резерв=2"))->Number(), 5);
}

TEST_F(V730TagList, OnlyMarkedSignalsAreRemovedByTheMarkedRemovals)
{
    putTags("[/Tags]\r\n1=a\r\n2=b\r\n3=c\r\n");
    TV730TagList& list = tags();
    // Four refusals: an unmarked signal by name and by number, then a name and a number that are
    // not in the list. They return false and leave the list unchanged.
    EXPECT_FALSE(list.RemoveMarked("a"));
    EXPECT_FALSE(list.RemoveMarkedByNumber(2));
    EXPECT_FALSE(list.RemoveMarked("x"));
    EXPECT_FALSE(list.RemoveMarkedByNumber(9));
    EXPECT_FALSE(list.GetChanged());
    list.FindTag("a")->MarkForRemoval();
    list.FindTag("c")->MarkForRemoval();
    EXPECT_TRUE(list.RemoveMarked("a"));
    EXPECT_TRUE(list.RemoveMarkedByNumber(3));
    EXPECT_EQ(signalLines(list), QStringList({"2=b"}));
    // The name index has to lose the signals together with the list.
    EXPECT_EQ(namesInNameOrder(list), QStringList({"b"}));
    EXPECT_TRUE(list.GetChanged());
}

TEST_F(V730TagList, AListThatCannotLoadPassesTheFailureOnAndIsNeverWritten)
{
    putTags("[/Tags]\r\n1=a\r\n");
    TV730TagList& list = tags();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи"));
    // Asking for the count is the first use and triggers the load, so the failure surfaces here.
    EXPECT_EQ(FailureOf([&] { list.GetCount(); }),
              "Не удалось загрузить файл: /usr/moravel/cfg/tags.ini.\r\n• Нет связи");
    EXPECT_FALSE(list.Loaded());
    // A list that was not loaded has nothing to save, which counts as success. Sending it would
    // replace the controller's signals with an empty list.
    EXPECT_TRUE(list.Save());
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);

    // The next use loads it.
    EXPECT_EQ(list.NextNumber(), 2);
}

TEST_F(V730TagList, SavingStoresTheListClearsTheNewSignalsAndSavesTheExtendedInformation)
{
    putTags("[/Tags]\r\n1=a\r\n");
    TV730TagList& list = tags();
    // Its number becomes 2, the one that the extended name below is given for.
    TV730Tag* added = list.AddTag(std::make_unique<TV730Tag>("b", kTagOff));
    added->SetIsNew(true);
    list.GetExtInfo()->SetName(2, "Второй");
    // Repeated calls return the same object, so a text set through one call is seen by the save.
    EXPECT_EQ(list.GetExtInfo(), list.GetExtInfo());

    // The first send is that of the signal list. Its refusal stops the save before the extended
    // information, and the signal stays marked as new, so the save can be repeated.
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_THROW(list.Save(), EVX730Excetion);
    EXPECT_TRUE(added->IsNew());
    EXPECT_FALSE(controller.Exists(kExtInfoFile));

    EXPECT_TRUE(list.Save());
    EXPECT_FALSE(added->IsNew());
    EXPECT_FALSE(list.GetChanged());
    EXPECT_FALSE(list.GetExtInfo()->GetChanged());
    EXPECT_EQ(ControllerText(kTagsFile), "[/Tags]\r\n1=a\r\n\r\n[/TagsOff]\r\n2=b\r\n");
    EXPECT_EQ(ControllerText(kExtInfoFile), "[/Tags/ExtInfo/2]\r\nName=Второй\r\n\r\n");
    EXPECT_TRUE(root.Progress.contains("Запись списка сигналов"));
    EXPECT_TRUE(root.Progress.contains("Запись конфигурации сигналов"));
}

TEST_F(V730TagList, ExtendedInformationKeepsOnlyTheTextsOfExistingSignals)
{
    putTags("[/Tags]\r\n1=a\r\n2=b\r\n\r\n[/TagsOff]\r\n5=e\r\n");
    // The sections vary on purpose: without the leading slash, in lower case, for numbers without
    // a signal, with an empty name, with a negative number, with no number, and with 05 for a
    // second time 5.
    PutControllerText(kExtInfoFile, "[/Tags/ExtInfo/5]\r\nName=Пятый\r\nVal=\"1 5\"\r\n"
                                    "[Tags/ExtInfo/1]\r\nName=Первый\r\n"
                                    "[/tags/extinfo/2]\r\nVal=0\r\n"
                                    "[/Tags/ExtInfo/3]\r\nName=Пропавший\r\n"
                                    "[/Tags/ExtInfo/4]\r\nName=\r\n"
                                    "[/Tags/ExtInfo/-6]\r\nName=Отрицательный\r\n"
                                    "[/Tags/ExtInfo/x]\r\nName=Не номер\r\n"
                                    "[/Tags/ExtInfo/05]\r\nName=Второй раз пятый\r\n"
                                    "[/Tags/Other/7]\r\nName=Чужой\r\n");
    TV730TagExtInfoList& info = *tags().GetExtInfo();
    // Records 1 to 5 remain. The empty name of 4 still makes one, and so does 3, although neither
    // number has a signal; they are left out only when saving.
    ASSERT_EQ(info.GetCount(), 5);
    EXPECT_EQ(info.GetItem(0).Number, 1);
    EXPECT_EQ(info.GetName(5), "Пятый");
    EXPECT_EQ(info.GetVal(5), "1 5");
    EXPECT_EQ(info.GetVal(2), "0");
    EXPECT_EQ(info.GetName(4), "");
    // The section -6 is not taken for number 6.
    EXPECT_EQ(info.Find(6), nullptr);
    EXPECT_EQ(info.GetName(6), "");
    // The look-up by name goes through the signal list: e is signal 5, whose texts are then
    // returned.
    EXPECT_EQ(info.GetNameByTag("e"), "Пятый");
    EXPECT_EQ(info.GetValByTag("e"), "1 5");
    // The second argument is returned only if there is no such signal. Signal b exists without a
    // name, so the answer is empty.
    EXPECT_EQ(info.GetNameByTag("b", "как было"), "");
    EXPECT_EQ(info.GetNameByTag("z", "как было"), "как было");
    EXPECT_EQ(info.GetValByTag("z", "как было"), "как было");
    EXPECT_FALSE(info.GetChanged());

    // An empty text makes no record; an equal text changes nothing.
    info.SetName(7, "");
    info.SetVal(1, "");
    info.SetName(5, "Пятый");
    EXPECT_EQ(info.Find(7), nullptr);
    EXPECT_FALSE(info.GetChanged());
    info.SetVal(2, "12,5");
    info.SetName(5, "");
    // Clearing a text that is already empty does nothing more; record 5 still has its value.
    info.SetName(5, "");
    EXPECT_TRUE(info.GetChanged());

    EXPECT_TRUE(tags().Save());
    // Records 3 and 4 are gone because no signal has these numbers, and the others follow in
    // number order.
    EXPECT_EQ(ControllerText(kExtInfoFile), "[/Tags/ExtInfo/1]\r\nName=Первый\r\n\r\n"
                                            "[/Tags/ExtInfo/2]\r\nVal=12,5\r\n\r\n"
                                            "[/Tags/ExtInfo/5]\r\nVal=\"1 5\"\r\n\r\n");
}

TEST_F(V730TagList, AnExtendedTextThatWouldPlantLinesFailsTheSaveAndChangesNoFile)
{
    putTags("[/Tags]\r\n1=a\r\n2=b\r\n");
    PutControllerText(kExtInfoFile, "[/Tags/ExtInfo/1]\r\nName=Первый\r\n");
    TV730TagExtInfoList& info = *tags().GetExtInfo();
    ASSERT_EQ(info.GetCount(), 1);
    const QByteArray controllerBefore = controller.FileBytes(kExtInfoFile);
    const QByteArray localBefore = ReadFileBytes(info.LocalFile());
    for (const char* field : {"Name", "Val"}) {
        // If it were written as it stands, the text would open a second section for signal 1 and
        // change that signal's name.
        const QString planted = QStringLiteral("Второй\r\n[/Tags/ExtInfo/1]\r\nName=Подменённый");
        if (QByteArrayView(field) == "Name")
            info.SetName(2, planted);
        else
            info.SetVal(2, planted);
        // Only the end is compared, since the message begins with text of its own before the
        // parameter and section.
        EXPECT_TRUE(FailureOf([&] { tags().Save(); })
                        .endsWith(QStringLiteral("Недопустимые символы в параметре %1 секции /Tags/ExtInfo/2")
                                      .arg(QString::fromUtf8(field))))
            << field;
        EXPECT_EQ(controller.FileBytes(kExtInfoFile), controllerBefore) << field;
        // The local copy has to stay as well, so the text is refused before either file is
        // written.
        EXPECT_EQ(ReadFileBytes(info.LocalFile()), localBefore) << field;
        EXPECT_TRUE(info.GetChanged()) << field;
        // Both fields are cleared so that the next round fails because of its own field, and the
        // save after the loop has nothing to refuse.
        info.SetName(2, "");
        info.SetVal(2, "");
    }
    EXPECT_TRUE(tags().Save());
    EXPECT_EQ(ControllerText(kExtInfoFile), "[/Tags/ExtInfo/1]\r\nName=Первый\r\n\r\n");
}

TEST_F(V730TagList, SignalSetsAreSortedByNameAndTheirCloneLeavesTheTypeOut)
{
    TV730TagsSet set;
    set.Add("b")->SetState(kTagOff);
    TV730SimpleTag* a = set.Add("a");
    a->SetFromModel(true);
    a->SetState(kTagOnByType);
    // A second b is accepted; it goes behind the first, which is the one FindByName returns.
    set.AddTag(std::make_unique<TV730SimpleTag>("b", kTagOn));
    ASSERT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetItem(0), a);
    EXPECT_EQ(set.FindByName("b")->State(), kTagOff);
    EXPECT_EQ(set.FindByName("c"), nullptr);

    const std::unique_ptr<TV730TagsSet> clone = set.Clone();
    ASSERT_EQ(clone->GetCount(), 3);
    EXPECT_EQ(clone->GetItem(0)->Name(), "a");
    EXPECT_EQ(clone->GetItem(0)->State(), kTagOnByType);
    // The mark set on the original a is not copied, while its name and state are.
    EXPECT_FALSE(clone->GetItem(0)->FromModel());
    EXPECT_EQ(clone->GetItem(2)->State(), kTagOn);
    // The clone holds signals of its own, so clearing the original does not affect it.
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(clone->GetCount(), 3);
}

TEST_F(V730TagList, ManySignalsGoInOnePassAndOnlyTheListsOwn)
{
    // The names repeat after 1000: s0001 belongs to the numbers 1 and 1001. Both holders of a name
    // are odd or both even, so removing the even numbers takes away both or neither.
    QString text = QStringLiteral("[/Tags]\r\n");
    for (int n = 1; n <= 2000; ++n)
        text += QStringLiteral("%1=s%2\r\n").arg(n).arg(n % 1000, 4, 10, QLatin1Char('0'));
    putTags(text);
    TV730TagList& list = tags();
    // Every other signal, asked twice, and one the list does not hold.
    std::vector<TV730Tag*> removed;
    for (int n = 2; n <= 2000; n += 2)
        removed.push_back(list.FindByNumber(n));
    // A signal given twice has to be removed once and then ignored.
    removed.push_back(removed.front());
    // It has a name that the list does hold, which shows that signals are matched by identity and
    // not by name.
    TV730Tag stranger(QStringLiteral("s0001"));
    removed.push_back(&stranger);
    list.RemoveTags(removed);
    ASSERT_EQ(list.GetCount(), 1000);
    EXPECT_TRUE(list.GetChanged());
    // The odd numbers remain in order: index 0 has 1, index 999 has 1999.
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetTag(i)->Number(), 2 * i + 1);
    // Both signals of a repeated name stay found in name order.
    EXPECT_EQ(list.GetTagInNameOrder(0)->Name(), "s0001");
    EXPECT_EQ(list.GetTagInNameOrder(1)->Name(), "s0001");
    EXPECT_EQ(list.FindTag("s0001")->Number(), 1);
    EXPECT_EQ(list.FindTag("s0002"), nullptr);
    EXPECT_EQ(list.FindByNumber(1002), nullptr);
    // The highest number left is 1999, as 2000 was among those removed.
    EXPECT_EQ(list.NextNumber(), 2000);
}
