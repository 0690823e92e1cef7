/*
 * Runs the toolbar's refresh, write and auto-query on the MDI child windows. StartAutoQuery sets
 * the shared flags, disables the other commands and starts a one-shot timer; each Tick refreshes
 * the children and starts the timer again while the flag still stands. Code run during a refresh
 * may call Stop, so the flag is read again after each step that can take time.
 */
#include "ToolbarCommands.h"

#include "Global.h"
#include "MainMenuModel.h"
#include "MessageBoxes.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

TToolbarCommands::TToolbarCommands(QMdiArea& area, TMainMenuModel& model, IMainFormUI& ui, QWidget* owner)
    : m_area(area), m_model(model), m_ui(ui), m_owner(owner)
{
    // A one-shot timer counts the period from the end of a round, so a slow round cannot overlap
    // the next one.
    m_timer.setSingleShot(true);
    m_timer.callOnTimeout([this] { Tick(); });
}

void TToolbarCommands::Bind()
{
    m_model.Bind(QString::fromLatin1(kRefresh), [this] { Refresh(); });
    m_model.Bind(QString::fromLatin1(kWrite), [this] { Write(); });
    m_model.Bind(QString::fromLatin1(kAutoQuery), [this] { StartAutoQuery(); });
    m_model.Bind(QString::fromLatin1(kStop), [this] { Stop(); });
}

IChildFormCommands* TToolbarCommands::commandsOf(QMdiSubWindow* child)
{
    // A child without a widget and a widget without the interface both give null.
    return dynamic_cast<IChildFormCommands*>(child->widget());
}

void TToolbarCommands::Refresh()
{
    // The child in front even while the main window is not (a shortcut).
    QMdiSubWindow* active = m_area.currentSubWindow();
    try {
        if (active == nullptr) {
            if (NotifyPlugins)
                NotifyPlugins(kProjectLibNotifyRefresh);
        } else if (IChildFormCommands* commands = commandsOf(active)) {
            commands->Refresh();
        } else {
            // A window without the commands may answer the key itself.
            QWidget* target = active->widget() != nullptr ? active->widget() : active;
            // The event queue takes ownership of the posted event, so it must be created with new.
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
        }
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e, QStringLiteral("Ошибка чтения"));
    }
}

void TToolbarCommands::Write()
{
    QMdiSubWindow* active = m_area.currentSubWindow();
    if (m_area.subWindowList().isEmpty() || active == nullptr)
        return;
    IChildFormCommands* commands = commandsOf(active);
    if (commands == nullptr) {
        MessageBoxText(m_owner, ApplicationTitle(), QStringLiteral("Форма не поддерживает эту операцию"), MB_OK);
        return;
    }
    try {
        commands->Write();
        if (m_model.Item(QString::fromLatin1(kUpdateAfterWrite)).Checked)
            commands->Refresh();
    } catch (EVX730Excetion& e) {
        ShowV730Error(m_owner, e);
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e, QStringLiteral("Ошибка записи"));
    }
}

void TToolbarCommands::StartAutoQuery()
{
    TSelectedState& state = m_ui.GetSharedState();
    state.AutoQueryRunning = true;
    state.AutoQueryFast = m_model.AutoQueryPeriodIndex() == 0;
    // Read once per start; the period menus are disabled just below, so it cannot change from
    // there meanwhile.
    m_timer.setInterval(m_model.AutoQueryIntervalMs());
    m_timer.start();
    m_model.SetAutoQueryMenusEnabled(false);
    setItems(false);
}

void TToolbarCommands::Tick()
{
    m_timer.stop();
    // A reference, not a copy: the checks further down see what Stop changed during the refreshes.
    const TSelectedState& state = m_ui.GetSharedState();
    // Closing the window ends auto-query by its flag alone.
    if (!state.AutoQueryRunning)
        return;
    if (!refreshChildren()) {
        // Left so, the flags would stay set with the timer off, and windows
        // that refuse to close during 1-second auto-query would refuse for
        // good.
        Stop();
        return;
    }
    if (!state.AutoQueryRunning)
        return;
    if (NotifyPlugins)
        NotifyPlugins(kProjectLibNotifyAutoQuery);
    if (state.AutoQueryRunning)
        m_timer.start();
}

bool TToolbarCommands::refreshChildren()
{
    // Guarded pointers turn null when a window is destroyed, so the loop can skip a child that
    // closed during an earlier refresh.
    QList<QPointer<QMdiSubWindow>> children;
    for (QMdiSubWindow* child : m_area.subWindowList(QMdiArea::CreationOrder))
        children.append(child);
    bool done = false;
    // A refresh may pump events: "Стоп" may end auto-query meanwhile, and a
    // child may close.
    RunMenuCommand(m_owner, [&] {
        for (const QPointer<QMdiSubWindow>& child : children) {
            if (!m_ui.GetSharedState().AutoQueryRunning)
                break;
            if (child.isNull() || child->isMinimized())
                continue;
            if (IChildFormCommands* commands = commandsOf(child))
                commands->Refresh();
        }
        // Also reached after the break, so a round cut short by "Стоп" does not count as failed.
        // Only an exception leaves the flag false.
        done = true;
    });
    return done;
}

void TToolbarCommands::Stop()
{
    // Kept in a local, because endAutoQuery clears the flag that is needed again below.
    const bool ended = m_ui.GetSharedState().AutoQueryRunning;
    if (ended)
        endAutoQuery();
    if (m_ui.IsOperationRunning()) {
        // Only a request: the operation is still running on return, so setItems(true) must not be
        // reached here.
        m_ui.RequestAbort(true);
        // Auto-query is over, so its hold on the commands is too; the
        // operation keeps them disabled until it ends.
        if (ended)
            giveCommandsBack();
        return;
    }
    giveCommandsBack();
    setItems(true);
}

void TToolbarCommands::endAutoQuery()
{
    m_model.SetEnabled(QString::fromLatin1(kStop), false);
    m_model.SetEnabled(QString::fromLatin1(kAutoQuery), true);
    TSelectedState& state = m_ui.GetSharedState();
    // Both flags are cleared before a pending Tick can look at them; Tick then returns without a
    // new round.
    state.AutoQueryRunning = false;
    state.AutoQueryFast = false;
    m_timer.stop();
}

void TToolbarCommands::giveCommandsBack()
{
    m_model.SetAutoQueryMenusEnabled(true);
    m_model.SetEnabled(QString::fromLatin1(kRefresh), true);
    m_model.SetEnabled(QString::fromLatin1(kWrite), true);
}

void TToolbarCommands::setItems(bool idle)
{
    m_model.SetEnabled(QString::fromLatin1(kStop), !idle);
    m_model.SetEnabled(QString::fromLatin1(kAutoQuery), idle);
    m_model.SetEnabled(QString::fromLatin1(kRefresh), idle);
    m_model.SetEnabled(QString::fromLatin1(kWrite), idle);
}
