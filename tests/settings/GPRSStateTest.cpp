/*
 * Checks the table of modem parameters that TGPRSState builds for a controller, and the window
 * that shows it. A test first places files on the fake controller: a modem report, or a list of
 * current tag values for when no report can be used. Refresh then turns them into thirteen rows,
 * which the first two tests compare as joined text. The window test goes on through the item
 * model, the clipboard and an exported workbook, which a separate Python script reads back. The
 * fixture swaps program globals for the length of a test and gives them back afterwards.
 */
#include "../editors/TagConfigFixture.h"
#include "FormGPRSState.h"
#include "GPRSState.h"
#include "GPRSStateModel.h"
#include "HeaderPanel.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "ToolProcess.h"
#include "WQTagInfoList.h"
#include "WQTagValues.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTreeView>

namespace {

// A controller with the modem's signals; its description list names the
// signal level "Сигнал_GSM" and nothing else, so the other rows take their
// built-in names.
class GPRSStateTest : public TagConfigTest
{
protected:
    // The body runs after the members are initialised, so the state object already exists when the
    // tags are put; it picks them up at Refresh.
    GPRSStateTest()
    {
        // The second list holds the signal that is switched off. Its number follows on from the
        // first list.
        PutTags({"1=self\\GSM\\CREG\\AI", "2=self\\GSM\\RSSI\\AI", "3=self\\GSM\\RSSI\\DI", "4=self\\GPRS\\State\\DI"},
                {"5=self\\GPRS\\CGREG\\AI"});
    }

    // Joins each row as name|time|value|state, so one list comparison covers the whole table. A
    // row without a time shows two bars side by side, as in "IMSI||параметр не поддерживается|3".
    QStringList rows() const
    {
        QStringList result;
        for (const TGPRSState::TRow& row : state.Rows())
            result << QStringList({row.Name, row.Time, row.Value, QString::number(row.State)}).join(u'|');
        return result;
    }
    // Puts the report at one fixed path, so each call replaces the report before it. The bytes are
    // windows-1251, the encoding that the declaration in the first test names.
    void putReport(const QString& text) { controller.PutFile("/tmp/mdm_0.xml", Encode1251(text)); }

    TScriptedDialogPresenter boxes;
    // Members are built in the order declared and destroyed in reverse. The globals are therefore
    // set before the state object below is built and restored only after it is gone.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScopedGlobal<TTagDescriptionLookup> descriptions{
        TagDescriptionLookup, [](const QString& key, QString& description, QString& unit, int& power) {
            // The key comes without the leading "self" and the trailing "AI" or "DI". Returning
            // false means there is no description, and the row falls back to another name.
            if (key != "GSM\\RSSI")
                return false;
            description = "Сигнал_GSM";
            unit.clear();
            power = 0;
            return true;
        }};
    // As the program installs it at start.
    TScopedGlobal<TTagValueFormatterChooser> formatters{TagValueFormatterChooser, &AssignTagValueFormatterByTables};
    TGPRSState state{config};
};

// Two sibling elements without a common root. The modem element leaves out some parameters, such
// as the IMSI, and their rows must say that the parameter is not supported.
const QString kModem = "<r N=\"dev$1\\EV\" V=\"1\"/>\r\n"
                       "<r N=\"mdm$0/EV\" S=\"20261217101500\" V=\"0\" mode=\"-1\" operator=\"MTS RUS\" creg=\"5\" "
                       "rssi=\"20\" rssi_di=\"0\" state=\"1\" rx=\"1024.9\" tx=\"12\" IMEI=\"35000\"/>\r\n";

// The sheet's name and cell texts of a workbook as the independent reader
// (tests/common/gui/read_workbook.py) saw them.
struct TReadSheet
{
    QString Sheet;
    // Keyed by row and column, both counted from 0: the column headers are on row 1 and the first
    // data row is row 2.
    QMap<std::pair<int, int>, QString> Texts;
};

// Runs the script and takes its JSON output: the sheet name and a list of cells with "r", "c" and
// "text". Output that does not parse gives an empty sheet, so the failure shows in the caller's
// comparisons and not here.
TReadSheet ReadSheet(const QString& path)
{
    const QJsonObject o =
        QJsonDocument::fromJson(RunTool(QStringLiteral("/usr/bin/python3"), {OVX_WORKBOOK_READER, path}, {})).object();
    TReadSheet sheet{o.value("sheet").toString(), {}};
    for (const QJsonValue v : o.value("cells").toArray()) {
        const QJsonObject c = v.toObject();
        sheet.Texts.insert({c.value("r").toInt(), c.value("c").toInt()}, c.value("text").toString());
    }
    return sheet;
}

} // namespace

TEST_F(GPRSStateTest, AReportWithItsDeclarationGivesTheModemElementsRows)
{
    putReport("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n" + kModem);
    state.Refresh();
    // Stops here if the report was not taken, as the rows would then come from the current values
    // and the long comparison below would mean nothing.
    ASSERT_TRUE(state.ReportUsed());
    const QString at = "17.12.2026 10:15:00";
    int eventState = 0;
    QString eventText;
    // The modem element has V="0", so the expected text and state of the second row are taken from
    // the same event code function instead of being spelled out.
    FormatEventCode(0, eventState, eventText);
    // The last field is the state: 3 for an unsupported or undetermined value, 1 for the roaming
    // registration, 0 for the others here. The signal level 20 gives -113 + 2 * 20 = -73 dBm, and
    // the byte count "1024.9" loses its fraction.
    EXPECT_EQ(rows(), QStringList({"Режим|" + at + "|не определен|3",
                                   "Состояние_модема|" + at + "|" + eventText + "|" + QString::number(eventState),
                                   "Номер_SIM_карты||параметр не поддерживается|3",
                                   "Оператор|" + at + "|MTS RUS|0",
                                   "Регистрация_в_сети_GSM|" + at + "|5:  \"Есть регистрация (роуминг).\"|1",
                                   "IMSI||параметр не поддерживается|3",
                                   "Сигнал_GSM|" + at + "|20 (-73 дБм) (низкий)|0",
                                   "Регистрация_в_сети_GPRS||параметр не поддерживается|3",
                                   "Состояние_GPRS_соединения|" + at + "|подключен|0",
                                   "Принято_байт_по_GPRS|" + at + "|1024|0",
                                   "Отправлено_байт_по_GPRS|" + at + "|12|0",
                                   "IMEI|" + at + "|35000|0",
                                   "IP_адрес_GPRS||параметр не поддерживается|3"}));
    EXPECT_EQ(TGPRSState::DisplayName("IP_адрес_GPRS"), "IP адрес GPRS");
}

TEST_F(GPRSStateTest, WithoutAUsableReportTheCurrentValuesServe)
{
    // The last two tags carry R but no S. The GPRS state row below shows no time, so R does not
    // stand in for a missing S.
    controller.PutFile("/tmp/tags.xml", "<tag N=\"self\\GSM\\CREG\\AI\" S=\"20261217090000000000\" R=\"20261217090000000000\" V=\"1\"/>\r\n"
                                        "<tag N=\"self\\GSM\\RSSI\\AI\" S=\"20261217090001000000\" R=\"20261217090001000000\" V=\"99\"/>\r\n"
                                        "<tag N=\"self\\GSM\\RSSI\\DI\" R=\"20261217090001000000\" V=\"1\"/>\r\n"
                                        "<tag N=\"self\\GPRS\\State\\DI\" R=\"20261217090001000000\" V=\"1\"/>\r\n");
    // The null entry must stay first: reports stay on the controller between rounds, so only the
    // first round can run without one.
    const char* const unusable[] = {
        nullptr,                                           // no report at all
        "<r N=\"mdm$1/EV\" V=\"1\"/>",                     // no modem element
        "<r N=\"mdm$0/EV\" V=\"1\">",                      // does not parse
        "",                                                // no element
        "<!DOCTYPE r [<!ENTITY x \"y\">]><r N=\"mdm$0/EV\"/>",  // a document type
    };
    for (const char* report : unusable) {
        SCOPED_TRACE(report ? report : "none");
        if (report)
            putReport(QString::fromUtf8(report));
        // The same object is refreshed in every round, so the row count of 13 also shows that rows
        // replace the earlier ones and do not pile up.
        state.Refresh();
        EXPECT_FALSE(state.ReportUsed());
        const QStringList found = rows();
        ASSERT_EQ(found.size(), 13);
        // A configured signal is named by its description (here its value
        // name, as the description list has none for it but the level); a
        // signal not configured by its built-in name.
        EXPECT_EQ(found, QStringList({"Режим||параметр не поддерживается|3",
                                      "Состояние_модема||параметр не поддерживается|3",
                                      "Номер_SIM_карты||параметр не поддерживается|3",
                                      "Оператор||параметр не поддерживается|3",
                                      "GSM\\CREG|17.12.2026 09:00:00|1: \"Есть регистрация (домашняя сеть).\"|0",
                                      "IMSI||параметр не поддерживается|3",
                                      // No data for the level: the low-signal text is not appended.
                                      "Сигнал_GSM|17.12.2026 09:00:01|нет данных|3",
                                      // Switched off, and without a current value.
                                      "GPRS\\CGREG||параметр не поддерживается|3",
                                      // A value without a usable time shows none.
                                      "GPRS\\State||подключен|0",
                                      "Принято_байт_по_GPRS||параметр не поддерживается|3",
                                      "Отправлено_байт_по_GPRS||параметр не поддерживается|3",
                                      "IMEI||параметр не поддерживается|3",
                                      "IP_адрес_GPRS||параметр не поддерживается|3"}));
    }
}

TEST_F(GPRSStateTest, TheWindowShowsCopiesAndExportsTheTable)
{
    // Put without the XML declaration this time; the copied lines below still show the report's
    // time.
    putReport(kModem);
    TfrmGPRSState window(config);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Диагностика GSM/GPRS");
    EXPECT_TRUE(window.Header()->pnlDevName()->text().endsWith(" - Контроллер"));
    TGPRSStateModel& model = window.Model();
    // Watches the model for the rest of the test and aborts at the first breach of the item model
    // rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 13);
    EXPECT_TRUE(window.tlParams()->isColumnHidden(TGPRSStateModel::colCategory));
    EXPECT_EQ(model.index(12, TGPRSStateModel::colTag).data().toString(), "IP адрес GPRS");
    // Row 12 has state 3 and takes that state's colour. Row 3, the operator, has state 0 and must
    // return no background at all.
    const TRGBColor noData = GetTagStateColor(3, {});
    EXPECT_EQ(model.index(12, TGPRSStateModel::colValue).data(Qt::BackgroundRole).value<QColor>(),
              QColor(noData.Red, noData.Green, noData.Blue));
    EXPECT_FALSE(model.index(3, TGPRSStateModel::colValue).data(Qt::BackgroundRole).isValid());

    // The copy action takes the current cell, so one has to be chosen before it is triggered.
    window.tlParams()->setCurrentIndex(model.index(3, TGPRSStateModel::colValue));
    window.Action("mnuCopy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "MTS RUS");
    window.Action("mnuCopyAll")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    // Every row has a name; the last line is the empty rest after CR LF.
    ASSERT_EQ(lines.size(), 13 + 1);
    EXPECT_EQ(lines[0], "Режим\t17.12.2026 10:15:00\tне определен");
    // A row without a time keeps both tabs, so its value stays in the third column when pasted.
    EXPECT_EQ(lines[2], "Номер SIM карты\t\tпараметр не поддерживается");
    EXPECT_EQ(lines[12], "IP адрес GPRS\t\tпараметр не поддерживается");
    EXPECT_FALSE(window.Action("mnuExcel")->isVisible());

    // Without a serial number of "self" the name is "Диагностика" alone.
    const QString file = ExeFolder() + "Диагностика.xlsx";
    // Queued before SaveAs, because the dialog opens and is answered inside that call. The dialog
    // suggests an .xls name, while the test types an .xlsx path and expects the file under exactly
    // that name.
    boxes.AnswerNextDialog([&file](QDialog& dialog) {
        auto& save = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(save.windowTitle(), "Сохранить файл");
        EXPECT_EQ(save.selectedFiles().value(0).section('/', -1), "Диагностика.xls");
        TScriptedDialogPresenter::TypeFileNames(save, {file});
        return int(QDialog::Accepted);
    });
    window.SaveAs(TChildSaveFormat::Excel);
    ASSERT_TRUE(QFile::exists(file));

    // Below the title and the header row the rows as the list shows them,
    // without the hidden category column.
    const TReadSheet book = ReadSheet(file);
    EXPECT_EQ(book.Sheet, "Сигналы");
    EXPECT_EQ(book.Texts.value({1, 0}), model.headerData(TGPRSStateModel::colTag, Qt::Horizontal).toString());
    EXPECT_EQ(book.Texts.value({1, 2}), model.headerData(TGPRSStateModel::colValue, Qt::Horizontal).toString());
    EXPECT_FALSE(book.Texts.contains({1, 3})) << "the hidden column stays out";
    // Stays -1 if the mode row is never found; the check for at least 2 after the loop then fails.
    int modeRow = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (book.Texts.value({2 + row, 0}).trimmed() == "Режим")
            modeRow = 2 + row;
        // Texts are trimmed here, so outer spaces do not count; the time and value of the mode row
        // are compared exactly after the loop.
        for (int column : {TGPRSStateModel::colTag, TGPRSStateModel::colTime, TGPRSStateModel::colValue})
            EXPECT_EQ(book.Texts.value({2 + row, column}).trimmed(), model.index(row, column).data().toString())
                << row << ":" << column;
    }
    ASSERT_GE(modeRow, 2);
    EXPECT_EQ(book.Texts.value({modeRow, 1}), "17.12.2026 10:15:00");
    EXPECT_EQ(book.Texts.value({modeRow, 2}), "не определен");
    // With 13 rows the data fills sheet rows 2 to 14, so row 15 must be empty.
    EXPECT_FALSE(book.Texts.contains({2 + model.rowCount(), 0}));
}
