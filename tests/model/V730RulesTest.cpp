/*
 * Checks how three families of rules (calculation, two-input logic, and conversion between single
 * and double signals) travel between an ini file on the fake controller and lists in memory. A
 * test puts the file text on the controller first, then creates the subsystem, reads or edits its
 * list, and saves. The resulting controller text is compared whole, so section order, key order
 * and blank lines count. Other cases cover lines dropped on loading, stores that are refused, and
 * a list that fails to load.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730IniFile.h"
#include "V730Rules.h"

namespace {

const QString kRarozeFile = QStringLiteral("/usr/moravel/cfg/sub/raroze.ini");
const QString kZiruredFile = QStringLiteral("/usr/moravel/cfg/sub/zirured.ini");
const QString kConvertFile = QStringLiteral("/usr/moravel/cfg/sub/do2ddo.ini");

class V730Rules : public ModelObjectTest
{
protected:
    // Fills the four values of a logic rule; an empty source is allowed and is used below for a
    // function with one input.
    static void setRule(TV730Node& rule, const QString& source1, const QString& source2, const QString& destination,
                        int function)
    {
        rule.SetValue("SrcTag1", source1);
        rule.SetValue("SrcTag2", source2);
        rule.SetValue("DstTag", destination);
        rule.SetValue("Type", function);
    }
    static QStringList logicRules(TV730LogicList& list)
    {
        QStringList rules;
        for (int i = 0; i < list.GetCount(); ++i) {
            TV730Logic* rule = list.GetItem(i);
            // Gives id:source1|source2|function>destination #order. The order is put in by a
            // second call, which replaces the lowest marker left in the text, so signal names used
            // with this helper must not contain a percent sign followed by a digit.
            rules << QStringLiteral("%1:%2|%3|%4>%5 #%6")
                         .arg(rule->Id(), rule->GetValue("SrcTag1").toString(), rule->GetValue("SrcTag2").toString(),
                              rule->GetValue("Type").toString(), rule->GetValue("DstTag").toString())
                         .arg(rule->Order());
        }
        return rules;
    }
};

// Gives the four converter classes one function signature with a base class result, so that a
// table row can hold any of them as a plain function pointer.
template <class T>
std::unique_ptr<TV730DoubleTagConvertSubSystem> converterOf(const TV730CreateParams& params)
{
    return TV730CustomObject::Create<T>(params);
}

} // namespace

TEST_F(V730Rules, CalculationRulesCountOnlyUpToRulesCountAndStoreRenumbered)
{
    // The sections stand in reverse order, RulesCount is 2 although three are numbered, and one
    // section has a name that is no number.
    PutControllerText(kRarozeFile, "[/sub/cfg/raroze]\r\nkeep=1\r\n"
                                   "[/sub/cfg/1/raroze]\r\nRulesCount=2\r\n"
                                   "[/sub/cfg/1/raroze/3]\r\nDstTag=c\r\nType=3\r\n"
                                   "[/sub/cfg/1/raroze/2]\r\nDstTag=b\r\nSrcTag=x\r\nType=2\r\nKoef=0.5\r\n"
                                   "[/sub/cfg/1/raroze/1]\r\nDstTag=a\r\nType=1\r\n"
                                   "[/sub/cfg/1/raroze/x]\r\nDstTag=z\r\n");
    auto calc = NewObject<TV730CalcSubSystem>("raroze");
    TV730CalcList* list = calc->GetCalcList();
    EXPECT_EQ(list->GetCaption(), "списка задач расчета");
    ASSERT_EQ(list->GetCount(), 2);
    // Rules come out by number, not by position in the file: section 1 is written last but is the
    // first item.
    EXPECT_EQ(list->GetItem(0)->Id(), "1");
    // Section 1 has neither coefficient, so 1 and 0 are the defaults; they leave a value unchanged
    // when used as factor and offset.
    EXPECT_EQ(list->GetItem(0)->GetValue("Koef").toDouble(), 1.0);
    EXPECT_EQ(list->GetItem(0)->GetValue("Koef_b").toDouble(), 0.0);
    EXPECT_EQ(list->GetItem(1)->GetValue("SrcTag").toString(), "x");
    EXPECT_EQ(list->GetItem(1)->GetValue("Koef").toDouble(), 0.5);

    // Deleting the first rule leaves the former number 2, which must be stored as number 1.
    EXPECT_TRUE(list->Delete(list->GetItem(0)));
    EXPECT_TRUE(calc->GetChanged());
    ASSERT_TRUE(calc->Save());
    // Old section 3 is gone although it was never loaded, since storing rewrites the numbered
    // sections. The section named x and the head section with its unrelated key are kept.
    EXPECT_EQ(ControllerText(kRarozeFile), "[/sub/cfg/raroze]\r\nkeep=1\r\n\r\n"
                                           "[/sub/cfg/1/raroze]\r\nRulesCount=1\r\n\r\n"
                                           "[/sub/cfg/1/raroze/x]\r\nDstTag=z\r\n\r\n"
                                           "[/sub/cfg/1/raroze/1]\r\norder=1\r\nKoef=0.5\r\nKoef_b=0\r\nSrcTag=x\r\n"
                                           "Type=2\r\nDstTag=b\r\n\r\n");
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 1);
    EXPECT_FALSE(calc->GetChanged());
}

TEST_F(V730Rules, LogicRulesRoundTripThroughTheSignalDictionary)
{
    PutControllerText(kZiruredFile, "[/sub/cfg/zirured]\r\n");
    auto logic = NewObject<TV730LogicSubSystem>("zirured");
    TV730LogicList* list = logic->GetLogicList();
    EXPECT_EQ(list->GetCaption(), "списка задач логического вывода");
    // Signals are numbered at first use, in the order source 1, source 2, destination. The first
    // rule takes 1, 2 and 3 and becomes 3=1|2|1. The second reuses 2, gives the empty source
    // number 4 and its destination 5, hence 5=2|4|4. The third adds 6 and 7 and reuses 1, hence
    // 7=6|1|2.
    setRule(*list->Add(), "dev$1\\i$1\\DI", "dev$1\\i$2\\DI", "calc\\o$1\\DO", 1);
    setRule(*list->Add(), "dev$1\\i$2\\DI", "", "calc\\o$2\\DO", 4);
    setRule(*list->Add(), "DEV$1\\i$1\\DI", "dev$1\\i$1\\DI", "calc\\o$3\\DO", 2);
    ASSERT_TRUE(logic->Save());
    // Names compare exactly: "DEV$1" is a signal of its own.
    EXPECT_EQ(ControllerText(kZiruredFile), "[/sub/cfg/zirured]\r\n\r\n"
                                            "[/sub/cfg/1/zirured/rules]\r\n3=1|2|1\r\n5=2|4|4\r\n7=6|1|2\r\n\r\n"
                                            "[/sub/cfg/1/zirured/tags]\r\n1=dev$1\\i$1\\DI\r\n2=dev$1\\i$2\\DI\r\n"
                                            "3=calc\\o$1\\DO\r\n4=\r\n5=calc\\o$2\\DO\r\n6=DEV$1\\i$1\\DI\r\n"
                                            "7=calc\\o$3\\DO\r\n\r\n");

    auto reloaded = NewObject<TV730LogicSubSystem>("zirured");
    // The empty second source survives because it has a dictionary entry of its own. Ids start at
    // 1 and orders at 0.
    EXPECT_EQ(logicRules(*reloaded->GetLogicList()),
              QStringList({"1:dev$1\\i$1\\DI|dev$1\\i$2\\DI|1>calc\\o$1\\DO #0",
                           "2:dev$1\\i$2\\DI||4>calc\\o$2\\DO #1",
                           "3:DEV$1\\i$1\\DI|dev$1\\i$1\\DI|2>calc\\o$3\\DO #2"}));
}

TEST_F(V730Rules, LogicLinesWithoutNumberedSignalsOrFunctionAreDropped)
{
    // A line reads destination=source1|source2|function. The first six fail in turn: function 0,
    // function not a number, unknown source 9, unknown destination 9, no function, negative
    // function. Lines that repeat key 3 are still read one by one.
    PutControllerText(kZiruredFile, "[/sub/cfg/1/zirured/tags]\r\n1=a\r\n2=b\r\n3=c\r\n"
                                    "[/sub/cfg/1/zirured/rules]\r\n"
                                    "3=1|2|0\r\n3=1|2|x\r\n3=1|9|1\r\n9=1|2|1\r\n3=1|2\r\n3=1|2|-1\r\n3=2|1|5\r\n");
    auto logic = NewObject<TV730LogicSubSystem>("zirured");
    // The survivor is the seventh line and keeps id 7 and order 6, so dropped lines still use up a
    // position.
    EXPECT_EQ(logicRules(*logic->GetLogicList()), QStringList({"7:b|a|5>c #6"}));
    // Dropping lines on loading does not count as an edit, so it must not mark the subsystem as
    // changed.
    EXPECT_FALSE(logic->GetChanged());
}

TEST_F(V730Rules, LogicStoreRefusesWhatTheFileCannotHoldAndLeavesItAsItWas)
{
    // A rule line is keyed by its destination number, so two rules cannot share a destination; and
    // a function of 0 would be dropped at the next load.
    const struct
    {
        const char* name;
        int secondFunction;
        const char* secondDestination;
        const char* message;
    } cases[] = {
        {"same destination", 1, "dst", "Правило логики 2: целевой сигнал \"dst\" уже задан правилом 1."},
        {"no function", 0, "other", "Правило логики 2 (целевой сигнал \"other\"): не задана функция."},
    };
    const QString original = "[/sub/cfg/1/zirured/tags]\r\n1=a\r\n2=dst\r\n[/sub/cfg/1/zirured/rules]\r\n2=1|1|3\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the file back for each row, so that the rows do not depend on one another.
        PutControllerText(kZiruredFile, original);
        auto logic = NewObject<TV730LogicSubSystem>("zirured");
        TV730LogicList* list = logic->GetLogicList();
        // The file already holds rule 1 with destination "dst", which makes the added rule number
        // 2 in the messages.
        setRule(*list->Add(), "a", "b", c.secondDestination, c.secondFunction);
        EXPECT_TRUE(FailureOf([&] { logic->Save(); }).endsWith(QString::fromUtf8(c.message)));
        EXPECT_EQ(ControllerText(kZiruredFile), original);
        // The refusal must come before anything is written: the local copy, like the controller's,
        // still holds the original line.
        TV730IniFile local(list->LocalFile(), true);
        EXPECT_EQ(local.ReadString("/sub/cfg/1/zirured/rules", "2", QString()), "1|1|3");
        // The list stays marked as changed after the refusal, so the edit is still waiting to be
        // stored.
        EXPECT_TRUE(list->GetChanged());
        EXPECT_TRUE(list->NeedsStore());
    }
}

TEST_F(V730Rules, EachConversionKindDeclaresItsSignals)
{
    const struct
    {
        const char* id;
        std::unique_ptr<TV730DoubleTagConvertSubSystem> (*make)(const TV730CreateParams&);
        const char* listClass;
        const char* ruleClass;
        // The order matters in one place: the third name is the resulting signal, whose caption is
        // checked by that index.
        QStringList names;
        bool withDelay;
    } cases[] = {
        {"do2ddo", &converterOf<TV730DO2DDOSubSystem>, "TV730DO2DDOList", "TV730DO2DDO",
         {"DOOn", "DOOff", "DDO", "Delay"}, true},
        {"ddo2do", &converterOf<TV730DDO2DOSubSystem>, "TV730DDO2DOList", "TV730DDO2DO",
         {"DOOn", "DOOff", "DDO"}, false},
        {"di2ddi", &converterOf<TV730DI2DDISubSystem>, "TV730DI2DDIList", "TV730DI2DDI",
         {"DIOn", "DIOff", "DDI", "Delay"}, true},
        {"ddi2di", &converterOf<TV730DDI2DISubSystem>, "TV730DDI2DIList", "TV730DDI2DI",
         {"DIOn", "DIOff", "DDI"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<TV730DoubleTagConvertSubSystem> converter = c.make(Params(c.id));
        TV730DoubleTagConvertList* rules = converter->GetRules();
        EXPECT_EQ(rules->ClassName(), c.listClass);
        TV730DoubleTagConvert* rule = converter->AddRule();
        EXPECT_EQ(rule->ClassName(), c.ruleClass);
        TV730PropertyList& properties = rule->GetProperties();
        QStringList names = ItemNames(properties);
        // Both sides are sorted, so the check is about which properties exist and not about their
        // order.
        names.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(names, expected);
        EXPECT_EQ(properties.Get(c.names[2]).GetDisplayCaption(), "Итоговый сигнал");
        if (c.withDelay) {
            EXPECT_EQ(rule->GetValue("Delay").toDouble(), 0.1);
        }
        EXPECT_EQ(converter->RuleCount(), 1);
        // The rule was added through the converter but is found through the list fetched earlier,
        // so both work on the same list.
        EXPECT_EQ(rules->FindRule(rule->Id()), rule);
    }
}

TEST_F(V730Rules, ClearRulesAndAStoreEraseEveryNumberedSection)
{
    // The number in the second section is written as +2 and still counts as a rule. The last
    // section is numbered too, but belongs to another name.
    PutControllerText(kConvertFile, "[/sub/cfg/do2ddo]\r\ndescription=keep\r\n"
                                    "[/sub/cfg/do2ddo/1]\r\nDOOn=a\r\n[/sub/cfg/do2ddo/+2]\r\nDOOn=b\r\n"
                                    "[/sub/cfg/do2ddo/3]\r\nDOOn=c\r\nDelay=2\r\n[/sub/cfg/other/7]\r\nx=1\r\n");
    auto converter = NewObject<TV730DO2DDOSubSystem>("do2ddo");
    // Three and not four: the section under the other name is not taken for a rule of this
    // converter.
    ASSERT_EQ(converter->RuleCount(), 3);
    EXPECT_EQ(converter->GetRules()->GetItem(2)->GetValue("Delay").toDouble(), 2.0);
    EXPECT_EQ(converter->ClearRules(), 0);
    EXPECT_EQ(converter->RuleCount(), 0);
    ASSERT_TRUE(converter->Save());
    // After clearing, the store removes every section ending in a number, including the one under
    // the other name. The head section and its description stay.
    EXPECT_EQ(ControllerText(kConvertFile), "[/sub/cfg/do2ddo]\r\ndescription=keep\r\n\r\n");
}

TEST_F(V730Rules, AListThatCannotLoadRaisesItsErrorAndIsNeverStored)
{
    PutControllerText(kConvertFile, "[/sub/cfg/do2ddo/1]\r\nDOOn=a\r\n");
    auto converter = NewObject<TV730DO2DDOSubSystem>("do2ddo");
    const QString denied = "Доступ запрещён";
    const std::function<void()> operations[] = {
        [&] { converter->RuleCount(); },
        [&] { converter->ClearRules(); },
        [&] { converter->AddRule(); },
    };
    for (const auto& operation : operations) {
        // The failure is armed anew for each operation. For it to be raised again, the operation
        // has to ask for the file again, so a failed load must leave the list unloaded and not
        // empty.
        controller.FailNext(FakeController::Op::GetFile, EVX730AccessDenied(denied));
        EXPECT_EQ(FailureOf(operation), denied);
    }
    // The save succeeds with nothing sent. Sending an empty list here would wipe the rule on the
    // controller.
    EXPECT_TRUE(converter->Save());
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
    // With no failure pending the file loads at last and still has its one rule, so the failed
    // clear and add left no trace.
    EXPECT_EQ(converter->RuleCount(), 1);
}
