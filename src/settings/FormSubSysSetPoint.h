#pragma once

#include "Global.h"
#include "SetPointTable.h"

#include <QWidget>

#include <memory>

class QAction;
class QTimer;
class QToolBar;
class QToolButton;
class THeaderPanel;
class TfrmTagSet;
class TV730Config;

// "Уставки": the set-point table of the controller on a tag set frame, with
// its toolbar and the import and export of ".setpoint" files. The window has
// no changed mark: it never asks at close.
class TfrmSubSysSetPoint final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    TfrmSubSysSetPoint(TV730Config* config, const QString& caption, QWidget* owner = nullptr);
    ~TfrmSubSysSetPoint() override;

    TSetPointTable& Table() { return *m_table; }
    TfrmTagSet* Frame() const { return m_frame; }
    THeaderPanel* Header() const { return m_header; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolButton* ImportExportButton() const { return m_importExport; }
    QAction* Action(const QString& name) const;
    QTimer* TimerForShow() const { return m_timer; }

    // The first load, which the timer runs once the window is shown; a
    // declined question closes the window.
    void LoadTable();

    void BtnNewClick();
    void BtnDeleteRecordClick();
    void BtnRecycleClick();
    void N4ExportClick();
    void N6ReplaceFromFileClick();

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* addAction(const char* name, const QString& caption, const QString& hint);
    void afterShow(TSetPointTable::TShowResult result);
    void showHeader();

    THeaderPanel* m_header;
    QToolBar* m_toolBar;
    QToolButton* m_importExport;
    TfrmTagSet* m_frame;
    std::unique_ptr<TSetPointTable> m_table;
    QTimer* m_timer;
    QList<QAction*> m_actions;
};

// The window registry's opener: a window of the current configuration under
// the menu item's caption.
QWidget* OpenSubSysSetPoint(const QString& caption);
