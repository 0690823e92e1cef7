/*
 * Holds the fixed tables behind the command bars: the toolbar, the menus with their items, and the
 * auto-query periods. Small helper functions build each item from the inside out: item or keyed
 * creates the definition, and the wrappers around it each change a few fields and pass it on. The
 * tables only describe; nothing here tests a tag or runs a command. TMainMenuBar keys its actions
 * by item name, so a name must be unique across the toolbar and all the menus.
 */
#include "MainMenuMap.h"

namespace {

// Fields not set here keep the defaults of TMenuItemDef. The name is an identifier and is read as
// Latin-1, while the caption arrives as a QString because it holds Cyrillic text. A tag of 0 is
// what items without a MenuTag value get.
TMenuItemDef item(const char* name, const QString& caption, int tag = 0)
{
    TMenuItemDef def;
    def.Name = QString::fromLatin1(name);
    def.Caption = caption;
    def.Tag = tag;
    return def;
}

// The shortcut is kept as text, such as "Ctrl+Alt+Shift+E", and becomes a QKeySequence only when
// TMainMenuBar makes the action, so it has to be written in a form that QKeySequence can parse.
TMenuItemDef keyed(const char* name, const QString& caption, const char* shortcut)
{
    TMenuItemDef def = item(name, caption);
    def.Shortcut = QString::fromLatin1(shortcut);
    return def;
}

// Asks for a separator before this item, not after it. The wrappers take their argument by value
// and return the changed copy, which is what lets them nest.
TMenuItemDef grouped(TMenuItemDef def)
{
    def.GroupStart = true;
    return def;
}

// Sets only the definition's Enabled field; TMainMenuBar later asks the model whether the item is
// enabled.
TMenuItemDef disabled(TMenuItemDef def)
{
    def.Enabled = false;
    return def;
}

// Sets the kind as well as the down state. Since dropDown writes the same Kind field, the outer of
// the two would win, so an item should use only one of them; the other wrappers touch separate
// fields and can be nested in either order.
TMenuItemDef check(TMenuItemDef def, bool down)
{
    def.Kind = TMenuItemKind::Check;
    def.Checked = down;
    return def;
}

// The item stays in its own menu and gets a second place on the toolbar. It has no effect on an
// item that already belongs to the toolbar's bar.
TMenuItemDef alsoOnToolbar(TMenuItemDef def)
{
    def.AlsoOnToolbar = true;
    return def;
}

// TMainMenuBar fills the menu of such an item with the entries of AutoQueryPeriods, so this kind
// suits the auto-query item rather than drop-downs in general.
TMenuItemDef dropDown(TMenuItemDef def)
{
    def.Kind = TMenuItemKind::DropDown;
    return def;
}

using namespace MenuTag;

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const TMenuBarDef& ToolbarMap()
{
    // For the last item, keyed sets the name, caption and F9, dropDown then changes Kind, and
    // grouped finally sets GroupStart, which puts a separator between the stop and auto-query
    // buttons.
    static const TMenuBarDef bar {
        QStringLiteral("Панель запросов"),
        {
            keyed("mnuWrite", QStringLiteral("Запись"), "F2"),
            keyed("mnuRefresh", QStringLiteral("Обновить"), "F5"),
            disabled(keyed("mnuStop", QStringLiteral("Стоп"), "F12")),
            grouped(dropDown(keyed("mnuAutoQuery", QStringLiteral("Автоопрос"), "F9"))),
        }};
    return bar;
}

// The order of the bars and of the items within them is the order of this table. A bar's caption
// is also the key under which TMainMenuBar finds its menu, so no two bars may share one.
const std::vector<TMenuBarDef>& MainMenuMap()
{
    // As an example of nesting, the log panel item starts as a plain item, check makes it
    // checkable with Checked true, and alsoOnToolbar then gives it its toolbar place. Items in a
    // row without grouped form one block, which ends where the next grouped item begins.
    static const std::vector<TMenuBarDef> menus {
        {MenuCaption::Control,
         {
             item("mnuDateTime", QStringLiteral("Дата и время")),
             item("mnuTimeZone", QStringLiteral("Настройки зоны времени")),
             item("mnuChangeAuthParams", QStringLiteral("Изменить параметры  авторизации"), ExtendedOnly),
             grouped(item("mnuGPRSParam", QStringLiteral("Параметры подключения GSM/GPRS"), NotOnZRV)),
             item("mnuGPRSScenarios", QStringLiteral("Сценарии GPRS-соединений"), NotOnZRV),
             item("mnuLinkList", QStringLiteral("Список портов")),
             item("mnuLinks", QStringLiteral("Каналы связи")),
             item("mnuExports", QStringLiteral("Связь с центром сбора")),
             item("mnuDeviceList", QStringLiteral("Список устройств")),
             item("mnuSyncList", QStringLiteral("Источники точного времени")),
             item("mnuAccountList", QStringLiteral("Список учётных записей")),
             item("mnuTimeSynchro", QStringLiteral("Параметры ведения времени"), ExtendedOnly),
             item("mnuBD", QStringLiteral("Параметры архивов")),
             item("mnuTCConfig", QStringLiteral("Параметры телеуправления")),
             item("mnuTagsCalc", QStringLiteral("Параметры расчета сигналов")),
             item("mnuTags", QStringLiteral("Список тегов")),
             item("mnuProcessList", QStringLiteral("Список процессов")),
             item("mnuDevSettings", QStringLiteral("Сетевые параметры контроллера")),
             item("mnuPlcII", QStringLiteral("Список модемных пулов")),
             item("mnuTimePlan", QStringLiteral("Расписания")),
             item("mnuTUMode", QStringLiteral("Схемы управления ТУ")),
             item("mnuPowerControl", QStringLiteral("Управление нагрузкой")),
             item("mnuSetPoint", QStringLiteral("Уставки")),
             grouped(item("mnuBreakTunnel", QStringLiteral("Отключить туннель"))),
             grouped(item("mnuRestartSoft", QStringLiteral("Горячий перезапуск контроллера"))),
             grouped(item("mnuPowerOff", QStringLiteral("Выключить контроллер"))),
         }},
        {MenuCaption::Tools,
         {
             item("mnuFileManager", QStringLiteral("Файловый менеджер"), ExtendedOnly),
             item("dxBarButtonFilePlugin", QStringLiteral("Запрос с использованием функций плагинов"), ExtendedOnly),
             grouped(item("mnuUpdateUserware", QStringLiteral("Обновления"), MassUpdate)),
         }},
        {MenuCaption::Registration,
         {
             item("mnuDataView", QStringLiteral("Просмотр данных")),
             item("ButtonDataCompleteness", QStringLiteral("Полнота сбора данных")),
             item("mnuLogOnOff", QStringLiteral("Пропадания и включения питания")),
             item("mnuLogCorrectDateTime", QStringLiteral("Изменение даты и времени")),
             item("mnuDSState", QStringLiteral("Состояние дискретных сигналов")),
             item("mnuStateGPRS", QStringLiteral("Диагностика GSM/GPRS"), NotOnZRV),
             item("dxBarButton2", QStringLiteral("Журнал GSM модуля")),
             item("mnuLogGPRS", QStringLiteral("Журнал GPRS"), NotOnZRV),
             item("mnuGPRSState", QStringLiteral("Состояние GPRS-соединения"), NotOnZRV),
             item("mnuRegPppdLog", QStringLiteral("Журнал регистрации в сети GSM"), NotOnZRV),
             item("mnuExchangeStatistic", QStringLiteral("Статистика обмена с устройствами")),
             item("mnuRegPlcTable", QStringLiteral("Маршрутная таблица PLC Prime")),
             item("mnuPlcStats", QStringLiteral("Статистика модемов")),
             grouped(item("mnuVersionDevice", QStringLiteral("Версия контроллера"))),
             item("mnuTimeCorrect", QStringLiteral("Корректировка времени")),
             item("mnuSerialNumber", QStringLiteral("Серийный номер")),
             item("mnuVersionMetrology", QStringLiteral("Версия метрологической части")),
             item("mnuVersionModules", QStringLiteral("Версия модулей")),
         }},
        {MenuCaption::Settings,
         {
             item("mnuPortSettings", QStringLiteral("Настройка порта")),
             item("dxSelectReestr", QStringLiteral("Выбрать реестр")),
             keyed("mnuCfgRegistry", QStringLiteral("Реестр конфигураций"), "F11"),
             item("mnuAccessParams", QStringLiteral("Параметры доступа")),
             item("mnuModemHangUp", QStringLiteral("Положить трубку")),
             grouped(check(item("mnuUpdateAfterWrite", QStringLiteral("Обновлять после записи")), false)),
             keyed("mnuExclusiveOn", QStringLiteral("Расширенный режим работы"), "Ctrl+Alt+Shift+E"),
         }},
        {MenuCaption::Configuration,
         {
             item("mnuEmptyConfig", QStringLiteral("Создать")),
             item("mnuLoadConfig", QStringLiteral("Открыть")),
             disabled(item("mnuCopyConfig", QStringLiteral("Сохранить как..."))),
             grouped(item("mnuStoreConfig", QStringLiteral("Считать с контроллера в файл"))),
             item("mnuRestoreConfig", QStringLiteral("Записать на контроллер из файла")),
             grouped(item("mnuSaveToRegistryAuto", QStringLiteral("Сохранить в реестр"))),
             disabled(item("mnuCfgSaveToDeviceFromRegistry", QStringLiteral("Записать на контроллер"))),
         }},
        {MenuCaption::View,
         {
             // Also the port journal's button: its down state follows the
             // journal's choice in the log pane's menu.
             alsoOnToolbar(check(item("mnuShowLog", QStringLiteral("Панель ЛОГа")), true)),
             grouped(item("mnuCascadeWindows", QStringLiteral("Окна каскадом"))),
             item("mnuHorizontalWindows", QStringLiteral("Окна сверху-вниз")),
             item("mnuVerticalWindows", QStringLiteral("Окна слева-направо")),
             grouped(keyed("mnuNextWindow", QStringLiteral("Следующее"), "F6")),
             item("mnuCloseAllWindows", QStringLiteral("Закрыть все окна")),
         }},
        {MenuCaption::Help,
         {
             item("About", QStringLiteral("О программе")),
         }},
    };
    return menus;
}

// A period is referred to by its position in this list: TMainMenuBar passes the position to the
// model on a click and uses the model's index to pick the checked entry. Inserting or moving an
// entry therefore changes what an index means, and the list must not be empty.
const std::vector<TAutoQueryPeriod>& AutoQueryPeriods()
{
    // Each caption is paired with its length in milliseconds: three minutes are 3 * 60 * 1000 =
    // 180000. Index 3 is the ten-second entry, 10000.
    static const std::vector<TAutoQueryPeriod> periods {
        {QStringLiteral("1 секунда"), 1000},    {QStringLiteral("3 секунды"), 3000},
        {QStringLiteral("5 секунды"), 5000},    {QStringLiteral("10 секунд"), 10000},
        {QStringLiteral("15 секунд"), 15000},   {QStringLiteral("30 секунд"), 30000},
        {QStringLiteral("1 минута"), 60000},    {QStringLiteral("3 минуты"), 180000},
    };
    return periods;
}
