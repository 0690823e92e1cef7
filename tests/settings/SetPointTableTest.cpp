/*
 * Drives the set-point table from stored INI text to grid rows and back, against a fake
 * controller. LoadTable parses the subsystem's list text into a data set sorted by number, the
 * grid model shows and edits that data set, and Write puts the rows back into the list text and
 * the controller's own file. Export and import take the same rows through a file that also carries
 * readable signal names. Message boxes are answered by a scripted presenter, so an answer has to
 * be queued before the call that asks, and the recorded boxes add up over a whole test.
 */
#include "SetPointFixture.h"

#include "GlobalGuard.h"
#include "Globalv.h"
#include "ScriptedDialogPresenter.h"
#include "SetPointTable.h"
#include "TagSetModel.h"
#include "TagSetTable.h"
#include "V730MemIni.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>

#include <string_view>

namespace {

// Joins a table, its grid model and the set-point logic over the configuration of the base
// fixture. The model and the logic are built from the table, so it has to stay declared before
// them.
class SetPointTableTest : public SetPointFixture
{
protected:
    // The columns must exist before a test asks for the grid column of a field, as shown() and the
    // edits through the model do.
    SetPointTableTest() { TSetPointTable::BuildColumns(table); }

    // Reads the field's values straight from the data set, top to bottom, so a comparison checks
    // both the stored values and the sort order.
    QStringList column(const QString& field)
    {
        QStringList values;
        const TTagSetDataSet& data = table.GetDataSet();
        for (int row = 0; row < data.RecordCount(); ++row)
            values << data.Value(row, data.FieldIndex(field)).toString();
        return values;
    }
    // Goes through the model's display role, so it gives the text the user sees, which can differ
    // from the stored value: a signal path is shown as device and signal name.
    QString shown(int row, const QString& field)
    {
        const int column = table.ColumnOfField(table.GetDataSet().FieldIndex(field));
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }

    // Four rows whose section order differs from their number order: 2, 5, 3 and x load as x, 2,
    // 3, 5. The version section and the section with the Cyrillic name are no rows and have to
    // survive a write. Some keys are left out on purpose of the format, so the rows also cover a
    // missing Max and a missing Tag.
    static constexpr const char* kFour = "[#]\r\nVer=1\r\n[1]\r\nResID=2\r\nCmpF=1\r\nMin=0\r\nMax=10.5\r\n"
                                         "Tag=dev$3\\i$1\\AI\r\n[2]\r\nResID=5\r\nCmpF=2\r\nMin=1\r\n"
                                         "[3]\r\nResID=3\r\nCmpF=3\r\nTag=dev$10\\i$1\\AI\r\n[4]\r\nResID=x\r\n"
                                         "[Мой]\r\nkey=1\r\n";

    TScriptedDialogPresenter dialogs;
    TTagSetTable table;
    TTagSetModel model{table};
    TSetPointTable setPoint{table, &config};
};

} // namespace

TEST_F(SetPointTableTest, ShowsTheRowsByNumberWithTheirSignals)
{
    // Checks the model's signals and indexes while the load below fills it.
    QAbstractItemModelTester tester(&model);
    setList(kFour);
    ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    EXPECT_EQ(column("ResID"), QStringList({"x", "2", "3", "5"})) << "not a number sorts as 0";
    // Row 1 is number 2, whose Tag leads to the description of device 3 and the name of its first
    // measure. Row 0 has no Tag, so the prompt to choose a signal stands in its place.
    EXPECT_EQ(shown(1, "TAGTXT"), "Ввод 1, Ток");
    EXPECT_EQ(shown(0, "TAGTXT"), "< Выберите сигнал !!! >");
    EXPECT_EQ(shown(1, "CmpF_Pickup"), "1 - X >= максимума");
    EXPECT_EQ(shown(1, "TagDescription"), "sp\\i$2");
    EXPECT_EQ(setPoint.ControllerName(), "Подстанция");
    // One above the highest number in the table, 5; the row with x does not raise it.
    EXPECT_EQ(setPoint.NextNumber(), 6);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());

    // Only analog signals are offered.
    ASSERT_TRUE(table.OnFilterTag);
    TWQTagInfo& input = *table.TagList().FindByName("dev$3\\i$1\\DI");
    TWQTagInfo& measure = *table.TagList().FindByName("dev$3\\i$1\\AI");
    EXPECT_FALSE(table.OnFilterTag(input));
    EXPECT_TRUE(table.OnFilterTag(measure));
}

TEST_F(SetPointTableTest, AStoredShorterTableErasesTheSurplusSectionsAndKeepsTheOthers)
{
    setList(kFour);
    ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    TTagSetDataSet& data = table.GetDataSet();
    // The rows load as x, 2, 3, 5. Deleting row 0 leaves 2, 3, 5, and row 2 is then number 5, so 2
    // and 3 remain. They are stored as sections 1 and 2, and the old sections 3 and 4 have to
    // disappear.
    data.MoveTo(0);
    data.Delete();
    data.MoveTo(2);
    data.Delete();
    // "12,5" typed as a limit.
    data.MoveTo(0);
    EXPECT_TRUE(model.setData(model.index(0, table.ColumnOfField(data.FieldIndex("Max"))), "12,5", Qt::EditRole));
    ASSERT_TRUE(setPoint.Write()) << (dialogs.Boxes().isEmpty() ? QString() : dialogs.Boxes().back().Text).toStdString();
    // The stored text is parsed again rather than compared whole, so sections and keys can be
    // checked one by one. The two sections that are no rows keep their place ahead of the
    // rewritten rows.
    TV730IniFile stored;
    LoadMemIniFromText(list(), &stored, true);
    EXPECT_EQ(stored.ReadSections(), QStringList({"#", "Мой", "1", "2"}));
    // The comma typed in Max is stored as a point. Keys beginning with @ hold the readable name
    // next to the value they describe.
    EXPECT_EQ(stored.ReadSectionValues("1"),
              QStringList({"ResID=2", "@ResID=sp\\i$2", "CmpF=1", "Min=0", "Max=12.5",
                           "Tag=dev$3\\i$1\\AI", "@Tag=Ввод 1, Ток"}));
    EXPECT_EQ(stored.ReadString("2", "ResID", ""), "3");
    EXPECT_EQ(stored.ReadString("2", "@Tag", ""), "Ввод 2, Давление");
    // The controller's file has the set points without the annotations.
    TV730IniFile file = controllerIni(kSetPointFile);
    EXPECT_EQ(file.ReadString("/sub/cfg/setpoint/SPMap/1", "Max", ""), "12.5");
    EXPECT_FALSE(file.ValueExists("/sub/cfg/setpoint/SPMap/1", "@Tag"));
    EXPECT_FALSE(file.SectionExists("/sub/cfg/setpoint/SPMap/3"));
}

TEST_F(SetPointTableTest, ANewerTableIsRefusedAndBlocksWrite)
{
    // The version is one above that of the table the other tests load, which is enough for a
    // refusal.
    setList("[#]\r\nVer=2\r\n[1]\r\nResID=1\r\n");
    EXPECT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Refused);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Уставки - Ошибка");
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Редактирование настроек невозможно, так как настройки\r\n"
                                       "сделаны в редакторе более новой версии!\r\n\r\n(обновите конфигуратор)");
    EXPECT_EQ(setPoint.Version(), 2);
    // Taken before Write, so that the equal count afterwards proves that a refused write sends no
    // file. The list text must also stay exactly as it was.
    const int sends = controller.CallCount(FakeController::Op::SendFile);
    EXPECT_FALSE(setPoint.Write());
    EXPECT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, dialogs.Boxes()[0].Text);
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sends);
    EXPECT_EQ(list(), "[#]\r\nVer=2\r\n[1]\r\nResID=1\r\n");
}

TEST_F(SetPointTableTest, WithoutTheSetPointProgramTheUserIsAskedFirst)
{
    // The start file names just the export program, so the set-point program is not found among
    // the started ones.
    put(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/export\r\n");
    setList("[1]\r\nResID=1\r\n");
    // No stops the load before any row enters the table; Yes below loads the same text.
    dialogs.AnswerNextBox(IDNO);
    EXPECT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Declined);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Подсистема уставок в контроллере отсутствует,\r\nсделанные настройки не "
                                       "будут работать.\r\n\r\nПродолжить редактирование? (не рекомендуется)");
    EXPECT_EQ(table.GetDataSet().RecordCount(), 0);
    dialogs.AnswerNextBox(IDYES);
    EXPECT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    EXPECT_EQ(table.GetDataSet().RecordCount(), 1);
    // A local configuration is not asked about.
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    EXPECT_TRUE(setPoint.HasSetPointProgram());
}

TEST_F(SetPointTableTest, AddCopiesTheCurrentRowUnderTheNextNumberUpToTheLimit)
{
    // The rows load as 2, 3, 5, so row 0 is number 2. Add copies its signal, comparison and limit
    // into a new row numbered 5 + 1 = 6, which sorts last.
    setList("[1]\r\nResID=2\r\nCmpF=2\r\nMin=1\r\nTag=dev$3\\i$2\\AI\r\n[2]\r\nResID=5\r\n[3]\r\nResID=3\r\n");
    ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    TTagSetDataSet& data = table.GetDataSet();
    data.MoveTo(0);
    ASSERT_TRUE(setPoint.Add());
    EXPECT_EQ(column("ResID"), QStringList({"2", "3", "5", "6"}));
    EXPECT_EQ(data.Value(3, data.FieldIndex("TAG")).toString(), "dev$3\\i$2\\AI");
    EXPECT_EQ(data.Value(3, data.FieldIndex("Min")).toString(), "1");
    EXPECT_EQ(data.Value(3, data.FieldIndex("CmpF_Pickup")).toString(), "2 - X <= минимума");

    // Typing a number keeps the rows in order.
    data.MoveTo(3);
    // The row numbered 6 becomes 1 and moves from the last place to the first as soon as the edit
    // is taken.
    EXPECT_TRUE(model.setData(model.index(3, table.ColumnOfField(data.FieldIndex("ResID"))), "1", Qt::EditRole));
    EXPECT_EQ(column("ResID"), QStringList({"1", "2", "3", "5"}));
}

TEST_F(SetPointTableTest, TheTableHoldsAtMostFiveHundredRows)
{
    QString text;
    // Both %1 marks are filled by the one argument, so section and number are equal in each row.
    for (int n = 1; n <= TSetPointTable::kMaxRows; ++n)
        text += QStringLiteral("[%1]\r\nResID=%1\r\n").arg(n);
    setList(text);
    ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    // The table is exactly full at 500 rows, so one more is refused with a message and the count
    // stays.
    EXPECT_FALSE(setPoint.Add());
    EXPECT_EQ(table.GetDataSet().RecordCount(), 500);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text,
              "Нельзя добавить уставку, достигнут максимум.\r\n(количество уставок не должно быть более 500)\r\n");

    // Box 0 is the message about the limit, so the question about clearing is box 1. After No the
    // table is kept; after Yes it is empty and numbering starts again at 1.
    dialogs.AnswerNextBox(IDNO);
    EXPECT_FALSE(setPoint.ClearAll());
    EXPECT_EQ(dialogs.Boxes()[1].Caption, "Уставки - Очистить");
    dialogs.AnswerNextBox(IDYES);
    EXPECT_TRUE(setPoint.ClearAll());
    EXPECT_EQ(table.GetDataSet().RecordCount(), 0);
    EXPECT_EQ(setPoint.NextNumber(), 1);
}

TEST_F(SetPointTableTest, ExportThenImportRoundTripsByReadableNames)
{
    setList(kFour);
    ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    // The folder and the files in it are removed when this object goes out of scope.
    QTemporaryDir folder;
    const QString path = folder.filePath("table.setpoint");
    ASSERT_TRUE(setPoint.ExportToFile(path));
    const QByteArray exported = ReadFileBytes(path);
    TV730IniFile exportedIni;
    // The file is written in Windows-1251, so it is decoded before parsing. Sections follow the
    // sorted order x, 2, 3, 5, so section 3 is the row numbered 3, with the measure of device 10.
    LoadMemIniFromText(Decode1251(exported), &exportedIni, true);
    EXPECT_EQ(exportedIni.ReadString("3", "@Tag", ""), "Ввод 2, Давление");
    EXPECT_TRUE(exported.endsWith("\r\n\r\n"));

    // Asked once before replacing; No keeps the file.
    WriteFileBytes(path, "old");
    dialogs.AnswerNextBox(IDNO);
    EXPECT_FALSE(setPoint.ExportToFile(path));
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Перезапись файла");
    WriteFileBytes(path, exported);

    // A signal this configuration lacks leaves the row without one.
    const QString other = folder.filePath("other.setpoint");
    // Only the readable name is altered in the bytes. That the row then loses its signal shows
    // that import finds signals by this name and not by the path stored beside it.
    QByteArray foreign = exported;
    foreign.replace(Encode1251(u"Ввод 2, Давление"), Encode1251(u"Ввод 9, Нет"));
    WriteFileBytes(other, foreign);

    // Import replaces the table, so it asks first. Its box is number 1, after the question about
    // overwriting the file.
    dialogs.AnswerNextBox(IDYES);
    bool imported = false;
    EXPECT_EQ(setPoint.ImportFromFile(path, &imported), TSetPointTable::TShowResult::Shown);
    EXPECT_TRUE(imported);
    EXPECT_EQ(dialogs.Boxes()[1].Caption, "Импорт настроек");
    EXPECT_EQ(column("ResID"), QStringList({"x", "2", "3", "5"}));
    // Only the rows numbered 2 and 3 had a signal before the export; x and 5 come back without
    // one.
    EXPECT_EQ(column("TAG"), QStringList({"", "dev$3\\i$1\\AI", "dev$10\\i$1\\AI", ""}));
    EXPECT_EQ(column("TagDescription")[1], "sp\\i$2");

    dialogs.AnswerNextBox(IDYES);
    setPoint.ImportFromFile(other);
    EXPECT_EQ(column("TAG"), QStringList({"", "dev$3\\i$1\\AI", "", ""}));

    // A missing file imports nothing and asks nothing.
    const qsizetype boxes = dialogs.Boxes().size();
    setPoint.ImportFromFile(folder.filePath("none.setpoint"));
    EXPECT_EQ(dialogs.Boxes().size(), boxes);
}

TEST_F(SetPointTableTest, AFailedSaveIsShown)
{
    setList("[1]\r\nResID=1\r\n");
    ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    // Makes the fake controller report a failed commit, so Write gets as far as saving and must
    // then return false with one message.
    controller.SetCommitResult(1);
    EXPECT_FALSE(setPoint.Write());
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось выполнить запись конфигурации.");
}

// A new configuration has no list of subsystems: the set points are there all
// the same, and the rows written reach their own file.
TEST_F(SetPointTableTest, RowsOfAConfigurationWithoutAListOfSubsystemsAreWrittenAndReadBack)
{
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    const QString listFile = QStringLiteral("/usr/moravel/cfg/sub/list.ini");
    // QFile::remove fails for a file that does not exist, so the assertions also prove that both
    // files were there and are now gone.
    ASSERT_TRUE(QFile::remove(controller.LocalPath(listFile)));
    ASSERT_TRUE(QFile::remove(controller.LocalPath(kSetPointFile)));
    // A missing set-point file is no error: the table is shown empty, and the first Add gives row
    // number 1.
    ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
    ASSERT_TRUE(setPoint.Add());
    TTagSetDataSet& data = table.GetDataSet();
    data.MoveTo(0);
    // The fields are set between Edit and Post, on the current row. The limit is typed with a
    // comma and comes back from the file as 1.5.
    data.Edit();
    table.SetPickValue("CmpF", "3");
    table.SetFieldText("Min", "1,5");
    table.SetFieldText("Max", "7");
    table.SetTag("dev$3\\i$2\\AI");
    data.Post();
    // The second row copies the first, so after Refresh both have the same signal, comparison and
    // limits and differ just by number.
    ASSERT_TRUE(setPoint.Add());

    ASSERT_TRUE(setPoint.Write()) << (dialogs.Boxes().isEmpty() ? QString() : dialogs.Boxes().back().Text).toStdString();
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
    TV730IniFile file = controllerIni(kSetPointFile);
    EXPECT_EQ(file.ReadString("/sub/cfg/setpoint/SPMap/2", "Tag", ""), "dev$3\\i$2\\AI");

    ASSERT_EQ(setPoint.Refresh(), TSetPointTable::TShowResult::Shown);
    EXPECT_EQ(column("ResID"), QStringList({"1", "2"}));
    EXPECT_EQ(column("TAG"), QStringList({"dev$3\\i$2\\AI", "dev$3\\i$2\\AI"}));
    EXPECT_EQ(column("CmpF"), QStringList({"3", "3"}));
    EXPECT_EQ(column("Min"), QStringList({"1.5", "1.5"}));
}

// Rows that the configuration has no place for are not reported as written;
// the rest of the configuration is saved all the same.
TEST_F(SetPointTableTest, RowsWithoutAPlaceInTheConfigurationAreReportedAndTheRestIsSaved)
{
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    // A null types text stands for the second way of losing the place: the types stay as they are
    // and the subsystem is deleted from the list.
    const struct
    {
        const char* name;
        const char* types;
        const char* reason;
    } cases[] = {
        {"no set-point type", "[/sub/types/1]\r\ntype=1\r\n",
         "тип 8 подсистемы уставок \"setpoint\" не описан в типах подсистем как тип уставок"},
        {"the set points taken out of the list", nullptr, "в конфигурации нет подсистемы уставок \"setpoint\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes pile up over the passes, so each pass counts from here.
        const qsizetype shown = dialogs.Boxes().size();
        // The reset comes before GetSubSystems, so the list is built anew and does not carry over
        // the state of the previous pass.
        config.Reset();
        if (c.types)
            putLocal("sub/types.ini", QString::fromUtf8(c.types));
        auto* list = dynamic_cast<TV730SubSystemList*>(config.GetSubSystems());
        ASSERT_NE(list, nullptr);
        if (!c.types) {
            ASSERT_TRUE(list->Delete("setpoint"));
        }
        ASSERT_EQ(setPoint.LoadTable(), TSetPointTable::TShowResult::Shown);
        ASSERT_TRUE(setPoint.Add());
        // A change to another subsystem, checked in the controller's list file at the end of the
        // pass, is the proof that the rest of the configuration was saved although Write returned
        // false.
        TV730CustomSubSystem* start = list->FindByName("start");
        ASSERT_NE(start, nullptr);
        start->SetDescription(QString::fromUtf8(c.name));

        EXPECT_FALSE(setPoint.Write());
        ASSERT_EQ(dialogs.Boxes().size(), shown + 1);
        const TMessageBoxRequest& box = dialogs.Boxes().last();
        EXPECT_EQ(box.Caption, "Уставки - Ошибка");
        EXPECT_EQ(box.Icon(), MB_ICONERROR);
        EXPECT_EQ(box.Text, QStringLiteral("Таблица уставок не записана: %1.\r\n"
                                           "Остальные изменения конфигурации записаны.")
                                .arg(QString::fromUtf8(c.reason)));
        EXPECT_EQ(controllerIni("/usr/moravel/cfg/sub/list.ini").ReadString("/sub/list/start", "description", ""),
                  QString::fromUtf8(c.name));
    }
    // An empty table loses nothing and says nothing.
    dialogs.AnswerNextBox(IDYES);
    // The subsystem is still out of the list after the second pass, so the Write below succeeds
    // just because there are no rows to lose.
    ASSERT_TRUE(setPoint.ClearAll());
    const qsizetype shown = dialogs.Boxes().size();
    EXPECT_TRUE(setPoint.Write());
    EXPECT_EQ(dialogs.Boxes().size(), shown);
}

// The slash and the tab each become an underscore, while the blank inside the name stays: "ПС
// 1/2", tab, "А" gives "ПС 1_2_А".
TEST(SetPointFileName, IsTheRegistryNameMadeOnePlainName)
{
    const TScopedGlobal<QString> name(CurrentControllerName, QStringLiteral("ПС 1/2\tА"));
    EXPECT_EQ(TSetPointTable::ProposedFileName(), "ПС 1_2_А.setpoint");
}

// Every field is stored as it reads back, so that a stored table stores again
// the same: a reading takes the outer quotes off a value, a bare value loses
// the blanks at its ends (a no-break space too), a quoted one the control
// characters and blanks at its ends inside the quotes; a number sorts as it
// will read back. The texts are Windows-1251, as a file holds them.
TEST_F(SetPointTableTest, EveryFieldStoresAsItReadsBack)
{
    using namespace std::string_view_literals;
    const TScopedGlobal<bool> local(LocalConfigMode, true);
    // The rows are string views because one of them holds NUL bytes; a plain character pointer
    // would end at the first. Two cases show the sorting: a number in doubled quotes still counts
    // as 2, so the row numbered 1 becomes section 1, and in the same way a goes before b. A name
    // with a blank inside is stored in quotes, one without is stored bare.
    const struct {
        std::string_view rows;
        const char* stored;
    } cases[] = {
        {"ResID=1\r\nMin=\"\"\"\""sv, "Min=\r\n"},
        {"ResID=1\r\nMin=\"\""sv, "Min=\r\n"},
        {"ResID=1\r\nMin=\"1,5\""sv, "Min=1.5\r\n"},
        {"ResID=1\r\nMin=\"\"1\"\""sv, "Min=1\r\n"},
        {"ResID=1\r\nMin=\"a"sv, "Min=\"a\r\n"},
        {"ResID=1\r\nMax=2"sv, "Max=2\r\n"},
        {"ResID=\"\"\"\""sv, "[1]\r\nResID=\r\n"},
        // The fuzzer's input: a line holding NUL bytes that is no section.
        {" Re\x9d[[1]\r\n ResID =\"\"\"\"\r\n[2]\"h\0\0\0\0\0\0\0\"\"]1\n\n\rResID=\"\"\"\"\xa2]\r"sv,
         "[1]\r\nResID=\r\n"},
        {"ResID=1\r\n@ResID=\"\"\"\""sv, "@ResID=\r\n"},
        {"ResID=1\r\n@ResID=\"\xa0\xc0\""sv, "@ResID=А\r\n"},
        {"ResID=1\r\n@ResID=\"\x01\xc0 \xc1\x02\""sv, "@ResID=\"А Б\"\r\n"},
        {"ResID=1\r\nCmpF=\"\"x\"\""sv, "CmpF=x\r\n"},
        {"ResID=1\r\nCmpF=x\t - y"sv, "CmpF=x\r\n"},
        {"ResID=1\r\nCmpF=\"\"1\"\""sv, "CmpF=1\r\n"},
        {"ResID=\"\"2\"\"\r\n[2]\r\nResID=1"sv, "[1]\r\nResID=1\r\n"},
        {"ResID=\"\"b\"\"\r\n[2]\r\nResID=a"sv, "[1]\r\nResID=a\r\n"},
    };
    for (const auto& c : cases) {
        // The length is passed explicitly, so the NUL bytes reach the decoder.
        const QString rows = Decode1251(QByteArray(c.rows.data(), qsizetype(c.rows.size())));
        SCOPED_TRACE(rows.toStdString());
        ASSERT_EQ(setPoint.ImportText(QStringLiteral("[1]\r\n") + rows + QStringLiteral("\r\n")),
                  TSetPointTable::TShowResult::Shown);
        setPoint.StoreSetPoints();
        const QString saved = MemIniToText(&setPoint.Ini());
        EXPECT_TRUE(saved.contains(QString::fromUtf8(c.stored))) << saved.toStdString();
        // The saved text is imported and stored a second time and must come out identical. One
        // pass would show a right value but not that the form is stable.
        ASSERT_EQ(setPoint.ImportText(saved), TSetPointTable::TShowResult::Shown);
        setPoint.StoreSetPoints();
        EXPECT_EQ(MemIniToText(&setPoint.Ini()), saved);
    }
}
