/*
 * Tests the list of schedules from loading through editing, import and export to writing, with the
 * editor window replaced by a script. Load fills the rows from the controller, and edits change
 * only the rows and mark them as new until Write sends them. A row's plan text sits in its Cache,
 * filled by an import, a confirmed edit or EnsurePlanText. Boxes are answered in advance through
 * the presenter, while errors of loading go to the reporter and end up in errors.
 */
#include "TimePlanList.h"

#include "ScriptedDialogPresenter.h"
#include "TimePlanEditor.h"
#include "TimePlanFixture.h"
#include "TimePlanListModel.h"
#include "V730MemIni.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QTemporaryDir>

namespace {

class TimePlanListTest : public TimePlanFixture
{
protected:
    TimePlanListTest()
    {
        list.SetOwner(nullptr, QStringLiteral("Расписания"));
        list.SetErrorReporter([this](const QString& context, std::exception& error) {
            errors.append(context + " " + QString::fromUtf8(error.what()));
        });
        // Stands in for the modal window. What the list handed over is recorded before the script
        // can change it, and the result tells the list whether the editor was confirmed. Without a
        // script the editor counts as cancelled.
        list.SetEditorRunner([this](TTimePlanEditor& editor) {
            editor.Show();
            ++editorRuns;
            seenOthers = editor.OtherFileNames();
            seenText = editor.PlanLines();
            return script ? script(editor) : false;
        });
    }

    QStringList ids() const
    {
        QStringList result;
        for (int i = 0; i < list.RowCount(); ++i)
            result.append(list.Row(i).Id);
        return result;
    }
    // Gives -1 for an id that is not in the list.
    int rowOf(const QString& id) const { return int(ids().indexOf(id)); }
    QString file(const QString& name, const QString& text)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(SaveTextToFile(path, text, false, false));
        return path;
    }

    TScriptedDialogPresenter boxes;
    TTimePlanList list{config};
    QStringList errors;
    std::function<bool(TTimePlanEditor&)> script;
    int editorRuns = 0;
    QStringList seenOthers;
    QStringList seenText;
    QTemporaryDir folder;
};

// Names the plan, gives the year's plan one interval and confirms.
bool fillAndConfirm(TTimePlanEditor& editor, const QString& name, const QString& fileName)
{
    editor.EditName(name);
    editor.EditFileName(fileName);
    editor.ShowDayPlan(0, 0);
    // A new plan has no intervals, so the added row is row 0 and its times are blank. Setting the
    // value alone stores ".000000.000000.5", which covers the whole day, and so the check run by
    // MayClose has nothing to ask.
    editor.AddInterval(-1);
    editor.SetIntervalCell(0, TTimePlanEditor::ValueColumn, "5");
    return editor.MayClose(true);
}

} // namespace

TEST_F(TimePlanListTest, LoadsTheSchedulesAsRows)
{
    TTimePlanListModel model(list);
    // Attached before Load, so that the filling of the list is watched too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.ControllerName(), "Подстанция");
    EXPECT_EQ(list.SelfDescription(), "УСПД");
    EXPECT_EQ(list.TypeItems().Values, QStringList({"1", "2", "3"}));
    EXPECT_EQ(list.TypeItems().ImageIndexes, QStringList({"0", "1", "2"}));
    EXPECT_EQ(ids(), QStringList({"1", "summer", "3"}));
    EXPECT_EQ(model.index(1, TTimePlanList::DescriptionColumn).data().toString(), "Лето");
    EXPECT_EQ(model.index(1, TTimePlanList::TypeColumn).data().toString(), "Месячное расписание");
    // The edit role gives the bare type number, and the display role the description. A type that
    // nobody describes, such as 9, can still be read this way.
    EXPECT_EQ(model.index(1, TTimePlanList::TypeColumn).data(Qt::EditRole).toString(), "3");
    EXPECT_EQ(model.index(2, TTimePlanList::TypeColumn).data(Qt::EditRole).toString(), "9");
    EXPECT_FALSE(list.Modified());

    EXPECT_TRUE(model.setData(model.index(0, TTimePlanList::DescriptionColumn), "Тарифы зимой"));
    EXPECT_TRUE(list.Row(0).IsNew) << "a rename marks the row";
    EXPECT_TRUE(model.index(0, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.index(1, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.index(0, TTimePlanList::NewColumn).data().toString(), "1");

    // Delete asks first, so the answer has to be queued before the call.
    boxes.AnswerNextBox(IDYES);
    ASSERT_TRUE(list.Delete(0));
    script = [](TTimePlanEditor& editor) { return fillAndConfirm(editor, "Новое", "new"); };
    // One of the three rows has just gone, so the new one is appended at index 2.
    EXPECT_EQ(list.Add(), 2);
    EXPECT_TRUE(list.Refresh());
    EXPECT_EQ(ids(), QStringList({"1", "summer", "3"})) << "Refresh drops the edits";
}

TEST_F(TimePlanListTest, TheEditorGetsTheRowAndGivesBackItsText)
{
    ASSERT_TRUE(list.Load());
    script = [](TTimePlanEditor& editor) {
        EXPECT_EQ(editor.Name(), "Тарифы");
        EXPECT_EQ(editor.GetFileName(), "1");
        EXPECT_EQ(editor.PlanTypes().Descriptions,
                  QStringList({"Расписание", "Годовое расписание", "Месячное расписание"}));
        // The plan had type 1. The new type has to arrive both in the row and in the returned plan
        // text.
        editor.ChooseType("2");
        editor.EditName("Год");
        editor.EditFileName("year");
        return editor.MayClose(true);
    };
    EXPECT_EQ(list.Edit(0), 0);
    // The row's own id is left out, or confirming without a new file name would be refused as a
    // duplicate.
    EXPECT_EQ(seenOthers, QStringList({"summer", "3"}));
    // The editor sees section names without the prefix "/timeplan/cfg/1", and the type from the
    // list is added to the text as @Type. Write reverses both.
    EXPECT_TRUE(seenText.contains("[/plan/0/0]")) << seenText.join('\n').toStdString();
    EXPECT_TRUE(seenText.contains("@Type=1"));
    const TTimePlanList::TRow& row = list.Row(0);
    EXPECT_EQ(row.Id, "year");
    EXPECT_EQ(row.Type, "2");
    EXPECT_EQ(row.Description, "Год");
    EXPECT_TRUE(row.IsNew);
    ASSERT_TRUE(row.Cache.has_value());
    EXPECT_TRUE(row.Cache->contains("@Type=2"));

    // A cancelled edit changes nothing.
    script = nullptr;
    // Edit returns the row even when the editor is cancelled, so success has to be read from the
    // row. Add returns -1 in that case, because its row is gone.
    EXPECT_EQ(list.Edit(2), 2);
    EXPECT_FALSE(list.Row(2).IsNew);
    EXPECT_EQ(list.Row(2).Id, "3");
}

TEST_F(TimePlanListTest, AnAddedRowCancelledInTheEditorGoes)
{
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.Add(), -1);
    EXPECT_EQ(list.RowCount(), 3);
    // The editor did open once, so the row was taken away after the cancel and not refused
    // beforehand.
    EXPECT_EQ(editorRuns, 1);

    // The editor refuses the name of another row in any letter case.
    script = [this](TTimePlanEditor& editor) {
        // The refused confirmation comes back as false, which the list treats like a cancel, so
        // the new row is dropped here as well.
        const bool closed = fillAndConfirm(editor, "Лето 2", "SUMMER");
        EXPECT_FALSE(closed);
        EXPECT_EQ(boxes.Boxes().last().Text, "Ошибка! Такое имя файла \"SUMMER\" уже есть, придумайте другое!");
        return closed;
    };
    EXPECT_EQ(list.Add(), -1);
    EXPECT_EQ(list.RowCount(), 3);
}

TEST_F(TimePlanListTest, WriteStoresAddedEditedAndDeletedSchedules)
{
    ASSERT_TRUE(list.Load());
    // A plan that covers every day: the check asks nothing.
    script = [](TTimePlanEditor& editor) { return fillAndConfirm(editor, "Новое", "fresh"); };
    // One new, one deleted and one renamed schedule are collected before a single Write. The new
    // one is looked for under "fresh", the file name given in the editor.
    const int added = list.Add();
    ASSERT_EQ(added, 3);
    boxes.AnswerNextBox(IDYES);
    ASSERT_TRUE(list.Delete(rowOf("summer")));
    list.Rename(rowOf("1"), "Тарифы 2");
    // The read-only schedule stays.
    list.Write();
    EXPECT_FALSE(list.Modified());
    for (int i = 0; i < list.RowCount(); ++i)
        EXPECT_FALSE(list.Row(i).IsNew) << i;

    const TV730IniFile stored = controllerIni(kList);
    EXPECT_FALSE(stored.SectionExists("/timeplan/list/summer"));
    EXPECT_EQ(stored.ReadString("/timeplan/list/fresh", "description", ""), "Новое");
    EXPECT_EQ(stored.ReadString("/timeplan/list/fresh", "type", ""), "1");
    EXPECT_EQ(stored.ReadString("/timeplan/list/1", "description", ""), "Тарифы 2");
    // The plan file gets the full section names back. Type and description are not in it, as they
    // belong to the schedule's section in the list file.
    EXPECT_EQ(controllerText("/usr/moravel/cfg/timeplan/fresh.ini"),
              "[/timeplan/cfg/fresh/plan/0/0]\r\n1=.000000.000000.5\r\n\r\n[/timeplan/cfg/fresh]\r\nguideprefix=\r\n\r\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TimePlanListTest, AFailedSaveRaisesAndKeepsTheMarks)
{
    ASSERT_TRUE(list.Load());
    list.Rename(0, "Тарифы 2");
    // Ten failures in a row, so that a repeated send would fail as well. The exception has to
    // reach the caller, and the row must keep its mark, or the unsaved rename would look stored.
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("нет связи"), 10);
    EXPECT_THROW(list.Write(), std::exception);
    EXPECT_TRUE(list.Row(0).IsNew);
    EXPECT_TRUE(list.Modified());

    // The second way to fail: the controller refuses the file instead of raising an error, and
    // Write has to turn that into an exception too.
    controller.RefuseNext(FakeController::Op::SendFile, 10);
    EXPECT_THROW(list.Write(), std::exception);
    EXPECT_TRUE(list.Row(0).IsNew);
}

TEST_F(TimePlanListTest, DeletingAReadOnlyScheduleEndsTheWriteBeforeTheSave)
{
    ASSERT_TRUE(list.Load());
    list.Rename(0, "Тарифы 2");
    boxes.AnswerNextBox(IDNO);
    EXPECT_FALSE(list.Delete(rowOf("3")));
    boxes.AnswerNextBox(IDYES);
    // Delete itself does not look at the read-only mark and only takes the row off the list. The
    // refusal comes from Write.
    EXPECT_TRUE(list.Delete(rowOf("3")));
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Расписание \"Чужое\" будет удалено.\r\n\r\nУверены?");
    EXPECT_EQ(boxes.Boxes()[0].Icon(), MB_ICONQUESTION);
    // Counted before the write. The same number afterwards shows that nothing was sent at all, not
    // even the rename of row 0, which therefore keeps its mark.
    const int sends = controller.CallCount(FakeController::Op::SendFile);
    try {
        list.Write();
        ADD_FAILURE() << "the read-only schedule was deleted";
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "Объект \"Чужое\" доступен только для чтения!");
    }
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sends);
    EXPECT_TRUE(list.Row(0).IsNew);
}

TEST_F(TimePlanListTest, AnImportedYearScheduleIsWrittenWithoutMonthPlans)
{
    ASSERT_TRUE(list.Load());
    const QString text = "[tariff/plan/0/0]\r\n1=.000000.000000.1\r\n[tariff/plan/4/0]\r\n1=.000000.000000.2\r\n"
                         "[tariff/plan/4/15]\r\n1=.000000.000000.3\r\n[tariff/guide]\r\n1=день\r\n"
                         "[@]\r\n@Type=2\r\n@Description=Годовое\r\n";
    // The id comes from the file name, "Tariff", and not from the prefix "tariff" of the sections.
    // That prefix is cut off, so the cached text begins with "[/plan/0/0]".
    const int row = list.ImportAdd(file("Tariff.timeplan", text));
    ASSERT_EQ(row, 3);
    EXPECT_EQ(list.Row(row).Id, "Tariff");
    EXPECT_EQ(list.Row(row).Type, "2");
    EXPECT_EQ(list.Row(row).Description, "Годовое");
    EXPECT_TRUE(list.Row(row).IsNew);
    EXPECT_EQ(list.Row(row).Cache->first(), "[/plan/0/0]");

    list.Write();
    // Type 2 knows only the plan for the whole year, so the plans 4/0 and 4/15 are left out when
    // the file is written. The cached text is not what the controller receives.
    EXPECT_EQ(controllerText("/usr/moravel/cfg/timeplan/Tariff.ini"),
              "[/timeplan/cfg/Tariff/plan/0/0]\r\n1=.000000.000000.1\r\n\r\n"
              "[/timeplan/cfg/Tariff/guide]\r\n1=день\r\n\r\n");
    EXPECT_EQ(controllerIni(kList).ReadString("/timeplan/list/Tariff", "type", ""), "2");

    // Export, then import over another row: the same text.
    const QString exported = folder.filePath("out");
    // The path has no extension, so ".timeplan" is added.
    list.Export(row, exported);
    const QByteArray bytes = ReadFileBytes(exported + ".timeplan");
    EXPECT_TRUE(bytes.contains("\r\n[@]\r\n@Type=2\r\n"));
    // The file ends with a line break, so splitting it gives one empty string more than the cache
    // has lines.
    EXPECT_EQ(Decode1251(bytes).split("\r\n"), *list.Row(row).Cache + QStringList{""});
    ASSERT_TRUE(list.ImportReplace(0, exported + ".timeplan"));
    EXPECT_EQ(*list.Row(0).Cache, *list.Row(row).Cache);
    EXPECT_EQ(list.Row(0).Id, "1") << "replacing keeps the id";
    EXPECT_EQ(list.Row(0).Type, "2");
}

TEST_F(TimePlanListTest, ImportsThatCannotBeTakenLeaveTheListAsItWas)
{
    ASSERT_TRUE(list.Load());
    const QString missing = folder.filePath("missing.timeplan");
    const QString empty = file("empty.timeplan", "");
    // The first file differs from the schedule "summer" only in letter case. The last one is named
    // "." once its extension is cut off, which is no usable file name.
    const struct
    {
        QString Path;
        QString Box;
    } cases[] = {
        {file("Summer.timeplan", "[@]\r\n@Type=1\r\n"),
         "Добавление не возможно, такой файл уже существует в контроллере.\r\n\r\n\"Summer.timeplan\""},
        {missing, "Файл не прочитался с диска.\r\n\r\n\"" + missing + "\""},
        {empty, "Файл имеет не правильный формат.\r\n\r\n\"" + empty + "\""},
        {file("..timeplan", "[@]\r\n@Type=1\r\n"), "Ошибка! Необходимо заполнить имя файла (по-английски)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        const qsizetype shown = boxes.Boxes().size();
        EXPECT_EQ(list.ImportAdd(c.Path), -1);
        EXPECT_EQ(list.RowCount(), 3);
        ASSERT_EQ(boxes.Boxes().size(), shown + 1);
        EXPECT_EQ(boxes.Boxes().last().Text, c.Box);
        EXPECT_EQ(boxes.Boxes().last().Caption, "Расписания");
    }
    EXPECT_FALSE(list.ImportReplace(0, empty));
    EXPECT_FALSE(list.Row(0).IsNew);

    // A name in Cyrillic becomes the safe name the editor would give.
    const int row = list.ImportAdd(file("Зима.timeplan", "[@]\r\n@Type=x\r\n"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.Row(row).Id, "Zima");
    EXPECT_EQ(list.Row(row).Type, "1");
}

TEST_F(TimePlanListTest, ExportWritesOnlyARowWithAText)
{
    ASSERT_TRUE(list.Load());
    // After Load a row has no plan text yet. This call reads it from the controller, and has to
    // come before Export, which does not fetch it.
    ASSERT_TRUE(list.EnsurePlanText(0));
    EXPECT_EQ(list.ExportFileName(0), "1.timeplan");
    const QString path = folder.filePath("tariff.timeplan");
    list.Export(0, path);
    // The type and description known from the list are added at the end under "[@]", so the file
    // can be imported without the list.
    EXPECT_EQ(Decode1251(ReadFileBytes(path)),
              "[/plan/0/0]\r\n1=.000000.000000.1\r\n\r\n[/guide]\r\n1=день\r\n\r\n[@]\r\n@Type=1\r\n"
              "@Description=Тарифы\r\n");

    // A new row has no schedule in the model: its text is the imported one.
    const int row = list.ImportAdd(file("new.timeplan", "[@]\r\n@Type=1\r\n"));
    EXPECT_TRUE(list.EnsurePlanText(row));
    // The extension is compared with its letter case, so ".TIMEPLAN" is not recognised and a
    // second one is added.
    list.Export(row, folder.filePath("new-copy.TIMEPLAN"));
    EXPECT_EQ(ReadFileBytes(folder.filePath("new-copy.TIMEPLAN.timeplan")), "[@]\r\n@Type=1\r\n");

    // The path treats a plain file as a folder, so it can't be opened for writing on any platform,
    // and Export has to raise an error.
    const QString notAFolder = file("plain", "x");
    EXPECT_THROW(list.Export(0, notAFolder + "/sub.timeplan"), EVX730Excetion);
}

TEST_F(TimePlanListTest, AScheduleThatCannotBeReadSaysSo)
{
    ASSERT_TRUE(list.Load());
    // Several reads in a row fail, so a repeated attempt does not help either. The user gets a
    // box, and the row is left without a text, not with an empty one.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"), 5);
    EXPECT_FALSE(list.EnsurePlanText(0));
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Расписание пустое!");
    EXPECT_FALSE(list.Row(0).Cache.has_value());
}

TEST_F(TimePlanListTest, AListThatCannotBeReadIsReportedEmpty)
{
    // Enough failures to outlast the reads of one Load. Such an error goes to the reporter and not
    // into an exception, so the caller only sees false and a list without rows.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"), 100);
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(list.RowCount(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Не удалось выполнить загрузку конфигурации.")) << errors[0].toStdString();
}
