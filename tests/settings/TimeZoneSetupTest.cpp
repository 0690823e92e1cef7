/*
 * Runs TTimeZoneSetup and its window against a fake controller whose files a test can place,
 * remove and read back byte for byte. A typical test puts a tz.ini there, calls Read, checks the
 * two properties and the list of choices, then sets the wanted zone and calls Write. The
 * environment base supplies the shared state: Controller refuses or fails chosen operations, Boxes
 * collects the message boxes, and MainForm tells whether an operation is running. Write relies on
 * an earlier Read that managed to list the folder.
 */
#include "TimeZoneSetup.h"

#include "ControllerViewsEnvironment.h"
#include "Cp1251.h"
#include "FSFileList.h"
#include "FormTimeZoneSetup.h"
#include "FrameV730PropertiesUnit.h"
#include "PropertyInspectorModel.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kTzPath = "/usr/moravel/cfg/sub/tz.ini";
// A tz.ini as the controller writes it: every section followed by an empty
// line.
const QString kTzIni = "[/sub/cfg/tz/system]\r\nability=0\r\ndemand=Europe/Samara\r\n\r\n"
                       "[/sub/cfg/tz/system/active]\r\nname=Europe/Moscow\r\nstatus=0\r\n\r\n"
                       "[/sub/cfg/tz/system/list]\r\n1=Europe/Samara\r\n2=Asia/Omsk\r\n3=America/New York\r\n"
                       "4=Europe/Moscow\r\n\r\n";

// The environment is a base and Setup a member, so the fake controller exists before the presenter
// is built. gtest makes a new fixture for each test, so call counts and boxes start from nothing.
class TimeZoneSetupTest : public ::testing::Test, public TControllerViewsEnvironment
{
protected:
    // Joins each choice as "value|caption", so one comparison checks the order, the stored value
    // and the shown text. The two halves differ for localtime, whose caption carries a
    // translation.
    QStringList choices()
    {
        QStringList items;
        for (int i = 0; i < Setup.Choices().GetCount(); ++i) {
            QVariant value;
            QString caption;
            Setup.Choices().GetValue(i, value);
            Setup.Choices().GetCaption(i, caption);
            items << value.toString() + "|" + caption;
        }
        return items;
    }
    QString value(const char* name) { return Setup.Properties().Get(name).GetValue().toString(); }

    TTimeZoneSetup Setup;
};

} // namespace

TEST_F(TimeZoneSetupTest, ReadsTheControllersZonesSorted)
{
    Controller.PutFile(kTzPath, Encode1251(kTzIni));
    int shown = 0;
    Setup.OnShow = [&] { ++shown; };
    Setup.Read();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(value(TTimeZoneSetup::kActiveName), "Europe/Moscow");
    EXPECT_EQ(value(TTimeZoneSetup::kDemand), "Europe/Samara");
    // The file lists Samara, Omsk, New York, Moscow; the choices come back by name. localtime is
    // not in the file and stands first, outside the sorting.
    EXPECT_EQ(choices(), QStringList({"localtime|localtime (местное время)", "America/New York|America/New York",
                                      "Asia/Omsk|Asia/Omsk", "Europe/Moscow|Europe/Moscow",
                                      "Europe/Samara|Europe/Samara"}));
    EXPECT_TRUE(Setup.Properties().Get(TTimeZoneSetup::kActiveName).GetReadOnly());
    EXPECT_FALSE(Setup.Properties().Get(TTimeZoneSetup::kDemand).GetReadOnly());
    EXPECT_EQ(Controller.ProgressTexts(), QStringList({"Чтение списка файлов", "Чтение данных."}));
}

TEST_F(TimeZoneSetupTest, WithoutTzIniShowsTheLocalTime)
{
    // Read once with a file, then without: nothing of the first read stays.
    Controller.PutFile(kTzPath, Encode1251(kTzIni));
    Setup.Read();
    // Only the controller's copy goes away; the presenter still holds the zones of the first read
    // and has to drop them itself.
    QFile::remove(Controller.LocalPath(kTzPath));
    Setup.Read();
    // The read-only property shows the caption, while the wanted zone holds the bare value that a
    // choice stores.
    EXPECT_EQ(value(TTimeZoneSetup::kActiveName), "localtime (местное время)");
    EXPECT_EQ(value(TTimeZoneSetup::kDemand), "localtime");
    EXPECT_EQ(choices(), QStringList({"localtime|localtime (местное время)"}));
    EXPECT_FALSE(QFile::exists(TTimeZoneSetup::LocalFolder() + "tz.ini"));
    // A missing tz.ini does not block writing, unlike a folder that could not be listed.
    EXPECT_TRUE(Setup.CanWrite());

    // A controller without the folder: no tz.ini, no error.
    Controller.PutFile("/usr/moravel/primary.ini", "[Main]\r\n");
    QDir(Controller.LocalPath("/usr/moravel/cfg/sub")).removeRecursively();
    Setup.Read();
    EXPECT_EQ(value(TTimeZoneSetup::kDemand), "localtime");
    EXPECT_TRUE(Boxes.Boxes().isEmpty());
}

TEST_F(TimeZoneSetupTest, WritesTheWantedZoneAndKeepsTheRestOfTheFile)
{
    // Beside the controller's own form, the file as another tool may leave it:
    // no empty lines, LF breaks, a comment and blanks around "=". Either keeps
    // every byte but its demand line.
    const struct
    {
        QByteArray file;
        // The text as it stands in the file, leading blank included. The write replaces all of it:
        // " demand = Europe/Samara" becomes "demand=Asia/Omsk".
        QByteArray demand;
    } files[] = {
        {Encode1251(kTzIni), "demand=Europe/Samara"},
        {"; tzd\n[/sub/cfg/tz/system]\nability = 0\n demand = Europe/Samara\n[/sub/cfg/tz/system/active]\n"
         "name=Europe/Moscow\nstatus=0\n[/sub/cfg/tz/system/list]\n1=Europe/Samara\n2=America/New York\n",
         " demand = Europe/Samara"},
    };
    struct Row
    {
        const char* wanted;
        // A name with a blank in it is written in quotes, one without stays bare.
        const char* line;
    };
    const Row rows[] = {
        {"Asia/Omsk", "demand=Asia/Omsk"},
        {"America/New York", "demand=\"America/New York\""},
    };
    for (const auto& file : files) {
        for (const Row& row : rows) {
            SCOPED_TRACE(file.demand.toStdString() + " -> " + row.wanted);
            // Each pass puts the original file back, so no pass builds on the zone written by the
            // one before.
            Controller.PutFile(kTzPath, file.file);
            Setup.Read();
            ASSERT_EQ(value(TTimeZoneSetup::kDemand), "Europe/Samara");
            Setup.Properties().Get(TTimeZoneSetup::kDemand).SetValue(QString::fromUtf8(row.wanted));
            Setup.Write();
            QByteArray expected = file.file;
            // QByteArray::replace changes every match. The demand text occurs once in each file,
            // as the list entry "1=Europe/Samara" does not contain it.
            expected.replace(file.demand, row.line);
            EXPECT_EQ(Controller.FileBytes(kTzPath), expected);
            // last() needs a non-empty list, hence the assertion that stops the test first.
            ASSERT_FALSE(Boxes.Boxes().isEmpty());
            EXPECT_EQ(Boxes.Boxes().last().Text,
                      "Изменения настроек зоны времени вступят в силу после перезапуска контроллера.");
        }
    }

    // Without tz.ini on the controller a new one holds the wanted zone alone.
    QFile::remove(Controller.LocalPath(kTzPath));
    Setup.Read();
    Setup.Properties().Get(TTimeZoneSetup::kDemand).SetValue(QStringLiteral("Asia/Omsk"));
    Setup.Write();
    EXPECT_EQ(Controller.FileBytes(kTzPath), "[/sub/cfg/tz/system]\r\ndemand=Asia/Omsk\r\n");
}

TEST_F(TimeZoneSetupTest, WriteNeedsAListedFolderAndReportsAFailedUpload)
{
    Controller.PutFile(kTzPath, Encode1251(kTzIni));
    Controller.RefuseNext(FakeController::Op::GetFileList);
    Setup.Read();
    // The refused listing does not throw, it only leaves CanWrite false. Write then throws before
    // any upload.
    EXPECT_FALSE(Setup.CanWrite());
    EXPECT_THROW(Setup.Write(), EVX730Excetion);
    EXPECT_EQ(Controller.CallCount(FakeController::Op::SendFile), 0);
    EXPECT_EQ(Decode1251(Controller.FileBytes(kTzPath)), kTzIni) << "the controller's file stays";

    // The refusal covered one call, so this read lists the folder and Write is allowed again. A
    // refused upload ends in a message box instead of an exception; the count of one also shows
    // that the refused listing raised no box.
    Setup.Read();
    Controller.RefuseNext(FakeController::Op::SendFile);
    Setup.Write();
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Не удалось записать изменения");

    // A facade error while reading leaves the presenter for the window.
    Controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Ошибка связи с контроллером"));
    EXPECT_THROW(Setup.Read(), EVX730Excetion);
}

TEST_F(TimeZoneSetupTest, RefreshDoesNotNestItself)
{
    Controller.PutFile(kTzPath, Encode1251(kTzIni));
    int reads = 0;
    // OnShow runs inside the read, so the inner Refresh has to return without reading. Otherwise
    // each read would start another and the count would pass one.
    Setup.OnShow = [&] {
        ++reads;
        Setup.Refresh();  // an auto-query tick while the read pumps events
    };
    Setup.Refresh();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(Setup.Busy());
}

TEST_F(TimeZoneSetupTest, TheWindowShowsTheTwoPropertiesInTheInspector)
{
    Controller.PutFile(kTzPath, Encode1251(kTzIni));
    TfrmTimeZoneSetup window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Настройки зоны времени");
    EXPECT_EQ(window.Frame()->ListCount(), 1);
    const QAbstractItemModel& model = window.Frame()->Model();
    QStringList rows;
    // The inspector's model has two levels: groups at the top, properties below them with the name
    // in column 0 and the value in column 1.
    for (int group = 0; group < model.rowCount(); ++group) {
        const QModelIndex parent = model.index(group, 0);
        for (int row = 0; row < model.rowCount(parent); ++row)
            rows << model.index(row, 0, parent).data().toString() + "=" + model.index(row, 1, parent).data().toString();
    }
    EXPECT_EQ(rows, QStringList({"Текущая зона времени=Europe/Moscow", "Желаемая зона времени=Europe/Samara"}));

    // A refresh and a write from the main window's toolbar.
    window.Refresh();
    // No property was changed since the refresh, yet the write still uploads the file once.
    window.Write();
    EXPECT_EQ(Controller.CallCount(FakeController::Op::SendFile), 1);

    // The window stays while an operation runs.
    MainForm.OperationRunning = true;
    EXPECT_FALSE(window.close());
    MainForm.OperationRunning = false;
    EXPECT_TRUE(window.close());
}

TEST_F(TimeZoneSetupTest, AWindowThatCouldNotReadStillOpens)
{
    Controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("Ошибка связи с контроллером"));
    // show() is not called here, so the box proves that the constructor reads. It also catches the
    // exception that Read lets through, and the window gets built.
    TfrmTimeZoneSetup window;
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Ошибка связи с контроллером");
}
