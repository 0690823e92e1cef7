#pragma once

#include <QTimer>

#include <functional>

class IChildFormCommands;
class IMainFormUI;
class QMdiArea;
class QMdiSubWindow;
class QWidget;
class TMainMenuModel;

// The toolbar's commands on the child windows: "Обновить" and "Запись" on
// the child in front, auto-query refreshing every child at the period chosen
// under "Автоопрос", and "Стоп", which ends auto-query or asks the running
// operation to abort. Auto-query's state is the program-wide one of
// IMainFormUI::GetSharedState, which the close rules of other windows read.
class TToolbarCommands
{
public:
    static constexpr const char* kRefresh = "mnuRefresh";
    static constexpr const char* kWrite = "mnuWrite";
    static constexpr const char* kAutoQuery = "mnuAutoQuery";
    static constexpr const char* kStop = "mnuStop";
    static constexpr const char* kUpdateAfterWrite = "mnuUpdateAfterWrite";

    // owner: the window over whose boxes the failures are shown.
    TToolbarCommands(QMdiArea& area, TMainMenuModel& model, IMainFormUI& ui, QWidget* owner);
    TToolbarCommands(const TToolbarCommands&) = delete;
    TToolbarCommands& operator=(const TToolbarCommands&) = delete;

    // Sends a notify code to every plug-in; its failures stay inside.
    std::function<void(int code)> NotifyPlugins;

    // Binds the four toolbar items.
    void Bind();

    void Refresh();
    void Write();
    void StartAutoQuery();
    void Stop();
    // One round of auto-query (the timer's; tests call it).
    void Tick();
    const QTimer& AutoQueryTimer() const { return m_timer; }

private:
    static IChildFormCommands* commandsOf(QMdiSubWindow* child);
    // The round's refreshes; false when one of them failed.
    bool refreshChildren();
    // Ends auto-query: flags, timer, "Стоп" and "Автоопрос".
    void endAutoQuery();
    // The four menus, "Обновить" and "Запись" back.
    void giveCommandsBack();
    void setItems(bool idle);

    QMdiArea& m_area;
    TMainMenuModel& m_model;
    IMainFormUI& m_ui;
    QWidget* m_owner;
    QTimer m_timer;
};
