/*
 * Holds the state of the toolbar and menu items and decides what a click on one does. The
 * constructor copies the maps into the bars; handlers and states are then set by item name, and
 * changes to what is drawn are announced through changed(). Whether an item is enabled or shown is
 * worked out on each query from its own state and the model's gates, so lifting a gate needs no
 * restoring of items. A click passes the hardware filter, then the handler check, then the toggle
 * of a check item, and reaches the handler last.
 */
#include "MainMenuModel.h"

#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730Application.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Info.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString kRefusal = QStringLiteral("Выбранный контроллер не поддерживает данную функцию");

constexpr int kClassVX730 = 1;
constexpr int kClassZRV = 2;
constexpr int kClassVX730_02 = 3;

int currentHardwareClass()
{
    // Without a configuration the class is 0, which allowedOn refuses nothing.
    return CurrentConfig != nullptr ? CurrentConfig->GetInfo()->GetVXType() : 0;
}

// Classes 1 and 3 share one rule and class 2 has the opposite one. A tag of 5 (NotOnZRV and
// ExtendedOnly) gives 5 & 1 = 1 on class 2 and is refused; on class 1 it gives 5 & 2 = 0 and
// passes.
bool allowedOn(int hardwareClass, int tag)
{
    if (hardwareClass == kClassVX730 || hardwareClass == kClassVX730_02)
        return (tag & MenuTag::OnlyOnZRV) == 0;
    if (hardwareClass == kClassZRV)
        return (tag & MenuTag::NotOnZRV) == 0;
    return true;
}

QString plainCaption(QString caption)
{
    // Captions carry the menu mnemonic mark, which a message box text should not show: "П&омощь"
    // becomes "Помощь".
    return caption.remove(QLatin1Char('&'));
}

std::unique_ptr<TMenuItemState> startState(const TMenuItemDef& def, const QString& bar, TMenuCommand handler)
{
    // Each state has its own heap block, so pointers from Find and the reference Click holds stay
    // valid when AddItem makes the bar's vector grow.
    auto state = std::make_unique<TMenuItemState>();
    state->Def = def;
    state->Bar = bar;
    state->Enabled = def.Enabled;
    state->Checked = def.Checked;
    state->Handler = std::move(handler);
    return state;
}

// The four menus that auto-query takes away.
bool heldByAutoQuery(const QString& bar)
{
    // The comparison is with the captions exactly as the map holds them, mnemonic mark included.
    return bar == MenuCaption::Control || bar == MenuCaption::Settings || bar == MenuCaption::View
           || bar == MenuCaption::Help;
}

} // namespace

void RunMenuCommand(QWidget* owner, const TMenuCommand& command)
{
    try {
        // The silent abort has to be caught ahead of the general clauses, since the first matching
        // one wins.
        command();
    } catch (const EAbort&) {
    } catch (std::exception& e) {
        ShowV730Error(owner, e);
    } catch (...) {
        // The cast gives null when the application object is of another class or does not exist; a
        // temporary hooker then handles the exception.
        auto* application = dynamic_cast<TV730Application*>(QCoreApplication::instance());
        if (application != nullptr)
            application->ExceptionHooker().HandleException(std::current_exception());
        else
            TAppHandleExceptionHooker().HandleException(std::current_exception());
    }
}

// The reader is only stored here, not called. The toolbar is added first because Bars() returns
// the captions in this order.
TMainMenuModel::TMainMenuModel()
    : m_hardwareClass(currentHardwareClass)
{
    addBar(ToolbarMap());
    for (const TMenuBarDef& menu : MainMenuMap())
        addBar(menu);
}

void TMainMenuModel::addBar(const TMenuBarDef& def)
{
    TBar bar;
    bar.Caption = def.Caption;
    // Items start with an empty handler, so one that is not a check item stays unavailable until
    // Bind gives it a handler.
    for (const TMenuItemDef& itemDef : def.Items)
        bar.Items.push_back(startState(itemDef, def.Caption, {}));
    m_bars.push_back(std::move(bar));
}

QStringList TMainMenuModel::Bars() const
{
    QStringList captions;
    for (const TBar& bar : m_bars)
        captions << bar.Caption;
    return captions;
}

QStringList TMainMenuModel::ItemNames(const QString& bar) const
{
    QStringList names;
    if (const TBar* found = findBar(bar)) {
        for (const auto& state : found->Items)
            names << state->Def.Name;
    }
    return names;
}

const TMenuItemState* TMainMenuModel::Find(const QString& name) const
{
    // Names are looked up across all bars and the first match wins, so a name has to be unique in
    // the whole model, not just in its bar.
    for (const TBar& bar : m_bars) {
        for (const auto& state : bar.Items) {
            if (state->Def.Name == name)
                return state.get();
        }
    }
    return nullptr;
}

const TMenuItemState& TMainMenuModel::Item(const QString& name) const
{
    const TMenuItemState* found = Find(name);
    Q_ASSERT_X(found != nullptr, "TMainMenuModel", qPrintable(name));
    return *found;
}

TMenuItemState& TMainMenuModel::item(const QString& name)
{
    // Casting const away is sound because the states are created non-const and owned by this
    // model; it lets both forms share one lookup.
    return const_cast<TMenuItemState&>(Item(name));
}

const TMainMenuModel::TBar* TMainMenuModel::findBar(const QString& caption) const
{
    const auto found = std::find_if(m_bars.begin(), m_bars.end(),
                                    [&](const TBar& bar) { return bar.Caption == caption; });
    // The pointer leads into m_bars, which grows only while the constructor runs.
    return found != m_bars.end() ? &*found : nullptr;
}

void TMainMenuModel::Bind(const QString& name, TMenuCommand handler)
{
    item(name).Handler = std::move(handler);
    changed();
}

void TMainMenuModel::AddItem(const QString& bar, const TMenuItemDef& def, TMenuCommand handler)
{
    Q_ASSERT(Find(def.Name) == nullptr);
    auto found = std::find_if(m_bars.begin(), m_bars.end(), [&](const TBar& each) { return each.Caption == bar; });
    Q_ASSERT(found != m_bars.end());
    found->Items.push_back(startState(def, bar, std::move(handler)));
    changed();
}

void TMainMenuModel::SetEnabled(const QString& name, bool enabled)
{
    item(name).Enabled = enabled;
    changed();
}

void TMainMenuModel::SetChecked(const QString& name, bool checked)
{
    item(name).Checked = checked;
    changed();
}

bool TMainMenuModel::IsAvailable(const TMenuItemState& item) const
{
    // A check item needs no handler because Click toggles its down state by itself; a button or
    // drop-down without one has nothing to run.
    return bool(item.Handler) || item.Def.Kind == TMenuItemKind::Check;
}

bool TMainMenuModel::IsEnabled(const QString& name) const
{
    const TMenuItemState& state = Item(name);
    // The stop command passes the operation gate but still needs its own enabled state and a
    // handler. The hardware class is not asked here: a command it refuses can be enabled, and the
    // click explains the refusal.
    const bool gated = m_commandsEnabled || name == QLatin1String(kStopCommand);
    return gated && state.Enabled && IsAvailable(state);
}

bool TMainMenuModel::IsShown(const QString& name) const
{
    const TMenuItemState& state = Item(name);
    if ((state.Def.Tag & MenuTag::ExtendedOnly) != 0 && !m_extended)
        return false;
    return !(m_settingsMenuOpen && name == QLatin1String(kExclusiveToggle));
}

bool TMainMenuModel::IsBarShown(const QString& bar) const
{
    const TBar* found = findBar(bar);
    // An unknown bar and a bar without items both count as not shown.
    return found != nullptr
           && std::any_of(found->Items.begin(), found->Items.end(),
                          [this](const auto& state) { return IsShown(state->Def.Name); });
}

bool TMainMenuModel::IsBarEnabled(const QString& bar) const
{
    return m_autoQueryMenusEnabled || !heldByAutoQuery(bar);
}

void TMainMenuModel::Click(const QString& name)
{
    TMenuItemState& state = item(name);
    RunMenuCommand(m_owner, [&] {
        // The filter comes first, so a refused check item keeps its down state.
        if (!passesFilter(state))
            return;
        // Thrown inside RunMenuCommand, so the user sees it as an ordinary error box.
        if (!IsAvailable(state))
            throw EVX730Excetion(QStringLiteral("Команда \"%1\" в этой версии программы пока недоступна.")
                                     .arg(plainCaption(state.Def.Caption)));
        // The toggle precedes the handler, which can therefore read the new state, as the one of
        // "mnuShowLog" does.
        if (state.Def.Kind == TMenuItemKind::Check) {
            state.Checked = !state.Checked;
            changed();
        }
        // A handler may bind the item anew while it runs.
        if (const TMenuCommand handler = state.Handler)
            handler();
    });
}

bool TMainMenuModel::passesFilter(const TMenuItemState& state)
{
    const int tag = state.Def.Tag;
    // Items without a hardware bit return before the class is read, since reading it may start a
    // download.
    if ((tag & (MenuTag::NotOnZRV | MenuTag::OnlyOnZRV)) == 0)
        return true;
    const QString& name = state.Def.Name;
    // The list is kept sorted, so this one position serves the lookup, the removal and the
    // insertion. With A and C recorded, B lands on C's place and is inserted before it.
    const auto place = std::lower_bound(m_disabledCommands.begin(), m_disabledCommands.end(), name);
    const bool recorded = place != m_disabledCommands.end() && *place == name;
    if (allowedOn(m_hardwareClass(), tag)) {
        if (recorded)
            m_disabledCommands.erase(place);
        return true;
    }
    // A repeated refusal shows the box again but records the name only once.
    if (!recorded)
        m_disabledCommands.insert(place, name);
    MessageBoxText(m_owner, ApplicationTitle(), kRefusal, MB_OK);
    return false;
}

void TMainMenuModel::SetCommandsEnabled(bool enabled)
{
    m_commandsEnabled = enabled;
    changed();
}

void TMainMenuModel::ApplyExtendedMode()
{
    // The global is copied, so a later change to ExclusiveMode has no effect on the items until
    // this is called again.
    m_extended = ExclusiveMode;
    changed();
}

void TMainMenuModel::SetSettingsMenuOpen(bool open)
{
    m_settingsMenuOpen = open;
    changed();
}

void TMainMenuModel::SetAutoQueryMenusEnabled(bool enabled)
{
    m_autoQueryMenusEnabled = enabled;
    changed();
}

void TMainMenuModel::SetAutoQueryPeriodIndex(int index)
{
    // The index has to lie within the period list, because AutoQueryIntervalMs uses it without a
    // check of its own.
    Q_ASSERT(index >= 0 && std::size_t(index) < AutoQueryPeriods().size());
    m_periodIndex = index;
    changed();
}

int TMainMenuModel::AutoQueryIntervalMs() const
{
    return AutoQueryPeriods()[std::size_t(m_periodIndex)].IntervalMs;
}

void TMainMenuModel::changed() const
{
    // The event is empty until set and again once the main window clears it on destruction;
    // calling an empty std::function would throw.
    if (m_onChanged)
        m_onChanged();
}
