#include "../editors/TagConfigFixture.h"
#include "FormSNMPConfig.h"
#include "FormTagsSelDlg.h"
#include "FrameTagsUnit.h"
#include "QtTestPrinters.h"
#include "SNMPMap.h"
#include "ScriptedDialogPresenter.h"
#include "SettingsPropertyEditors.h"
#include "V730PropertyList.h"
#include "V730SignalMapProperties.h"
#include "WQTagValues.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QColor>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {

// Collected signals of two meters; "dev$3\f\AI" is switched off.
class SNMPConfigTest : public TagConfigTest
{
protected:
    SNMPConfigTest()
    {
        // The first list holds the collected signals and the second the switched-off one. They
        // have to be in place before LoadFromConfig() reads them into the tag list.
        PutTags({"1=dev$3\\e\\AI", "2=dev$3\\i$1\\DI", "3=dev$10\\v\\AI"}, {"4=dev$3\\f\\AI"});
        tags.LoadFromConfig(config, true);
        RegisterSettingsPropertyEditors();
    }

    // The 64 lines of a map whose rows hold the given names.
    static QString lines(const std::map<int, QString>& names)
    {
        QString text;
        // The keys of names are line numbers, not rows: {5, x} gives "5=x", which the map holds in
        // row 4. A number without a name still gets its line, as "6=".
        for (int i = 1; i <= 64; ++i)
            text += QString::number(i) + "=" + (names.count(i) ? names.at(i) : QString()) + "\r\n";
        return text;
    }

    TScriptedDialogPresenter boxes;
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TWQTagInfoList tags;
    TV730PropertyList list;
    // The initialiser calls into list, so list has to stay declared above this member.
    TV730SNMPAddressProperty* property = list.AddNew<TV730SNMPAddressProperty>(
        &config, QStringLiteral("tagsname"), QStringLiteral("Основные"), QStringLiteral("6|Список тегов"), QString());
};

} // namespace

TEST_F(SNMPConfigTest, LoadingTakesTheFirstLineOfEachKeyFromOneTo64)
{
    TSNMPMap map(tags);
    // Of these ten lines five are taken: 5, 7, 8, 9 and 64. 65 and 0 are out of range, x is no
    // number, 12 has no name, and the second 5 comes too late.
    map.Load("65=dev$3\\e\\AI\r\n0=dev$3\\e\\AI\r\nx=dev$3\\e\\AI\r\n12=\r\n5=dev$3\\e\\AI\r\n"
             "5=dev$10\\v\\AI\r\n64=dev$10\\v\\AI\r\n7=dev$3\\f\\AI\r\n8=dev$77\\q\\AI\r\n 9=dev$3\\i$1\\DI\r\n");
    EXPECT_EQ(map.Row(4).Name, "dev$3\\e\\AI");
    ASSERT_NE(map.Row(4).Record, nullptr);
    EXPECT_EQ(map.Row(4).Record->TagID, 1);
    EXPECT_EQ(map.Row(63).Name, "dev$10\\v\\AI");
    EXPECT_TRUE(map.Row(11).Name.isEmpty());
    // Rows 0 to 3 are where a badly parsed key such as 0 or x could have ended up.
    for (int row : {0, 1, 2, 3})
        EXPECT_TRUE(map.Row(row).Name.isEmpty()) << row;
    // A switched-off or unknown signal keeps its line, without a record.
    EXPECT_EQ(map.Row(6).Name, "dev$3\\f\\AI");
    EXPECT_EQ(map.Row(6).Record, nullptr);
    EXPECT_EQ(map.DisplayText(6), "dev$3\\f\\AI");
    EXPECT_EQ(map.Row(7).Name, "dev$77\\q\\AI");
    // " 9" is a number too.
    EXPECT_EQ(map.Row(8).Name, "dev$3\\i$1\\DI");
    // Rows without a record count as well: 7 and 8 are among the five.
    EXPECT_EQ(map.Count(), 5);
    // Storing goes by the name and not by the record, so a signal that is switched off or unknown
    // at the moment is not lost from the map by a save.
    EXPECT_EQ(map.StoreText(), lines({{5, "dev$3\\e\\AI"},
                                      {7, "dev$3\\f\\AI"},
                                      {8, "dev$77\\q\\AI"},
                                      {9, "dev$3\\i$1\\DI"},
                                      {64, "dev$10\\v\\AI"}}));
    // With a record the row shows the device caption and the signal's description; without one, as
    // in row 6 above, the bare name.
    EXPECT_EQ(map.DisplayText(4), map.Row(4).Record->DeviceCaption() + "." + TagInfoDescription(*map.Row(4).Record));

    // An untouched empty map writes 64 keys with nothing after "=".
    map.Load("");
    EXPECT_EQ(map.StoreText(), lines({}));
    EXPECT_TRUE(map.UsedNames().empty());
}

TEST_F(SNMPConfigTest, UsedSignalsAreMarkedUntilTheirRowIsCleared)
{
    TSNMPMap map(tags);
    TWQTagInfo* energy = tags.FindByName("dev$3\\e\\AI");
    TWQTagInfo* voltage = tags.FindByName("dev$10\\v\\AI");
    map.Load("5=dev$3\\e\\AI\r\n");
    // The second argument is the row to leave out of the search. The signal sits in row 4, so it
    // is used elsewhere as seen from row 0 but not from row 4.
    EXPECT_TRUE(map.UsedElsewhere(*energy, 0));
    EXPECT_FALSE(map.UsedElsewhere(*energy, 4)) << "the focused row's own signal";
    EXPECT_FALSE(map.UsedElsewhere(*voltage, 0));
    // The same signal in a second row: clearing one keeps the other's mark.
    map.SetSignal(9, energy);
    map.Clear(4);
    EXPECT_TRUE(map.UsedElsewhere(*energy, 0));
    // Putting another signal over an occupied row releases the old one. Row 9 was the last to hold
    // the first signal, so its mark goes.
    map.SetSignal(9, voltage);
    EXPECT_FALSE(map.UsedElsewhere(*energy, 0));
    EXPECT_TRUE(map.UsedElsewhere(*voltage, 0));
    map.Clear(9);
    // Clearing a row that is already empty must change nothing, in particular not take away a mark
    // a second time.
    map.Clear(9);
    EXPECT_TRUE(map.UsedNames().empty());
}

TEST_F(SNMPConfigTest, TheDialogOpensFromItsPropertyAndWritesAll64Lines)
{
    property->SetInitialText("1=dev$3\\e\\AI\r\n2=dev$3\\f\\AI\r\n");
    // The answer only runs inside property->Edit() below, so it has to be set up before that call.
    boxes.AnswerNextDialog([this](QDialog& dialog) {
        auto& snmp = dynamic_cast<TfrmSNMPConfig&>(dialog);
        snmp.show();
        EXPECT_EQ(snmp.windowTitle(), "Конфигурация SNMP");
        TSNMPMapModel& model = snmp.Model();
        EXPECT_EQ(model.rowCount(), 64);
        EXPECT_EQ(model.index(63, TSNMPMapModel::colReg).data().toInt(), 64);
        EXPECT_FALSE(model.index(0, TSNMPMapModel::colSignalName).data(Qt::DecorationRole).isNull());
        EXPECT_EQ(model.index(0, TSNMPMapModel::colSignalId).data().toInt(), 1);
        EXPECT_TRUE(snmp.tlRegMap()->isColumnHidden(TSNMPMapModel::colSignalId));
        // The switched-off signal's row: the bare name in the no-data colour.
        EXPECT_EQ(model.index(1, TSNMPMapModel::colSignalName).data().toString(), "dev$3\\f\\AI");
        // The expected colour is asked from the same function that colours tags, so a change of
        // palette does not break the test.
        const TRGBColor noData = GetTagStateColor(3, {});
        EXPECT_EQ(model.index(1, TSNMPMapModel::colSignalName).data(Qt::BackgroundRole).value<QColor>(),
                  QColor(noData.Red, noData.Green, noData.Blue));

        // Row 3's button: the choice marks the signal of row 1, and places
        // the chosen one.
        snmp.tlRegMap()->setCurrentIndex(model.index(2, TSNMPMapModel::colSignalName));
        // Set up before the button is clicked, because the click opens the choice dialog and
        // returns only after it has been answered.
        boxes.AnswerNextDialog([&snmp](QDialog& choiceDialog) {
            auto& choice = dynamic_cast<TfrmTagSelDlg&>(choiceDialog);
            // Both dialogs share one tag list, so a record chosen here is one the map can hold
            // directly.
            EXPECT_EQ(choice.TagList(), &snmp.TagList());
            TframeTags& frame = *choice.Frame();
            // Row 1's signal is marked, the others are not.
            const TRGBColor used = GetTagStateColor(2, {});
            const auto background = [&frame, &choice](const char* name) {
                return frame.Model()->IndexOf(choice.TagList()->FindByName(name)->Node).data(Qt::BackgroundRole);
            };
            EXPECT_EQ(background("dev$3\\e\\AI").value<QColor>(), QColor(used.Red, used.Green, used.Blue));
            EXPECT_NE(background("dev$10\\v\\AI").value<QColor>(), QColor(used.Red, used.Green, used.Blue));
            TWQTagInfo* voltage = choice.TagList()->FindByName("dev$10\\v\\AI");
            const QModelIndex chosen = frame.Model()->IndexOf(voltage->Node);
            frame.tlTags()->setCurrentIndex(chosen);
            choice.OkButton()->click();
            return choice.result();
        });
        QWidget* cell = snmp.tlRegMap()->indexWidget(model.index(2, TSNMPMapModel::colSignalName));
        // ASSERT_NE cannot be used here: it returns without a value, and this lambda has to return
        // the dialog's result. Hence the expectation followed by an if.
        EXPECT_NE(cell, nullptr);
        if (cell)
            cell->findChild<QToolButton*>("btnChoose")->click();
        EXPECT_EQ(model.Map().Row(2).Name, "dev$10\\v\\AI");
        EXPECT_NE(snmp.SelDlg(), nullptr);

        // "Очистить" on the focused row 1 (no selection), then undo.
        snmp.tlRegMap()->selectionModel()->clear();
        snmp.tlRegMap()->setCurrentIndex(model.index(0, TSNMPMapModel::colReg));
        // Making an index current also selects it, so the selection is dropped once more.
        // clearSelection() keeps the current index, which leaves a focused row with nothing
        // selected.
        snmp.tlRegMap()->selectionModel()->clearSelection();
        snmp.Action("mnuClear")->trigger();
        EXPECT_TRUE(model.Map().Row(0).Name.isEmpty());
        snmp.Action("mnuUndo")->trigger();
        EXPECT_EQ(model.Map().Row(0).Name, "dev$3\\e\\AI");
        // Undo goes back further than the last step: row 2, filled through the choice dialog
        // before the clearing, is empty again too.
        EXPECT_TRUE(model.Map().Row(2).Name.isEmpty());
        snmp.tlRegMap()->setCurrentIndex(model.index(4, TSNMPMapModel::colSignalName));
        model.SetSignal(4, snmp.TagList().FindByName("dev$3\\i$1\\DI"));
        // Sends the button box's own signal, which takes the same way as pressing OK.
        emit snmp.findChild<QDialogButtonBox*>()->accepted();
        return snmp.result();
    });
    property->Edit(nullptr);
    EXPECT_EQ(property->Text(), lines({{1, "dev$3\\e\\AI"}, {2, "dev$3\\f\\AI"}, {5, "dev$3\\i$1\\DI"}}));
}

TEST_F(SNMPConfigTest, TheMapModelPassesTheTester)
{
    TSNMPMapModel model(tags);
    // In Fatal mode the first breach of the model rules ends the run. The tester is attached
    // before the commands, so it follows the signals of each of them.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Load("3=dev$3\\e\\AI\r\n");
    model.SetSignal(5, tags.FindByName("dev$10\\v\\AI"));
    // Row 3 is empty at this point, as key 3 was loaded into row 2; clearing an empty row is
    // covered this way.
    model.Clear(3);
    model.ClearAll();
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Сигнал");
    // Column 1 holds the signal and can be edited; column 0 holds the line number and cannot.
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}
