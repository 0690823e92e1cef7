/*
 * Exercises properties whose value names a controller file or opens a child window, using a fake
 * controller and fake windows. A file property takes its text from an ini section or builds it
 * from an Id, maps it to a path in a local mirror, fetches the copy on demand and sends it back on
 * Upload; the tests follow this by counting controller calls and comparing bytes at both ends. The
 * window tests register a factory with the model host, call Edit and look at which window was made
 * or reused. Failures are armed on the fakes just before the call that should meet them.
 */
#include "ModelTestSupport.h"

#include "FakeMainFormUI.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730PlcProperties.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// The last part of the path is the Id 5, the same one that turns the name format rim%s.sgp into
// the rim5.sgp of kMapFile.
const QString kSection = QStringLiteral("/plc/cfg/5");
const QString kMapFile = QStringLiteral("/usr/moravel/store/RaRaV/rim5.sgp");

TV730IniFile iniOf(const QString& text)
{
    TV730IniFile ini;
    ini.SetText(text);
    return ini;
}

// A file that cannot be opened gives a marker instead of an empty array, so a failed comparison
// tells a missing copy from an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class V730FileProperty : public ModelObjectTest
{
protected:
    // The counter yields _1_map, _2_map and so on. A list refuses a second property of the same
    // name, while the key drops the part between the two underscores, so all of them read and
    // write map.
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
        // The text goes in through LoadFromIni, not the constructor, because reading applies its
        // own rules: a default name such as rim.xml is dropped there.
        TV730FileProperty* file = NewFile();
        file->LoadFromIni(iniOf("[" + kSection + "]\r\nmap=" + text + "\r\n"), kSection);
        return file;
    }
    // The relative part is joined straight on to the device folder, so it must come without a
    // leading slash, and home.Path() must end with a separator.
    QString Mirror(const QString& relative) const { return home.Path() + "V730Config/Device/" + relative; }
    // Counts from the start of the test, so the expected values within one test are running
    // totals.
    int Fetches() const { return controller.CallCount(FakeController::Op::GetFile); }

    // Order matters here: members are destroyed in reverse, so the list with its properties goes
    // first, then the guard of the MainFormUI pointer, and last the object that pointer refers to.
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    TV730PropertyList list;

private:
    int m_files = 0;
};

} // namespace

TEST_F(V730FileProperty, ReadTextsGiveTheirCopyBelowTheDeviceFolder)
{
    // The local path is the text with its leading slash and each $ removed, backslashes turned
    // into slashes and doubled slashes reduced to one. The test for leaving the mirror has to
    // follow that cleaning: /usr/$..$/x.sgp shows its .. only once the $ signs are gone, and
    // /usr/moravel/$ then turns out to name a folder.
    const struct
    {
        QString stored;
        // Differs from the stored text only for the default name. The name without its last
        // extension must be exactly rim in lower case, so RIM.sgp and rim.a.sgp, whose base is
        // rim.a, are kept.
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
        // Mirror of an empty text would be the device folder itself, so a row without a copy
        // expects an empty string instead.
        EXPECT_EQ(file->LocalPath(), c.localPath.isEmpty() ? QString() : Mirror(c.localPath));
        EXPECT_FALSE(file->Downloaded());
        // Loading is not an edit, even where it discards the text: rim.xml becomes empty and the
        // property still counts as unmodified.
        EXPECT_FALSE(file->IsModified());
    }
}

TEST_F(V730FileProperty, APoolIdNamesAFileThatHasNoneOnce)
{
    // AssignNodeId fills the Id into the name format only while the text is empty: 5 in rim%s.sgp
    // gives rim5.sgp. The new name counts as a change, while the local path follows from it at
    // once.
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
    // The property is stored directly. Storing through the list would pass over a read-only key
    // outside the extended mode, and the new name would not reach the ini.
    file->StoreToIni(stored, kSection);
    EXPECT_EQ(stored.ReadString(kSection, "map", "<none>"), kMapFile);

    // Later Ids only change the Id.
    file->AssignNodeId("6");
    EXPECT_EQ(file->GetText(), kMapFile);
    EXPECT_EQ(file->NodeId(), "6");

    // A name that was read wins over the format, and as the text did not change the property stays
    // unmodified.
    TV730FileProperty* named = LoadedFile("/usr/moravel/store/own.sgp");
    named->AssignNodeId("7");
    EXPECT_EQ(named->GetText(), "/usr/moravel/store/own.sgp");
    EXPECT_FALSE(named->IsModified());

    auto* manual = list.AddNew<TV730FileProperty>("pic", "Топология", "Рисунок", nullptr, QString());
    manual->SetNameFormat("/usr/moravel/store/RaRaV/rim%s.bmp");
    // With automatic naming off, a format and an Id are not enough: the text stays empty until
    // somebody sets it.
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
    // GetLocalFile lists the controller's files, fetches the one it needs into the mirror and
    // answers from the copy as long as that exists.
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
    // One listing serves all three calls above: neither the second GetLocalFile nor
    // ExistsOnController asks for another once the copy is there.
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 1);

    // The bytes change on the controller before the copy is dropped, so map v2 can only come from
    // a second fetch.
    controller.PutFile(kMapFile, "map v2");
    file->DeleteLocalFile();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(file->Downloaded());
    EXPECT_EQ(fileBytes(file->GetLocalFile()), "map v2");
    EXPECT_EQ(Fetches(), 2);

    // A copy removed behind the property's back is fetched again too.
    QFile::remove(path);
    // The property still believed it had its copy here, so GetLocalFile has to look at the disk
    // and not just at its own state.
    EXPECT_EQ(fileBytes(file->GetLocalFile()), "map v2");
    EXPECT_EQ(Fetches(), 3);

    // Freeing the property deletes the copy.
    list.Delete(file);
    // The property is gone by now, so the check relies on the path saved earlier and not on
    // LocalPath().
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(V730FileProperty, AFileTheControllerLacksIsNeitherFetchedNorFound)
{
    // This name differs from the wanted one only in the capital R, so finding the file must depend
    // on case.
    controller.PutFile("/usr/moravel/store/RaRaV/Rim5.sgp", "other case");
    TV730FileProperty* file = LoadedFile(kMapFile);

    EXPECT_FALSE(file->ExistsOnController());
    // A file that is absent raises nothing: the mirror path comes back although no file lies
    // there. A caller has to check Downloaded() or the file itself before reading.
    EXPECT_EQ(file->GetLocalFile(), Mirror("usr/moravel/store/RaRaV/rim5.sgp"));
    EXPECT_FALSE(QFileInfo::exists(file->LocalPath()));
    // The inner path() strips the file name, which leaves the copy's folder. It exists even though
    // nothing was fetched, so a file can be written there.
    EXPECT_TRUE(QFileInfo(QFileInfo(file->LocalPath()).path()).isDir());
    EXPECT_FALSE(file->Downloaded());
    EXPECT_EQ(Fetches(), 0);
    // Without a local copy there is nothing to send, and Upload reports that by its result before
    // it reaches the controller.
    EXPECT_FALSE(file->Upload());
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}

TEST_F(V730FileProperty, ListingFailuresCountAsAbsentButAnAbortStops)
{
    controller.PutFile(kMapFile, "map");
    TV730FileProperty* file = LoadedFile(kMapFile);

    // A raised protocol error and a silent refusal both read as an absent file, whereas a user's
    // abort passes through, so that it is not taken for an answer. Each armed failure is used up
    // by one call, which is why it is armed again every time.
    controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("Нет связи с контроллером"));
    EXPECT_FALSE(file->ExistsOnController());
    controller.RefuseNext(FakeController::Op::GetFileList);
    EXPECT_FALSE(file->ExistsOnController());
    controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("Нет связи с контроллером"));
    // The listing comes before the fetch, so when it fails the path is returned with no copy
    // behind it and no GetFile call is made.
    EXPECT_EQ(file->GetLocalFile(), Mirror("usr/moravel/store/RaRaV/rim5.sgp"));
    EXPECT_EQ(Fetches(), 0);

    controller.FailNext(FakeController::Op::GetFileList,
                        EVX730AbortUserExcetion());
    // The exception is created without a text, so the message compared here is its own default.
    EXPECT_EQ(FailureOf([&] { file->ExistsOnController(); }), "Операция прервана пользователем");
    EXPECT_TRUE(file->ExistsOnController());
}

TEST_F(V730FileProperty, AFailedFetchRaisesTheProtocolErrorAndLeavesTheFileToFetch)
{
    controller.PutFile(kMapFile, "map");
    TV730FileProperty* file = LoadedFile(kMapFile);

    // A fetch that raises and one the controller refuses without a word.
    const std::pair<std::function<void()>, QString> failures[] = {
        {[&] { controller.FailNext(FakeController::Op::GetFile, EVX730AccessDenied("Доступ запрещён")); },
         "Доступ запрещён"},
        {[&] { controller.RefuseNext(FakeController::Op::GetFile); },
         "Не удалось прочитать файл /usr/moravel/store/RaRaV/rim5.sgp."},
    };
    for (const auto& [fail, text] : failures) {
        fail();
        EXPECT_EQ(FailureOf([&] { file->GetLocalFile(); }), text);
        // Neither failure may leave a partial file or a downloaded mark behind. Otherwise the
        // plain call after the loop would hand out a broken copy and not fetch again.
        EXPECT_FALSE(file->Downloaded()) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file->LocalPath())) << text.toStdString();
    }
    EXPECT_EQ(fileBytes(file->GetLocalFile()), "map");
    EXPECT_TRUE(file->Downloaded());
}

TEST_F(V730FileProperty, TheCopyIsSentBackUnderTheControllerName)
{
    // Both controller files map to the same local path, since the mirror drops the $. Having both
    // in place shows which of them Upload writes to.
    controller.PutFile("/usr/moravel/$store$/pic.bmp", "old");
    controller.PutFile("/usr/moravel/store/pic.bmp", "old");
    TV730FileProperty* file = LoadedFile("/usr/moravel/$store$/pic.bmp");
    const QString path = file->GetLocalFile();
    EXPECT_EQ(path, Mirror("usr/moravel/store/pic.bmp"));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("new");
    // Closing flushes the buffer of QFile, so the new bytes are on disk before Upload sends the
    // file.
    copy.close();

    EXPECT_TRUE(file->Upload());
    // The folder keeps its "$"; the name never had one.
    EXPECT_EQ(controller.FileBytes("/usr/moravel/$store$/pic.bmp"), "new");
    EXPECT_EQ(controller.FileBytes("/usr/moravel/store/pic.bmp"), "old");
    EXPECT_TRUE(controller.ProgressTexts().contains("Запись данных."));

    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Ошибка записи"));
    EXPECT_EQ(FailureOf([&] { file->Upload(); }), "Ошибка записи");
    // A send the controller refuses is no success either.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The local bytes change first. That way the old content on the controller proves that the
    // refused send wrote nothing, and the next Upload proves that the local edit outlived the
    // refusal.
    copy.write("newer");
    copy.close();
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_FALSE(file->Upload());
    EXPECT_EQ(controller.FileBytes("/usr/moravel/$store$/pic.bmp"), "new");
    EXPECT_TRUE(file->Upload());
    EXPECT_EQ(controller.FileBytes("/usr/moravel/$store$/pic.bmp"), "newer");
}

TEST_F(V730FileProperty, PathsThatCannotServeAsACopyAreRefused)
{
    TV730FileProperty* escaping = LoadedFile("/usr/../../../etc/passwd");
    // GetLocalFile raises for a path that leaves the mirror, while the two calls with a bool
    // result just return false. The message quotes the path after its leading slash was taken off.
    EXPECT_EQ(FailureOf([&] { escaping->GetLocalFile(); }), "Недопустимый путь к файлу: \"usr/../../../etc/passwd\"");
    EXPECT_FALSE(escaping->ExistsOnController());
    EXPECT_FALSE(escaping->Upload());
    // The path is judged before the controller is asked, so not even a listing is made.
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 0);

    // Having no file name is a normal state and not an error: the path is empty and nothing is
    // raised.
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
    // The folder is prepared before the download, so its failure costs no transfer.
    EXPECT_EQ(Fetches(), 0);
}

TEST_F(V730FileProperty, AClonePointsAtTheSameCopy)
{
    controller.PutFile(kMapFile, "map");
    TV730FileProperty* file = NewFile();
    file->AssignNodeId("5");
    // The copy is fetched before cloning so that the clone can take over the downloaded state. If
    // it did not, the clone's GetLocalFile would raise the count to 2.
    const QString path = file->GetLocalFile();

    TV730PropertyList other;
    // The clone belongs to the list passed in, so it is freed through other and not through the
    // fixture's list.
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

namespace {

// A child window that records what the model does with it.
class TFakeChildWindow final : public QObject, public IV730ChildWindow, public IChildFormCommands
{
public:
    // The flag lets one class play both kinds of window, those that offer commands and those that
    // can only be shown.
    explicit TFakeChildWindow(bool offersCommands) : m_offersCommands(offersCommands) {}

    void SetCaption(const QString& caption) override { Caption = caption; }
    void ShowInFront() override { ++Shown; }
    // The window is its own command object, so the pointer is valid just as long as the window.
    IChildFormCommands* Commands() override { return m_offersCommands ? this : nullptr; }
    void Refresh() override
    {
        // Raised before the counter moves, so Refreshed counts successful refreshes only.
        if (FailRefresh)
            throw EVX730Excetion("Нет связи с контроллером");
        ++Refreshed;
    }
    void Write() override {}
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    QString Caption;
    int Shown = 0;
    int Refreshed = 0;
    bool FailRefresh = false;

private:
    bool m_offersCommands;
};

// Registers a factory of fake windows for the class and keeps what it made.
class TWindowFactory
{
public:
    // The registered function captures this, so the factory must be alive whenever Edit may create
    // a window. Windows are owned here and handed out as plain pointers; destroying one stands for
    // the user closing it.
    TWindowFactory(const QString& windowClass, bool offersCommands)
    {
        ModelHost().RegisterChildWindow(windowClass, [this, offersCommands](TV730CustomProperty& property,
                                                                            QObject* owner) -> QObject* {
            // Thrown before anything is recorded, so the three lists keep the same length when a
            // creation fails.
            if (Fail)
                throw EVX730Excetion("Окно не создано");
            Properties.append(&property);
            Owners.append(owner);
            Windows.push_back(std::make_unique<TFakeChildWindow>(offersCommands));
            return Windows.back().get();
        });
    }

    bool Fail = false;
    QList<TV730CustomProperty*> Properties;
    QList<QObject*> Owners;
    // A window that a test resets leaves a null slot, so the later indexes do not shift.
    std::vector<std::unique_ptr<TFakeChildWindow>> Windows;
};

class V730PlcTopologyProperty : public ModelObjectTest
{
protected:
    // As with the file properties, numbered names satisfy the list while every key comes out as
    // topology. The number before the bar in the caption serves the ordering and does not appear
    // in the window's title.
    TV730PlcTopologyProperty* NewTopology(const QString& nodePath = "/plc/cfg/5", const QString& text = {})
    {
        auto* topology = list.AddNew<TV730PlcTopologyProperty>(&root, QString("_%1_topology").arg(++m_count),
                                                               "Топология", "30|Топология сети", nodePath, text);
        topology->SetDefaultFormat("/usr/moravel/cfg/plc/rim%s.xml");
        return topology;
    }

    TV730PropertyList list;

private:
    int m_count = 0;
};

} // namespace

TEST_F(V730PlcTopologyProperty, APoolGetsItsDefaultFileWithItsFirstId)
{
    // The first Id, put into the default format, gives the file: 5 in rim%s.xml yields rim5.xml.
    // This works on a read-only property too and marks it as modified.
    TV730PlcTopologyProperty* topology = NewTopology();
    EXPECT_EQ(topology->GetText(), QString());

    topology->SetReadOnly(true);
    topology->AssignNodeId("5");
    EXPECT_EQ(topology->GetText(), "/usr/moravel/cfg/plc/rim5.xml");
    EXPECT_EQ(topology->NodeId(), "5");
    EXPECT_TRUE(topology->IsModified());
    // Here the topology differs from the file property, which would go on to take the Id 6: it
    // keeps its first Id together with the file made from it.
    topology->AssignNodeId("6");
    EXPECT_EQ(topology->NodeId(), "5");
    EXPECT_EQ(topology->GetText(), "/usr/moravel/cfg/plc/rim5.xml");

    TV730IniFile stored;
    topology->StoreToIni(stored, kSection);
    EXPECT_EQ(stored.ReadString(kSection, "topology", "<none>"), "/usr/moravel/cfg/plc/rim5.xml");

    // Without a format when the Id came, the default only shows: the file
    // keeps no key for it.
    TV730PlcTopologyProperty* late = NewTopology();
    late->SetDefaultFormat(QString());
    late->AssignNodeId("7");
    late->SetDefaultFormat("/usr/moravel/cfg/plc/rim%s.xml");
    // The name is put together when the text is asked for, from the Id 7 and the format that came
    // later.
    EXPECT_EQ(late->GetText(), "/usr/moravel/cfg/plc/rim7.xml");
    // The section starts with an old value to show that StoreToIni deletes the key and does not
    // merely skip it.
    TV730IniFile lateStored = iniOf("[" + kSection + "]\r\ntopology=old\r\n");
    late->StoreToIni(lateStored, kSection);
    EXPECT_FALSE(lateStored.ValueExists(kSection, "topology"));

    // An own file stays, and an empty text is ignored.
    TV730PlcTopologyProperty* own = NewTopology("/plc/cfg/8", "/usr/moravel/cfg/plc/net.xml");
    own->AssignNodeId("8");
    own->SetText(QString());
    EXPECT_EQ(own->GetText(), "/usr/moravel/cfg/plc/net.xml");
    EXPECT_FALSE(own->IsModified());
    // The display text stays empty although a file is set, so the path has to be read through
    // GetText().
    EXPECT_EQ(own->GetDisplayText(), QString());
}

TEST_F(V730PlcTopologyProperty, TheBareSharedDefaultReadsAsNone)
{
    // Backslash and colon end the folder part here, but a forward slash does not: C:rim.xml is cut
    // down to rim.xml and dropped, while /usr/moravel/cfg/plc/rim.xml is compared whole and stays.
    // Case counts as well.
    const struct
    {
        QString lines;
        QString text;
    } cases[] = {
        {"topology=rim.xml", ""},
        {"topology=C:rim.xml", ""},
        {"topology=\\usr\\moravel\\cfg\\plc\\rim.xml", ""},
        {"topology=/usr/moravel/cfg/plc/rim.xml", "/usr/moravel/cfg/plc/rim.xml"},
        {"topology=rim5.xml", "rim5.xml"},
        {"topology=RIM.xml", "RIM.xml"},
        // A missing key reads as none, whatever the property held.
        {"other=1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        // The property starts with a text of its own, so an empty result proves that loading
        // cleared it.
        TV730PlcTopologyProperty* topology = NewTopology("/plc/cfg/5", "/held.xml");
        topology->LoadFromIni(iniOf("[" + kSection + "]\r\n" + c.lines + "\r\n"), kSection);
        // Text() is the right call for this check, since GetText() can answer with a default made
        // from the Id and the format.
        EXPECT_EQ(topology->Text(), c.text);
        EXPECT_FALSE(topology->IsModified());
    }
}

TEST_F(V730PlcTopologyProperty, ThePoolsTopologyWindowIsFoundAgain)
{
    TWindowFactory factory(TV730PlcTopologyProperty::WindowClass(), false);
    // The trailing slash is deliberate: the Id in the window identity must still be 5 and not the
    // empty part behind the slash.
    TV730PlcTopologyProperty* topology = NewTopology("/plc/cfg/5/");
    QObject owner;

    // Edit looks for an open window with the property's identity, has the factory make one if
    // there is none, and brings it to the front.
    topology->Edit(&owner);
    ASSERT_EQ(factory.Windows.size(), 1u);
    EXPECT_EQ(factory.Properties.first(), topology);
    EXPECT_EQ(factory.Owners.first(), &owner);
    EXPECT_EQ(factory.Windows[0]->Caption, "Топология сети");
    EXPECT_EQ(factory.Windows[0]->Shown, 1);
    EXPECT_EQ(topology->WindowIdentity(), "5/" + topology->Name());

    // The altered caption works as a marker: it survives the second Edit, so the caption is set
    // only when a window is created.
    factory.Windows[0]->Caption = "Переименовано";
    topology->Edit(&owner);
    EXPECT_EQ(factory.Windows.size(), 1u);
    EXPECT_EQ(factory.Windows[0]->Shown, 2);
    EXPECT_EQ(factory.Windows[0]->Caption, "Переименовано");

    // Another pool, and the same pool's other topology property, have their
    // own windows; a closed window is opened anew.
    NewTopology("/plc/cfg/6")->Edit(&owner);
    NewTopology("/plc/cfg/5")->Edit(&owner);
    EXPECT_EQ(factory.Windows.size(), 3u);
    // Destroying the window must make the model forget it, so the next Edit creates a fourth one.
    factory.Windows[0].reset();
    topology->Edit(&owner);
    ASSERT_EQ(factory.Windows.size(), 4u);
    EXPECT_EQ(factory.Windows[3]->Shown, 1);

    ModelHost().RegisterChildWindow(TV730PlcTopologyProperty::WindowClass(), nullptr);
    // Pool 9 has no open window to fall back on, so Edit needs the factory that was just taken
    // away and raises.
    EXPECT_EQ(FailureOf([&] { NewTopology("/plc/cfg/9")->Edit(&owner); }),
              "Окно TfrmRIMTopology не подключено к программе");
}

TEST_F(V730PlcTopologyProperty, AClonePointsAtTheSameFileAndWindow)
{
    TV730PlcTopologyProperty* topology = NewTopology();
    topology->AssignNodeId("5");
    TV730PropertyList other;
    auto* clone = static_cast<TV730PlcTopologyProperty*>(topology->Clone(other));
    EXPECT_EQ(clone->Text(), "/usr/moravel/cfg/plc/rim5.xml");
    EXPECT_EQ(clone->NodePath(), "/plc/cfg/5");
    EXPECT_EQ(clone->NodeId(), "5");
    EXPECT_EQ(clone->DefaultFormat(), topology->DefaultFormat());
    // The identity is made of the pool's Id and the property's name, so equal identities mean that
    // editing either one leads to the same window.
    EXPECT_EQ(clone->WindowIdentity(), topology->WindowIdentity());
}

TEST(V730PlcProperties, RIMMeterTypesGiveTheTopologysMeterKinds)
{
    // Pairs of input and expected result. The known types have a gap between 153 and 158, so the
    // rows 152, 154, 157 and 163 check that their neighbours are not taken in; an unknown type
    // gives 0.
    const int cases[][2] = {{153, 70}, {158, 12}, {159, 4}, {160, 5}, {161, 6}, {162, 17},
                            {0, 0},    {152, 0},  {154, 0}, {157, 0}, {163, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RIMDeviceTypeToMeterKind(c[0]), c[1]) << c[0];
}

TEST(V730PlcProperties, TheRadioBandShowsItsName)
{
    TV730PropertyList list;
    auto* band = list.AddNew<TV730LumorRFBandProperty>("band", "Радио", "Диапазон", nullptr, QString());
    // The band is held as text, and one that is not a known number shows as undefined and raises
    // nothing, be it empty, a letter or out of range.
    const char* cases[][2] = {{"1", "F1"}, {"2", "F2"}, {"7", "Не определён"}, {"x", "Не определён"},
                              {"", "Не определён"}, {"0", "Не определён"}, {"255", "Не определён"}};
    for (const auto& c : cases) {
        band->SetText(c[0]);
        EXPECT_EQ(band->GetDisplayText(), c[1]) << c[0];
    }
    band->SetText("2");
    TV730PropertyList other;
    EXPECT_EQ(band->Clone(other)->GetDisplayText(), "F2");
}

TEST_F(V730PlcTopologyProperty, UpdateStatisticsOpenOneRefreshedWindowPerPool)
{
    TWindowFactory factory(TV730LumorRFUpdateStatsProperty::WindowClass(), true);
    QStringList boxes;
    // Messages are collected instead of shown. The function refers to boxes by reference, so it
    // may only be called while this test runs.
    ModelHost().SetInformationBox([&](const QString& caption, const QString& text) { boxes << caption + "|" + text; });
    auto* stats = list.AddNew<TV730LumorRFUpdateStatsProperty>(&root, "version", "Обновление", "Версия ПО",
                                                               QString(), "5");
    stats->SetInitialText("2.1.7");
    EXPECT_EQ(stats->GetDisplayText(), "2.1.7");
    TV730PropertyList other;
    auto* clone = static_cast<TV730LumorRFUpdateStatsProperty*>(stats->Clone(other));
    EXPECT_EQ(clone->ModuleName(), "5");
    EXPECT_EQ(clone->GetDisplayText(), "2.1.7");

    // The clone carries the same module name, 5, and therefore shares the window: two edits give
    // one window, refreshed and shown twice.
    stats->Edit(nullptr);
    clone->Edit(nullptr);
    ASSERT_EQ(factory.Windows.size(), 1u);
    EXPECT_EQ(factory.Windows[0]->Refreshed, 2);
    EXPECT_EQ(factory.Windows[0]->Shown, 2);
    auto* otherPool = list.AddNew<TV730LumorRFUpdateStatsProperty>(&root, "version6", "Обновление", "Версия ПО",
                                                                   QString(), "6");
    otherPool->Edit(nullptr);
    EXPECT_EQ(factory.Windows.size(), 2u);
    EXPECT_TRUE(boxes.isEmpty());

    // A failed refresh, a window that cannot be made and one nobody
    // registered all end in the one message.
    factory.Windows[0]->FailRefresh = true;
    stats->Edit(nullptr);
    // The refresh runs before the window is shown, so a failed one leaves the count at 2.
    EXPECT_EQ(factory.Windows[0]->Shown, 2);
    factory.Fail = true;
    // Pool 6 has to lose its window first, or Edit would reuse it and never reach the failing
    // factory.
    factory.Windows[1].reset();
    otherPool->Edit(nullptr);
    ModelHost().RegisterChildWindow(TV730LumorRFUpdateStatsProperty::WindowClass(), nullptr);
    list.AddNew<TV730LumorRFUpdateStatsProperty>(&root, "version7", "Обновление", "Версия ПО", QString(), "7")
        ->Edit(nullptr);
    // One box for each of the three failures. The caption is empty, which is why the entry starts
    // with the bar.
    EXPECT_EQ(boxes, QStringList(3, "|Ошибка загрузки статистики обновлений."));
}

TEST(V730PlcProperties, AWindowWithoutCommandsIsShownUnrefreshed)
{
    // This test has no fixture, so it makes its own model host, and does so before the factory,
    // whose constructor registers with ModelHost().
    TScopedModelHost host;
    TWindowFactory factory(TV730LumorRFUpdateStatsProperty::WindowClass(), false);
    TV730PropertyList list;
    list.AddNew<TV730LumorRFUpdateStatsProperty>(nullptr, "version", "Обновление", "Версия ПО", QString(), "5")
        ->Edit(nullptr);
    ASSERT_EQ(factory.Windows.size(), 1u);
    EXPECT_EQ(factory.Windows[0]->Shown, 1);
    // A null Commands() just means that there is nothing to refresh; it does not count as a
    // failure.
    EXPECT_EQ(factory.Windows[0]->Refreshed, 0);
}
