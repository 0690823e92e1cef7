#pragma once

#include "Global.h"

#include <QWidget>

class QAction;
class QMenu;
class QTreeView;
class TGPRSStateModel;
class THeaderPanel;
class TV730Config;

// "Диагностика GSM/GPRS": the modem's and the GPRS connection's parameters
// as a table; the window takes its menu item's caption.
class TfrmGPRSState final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmGPRSState(TV730Config& config, QWidget* owner = nullptr);

    TGPRSStateModel& Model() const { return *m_model; }
    QTreeView* tlParams() const { return m_grid; }
    THeaderPanel* Header() const { return m_header; }
    QMenu* mnuGPRSState() const { return m_menu; }
    QAction* Action(const QString& name) const;

    // "Копировать": the focused cell's text.
    void CopyCell();
    // "Копировать всё".
    void CopyAll();
    // "Экспорт в Excel"; true when a workbook was written.
    bool ExportToExcel();

    // IChildFormCommands
    void Refresh() override;
    void Write() override {}
    void SaveAs(TChildSaveFormat format) override;
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TGPRSStateModel* m_model;
    THeaderPanel* m_header;
    QTreeView* m_grid;
    QMenu* m_menu;
};

// The window registry's opener: a window of the current configuration, or
// null without one.
QWidget* OpenGPRSState();
