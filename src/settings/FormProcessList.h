#pragma once

#include "Global.h"
#include "ProcessListPresenter.h"

#include <QWidget>

class QTabWidget;
class THeaderPanel;
class TFrameListProcEditor;
class TV730Config;

// "Список процессов": the program dispatcher's running, user and system
// lists in three tabs, or the running list alone in the older scheme. The
// logic is the presenter's; the window shows it.
class TfrmProcessList final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmProcessList(TV730Config& config, QWidget* owner = nullptr);
    ~TfrmProcessList() override;

    TProcessListPresenter& Presenter() { return m_presenter; }
    TFrameListProcEditor* Frame(TProcessListPresenter::TFrame frame) const { return m_frames[frame]; }
    QTabWidget* RzPageControlStart() const { return m_pages; }
    THeaderPanel* Header() const { return m_header; }
    bool Loaded() const { return m_presenter.Loaded(); }

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showLists();

    TProcessListPresenter m_presenter;
    THeaderPanel* m_header;
    QTabWidget* m_pages;
    TFrameListProcEditor* m_frames[3];
};

// The window registry's opener: the window of the current configuration, or
// null when there is none or its first load failed.
QWidget* OpenProcessList();
