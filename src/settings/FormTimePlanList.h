#pragma once

#include "Global.h"
#include "TimePlanList.h"

#include <QWidget>

class QAction;
class QMenu;
class QTreeView;
class THeaderPanel;
class TTimePlanListModel;
class TV730Config;

// "Расписания": the schedules of the configuration. Editing opens the
// schedule editor; nothing reaches the model before Write.
class TfrmTimePlanList final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmTimePlanList(TV730Config& config, QWidget* owner = nullptr);
    ~TfrmTimePlanList() override;

    TTimePlanList& List() { return m_list; }
    TTimePlanListModel& Model() const { return *m_model; }
    QTreeView* Grid() const { return m_grid; }
    THeaderPanel* pnlTop() const { return m_header; }
    QAction* Action(const QString& name) const;
    bool Loaded() const { return m_loaded; }

    int FocusedRow() const;
    void FocusRow(int row);

    void AddPlan();
    void EditPlan();
    void DeletePlan();
    void ExportPlan();
    void ReplaceFromFile();
    void AddFromFile();

    // IChildFormCommands
    void Refresh() override;
    // Raises when the configuration was not saved.
    void Write() override { m_list.Write(); }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void afterLoad();
    bool chooseImport(QString& path);

    TTimePlanList m_list;
    TTimePlanListModel* m_model;
    THeaderPanel* m_header;
    QTreeView* m_grid;
    QMenu* m_exportMenu;
    bool m_loaded = false;
};

// The window registry's opener: a window of the current configuration, or
// null when there is none or its first load failed.
QWidget* OpenTimePlanList();
