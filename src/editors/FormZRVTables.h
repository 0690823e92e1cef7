#pragma once

#include "Global.h"
#include "ZRVTablesEditor.h"

#include <QWidget>

class QAbstractItemModel;
class QListWidget;
class QTableView;
class QToolBox;
class THeaderPanel;

// One table of the ZRV module (channels, devices or links to the centre) in
// a child window of the main window: the rows in a grid, the table's
// commands in the side bar. One window per table.
class TZRVTables final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    // The window of the folder, not yet read or shown.
    TZRVTables(int folder, QWidget* owner);
    ~TZRVTables() override;

    // The open window of the folder; null when none.
    static TZRVTables* Instance(int folder);

    TZRVTablesEditor& Editor() { return m_editor; }
    QTableView* dxDBGrid1() const { return m_grid; }
    QListWidget* dxSideBar1() const { return m_commands; }
    THeaderPanel* Header() const { return m_header; }
    int CurrentRow() const;
    void SetCurrentRow(int row);

    // The first read; false (after saying why) when the window cannot be used.
    bool Open();
    // A side-bar command on the current row, its failure shown.
    void RunCommand(int command);
    // A settings window of this table closed; `stored` when it changed a record.
    void SettingsClosed(bool stored);

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showRows();
    bool read();
    void closeWindow();

    TZRVTablesEditor m_editor;
    THeaderPanel* m_header;
    QToolBox* m_sideBar;
    QListWidget* m_commands;
    QTableView* m_grid;
    QAbstractItemModel* m_model;
};

// Opens the table of the folder: brings its open window forward, or makes,
// reads and shows a new one, placed in the owner's MDI area. Returns the
// window, or null when the reading failed. A raised error passes on.
TZRVTables* OpenZRVTables(int folder, QWidget* owner);
// The same; 0 when a new window was opened and filled, otherwise 1.
int ShowZRVTables(int folder, QWidget* owner);

// Shows a ZRV child window in the MDI area of its owner (the main window or
// another child), freed when closed; without an area, as a window of its own.
void ShowZRVChildWindow(QWidget& window, QWidget* owner);
