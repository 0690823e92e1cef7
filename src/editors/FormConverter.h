#pragma once

#include "ConverterEditor.h"
#include "Global.h"

#include <QWidget>

#include <memory>

class QTreeView;
class TZRVRowsModel;

// "Конвертер интерфейсов": the two channels of one interface converter of
// the ZRV module, a child window of the main window. Every edit is stored
// into the channels at once.
class TConverterForm final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    // Raises as TConverterEditor.
    explicit TConverterForm(int exportNumber, QWidget* owner = nullptr);
    ~TConverterForm() override;

    TConverterEditor& Editor() { return *m_editor; }
    TZRVRowsModel* Rows() const { return m_rows; }
    QTreeView* dxInspector1() const { return m_grid; }

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TConverterEditor> m_editor;
    QTreeView* m_grid;
    TZRVRowsModel* m_rows;
};

// Opens the converter of the 1-based centre link in the owner's MDI area.
// Nothing for a number below 1 or a link that is no converter; a converter
// whose channels are missing is reported and opens nothing.
TConverterForm* ShowConverterForm(int exportNumber, QWidget* owner);
