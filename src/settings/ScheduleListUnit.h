#pragma once

#include "ScheduleMaskList.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TV730CustomProperty;

// One list of schedule masks: the list, the text being edited (its
// drop-down offers the mask) and the buttons. The rules are the list's.
class TScheduleList final : public QWidget
{
    Q_OBJECT

public:
    explicit TScheduleList(QWidget* owner = nullptr);

    TScheduleMaskList& Masks() { return m_masks; }
    void SetMasks(const QStringList& masks);
    void GetMasks(QStringList& masks) const { masks = m_masks.GetMasks(); }
    QString GetMask() const { return m_masks.GetMask(); }
    void SetAcceptFullWildcard(bool accept) { m_masks.AcceptFullWildcard = accept; }
    void SetSpecialEditVisible(bool visible);

    QListWidget* lstbList() const { return m_list; }
    QComboBox* cmbListItem() const { return m_text; }
    QPushButton* Button(const QString& name) const;

    // Shows the list's state again.
    void Refresh();

private:
    void command(void (TScheduleMaskList::*run)());

    TScheduleMaskList m_masks;
    QListWidget* m_list;
    QComboBox* m_text;
    QPushButton* m_add;
    QPushButton* m_replace;
    QPushButton* m_delete;
    QPushButton* m_clear;
    QPushButton* m_special;
    bool m_refreshing = false;
};

// The schedule dialogs: one or two mask lists over a property's text; OK
// checks and stores, Ctrl+Z reads the property again.
class TfrmScheduleMasks : public QDialog
{
    Q_OBJECT

public:
    TScheduleMaskDialog& Presenter() { return m_presenter; }
    TScheduleList* First() const { return m_first; }
    // Null for a start-only planner.
    TScheduleList* Second() const { return m_second; }
    QWidget* SecondPanel() const { return m_secondPanel; }
    // Reads the property's text again.
    void Reload();
    void accept() override;

protected:
    TfrmScheduleMasks(TScheduleMaskDialog::TKind kind, TV730CustomProperty& property, QWidget* owner);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TV730CustomProperty& m_property;
    TScheduleMaskDialog m_presenter;
    TScheduleList* m_first;
    TScheduleList* m_second = nullptr;
    QWidget* m_secondPanel = nullptr;
};

// "Расписание GPRS-соединений": the moments of setting up and of taking
// down the connection.
class TfrmGPRSScheduleParam final : public TfrmScheduleMasks
{
    Q_OBJECT

public:
    TfrmGPRSScheduleParam(QWidget* owner, TV730CustomProperty& property);
};

// "Расписание": start and stop moments of a planner.
class TfrmPlannerMask final : public TfrmScheduleMasks
{
    Q_OBJECT

public:
    TfrmPlannerMask(QWidget* owner, TV730CustomProperty& property);
};

// Registers both dialogs as the model host's editors of their property
// kinds.
void RegisterScheduleMaskEditors();
