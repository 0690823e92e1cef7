#pragma once

#include "Global.h"

#include <QDialog>

class QAction;
class QTreeView;
class TAccountsChoiceModel;
class TV730Config;

// "Выбор учётных записей": the configuration's mail accounts with a check
// each; OK leaves the checked ones' references in SelectedRefs.
class TfrmAccountsChoice final : public QDialog, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmAccountsChoice(TV730Config& config, QWidget* owner = nullptr);

    TAccountsChoiceModel& Model() const { return *m_model; }
    QTreeView* tlMailboxes() const { return m_grid; }
    QAction* Action(const QString& name) const;
    // After OK: the chosen references, one a line ended by CR LF.
    const QString& SelectedRefs() const { return m_selectedRefs; }

    // IChildFormCommands
    void Refresh() override;
    void Write() override {}
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

private:
    void takeChoice();

    TAccountsChoiceModel* m_model;
    QTreeView* m_grid;
    QString m_selectedRefs;
};
