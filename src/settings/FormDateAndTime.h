#pragma once

#include "DateAndTimeView.h"
#include "Global.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTableView;
class TDateAndTimeRowsModel;
class TV730Config;

// "Дата и время": the controller's clock beside the PC's, their difference
// and the controller's time zone, and the commands that set the clock. A new
// window at every menu command.
class TFormDateAndTime final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TFormDateAndTime(TV730Config* config, QWidget* parent = nullptr);

    TDateAndTimeView& View() { return m_view; }
    TDateAndTimeRowsModel* Model() const { return m_model; }

    // The opening steps; false (after showing what failed) when the window
    // must not stay.
    bool Open();

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    // Enables the popup's items as the access protocol allows.
    void PopupMenu1Popup();
    void mnuSetTimeCheckClick();
    void mnuSetTimeSmoothCheckClick();

    QLabel* Panel3;
    QTableView* dxDBGrid1;
    QLabel* Label1;
    QMenu* PopupMenu1;
    QAction* mnuSetTimeNoCheck;
    QAction* mnuSetTimeCheck;
    QAction* mnuSetTimeSmoothNoCheck;
    QAction* mnuSetTimeSmoothCheck;

    QSize sizeHint() const override { return {420, 230}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showState();
    void fitColumns();
    // Runs a command and shows what it raised.
    void run(const std::function<void()>& command);

    TDateAndTimeView m_view;
    TDateAndTimeRowsModel* m_model;
};

// Creates and reads one window, for the main window to place; null when the
// first read failed (its error, if any, was shown with "Не удалось прочитать
// время.").
QWidget* ShowDateAndTimeForm();
