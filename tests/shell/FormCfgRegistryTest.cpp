/*
 * Runs the real main window on a registry written to a temporary home and works its registry,
 * entry properties, port settings and registry file dialogs from the menu. Modal dialogs are
 * answered by handlers queued beforehand: a menu click blocks until the handler returns, and the
 * checks after the click look at what the dialog left in the window, its settings and the ini
 * file. The fixture writes the files first, then creates the window and waits for its startup
 * dialog, so that each test begins with an empty queue of answers. The last test also shows that a
 * mass update list follows a change of registry.
 */
#include "FormCfgRegistry.h"

#include "AccessPrm.h"
#include "Cp1251.h"
#include "FormControllerProperties.h"
#include "FormCurrentControllerSettings.h"
#include "FrameV730PropertiesUnit.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "Mainform.h"
#include "MainMenuModel.h"
#include "MassUpdateModel.h"
#include "ProgramSettings.h"
#include "PropertyInspectorModel.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"
#include "V730Global.h"
#include "V730ModelInit.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The ids serve as ini section names and also name the folder of an entry's stored files.
const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");

// Polls every 10 ms for up to 5 seconds while events keep being processed. The condition is
// evaluated once more at the end, so one that comes true just at the deadline still counts.
bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(10);
    return condition();
}

// The texts of a column of a tree view in tree order.
QStringList columnTexts(const QAbstractItemModel& model, int column, const QModelIndex& parent = {})
{
    // Each row's text comes before those of its children. Children hang under column 0, so the
    // recursion takes its parent index from there whichever column is read. The fixture's registry
    // gives ПС А, Папка, ПС Б.
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        texts << model.index(row, column, parent).data().toString();
        texts << columnTexts(model, column, model.index(row, 0, parent));
    }
    return texts;
}

// The main window started on a registry of a TCP/IP controller at 10.0.0.5
// (A) and a ZRV controller in a folder (B) with two stored files.
class FormCfgRegistryTest : public ::testing::Test
{
protected:
    FormCfgRegistryTest()
    {
        // Everything on disk has to be ready before the window is constructed at the end of this
        // body.
        QDir().mkpath(RegistryDirOf(kIdB));
        for (const char* name : {"K0.zrvcfg", "K1.zrvcfg"})
            WriteFileBytes(RegistryDirOf(kIdB) + QString::fromLatin1(name), "zip");
        // The keys of a section name its children: Root holds A and the folder F1, and F1 holds B.
        // The text is encoded in code page 1251 because the names are Cyrillic.
        WriteFileBytes(ControllersIniFile(),
                       Encode1251(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\nF1=2\r\n\r\n"
                                                 "[%1]\r\nType=1\r\nName=ПС А\r\nAccessInterface=2\r\n"
                                                 "IP=10.0.0.5\r\nMBTCPIPPort=1\r\nVXType=1\r\n\r\n"
                                                 "[F1]\r\nType=0\r\nName=Папка\r\n%2=0\r\n\r\n"
                                                 "[%2]\r\nType=1\r\nName=ПС Б\r\nAccessInterface=2\r\n"
                                                 "IP=127.0.0.2\r\nMBTCPIPPort=1\r\nVXType=2\r\nFile=K1\r\n")
                                      .arg(kIdA, kIdB)));
        // Makes A the current entry at startup, which the cancel checks below rely on.
        WriteFileBytes(SettingsFileName(), "[CfgRegistry]\r\nCurrGUID=" + kIdA.toLatin1() + "\r\n");
        // Queued before the window exists, because the access dialog comes up during startup and
        // would otherwise find no answer.
        Dialogs.AnswerNextDialog([](QDialog& dialog) {
            dynamic_cast<TAccessParamsDialog&>(dialog).SetFields("pw", "oper");
            return int(QDialog::Accepted);
        });
        Window = std::make_unique<TOperMainForm>();
        // The startup dialog must have used its answer before a test queues one of its own, or the
        // wrong handler would meet it.
        EXPECT_TRUE(waitFor([&] { return !Dialogs.DialogTitles().isEmpty(); }));
    }
    // Runs before the members are destroyed, so the window closes while the dialog presenter and
    // the scoped globals are still in place.
    ~FormCfgRegistryTest() override { Window->close(); }

    // Members are destroyed in reverse order. Window stands last, so the model, the home folder,
    // the globals and the presenter all outlive it.
    TScopedV730Model Model;
    TTempHome Home;
    TScopedGlobal<TProgramSettings> Secrets {ProgramSettings, TProgramSettings()};
    TScopedGlobal<TSelectedState> State {SelectedState, TSelectedState()};
    TScopedGlobal<bool> Exclusive {ExclusiveMode, false};
    TScopedGlobal<QString> Name {CurrentControllerName, QString()};
    TScriptedDialogPresenter Dialogs;
    std::unique_ptr<TOperMainForm> Window;
};

} // namespace

TEST_F(FormCfgRegistryTest, F11OpensTheRegistryAndItsResultSwitchesTheControllerKeepingTheViewState)
{
    TMainMenuModel& menu = Window->MenuModel();
    EXPECT_EQ(menu.Item("mnuCfgRegistry").Def.Shortcut, "F11");

    // Cancel: the current entry stays though another row was focused.
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& registry = dynamic_cast<TfrmCfgRegistry&>(dialog);
        EXPECT_EQ(registry.windowTitle(), "Реестр конфигураций");
        QTreeView* tree = registry.Tree();
        EXPECT_EQ(columnTexts(*tree->model(), TCfgRegistryModel::colName), QStringList({"ПС А", "Папка", "ПС Б"}));
        EXPECT_FALSE(registry.OKButton()->isVisibleTo(&registry));
        EXPECT_TRUE(tree->isColumnHidden(TCfgRegistryModel::colGUID));
        EXPECT_FALSE(tree->isColumnHidden(TCfgRegistryModel::colSMType));
        EXPECT_EQ(tree->currentIndex().data().toString(), "ПС А");
        // Row 1 at the top level is the folder and its row 0 is B, so the focus moves away from
        // the current entry A.
        tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(1, 0)));
        EXPECT_TRUE(registry.Button(kCfgRegistryLocal)->isEnabled());
        registry.Button(kCfgRegistryCancel)->click();
        // Hands on the result set by the clicked button, so the menu command sees the dialog's
        // real outcome and not one chosen by the test.
        return registry.result();
    });
    menu.Click("mnuCfgRegistry");
    EXPECT_EQ(Window->ControllerRegistry().GetCurrentId(), kIdA);

    // Sorted by name descending, B configured: the window's view is kept.
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& registry = dynamic_cast<TfrmCfgRegistry&>(dialog);
        registry.show();
        QTreeView* tree = registry.Tree();
        tree->header()->setSortIndicator(TCfgRegistryModel::colName, Qt::DescendingOrder);
        // Descending order puts ПС А before Папка, as С follows а in the alphabet, and ПС Б stays
        // inside its folder. The sequence therefore equals the unsorted one.
        EXPECT_EQ(columnTexts(*tree->model(), TCfgRegistryModel::colName), QStringList({"ПС А", "Папка", "ПС Б"}));
        tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(1, 0)));
        // Unlike Cancel above, this button makes the focused entry the current one, as the checks
        // after the click show.
        registry.Button(kCfgRegistryRemote)->click();
        return registry.result();
    });
    menu.Click("mnuCfgRegistry");
    EXPECT_EQ(Window->ControllerRegistry().GetCurrentId(), kIdB);
    EXPECT_EQ(Window->windowTitle(), "Конфигуратор VX, Q5T5 - ПС Б");
    const TRegistryViewState& view = Window->Services().Settings.Registry;
    EXPECT_EQ(view.RegistrySortingIndex, TCfgRegistryModel::colName);
    // The settings keep their own code for the direction: descending is 2 here, while
    // Qt::DescendingOrder is 1.
    EXPECT_EQ(view.RegistrySort, 2);
    // Rows are counted from 0 through the expanded tree: A is 0, the folder 1 and B 2. TopNode 0
    // means that A was still the first visible row.
    EXPECT_EQ(view.FocusedIndex, 2);
    EXPECT_EQ(view.TopNode, 0);

    // The next opening sorts as it was left.
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& registry = dynamic_cast<TfrmCfgRegistry&>(dialog);
        // The order is read from the model of a newly opened dialog, so it has to come from the
        // stored view state.
        EXPECT_EQ(registry.Presenter().Model().SortColumn(), TCfgRegistryModel::colName);
        EXPECT_EQ(registry.Presenter().Model().SortOrder(), Qt::DescendingOrder);
        registry.reject();
        return registry.result();
    });
    menu.Click("mnuCfgRegistry");
}

TEST_F(FormCfgRegistryTest, AddOpensThePropertiesDialogWhoseImportPicksAStoredFileOfTheRegistry)
{
    // Three dialogs nest here. Each handler queues the answer for the next one just before the
    // click that opens it, so the answers are used in the order of opening.
    Dialogs.AnswerNextDialog([this](QDialog& dialog) {
        auto& registry = dynamic_cast<TfrmCfgRegistry&>(dialog);
        // "Добавить" on A opens the entry dialog on a copy of its access.
        Dialogs.AnswerNextDialog([this](QDialog& inner) {
            auto& properties = dynamic_cast<TfrmControllerProperties&>(inner);
            EXPECT_EQ(properties.windowTitle(), "Свойства подключения");
            const TPropertyInspectorModel& rows = properties.Frame()->Model();
            EXPECT_GT(properties.Frame()->RowCount(), 5);
            EXPECT_EQ(rows.index(0, 0).data().toString(), "Доступ по умолчанию");
            // The new entry starts with A's address, because A was focused when the command was
            // given.
            EXPECT_EQ(properties.Presenter().Copy().Get("IP").GetDisplayText(), "10.0.0.5");
            EXPECT_TRUE(properties.DoRegistry()->isChecked());
            EXPECT_FALSE(properties.Button("btnChoose")->isEnabled()) << "no stored file yet";

            // "Импорт" opens the registry in the file choice mode.
            Dialogs.AnswerNextDialog([](QDialog& choice) {
                auto& files = dynamic_cast<TfrmCfgRegistry&>(choice);
                EXPECT_TRUE(files.Presenter().ChoiceMode());
                EXPECT_EQ(files.width(), TfrmCfgRegistry::kChoiceWidth);
                EXPECT_TRUE(files.OKButton()->isVisibleTo(&files));
                EXPECT_FALSE(files.Button(kCfgRegistryRemote)->isVisibleTo(&files));
                EXPECT_TRUE(files.Tree()->isColumnHidden(TCfgRegistryModel::colAccess));
                // Only files of the entry's kind: the new entry is a VX730.
                EXPECT_EQ(columnTexts(*files.Tree()->model(), TCfgRegistryModel::colName),
                          QStringList({"ПС А", "Папка", "ПС Б"}));
                // Nothing is picked, so the entry goes on without an imported file and the
                // properties dialog stays open beneath.
                files.reject();
                return files.result();
            });
            properties.Button("btnImport")->click();
            // The edit goes to the presenter's copy; the OK click below turns it into a registry
            // entry.
            properties.Presenter().Copy().Get("Name").SetValue(QStringLiteral("ПС В"));
            properties.Button("btnOK")->click();
            return properties.result();
        });
        registry.Action("mnuAdd")->trigger();
        // The focus has moved to the added entry. The Cancel that follows undoes only this change
        // of current entry, not the addition.
        EXPECT_EQ(registry.Tree()->currentIndex().data().toString(), "ПС В");
        registry.Button(kCfgRegistryCancel)->click();
        return registry.result();
    });
    Window->MenuModel().Click("mnuCfgRegistry");
    TControllerList& registry = Window->ControllerRegistry();
    // Root, A, the folder and B make four items, so the new entry is the fifth and has index 4.
    ASSERT_EQ(registry.GetCount(), 5);
    const TControllerItem* added = registry.GetItem(4);
    EXPECT_EQ(added->Text("Name"), "ПС В");
    EXPECT_EQ(added->Text("IP"), "10.0.0.5");
    EXPECT_EQ(registry.GetCurrentId(), kIdA) << "Cancel gives the current entry back";
    // Read back from disk to show that the addition was saved even though the registry dialog
    // ended with Cancel.
    const QString saved = Decode1251(ReadFileBytes(ControllersIniFile()));
    EXPECT_TRUE(saved.contains("[" + added->Id + "]") && saved.contains("ПС В")) << saved.toStdString();
}

TEST_F(FormCfgRegistryTest, PortSettingsShowTheCurrentAccessAndRefuseAWrongAddress)
{
    Dialogs.AnswerNextDialog([this](QDialog& dialog) {
        auto& settings = dynamic_cast<TfrmCurrentContollerSettings&>(dialog);
        EXPECT_EQ(settings.windowTitle(), "Настройка порта");
        EXPECT_EQ(settings.Frame()->Model().index(0, 0).data().toString(), "Текущий доступ");
        TV730PropertyList& properties = settings.Presenter().Properties();
        // A detour through another interface shows that the caption is rebuilt at once from the
        // edited values. The value then returns to 2, so that the address is what OK has to check.
        properties.Get("AccessInterface").SetValue(1);
        EXPECT_EQ(properties.Get("AccessCaption").GetDisplayText(), "Телефон , COM1");
        properties.Get("AccessInterface").SetValue(2);
        // An octet goes up to 255, so 256 makes the address invalid.
        properties.Get("IP").SetValue(QStringLiteral("256.1.1.1"));
        settings.OKButton()->click();
        // The refused OK leaves the result at its initial 0. The same dialog then takes a valid
        // address and closes on the second click.
        EXPECT_EQ(settings.result(), 0) << "the dialog stays open";
        EXPECT_EQ(Dialogs.Boxes().last().Text, "Внимание! Введено неверное значение IP Адреса!");
        properties.Get("IP").SetValue(QStringLiteral("127.0.0.3"));
        settings.OKButton()->click();
        return settings.result();
    });
    Window->MenuModel().Click("mnuPortSettings");
    // An accepted address must reach both the current registry entry and the network settings of
    // the running window.
    EXPECT_EQ(Window->ControllerRegistry().GetCurrent()->Text("IP"), "127.0.0.3");
    EXPECT_EQ(Window->Services().Settings.Net.Host, "127.0.0.3");
}

// The dialog once cut "Количество попыток установить связь", and FTP over
// TCP/IP still showed the Modbus time-out and block size.
TEST_F(FormCfgRegistryTest, PortSettingsOpenWithEveryNameWholeAndFtpHidesTheModbusRows)
{
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& settings = dynamic_cast<TfrmCurrentContollerSettings&>(dialog);
        settings.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&settings));
        TframeProperties* frame = settings.Frame();
        QTreeView* grid = frame->inspProps;
        // Looked up by property name, so the check does not depend on the row's position.
        const QModelIndex attempts = frame->Model().IndexOfName("ConnectAttemptCount", 0);
        EXPECT_EQ(attempts.data().toString(), "Количество попыток установить связь");
        // The indentation of the row lies inside column 0, so the room for the text is the column
        // width less the left edge of the row's rectangle.
        EXPECT_GE(grid->columnWidth(0) - grid->visualRect(attempts).left(),
                  grid->fontMetrics().horizontalAdvance(attempts.data().toString()));
        // A maximum of 0 means that there is nothing to scroll.
        EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << "every row in view";

        TV730PropertyList& properties = settings.Presenter().Properties();
        // Checked first as the starting state, so that the hidden rows below are known to result
        // from the change of protocol.
        EXPECT_FALSE(properties.Get("ModbusGetTimeout").Hidden()) << "Modbus TCP";
        // The rows have to follow the new value at once, in the open dialog.
        properties.Get("AccessProtocol").SetValue(2);
        for (const char* name : {"ModbusGetTimeout", "ModbusBlockSize", "MBTCPAddr"})
            EXPECT_TRUE(properties.Get(name).Hidden()) << name;
        EXPECT_FALSE(properties.Get("FTPPort").Hidden());
        settings.reject();
        return settings.result();
    });
    Window->MenuModel().Click("mnuPortSettings");
}

namespace {

// The mass update as the main window serves it: the registry is asked for
// each time.
class TRegistryOfWindow final : public IMassUpdateHost
{
public:
    explicit TRegistryOfWindow(TOperMainForm& window) : m_window(window) {}

    // Looks the registry up in the window on each call and keeps no pointer of its own, so the
    // list can be refilled after the window has changed its registry.
    TControllerList* Registry() override { return &m_window.ControllerRegistry(); }
    // This and the two read operations report failure, as the test only fills the list and runs no
    // update.
    bool SelectControllerById(const QString&) override { return false; }
    bool ReadDeviceList(const QString&) override { return false; }
    bool ReadDataView(const QString&) override { return false; }

private:
    TOperMainForm& m_window;
};

} // namespace

TEST_F(FormCfgRegistryTest, AnotherRegistryFileReplacesTheRegistryAndRefillsTheMassUpdateList)
{
    const QString other = Home.FilePath("other.ini");
    WriteFileBytes(other, Encode1251(QStringLiteral("[Root]\r\nType=0\r\nCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC=1\r\n\r\n"
                                                    "[CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC]\r\nType=1\r\nName=Другой\r\n")));
    TRegistryOfWindow host(*Window);
    auto* massUpdate = new TMassUpdateModel(host, Window.get());
    // Two rows are expected, for A and B; the folder between them is not listed.
    massUpdate->FillControllerList(false, false);
    ASSERT_EQ(massUpdate->rowCount(), 2);
    // The bytes are kept before the edit below. That edit stays in memory only, so saving the old
    // registry during the switch would change the file and show up in the comparison.
    const QByteArray before = ReadFileBytes(ControllersIniFile());
    Window->ControllerRegistry().FindController(kIdA)->Properties().Get("Name").SetValue(QStringLiteral("X"));

    // Capturing the locals by reference works because the handler runs inside the menu click,
    // while they still exist.
    Dialogs.AnswerNextDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Выбрать реестр");
        TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), {other});
        return int(QDialog::Accepted);
    });
    Window->MenuModel().Click("dxSelectReestr");
    EXPECT_EQ(Window->ControllerRegistry().FileName(), other);
    // The channel has to refer to the registry the window now uses, not to the one it replaced.
    EXPECT_EQ(Window->Channel().Registry(), &Window->ControllerRegistry());
    // The list has refilled by itself: the test does not call FillControllerList again.
    ASSERT_EQ(massUpdate->rowCount(), 1);
    EXPECT_EQ(massUpdate->Row(0).Name, "Другой");
    EXPECT_EQ(ReadFileBytes(ControllersIniFile()), before) << "the old registry is not saved";
    // The main window is its parent and outlives this test body, but the host is a local, so the
    // model is deleted before the host goes out of scope.
    delete massUpdate;
}
