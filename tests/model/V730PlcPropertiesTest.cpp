#include "ModelTestSupport.h"

#include "FakeMainFormUI.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730PlcProperties.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("/plc/cfg/5");
const QString kMapFile = QStringLiteral("/usr/moravel/store/RaRaV/rim5.sgp");

TV730IniFile iniOf(const QString& text)
{
    TV730IniFile ini;
    ini.SetText(text);
    return ini;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class V730FileProperty : public ModelObjectTest
{
protected:
    TV730FileProperty* NewFile(const QString& text = {})
    {
        // Each its own name, all of them the key "map".
        auto* file = list.AddNew<TV730FileProperty>(QString("_%1_map").arg(++m_files), "Топология", "Схема",
                                                    nullptr, text);
        file->SetNameFormat("/usr/moravel/store/RaRaV/rim%s.sgp");
        return file;
    }
    // A file property read from the pool's section holding map=<text>.
    TV730FileProperty* LoadedFile(const QString& text)
    {
        TV730FileProperty* file = NewFile();
        file->LoadFromIni(iniOf("[" + kSection + "]\r\nmap=" + text + "\r\n"), kSection);
        return file;
    }
    QString Mirror(const QString& relative) const { return home.Path() + "V730Config/Device/" + relative; }
    int Fetches() const { return controller.CallCount(FakeController::Op::GetFile); }

    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    TV730PropertyList list;

private:
    int m_files = 0;
};

} // namespace

TEST_F(V730FileProperty, ReadTextsGiveTheirCopyBelowTheDeviceFolder)
{
    const struct
    {
        QString stored;
        QString text;       // as read
        QString localPath;  // below the device folder; empty for none
    } cases[] = {
        {kMapFile, kMapFile, "usr/moravel/store/RaRaV/rim5.sgp"},
        {"/usr//moravel/$store$/pic.bmp", "/usr//moravel/$store$/pic.bmp", "usr/moravel/store/pic.bmp"},
        {"\\usr\\data\\pic.bmp", "\\usr\\data\\pic.bmp", "usr/data/pic.bmp"},
        // The old shared default name reads as none, whatever its extension.
        {"/usr/moravel/store/RaRaV/rim.sgp", "", ""},
        {"/usr/moravel/store/RaRaV/rim", "", ""},
        {"rim.xml", "", ""},
        {"/usr/moravel/store/RaRaV/RIM.sgp", "/usr/moravel/store/RaRaV/RIM.sgp", "usr/moravel/store/RaRaV/RIM.sgp"},
        {"/usr/moravel/store/rim.a.sgp", "/usr/moravel/store/rim.a.sgp", "usr/moravel/store/rim.a.sgp"},
        // Paths that would leave the mirror, and folders, get no copy.
        {"/usr/../../../etc/passwd", "/usr/../../../etc/passwd", ""},
        {"/usr/$..$/x.sgp", "/usr/$..$/x.sgp", ""},
        {"/usr/moravel/store/", "/usr/moravel/store/", ""},
        {"/usr/moravel/$", "/usr/moravel/$", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        TV730FileProperty* file = LoadedFile(c.stored);
        EXPECT_EQ(file->GetText(), c.text);
        EXPECT_EQ(file->LocalPath(), c.localPath.isEmpty() ? QString() : Mirror(c.localPath));
        EXPECT_FALSE(file->Downloaded());
        EXPECT_FALSE(file->IsModified());
    }
}

TEST_F(V730FileProperty, APoolIdNamesAFileThatHasNoneOnce)
{
    TV730FileProperty* file = NewFile();
    EXPECT_EQ(file->GetText(), QString());
    EXPECT_EQ(file->LocalPath(), QString());

    // The name is the program's: a read-only file property gets it too.
    file->SetReadOnly(true);
    file->AssignNodeId("5");
    EXPECT_EQ(file->GetText(), kMapFile);
    EXPECT_EQ(file->NodeId(), "5");
    EXPECT_TRUE(file->IsModified());
    EXPECT_EQ(file->LocalPath(), Mirror("usr/moravel/store/RaRaV/rim5.sgp"));
    TV730IniFile stored;
    file->StoreToIni(stored, kSection);
    EXPECT_EQ(stored.ReadString(kSection, "map", "<none>"), kMapFile);

    // Later Ids only change the Id.
    file->AssignNodeId("6");
    EXPECT_EQ(file->GetText(), kMapFile);
    EXPECT_EQ(file->NodeId(), "6");

    TV730FileProperty* named = LoadedFile("/usr/moravel/store/own.sgp");
    named->AssignNodeId("7");
    EXPECT_EQ(named->GetText(), "/usr/moravel/store/own.sgp");
    EXPECT_FALSE(named->IsModified());

    auto* manual = list.AddNew<TV730FileProperty>("pic", "Топология", "Рисунок", nullptr, QString());
    manual->SetNameFormat("/usr/moravel/store/RaRaV/rim%s.bmp");
    manual->SetAutoName(false);
    manual->AssignNodeId("5");
    EXPECT_EQ(manual->GetText(), QString());
    // An empty text is ignored, any other set as typed.
    manual->SetText("/usr/pic.bmp");
    manual->SetText(QString());
    EXPECT_EQ(manual->GetText(), "/usr/pic.bmp");
    EXPECT_EQ(manual->LocalPath(), Mirror("usr/pic.bmp"));
}

TEST_F(V730FileProperty, TheCopyIsFetchedOnceAndAgainAfterItIsDeleted)
{
    controller.PutFile(kMapFile, "map v1");
    TV730FileProperty* file = LoadedFile(kMapFile);

    const QString path = file->GetLocalFile();
    EXPECT_EQ(path, Mirror("usr/moravel/store/RaRaV/rim5.sgp"));
    EXPECT_EQ(fileBytes(path), "map v1");
    EXPECT_TRUE(file->Downloaded());
    EXPECT_TRUE(controller.ProgressTexts().contains("Чтение данных."));
    EXPECT_EQ(file->GetLocalFile(), path);
    EXPECT_TRUE(file->ExistsOnController());
    EXPECT_EQ(Fetches(), 1);
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 1);

    controller.PutFile(kMapFile, "map v2");
    file->DeleteLocalFile();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(file->Downloaded());
    EXPECT_EQ(fileBytes(file->GetLocalFile()), "map v2");
    EXPECT_EQ(Fetches(), 2);

    // A copy removed behind the property's back is fetched again too.
    QFile::remove(path);
    EXPECT_EQ(fileBytes(file->GetLocalFile()), "map v2");
    EXPECT_EQ(Fetches(), 3);

    // Freeing the property deletes the copy.
    list.Delete(file);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(V730FileProperty, AFileTheControllerLacksIsNeitherFetchedNorFound)
{
    controller.PutFile("/usr/moravel/store/RaRaV/Rim5.sgp", "other case");
    TV730FileProperty* file = LoadedFile(kMapFile);

    EXPECT_FALSE(file->ExistsOnController());
    EXPECT_EQ(file->GetLocalFile(), Mirror("usr/moravel/store/RaRaV/rim5.sgp"));
    EXPECT_FALSE(QFileInfo::exists(file->LocalPath()));
    EXPECT_TRUE(QFileInfo(QFileInfo(file->LocalPath()).path()).isDir());
    EXPECT_FALSE(file->Downloaded());
    EXPECT_EQ(Fetches(), 0);
    EXPECT_FALSE(file->Upload());
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}

TEST_F(V730FileProperty, ListingFailuresCountAsAbsentButAnAbortStops)
{
    controller.PutFile(kMapFile, "map");
    TV730FileProperty* file = LoadedFile(kMapFile);

    controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("Нет связи с контроллером"));
    EXPECT_FALSE(file->ExistsOnController());
    controller.RefuseNext(FakeController::Op::GetFileList);
    EXPECT_FALSE(file->ExistsOnController());
    controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("Нет связи с контроллером"));
    EXPECT_EQ(file->GetLocalFile(), Mirror("usr/moravel/store/RaRaV/rim5.sgp"));
    EXPECT_EQ(Fetches(), 0);

    controller.FailNext(FakeController::Op::GetFileList,
                        EVX730AbortUserExcetion());
    EXPECT_EQ(FailureOf([&] { file->ExistsOnController(); }), "Операция прервана пользователем");
    EXPECT_TRUE(file->ExistsOnController());
}

TEST_F(V730FileProperty, AFailedFetchRaisesTheProtocolErrorAndLeavesTheFileToFetch)
{
    controller.PutFile(kMapFile, "map");
    TV730FileProperty* file = LoadedFile(kMapFile);

    controller.FailNext(FakeController::Op::GetFile, EVX730AccessDenied("Доступ запрещён"));
    EXPECT_EQ(FailureOf([&] { file->GetLocalFile(); }), "Доступ запрещён");
    EXPECT_FALSE(file->Downloaded());
    EXPECT_EQ(fileBytes(file->GetLocalFile()), "map");
    EXPECT_TRUE(file->Downloaded());
}

TEST_F(V730FileProperty, TheCopyIsSentBackUnderTheControllerName)
{
    controller.PutFile("/usr/moravel/$store$/pic.bmp", "old");
    controller.PutFile("/usr/moravel/store/pic.bmp", "old");
    TV730FileProperty* file = LoadedFile("/usr/moravel/$store$/pic.bmp");
    const QString path = file->GetLocalFile();
    EXPECT_EQ(path, Mirror("usr/moravel/store/pic.bmp"));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("new");
    copy.close();

    EXPECT_TRUE(file->Upload());
    // The folder keeps its "$"; the name never had one.
    EXPECT_EQ(controller.FileBytes("/usr/moravel/$store$/pic.bmp"), "new");
    EXPECT_EQ(controller.FileBytes("/usr/moravel/store/pic.bmp"), "old");
    EXPECT_TRUE(controller.ProgressTexts().contains("Запись данных."));

    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Ошибка записи"));
    EXPECT_EQ(FailureOf([&] { file->Upload(); }), "Ошибка записи");
}

TEST_F(V730FileProperty, PathsThatCannotServeAsACopyAreRefused)
{
    TV730FileProperty* escaping = LoadedFile("/usr/../../../etc/passwd");
    EXPECT_EQ(FailureOf([&] { escaping->GetLocalFile(); }), "Недопустимый путь к файлу: \"usr/../../../etc/passwd\"");
    EXPECT_FALSE(escaping->ExistsOnController());
    EXPECT_FALSE(escaping->Upload());
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 0);

    TV730FileProperty* none = NewFile();
    EXPECT_EQ(none->GetLocalFile(), QString());
    EXPECT_FALSE(none->ExistsOnController());

    // A file where the copy's folder should be.
    ASSERT_TRUE(QDir().mkpath(Mirror("usr/moravel")));
    QFile blocker(Mirror("usr/moravel/store"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TV730FileProperty* blocked = LoadedFile(kMapFile);
    EXPECT_EQ(FailureOf([&] { blocked->GetLocalFile(); }),
              "Ошибка создания каталога " + Mirror("usr/moravel/store/RaRaV"));
    EXPECT_EQ(Fetches(), 0);
}

TEST_F(V730FileProperty, AClonePointsAtTheSameCopy)
{
    controller.PutFile(kMapFile, "map");
    TV730FileProperty* file = NewFile();
    file->AssignNodeId("5");
    const QString path = file->GetLocalFile();

    TV730PropertyList other;
    auto* clone = static_cast<TV730FileProperty*>(file->Clone(other));
    EXPECT_EQ(clone->GetText(), kMapFile);
    EXPECT_EQ(clone->NodeId(), "5");
    EXPECT_EQ(clone->NameFormat(), file->NameFormat());
    EXPECT_TRUE(clone->AutoName());
    EXPECT_EQ(clone->LocalPath(), path);
    EXPECT_TRUE(clone->Downloaded());
    EXPECT_EQ(clone->GetLocalFile(), path);
    EXPECT_EQ(Fetches(), 1);

    // The clone's end takes the shared copy along; the original fetches it
    // again rather than handing out a missing file.
    other.Delete(clone);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(fileBytes(file->GetLocalFile()), "map");
    EXPECT_EQ(Fetches(), 2);
}
