#include "../TagConfigFixture.h"

#include "FloatFormat.h"
#include "QtTestPrinters.h"
#include "TagListEditor.h"
#include "V730Exception.h"
#include "V730Rules.h"
#include "V730SubSystems.h"
#include "V730TagList.h"
#include "WQTagInfoCache.h"
#include "WQTagValues.h"

#include <QAbstractItemModelTester>
#include <QFile>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

const QString kBar = QString(QChar(TTagListEditor::kOperandSeparator));

// Two devices with measures, discrete inputs and outputs and double
// signals, and the calculation, logic and conversion subsystems.
class TagListEditorTest : public TagConfigTest
{
protected:
    TagListEditorTest()
    {
        PutController("/usr/moravel/cfg/sub/list.ini", "");
        PutController("/usr/moravel/cfg/sub/raroze.ini", "[/sub/cfg/raroze]\r\n");
        PutController("/usr/moravel/cfg/sub/zirured.ini", "[/sub/cfg/zirured]\r\n");
        PutTags({"1=dev$3\\i$1\\AI", "2=dev$3\\i$2\\AI", "3=dev$3\\i$1\\DI", "4=dev$3\\i$2\\DI",
                 "5=dev$3\\o$1\\DO", "6=dev$3\\o$2\\DO", "7=dev$3\\i$3\\DDI", "8=dev$10\\o$1\\DDO",
                 "9=dev$3\\i$5\\DDI", "10=dev$3\\i$6\\DDI", "11=dev$10\\i$1\\DI"},
                {"12=dev$3\\i$9\\AI"});
        PutExtInfo("[/Tags/ExtInfo/1]\r\nName=Ток\r\n[/Tags/ExtInfo/2]\r\nName=Напряжение\r\n"
                   "[/Tags/ExtInfo/3]\r\nName=Дверь\r\n[/Tags/ExtInfo/4]\r\nName=Окно\r\n"
                   "[/Tags/ExtInfo/11]\r\nName=Питание\r\n");
    }

    TTagListEditor& open(int mode)
    {
        editor = std::make_unique<TTagListEditor>(config, model, mode);
        editor->ShowError = [this](const QString& text) { errors << text; };
        editor->ShowLoadError = [this](std::exception& error, const QString& context) {
            errors << context + " " + QString::fromUtf8(error.what());
        };
        editor->ChooseTag = [this](TWQTagInfo& record, const std::function<bool(TWQTagInfo&)>& filter) {
            offered.clear();
            // The dialog's own list: the switched-on signals, unticked.
            TWQTagInfoList all;
            LoadSharedTagInfo(all, config, true);
            for (int i = 0; i < all.Count(); ++i) {
                if (filter(*all.GetItem(i)))
                    offered << all.GetItem(i)->TagID;
            }
            preselected = record.TagID;
            if (answer == 0)
                return false;
            record.TagID = answer;
            return true;
        };
        // Every case goes on from the loaded rows: without them it ends here,
        // with the load's message, instead of crashing on a missing row.
        if (!editor->LoadFromConfig(false))
            throw std::runtime_error("load failed: " + errors.join(u'\n').toStdString());
        return *editor;
    }

    TTagTreeNode& row(int tagId)
    {
        TWQTagInfo* record = editor->Records().FindByID(tagId);
        if (!record || !record->Node)
            throw std::runtime_error("no row of signal " + std::to_string(tagId));
        return *record->Node;
    }
    QString cell(int tagId, int column) { return model.Value(row(tagId), column).toString(); }
    bool edit(int tagId, int column, const QString& value)
    {
        return model.setData(model.IndexOf(&row(tagId), column), value, Qt::EditRole);
    }

    // The rules as read back by a fresh root: "name|name...".
    QStringList readBack(const QString& subsystem, const QStringList& properties)
    {
        TV730Config fresh;
        auto* list = dynamic_cast<TV730SubSystemList*>(fresh.GetSubSystems());
        TV730CustomSubSystem* node = list ? list->FindByName(subsystem) : nullptr;
        if (!node)
            return {"missing"};
        TV730DynList* rules = nullptr;
        if (auto* calc = dynamic_cast<TV730CalcSubSystem*>(node))
            rules = calc->GetCalcList();
        else if (auto* logic = dynamic_cast<TV730LogicSubSystem*>(node))
            rules = logic->GetLogicList();
        else if (auto* convert = dynamic_cast<TV730DoubleTagConvertSubSystem*>(node))
            rules = convert->GetRules();
        QStringList lines;
        for (int i = 0; rules && i < rules->GetCount(); ++i) {
            QStringList values;
            for (const QString& property : properties)
                values << rules->GetItem(i)->GetValue(property).toString();
            lines << values.join(u'|');
        }
        return lines;
    }

    TTagTreeModel model{false, true, false};
    std::unique_ptr<TTagListEditor> editor;
    QStringList errors;
    QList<int> offered;
    int preselected = -1;
    int answer = 0;
};

} // namespace

TEST_F(TagListEditorTest, ColumnSetsOfBothModes)
{
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    EXPECT_EQ(calc.Caption(), "Параметры расчета");
    QStringList captions;
    for (const auto& column : calc.Columns())
        captions << QStringLiteral("%1:%2:%3").arg(column.Caption).arg(column.Width).arg(column.Hidden);
    EXPECT_EQ(captions, QStringList({"Функция:50:0", ":0:1", "Операнды:-1:0", "A:30:0", "B:30:0"}));
    EXPECT_EQ(TTagListEditor::FunctionCodes(), QStringList({"", "0", "1001", "1004", "1002", "1005", "1003", "1006"}));
    EXPECT_EQ(TTagListEditor::FunctionText("1006"), "Двойной ДВ");
    EXPECT_EQ(TTagListEditor::ConversionCodes(), QStringList({"", "2001", "2002", "2003", "2004"}));
    EXPECT_EQ(TTagListEditor::ConversionText("2002"), "1xDDO->2xDO ");
    // Only switched-on signals are shown in calculation mode.
    EXPECT_EQ(calc.Records().FindByID(12)->Node, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    editor.reset();
    TTagTreeModel listModel(false, true, false);
    TTagListEditor list(config, listModel, TTagListEditor::kTagListMode);
    ASSERT_TRUE(list.LoadFromConfig(false));
    EXPECT_EQ(list.Caption(), "Список тегов");
    captions.clear();
    for (const auto& column : list.Columns())
        captions << column.Caption;
    EXPECT_EQ(captions, QStringList({"Тип преобразования", "", "On - связанный сигнал", "", "Off - связанный сигнал",
                                     "Задержка, сек"}));
    EXPECT_NE(list.Records().FindByID(12)->Node, nullptr);
    EXPECT_TRUE(listModel.CheckBoxes());
}

TEST_F(TagListEditorTest, FormulasFollowTheFunctionAndTheOperands)
{
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    const struct
    {
        const char* name;
        QString function;
        QString operands;
        QString a;
        QString b;
        QString formula;
    } cases[] = {
        {"plain", "0", "1", "1", "0", "= [Ток]"},
        {"factor and negative addend", "0", "1", "3", "-0,5", "= 3 * [Ток] - 0,5"},
        {"empty factor", "0", "1", "", "-2.5", "= [Ток] - 2.5"},
        {"positive addend", "0", "1", " 2 ", "4", "= 2 * [Ток] + 4"},
        {"unknown X", "0", "", "1", "0", "= [?X?]"},
        {"or", "1001", "3" + kBar + "4", "", "", "= [Дверь] ИЛИ [Окно]"},
        {"not and", "1005", "3" + kBar + "4", "", "", "= НЕ([Дверь] И [Окно])"},
        {"double", "1006", "3" + kBar + "4", "", "", "= {[Дверь]\u2022[Окно]}"},
        {"Y missing", "1002", "3", "", "", "= [Дверь] И [?Y?]"},
        {"other device", "1003", "3" + kBar + "11", "", "", "= [Дверь] <> [Счетчик 10.Питание]"},
        {"no function", "", "3", "", "", ""},
    };
    TTagTreeNode& node = row(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.SetValue(node, calc.colFunction, c.function);
        model.SetValue(node, calc.colOperands, c.operands);
        model.SetValue(node, calc.colA, c.a);
        model.SetValue(node, calc.colB, c.b);
        calc.UpdateFormula(node);
        EXPECT_EQ(cell(2, calc.colFormula), c.formula);
    }
}

TEST_F(TagListEditorTest, FunctionEditsNormaliseTheRowAndPermissionsFollow)
{
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    model.SetValue(row(2), calc.colOperands, "3" + kBar + "4");
    EXPECT_FALSE(calc.CanEdit(row(2), calc.colFormula));
    ASSERT_TRUE(edit(2, calc.colFunction, "1001"));
    EXPECT_TRUE(calc.Modified());
    EXPECT_FALSE(calc.CanEdit(row(2), calc.colA));
    EXPECT_TRUE(calc.CanEdit(row(2), calc.colFormula));
    EXPECT_EQ(cell(2, calc.colFormula), "= [Дверь] ИЛИ [Окно]");
    // A logic row switched to AX + B drops Y and gets A 1, B 0.
    ASSERT_TRUE(edit(2, calc.colFunction, "0"));
    EXPECT_EQ(cell(2, calc.colOperands), "3");
    EXPECT_EQ(cell(2, calc.colA), "1");
    EXPECT_EQ(cell(2, calc.colB), "0");
    EXPECT_TRUE(calc.CanEdit(row(2), calc.colA));
    ASSERT_TRUE(edit(2, calc.colB, "-1"));
    EXPECT_EQ(cell(2, calc.colFormula), "= [Дверь] - 1");
    ASSERT_TRUE(edit(2, calc.colFunction, "1004"));
    EXPECT_EQ(cell(2, calc.colA), "");
    ASSERT_TRUE(edit(2, calc.colFunction, ""));
    EXPECT_EQ(cell(2, calc.colOperands), "");
    EXPECT_EQ(cell(2, calc.colFormula), "");
    // Unset formulas are drawn in the warning colour.
    model.SetValue(row(2), calc.colFunction, "0");
    calc.UpdateFormula(row(2));
    EXPECT_EQ(model.CellStyle(row(2), calc.colFormula).Background, QColor(255, 255, 128));
}

TEST_F(TagListEditorTest, OperandChoiceOffersTheSwitchedOnSignalsAndRefusesTheRowItself)
{
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    answer = 3;
    // No function: the buttons do nothing.
    EXPECT_FALSE(calc.ChooseOperand(row(2), 0));
    model.SetValue(row(2), calc.colFunction, "0");
    EXPECT_FALSE(calc.ChooseOperand(row(2), 1));
    ASSERT_TRUE(calc.ChooseOperand(row(2), 0));
    EXPECT_EQ(cell(2, calc.colOperands), "3");
    // Only switched-on signals are offered.
    EXPECT_TRUE(offered.contains(1));
    EXPECT_FALSE(offered.contains(12));
    model.SetValue(row(2), calc.colFunction, "1002");
    answer = 4;
    ASSERT_TRUE(calc.ChooseOperand(row(2), 1));
    EXPECT_EQ(cell(2, calc.colOperands), "3" + kBar + "4");
    answer = 2;
    EXPECT_FALSE(calc.ChooseOperand(row(2), 0));
    EXPECT_EQ(preselected, 3);
    EXPECT_EQ(errors, QStringList({"Недопустимый операнд"}));
    EXPECT_EQ(cell(2, calc.colOperands), "3" + kBar + "4");

    // A user signal deleted in the window is gone at the next write: it is
    // no operand, though the configuration still has it switched on.
    TTagTreeNode* user = calc.AddUserSignal(&row(1), kTagTypeAI);
    ASSERT_NE(user, nullptr);
    calc.WriteToConfig();
    TWQTagInfo* created = nullptr;
    for (int i = 0; i < calc.Records().Count(); ++i) {
        if (calc.Records().GetItem(i)->FullName.contains("user$"))
            created = calc.Records().GetItem(i);
    }
    ASSERT_NE(created, nullptr);
    ASSERT_NE(created->Node, nullptr);
    const int createdId = created->TagID;
    answer = 0;
    calc.ChooseOperand(row(2), 0);
    EXPECT_TRUE(offered.contains(createdId));
    calc.DeleteUserSignal(created->Node);
    calc.ChooseOperand(row(2), 0);
    EXPECT_FALSE(offered.contains(createdId));
}

TEST_F(TagListEditorTest, CalculationRulesAreWrittenAndReadBack)
{
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    ASSERT_TRUE(edit(2, calc.colFunction, "0"));
    model.SetValue(row(2), calc.colOperands, "1");
    ASSERT_TRUE(edit(2, calc.colA, "3"));
    ASSERT_TRUE(edit(2, calc.colB, "-0,5"));
    EXPECT_EQ(cell(2, calc.colFormula), "= 3 * [Ток] - 0,5");
    ASSERT_TRUE(edit(4, calc.colFunction, "1001"));
    model.SetValue(row(4), calc.colOperands, "3" + kBar + "11");
    calc.UpdateFormula(row(4));
    calc.WriteToConfig();
    EXPECT_FALSE(calc.Modified());
    EXPECT_EQ(readBack("raroze", {"DstTag", "SrcTag", "Type", "Koef", "Koef_b"}),
              QStringList({"dev$3\\i$2\\AI|dev$3\\i$1\\AI|0|3|-0.5"}));
    EXPECT_EQ(readBack("zirured", {"DstTag", "SrcTag1", "SrcTag2", "Type"}),
              QStringList({"dev$3\\i$2\\DI|dev$3\\i$1\\DI|dev$10\\i$1\\DI|1"}));

    // A fresh window shows them again; dropping the function deletes the rule.
    config.Reset();
    TTagListEditor& again = open(TTagListEditor::kCalcMode);
    EXPECT_EQ(cell(2, again.colFormula), "= 3 * [Ток] - 0,5");
    EXPECT_EQ(cell(4, again.colFunction), "1001");
    ASSERT_TRUE(edit(2, again.colFunction, ""));
    again.WriteToConfig();
    EXPECT_EQ(readBack("raroze", {"DstTag"}), QStringList());
    EXPECT_EQ(readBack("zirured", {"DstTag"}), QStringList({"dev$3\\i$2\\DI"}));
}

TEST_F(TagListEditorTest, AMissingOperandStopsTheWriteBeforeAnythingIsStored)
{
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    TTagTreeNode* focused = nullptr;
    calc.FocusCell = [&](TTagTreeNode* node, int) { focused = node; };
    ASSERT_TRUE(edit(2, calc.colFunction, "0"));
    const int sends = controller.CallCount(FakeController::Op::SendFile);
    try {
        calc.WriteToConfig();
        FAIL() << "no error";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Заданы не все операнды");
    }
    EXPECT_EQ(focused, &row(2));
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sends);
    EXPECT_EQ(readBack("raroze", {"DstTag"}), QStringList());
}

// A rule whose subsystem the configuration lacks would be lost: the write is
// refused before anything is stored, naming what is missing, with the row
// focused. Rows without a function or conversion still write.
TEST_F(TagListEditorTest, WithoutRuleSubsystemsNothingIsStoredOrReported)
{
    QFile::remove(controller.LocalPath("/usr/moravel/cfg/sub/raroze.ini"));
    QFile::remove(controller.LocalPath("/usr/moravel/cfg/sub/zirured.ini"));
    // An entry of a type that converts nothing stands in for the conversion.
    PutController("/usr/moravel/cfg/sub/list.ini", "[/sub/list/di2ddi]\r\ntype=3\r\n");
    const struct
    {
        const char* name;
        int mode;
        int row;
        std::function<void(TTagListEditor&)> set;
        const char* message;
    } cases[] = {
        {"calculation", TTagListEditor::kCalcMode, 2,
         [this](TTagListEditor& calc) {
             ASSERT_TRUE(edit(2, calc.colFunction, "0"));
             model.SetValue(row(2), calc.colOperands, "1");
             calc.UpdateFormula(row(2));
         },
         "Нет подсистемы расчета сигналов \"raroze\": функция \"AX + B\" не может быть записана"},
        {"logic", TTagListEditor::kCalcMode, 4,
         [this](TTagListEditor& calc) {
             ASSERT_TRUE(edit(4, calc.colFunction, "1005"));
             model.SetValue(row(4), calc.colOperands, "3" + kBar + "11");
             calc.UpdateFormula(row(4));
         },
         "Нет подсистемы логического вывода \"zirured\": функция \"НЕ(X И Y)\" не может быть записана"},
        {"conversion", TTagListEditor::kTagListMode, 9,
         [this](TTagListEditor& list) {
             ASSERT_TRUE(edit(9, list.colConversion, "2003"));
             model.SetValue(row(9), list.colOnId, "3");
             model.SetValue(row(9), list.colOffId, "4");
         },
         "Нет подсистемы преобразования \"di2ddi\": преобразование \"2xDI->1xDDI\" не может быть записано"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.Reset();
        TTagListEditor& editor = open(c.mode);
        TTagTreeNode* focused = nullptr;
        int focusedColumn = -1;
        editor.FocusCell = [&](TTagTreeNode* node, int column) {
            focused = node;
            focusedColumn = column;
        };
        // A description edit, which a write would store.
        ASSERT_TRUE(edit(1, TTagTreeModel::colSignal, c.name));
        c.set(editor);
        const int sends = controller.CallCount(FakeController::Op::SendFile);
        try {
            editor.WriteToConfig();
            FAIL() << "no error";
        } catch (const EVX730Excetion& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(focused, &row(c.row));
        EXPECT_EQ(focusedColumn, c.mode == TTagListEditor::kCalcMode ? editor.colFunction : editor.colConversion);
        EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sends);
        EXPECT_TRUE(errors.isEmpty());
    }
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/sub/raroze.ini"));
    EXPECT_EQ(TV730Config().GetTagList()->GetExtInfo()->GetName(1), "Ток");

    // Without a function or conversion the same window writes.
    config.Reset();
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    ASSERT_TRUE(edit(1, TTagTreeModel::colSignal, "Ток 1"));
    EXPECT_NO_THROW(calc.WriteToConfig());
    EXPECT_EQ(TV730Config().GetTagList()->GetExtInfo()->GetName(1), "Ток 1");
}

TEST_F(TagListEditorTest, PairConversionsAreRebuiltInTagTextOrder)
{
    PutController("/usr/moravel/cfg/sub/di2ddi.ini",
                  "[/sub/cfg/di2ddi/1]\r\nDIOn=dev$3\\i$1\\DI\r\nDIOff=dev$3\\i$2\\DI\r\nDDI=dev$3\\i$3\\DDI\r\n"
                  "Delay=0.5\r\n"
                  "[/sub/cfg/di2ddi/2]\r\nDIOn=dev$3\\i$1\\DI\r\nDIOff=dev$3\\i$2\\DI\r\nDDI=dev$3\\i$1\\AI\r\n");
    TTagListEditor& list = open(TTagListEditor::kTagListMode);
    EXPECT_EQ(cell(7, list.colConversion), "2003");
    EXPECT_EQ(cell(7, list.colOn), "Дверь");
    EXPECT_EQ(cell(7, list.colOffId), "4");
    EXPECT_EQ(cell(7, list.colDelay), FloatToDisplayText(0.5));
    // Empty conversion cells of double signals are marked.
    EXPECT_EQ(model.CellStyle(row(9), list.colConversion).Background, QColor(255, 255, 128));
    EXPECT_FALSE(model.CellStyle(row(1), list.colConversion).Background.isValid());
    EXPECT_FALSE(list.CanEdit(row(1), list.colConversion));
    EXPECT_FALSE(list.CanEdit(row(8), list.colDelay));

    for (int id : {9, 10}) {
        ASSERT_TRUE(edit(id, list.colConversion, "2003"));
        model.SetValue(row(id), list.colOnId, "3");
        model.SetValue(row(id), list.colOffId, "4");
    }
    ASSERT_TRUE(edit(10, list.colDelay, "2,5"));
    // The type does not fit the code: stored nowhere.
    ASSERT_TRUE(edit(7, list.colConversion, "2001"));
    // On/Off choice offers DO signals on a DDO row.
    answer = 5;
    ASSERT_TRUE(list.ChooseOnOff(row(8), true));
    EXPECT_TRUE(offered.contains(5));
    EXPECT_FALSE(offered.contains(3));
    EXPECT_EQ(cell(8, list.colOnId), "5");
    ASSERT_TRUE(edit(8, list.colConversion, "2002"));
    list.WriteToConfig();

    EXPECT_EQ(readBack("di2ddi", {"DDI", "DIOn", "DIOff", "Delay"}),
              QStringList({"dev$3\\i$6\\DDI|dev$3\\i$1\\DI|dev$3\\i$2\\DI|2.5",
                           "dev$3\\i$5\\DDI|dev$3\\i$1\\DI|dev$3\\i$2\\DI|0.1"}));
    EXPECT_EQ(readBack("do2ddo", {"DDO"}), QStringList());
    EXPECT_EQ(readBack("ddo2do", {"DDO", "DOOn", "DOOff", "Delay"}),
              QStringList({"dev$10\\o$1\\DDO|dev$3\\o$1\\DO||"}));
}

TEST_F(TagListEditorTest, DefaultValueChoicesAndKeys)
{
    const auto texts = [](int type) {
        QStringList items;
        for (const auto& item : TTagListEditor::DefaultValueChoices(type))
            items << item.Value + "=" + item.Text;
        return items;
    };
    EXPECT_EQ(texts(kTagTypeDI), QStringList({"0=Выкл", "1=Вкл"}));
    EXPECT_EQ(texts(kTagTypeDO), QStringList({"0=Выкл", "1=Вкл"}));
    EXPECT_EQ(texts(kTagTypeDDI), QStringList({"0=>>", "1=Выкл", "2=Вкл"}));
    EXPECT_EQ(texts(kTagTypeDDO), QStringList({"1=Выкл", "2=Вкл"}));
    EXPECT_EQ(texts(kTagTypeAI), QStringList());
    EXPECT_TRUE(TTagListEditor::AcceptsDefaultValueKey(Qt::Key_5, "5"));
    EXPECT_TRUE(TTagListEditor::AcceptsDefaultValueKey(Qt::Key_Comma, ","));
    EXPECT_TRUE(TTagListEditor::AcceptsDefaultValueKey(Qt::Key_Backspace, ""));
    EXPECT_FALSE(TTagListEditor::AcceptsDefaultValueKey(Qt::Key_Minus, "-"));
    EXPECT_FALSE(TTagListEditor::AcceptsDefaultValueKey(Qt::Key_A, "a"));
}

TEST_F(TagListEditorTest, EditsAndTicksAreStoredAndMarkTheWindowModified)
{
    TTagListEditor& list = open(TTagListEditor::kTagListMode);
    EXPECT_FALSE(list.Modified());
    ASSERT_TRUE(model.setData(model.IndexOf(&row(1), TTagTreeModel::colSignal), "Ток фазы", Qt::EditRole));
    EXPECT_TRUE(list.Modified());
    ASSERT_TRUE(model.setData(model.IndexOf(&row(3), TTagTreeModel::colDefValue), "1", Qt::EditRole));
    model.ToggleCheck(model.IndexOf(&row(12)));
    list.WriteToConfig();
    EXPECT_FALSE(list.Modified());
    TV730Config fresh;
    TV730TagList* tags = fresh.GetTagList();
    EXPECT_TRUE(tags->FindByNumber(12)->GetEnabled());
    EXPECT_EQ(tags->GetExtInfo()->GetName(1), "Ток фазы");
    EXPECT_EQ(tags->GetExtInfo()->GetVal(3), "1");
}

TEST_F(TagListEditorTest, UserSignalsAreAddedDeletedAndCreatedOnce)
{
    TTagListEditor& list = open(TTagListEditor::kTagListMode);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(list.CanAdd(model.Root()));
    EXPECT_TRUE(list.CanAdd(&row(1)));
    TTagTreeNode* opened = nullptr;
    list.EditDescription = [&](TTagTreeNode* node) { opened = node; };

    // Added and deleted again: no trace.
    TTagTreeNode* gone = list.AddUserSignal(&row(1), kTagTypeAO);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->Parent->NodeId, "dev$3\\G1");
    EXPECT_TRUE(list.CanDelete(gone));
    list.DeleteUserSignal(gone);

    TTagTreeNode* added = list.AddUserSignal(&row(3), kTagTypeDO);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(opened, added);
    EXPECT_EQ(added->NodeId, "dev$3\\user$%d\\DO");
    EXPECT_EQ(added->Record->Description, "Пользовательский сигнал");
    EXPECT_EQ(added->Parent->NodeId, "dev$3\\G3");
    ASSERT_TRUE(model.setData(model.IndexOf(added, TTagTreeModel::colSignal), "Свой выход", Qt::EditRole));

    controller.RefuseNext(FakeController::Op::SendFile, 1);
    try {
        list.WriteToConfig();
        FAIL() << "no error";
    } catch (const EVX730Excetion& e) {
        EXPECT_TRUE(e.Message().startsWith("Не удалось записать изменения")) << e.what();
    }
    EXPECT_TRUE(list.Modified());
    // Taken in under the final names: a second write creates none again.
    list.WriteToConfig();
    TV730Config fresh;
    TV730TagList* tags = fresh.GetTagList();
    QStringList user;
    for (int i = 0; i < tags->GetCount(); ++i) {
        if (tags->GetTag(i)->Name().contains("user$"))
            user << tags->GetTag(i)->Name();
    }
    ASSERT_EQ(user.size(), 3) << user.join(", ").toStdString();
    EXPECT_TRUE(user[0].endsWith("\\DO"));
    EXPECT_TRUE(user[1].endsWith("\\CMD"));
    EXPECT_TRUE(user[2].endsWith("\\CNT"));
    TWQTagInfo* shown = list.Records().FindByName(user[0]);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->Node, nullptr);
    EXPECT_NE(list.Records().FindByName(user[1]), nullptr);
    EXPECT_EQ(tags->GetExtInfo()->GetName(tags->FindTag(user[0])->Number()), "Свой выход");
}

TEST_F(TagListEditorTest, HostCellsOutliveFilterRebuildsAndAreWrittenWhileHidden)
{
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    ASSERT_TRUE(edit(2, calc.colFunction, "0"));
    model.SetValue(row(2), calc.colOperands, "1");
    ASSERT_TRUE(edit(2, calc.colA, "3"));
    ASSERT_TRUE(edit(2, calc.colB, "-0,5"));
    ASSERT_TRUE(edit(4, calc.colFunction, "1001"));
    model.SetValue(row(4), calc.colOperands, "3" + kBar + "11");
    calc.UpdateFormula(row(4));

    // The filter hides the edited rows: written all the same.
    model.SetFilterText("Ток");
    model.BuildTree(&calc.Records());
    ASSERT_EQ(calc.Records().FindByID(2)->Node, nullptr);
    ASSERT_EQ(calc.Records().FindByID(4)->Node, nullptr);
    calc.WriteToConfig();
    EXPECT_EQ(readBack("raroze", {"DstTag", "SrcTag", "Type", "Koef", "Koef_b"}),
              QStringList({"dev$3\\i$2\\AI|dev$3\\i$1\\AI|0|3|-0.5"}));
    EXPECT_EQ(readBack("zirured", {"DstTag", "SrcTag1", "SrcTag2", "Type"}),
              QStringList({"dev$3\\i$2\\DI|dev$3\\i$1\\DI|dev$10\\i$1\\DI|1"}));

    // Shown again, the rows still hold what was typed.
    model.SetFilterText({});
    model.BuildTree(&calc.Records());
    EXPECT_EQ(cell(2, calc.colFormula), "= 3 * [Ток] - 0,5");
    EXPECT_EQ(cell(2, calc.colA), "3");
    EXPECT_EQ(cell(4, calc.colFunction), "1001");
}

TEST_F(TagListEditorTest, PairConversionsOfHiddenRowsAreLoadedAndKept)
{
    PutController("/usr/moravel/cfg/sub/di2ddi.ini",
                  "[/sub/cfg/di2ddi/1]\r\nDIOn=dev$3\\i$1\\DI\r\nDIOff=dev$3\\i$2\\DI\r\nDDI=dev$3\\i$3\\DDI\r\n"
                  "Delay=0.5\r\n");
    // Loaded under a filter that hides the double signal.
    model.SetFilterText("Дверь");
    TTagListEditor& list = open(TTagListEditor::kTagListMode);
    ASSERT_EQ(list.Records().FindByID(7)->Node, nullptr);
    list.WriteToConfig();
    EXPECT_EQ(readBack("di2ddi", {"DIOn", "DIOff", "DDI", "Delay"}),
              QStringList({"dev$3\\i$1\\DI|dev$3\\i$2\\DI|dev$3\\i$3\\DDI|0.5"}));
    model.SetFilterText({});
    model.BuildTree(&list.Records());
    EXPECT_EQ(cell(7, list.colDelay), FloatToDisplayText(0.5));
}

// A rule belongs to the signal it computes: switching that signal off hides
// the rule from the window but keeps it; only a rule whose signal is gone
// goes with the write.
TEST_F(TagListEditorTest, RulesOfSwitchedOffSignalsOutliveAWriteAndRulesOfMissingOnesGo)
{
    PutTags({"1=dev$3\\i$1\\AI", "2=dev$3\\i$2\\AI", "3=dev$3\\i$1\\DI", "4=dev$3\\i$2\\DI", "11=dev$10\\i$1\\DI"},
            {"12=dev$3\\i$9\\AI", "13=dev$10\\i$2\\DI"});
    PutController("/usr/moravel/cfg/sub/raroze.ini",
                  "[/sub/cfg/raroze]\r\n[/sub/cfg/1/raroze]\r\nRulesCount=2\r\n"
                  "[/sub/cfg/1/raroze/1]\r\nDstTag=dev$3\\i$9\\AI\r\nSrcTag=dev$3\\i$1\\AI\r\nType=0\r\nKoef=2\r\n"
                  "[/sub/cfg/1/raroze/2]\r\nDstTag=dev$3\\i$77\\AI\r\nSrcTag=dev$3\\i$1\\AI\r\nType=0\r\n");
    PutController("/usr/moravel/cfg/sub/zirured.ini",
                  "[/sub/cfg/zirured]\r\n[/sub/cfg/1/zirured/tags]\r\n"
                  "1=dev$10\\i$2\\DI\r\n2=dev$3\\i$1\\DI\r\n3=\r\n4=dev$10\\i$9\\DI\r\n"
                  "[/sub/cfg/1/zirured/rules]\r\n1=2|3|1\r\n4=2|3|1\r\n");
    ASSERT_EQ(readBack("raroze", {"DstTag"}).size(), 2);
    ASSERT_EQ(readBack("zirured", {"DstTag"}).size(), 2);
    TTagListEditor& calc = open(TTagListEditor::kCalcMode);
    EXPECT_EQ(calc.Records().FindByID(12)->Node, nullptr) << "an off signal is no row of the window";

    // An unrelated row is edited and written.
    ASSERT_TRUE(edit(2, calc.colFunction, "0"));
    model.SetValue(row(2), calc.colOperands, "1");
    calc.UpdateFormula(row(2));
    calc.WriteToConfig();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(readBack("raroze", {"DstTag", "SrcTag", "Koef"}),
              QStringList({"dev$3\\i$9\\AI|dev$3\\i$1\\AI|2", "dev$3\\i$2\\AI|dev$3\\i$1\\AI|1"}));
    EXPECT_EQ(readBack("zirured", {"DstTag", "SrcTag1"}), QStringList({"dev$10\\i$2\\DI|dev$3\\i$1\\DI"}));
}
