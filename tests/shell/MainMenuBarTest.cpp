/*
 * Checks that the Qt menu bar and toolbar drawn by TMainMenuBar mirror TMainMenuModel in both
 * directions. Model changes reach the actions through the changed callback that the fixture
 * connects to Sync(), and triggered actions are checked by their effect on the model. The expected
 * texts spell out the whole menu map, so a changed caption, shortcut, order or separator fails the
 * first test.
 */
#include "MainMenuBar.h"

#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainMenuModel.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A bar's actions as "name|caption|shortcut", "-" for a separator.
QStringList drawn(const QList<QAction*>& actions)
{
    QStringList lines;
    for (const QAction* action : actions) {
        // Portable text spells a shortcut alike on every platform. An action with no shortcut ends
        // in a bare bar, as in "mnuShowLog|Панель ЛОГа|".
        lines << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + "|" + action->text() + "|"
                                              + action->shortcut().toString(QKeySequence::PortableText));
    }
    return lines;
}

QStringList menuTitles(const QMenuBar& bar)
{
    QStringList titles;
    // The titles keep the ampersand that marks the mnemonic, hence "П&омощь" in the expected
    // lists.
    for (const QAction* action : bar.actions())
        titles << action->text();
    return titles;
}

class MainMenuBarTest : public ::testing::Test
{
protected:
    // Members are built in this order: the mode flag is false before Model exists, and Model and
    // Window exist before Bar, which takes both. Moving Bar up would hand it objects not yet
    // constructed.
    TScopedGlobal<bool> Exclusive {ExclusiveMode, false};
    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    TMainMenuModel Model;
    TMainMenuBar* Bar = new TMainMenuBar(Model, Window);

    // The tests change Model and then look at the actions without calling Sync() themselves, so
    // they depend on this connection.
    MainMenuBarTest() { Model.SetOnChanged([this] { Bar->Sync(); }); }
};

} // namespace

TEST_F(MainMenuBarTest, BarsMatchTheMapInOrderCaptionsShortcutsAndSeparators)
{
    EXPECT_EQ(Bar->Toolbar()->windowTitle(), "Панель запросов");
    EXPECT_EQ(drawn(Bar->Toolbar()->actions()),
              QStringList({"mnuWrite|Запись|F2", "mnuRefresh|Обновить|F5", "mnuStop|Стоп|F12", "-",
                           "mnuAutoQuery|Автоопрос|F9", "-", "mnuShowLog|Панель ЛОГа|"}));
    EXPECT_EQ(menuTitles(*Window.menuBar()), QStringList({"Управление", "Инструменты", "Регистрация", "Настройки",
                                                          "Конфигурация", "Вид", "П&омощь"}));
    // Each entry is a menu title and its full contents in drawing order. A "-" counts as an entry
    // of its own, so a missing or extra group line fails as surely as a missing item.
    const std::pair<const char*, QStringList> menus[] = {
        {"Управление",
         {"mnuDateTime|Дата и время|", "mnuTimeZone|Настройки зоны времени|",
          "mnuChangeAuthParams|Изменить параметры  авторизации|", "-",
          "mnuGPRSParam|Параметры подключения GSM/GPRS|", "mnuGPRSScenarios|Сценарии GPRS-соединений|",
          "mnuLinkList|Список портов|", "mnuLinks|Каналы связи|",
          "mnuExports|Связь с центром сбора|", "mnuDeviceList|Список устройств|",
          "mnuSyncList|Источники точного времени|", "mnuAccountList|Список учётных записей|",
          "mnuTimeSynchro|Параметры ведения времени|",
          "mnuBD|Параметры архивов|", "mnuTCConfig|Параметры телеуправления|",
          "mnuTagsCalc|Параметры расчета сигналов|", "mnuTags|Список тегов|", "mnuProcessList|Список процессов|",
          "mnuDevSettings|Сетевые параметры контроллера|", "mnuPlcII|Список модемных пулов|",
          "mnuTimePlan|Расписания|", "mnuTUMode|Схемы управления ТУ|", "mnuPowerControl|Управление нагрузкой|",
          "mnuSetPoint|Уставки|", "-", "mnuBreakTunnel|Отключить туннель|", "-",
          "mnuRestartSoft|Горячий перезапуск контроллера|", "-", "mnuPowerOff|Выключить контроллер|"}},
        {"Инструменты",
         {"mnuFileManager|Файловый менеджер|", "dxBarButtonFilePlugin|Запрос с использованием функций плагинов|",
          "-", "mnuUpdateUserware|Обновления|"}},
        {"Регистрация",
         {"mnuDataView|Просмотр данных|", "ButtonDataCompleteness|Полнота сбора данных|",
          "mnuLogOnOff|Пропадания и включения питания|", "mnuLogCorrectDateTime|Изменение даты и времени|",
          "mnuDSState|Состояние дискретных сигналов|",
          "mnuStateGPRS|Диагностика GSM/GPRS|", "dxBarButton2|Журнал GSM модуля|", "mnuLogGPRS|Журнал GPRS|",
          "mnuGPRSState|Состояние GPRS-соединения|",
          "mnuRegPppdLog|Журнал регистрации в сети GSM|",
          "mnuExchangeStatistic|Статистика обмена с устройствами|",
          "mnuRegPlcTable|Маршрутная таблица PLC Prime|", "mnuPlcStats|Статистика модемов|", "-",
          "mnuVersionDevice|Версия контроллера|", "mnuTimeCorrect|Корректировка времени|",
          "mnuSerialNumber|Серийный номер|", "mnuVersionMetrology|Версия метрологической части|",
          "mnuVersionModules|Версия модулей|"}},
        {"Настройки",
         {"mnuPortSettings|Настройка порта|", "dxSelectReestr|Выбрать реестр|",
          "mnuCfgRegistry|Реестр конфигураций|F11", "mnuAccessParams|Параметры доступа|",
          "mnuModemHangUp|Положить трубку|", "-", "mnuUpdateAfterWrite|Обновлять после записи|",
          "mnuExclusiveOn|Расширенный режим работы|Ctrl+Alt+Shift+E"}},
        {"Конфигурация",
         {"mnuEmptyConfig|Создать|", "mnuLoadConfig|Открыть|", "mnuCopyConfig|Сохранить как...|", "-",
          "mnuStoreConfig|Считать с контроллера в файл|", "mnuRestoreConfig|Записать на контроллер из файла|", "-",
          "mnuSaveToRegistryAuto|Сохранить в реестр|", "mnuCfgSaveToDeviceFromRegistry|Записать на контроллер|"}},
        {"Вид",
         {"mnuShowLog|Панель ЛОГа|", "-", "mnuCascadeWindows|Окна каскадом|",
          "mnuHorizontalWindows|Окна сверху-вниз|", "mnuVerticalWindows|Окна слева-направо|", "-",
          "mnuNextWindow|Следующее|F6", "mnuCloseAllWindows|Закрыть все окна|"}},
        {"П&омощь", {"About|О программе|"}},
    };
    for (const auto& [caption, expected] : menus) {
        const QMenu* menu = Bar->Menu(QString::fromUtf8(caption));
        // Stops the test on an unknown title, since the next line dereferences the menu.
        ASSERT_NE(menu, nullptr) << caption;
        EXPECT_EQ(drawn(menu->actions()), expected) << caption;
    }

    const QAction* autoQuery = Bar->Action("mnuAutoQuery");
    ASSERT_NE(autoQuery->menu(), nullptr);
    QStringList periods;
    // The checked period gets a star, so a single comparison covers the order, the captions and
    // that only the first period is chosen at the start.
    for (const QAction* period : autoQuery->menu()->actions())
        periods << period->text() + (period->isChecked() ? "*" : "");
    EXPECT_EQ(periods, QStringList({"1 секунда*", "3 секунды", "5 секунды", "10 секунд", "15 секунд", "30 секунд",
                                    "1 минута", "3 минуты"}));
    EXPECT_TRUE(Bar->Action("mnuShowLog")->isCheckable());
    EXPECT_TRUE(Bar->Action("mnuShowLog")->isChecked());
    EXPECT_TRUE(Bar->Action("mnuUpdateAfterWrite")->isCheckable());
    EXPECT_FALSE(Bar->Action("mnuUpdateAfterWrite")->isChecked());
}

TEST_F(MainMenuBarTest, ActionsFollowTheModel)
{
    EXPECT_FALSE(Bar->Action("mnuStop")->isEnabled());
    EXPECT_FALSE(Bar->Action("mnuLoadConfig")->isEnabled()) << "not bound yet";
    int runs = 0;
    // Binding a handler is enough to enable the action; the test neither enables it nor syncs the
    // bar itself.
    Model.Bind("mnuLoadConfig", [&runs] { ++runs; });
    EXPECT_TRUE(Bar->Action("mnuLoadConfig")->isEnabled());
    Bar->Action("mnuLoadConfig")->trigger();
    EXPECT_EQ(runs, 1);

    // One trigger must flip the state exactly once. If both the action and the model toggled it
    // independently, the two could end up unchecked or out of step.
    Bar->Action("mnuUpdateAfterWrite")->trigger();
    EXPECT_TRUE(Model.Item("mnuUpdateAfterWrite").Checked);
    EXPECT_TRUE(Bar->Action("mnuUpdateAfterWrite")->isChecked());

    // Index 3 counts from zero: 1, 3, 5, then 10 seconds, which is 10000 ms.
    Bar->PeriodGroup()->actions().at(3)->trigger();
    EXPECT_EQ(Model.AutoQueryIntervalMs(), 10000);

    Model.SetAutoQueryMenusEnabled(false);
    QStringList disabled;
    // The titles are collected in bar order, so the comparison also proves that "Инструменты",
    // "Регистрация" and "Конфигурация" stay enabled.
    for (QAction* menu : Window.menuBar()->actions()) {
        if (!menu->isEnabled())
            disabled << menu->text();
    }
    EXPECT_EQ(disabled, QStringList({"Управление", "Настройки", "Вид", "П&омощь"}));
}

TEST_F(MainMenuBarTest, TheFourMarkedItemsAppearWithExtendedModeAndTheToggleHidesWhileItsMenuIsOpen)
{
    const QStringList marked {"mnuChangeAuthParams", "mnuTimeSynchro", "mnuFileManager", "dxBarButtonFilePlugin"};
    // The flag is false here, and the model has to be told to apply it before the marked items are
    // hidden.
    Model.ApplyExtendedMode();
    for (const QString& name : marked)
        EXPECT_FALSE(Bar->Action(name)->isVisible()) << name.toStdString();

    // The handler flips the global first and applies it second; in the reverse order the model
    // would apply the old value and the items would lag one press behind.
    Model.Bind(TMainMenuModel::kExclusiveToggle, [this] {
        ExclusiveMode = !ExclusiveMode;
        Model.ApplyExtendedMode();
    });
    Window.show();
    // Qt delivers a window shortcut only while its window is active, so the key press has to wait
    // for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    // This is the Ctrl+Alt+Shift+E shortcut listed for mnuExclusiveOn in the first test, so the
    // path from key to handler is covered and not just the handler.
    QTest::keyClick(&Window, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(ExclusiveMode);
    for (const QString& name : marked)
        EXPECT_TRUE(Bar->Action(name)->isVisible()) << name.toStdString();

    QMenu* settings = Bar->Menu("Настройки");
    // popup() returns at once, unlike exec(), so the checks below run while the menu is still
    // open. Only the toggle may vanish; its neighbour mnuAccessParams must stay visible.
    settings->popup(QPoint(0, 0));
    EXPECT_FALSE(Bar->Action("mnuExclusiveOn")->isVisible());
    EXPECT_TRUE(Bar->Action("mnuAccessParams")->isVisible());
    settings->hide();
    EXPECT_TRUE(Bar->Action("mnuExclusiveOn")->isVisible());
}

TEST_F(MainMenuBarTest, ItemsOfLaterFeaturesJoinTheEndOfTheirMenu)
{
    TMenuItemDef def;
    def.Name = "pluginTool";
    def.Caption = "Инструмент";
    // Asks for a separator ahead of the item, which shows up as the "-" before pluginTool below.
    def.GroupStart = true;
    Model.AddItem(MenuCaption::Tools, def, [] {});
    // The bar was built before the item was added to the model, so the action is created by this
    // call.
    Bar->AddMissingItems();
    // Skips the first three entries of the menu, which are mnuFileManager, dxBarButtonFilePlugin
    // and a separator. What remains is the old last item, the new separator and the new item.
    EXPECT_EQ(drawn(Bar->Menu("Инструменты")->actions()).mid(3),
              QStringList({"mnuUpdateUserware|Обновления|", "-", "pluginTool|Инструмент|"}));
    EXPECT_TRUE(Bar->Owns(Bar->Action("pluginTool")));
}
