#pragma once

#include "ControllerJournal.h"
#include "Global.h"

#include <QWidget>

class QLabel;
class QTableView;

// "Журнал": one journal or information record of the controller in a grid,
// the kind given by the menu command. A new window at every command.
class TForm12 final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    TForm12(int kind, TV730Config* config, QWidget* parent = nullptr);

    TControllerJournal& Journal() { return m_journal; }

    // The opening steps with the menu's caption; false (after showing what
    // failed) when the window must not stay.
    bool Open(const QString& caption);

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    QLabel* StancName;
    QLabel* Panel3;
    QTableView* dxDBGrid1;

    QSize sizeHint() const override { return {560, 320}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showColumns();

    TControllerJournal m_journal;
};

// Creates and fills a window of the kind with the menu's caption, for the
// main window to place; null when it must not stay.
QWidget* ShowControllerJournal(int kind, const QString& caption);
