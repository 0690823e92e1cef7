/*
 * Shows the rows of a TConverterEditor in a two-way grid and reports its exceptions as message
 * boxes. TZRVRowsModel keeps no rows of its own: it reads and writes through two callbacks into
 * m_editor, so Reload must follow whatever changes the rows behind its back.
 */
#include "FormConverter.h"

#include "ChildCloseBoxes.h"
#include "FormZRVTables.h"
#include "V730ErrorBox.h"
#include "ZRVRowsModel.h"

#include <QCloseEvent>
#include <QTreeView>
#include <QVBoxLayout>

// m_editor is built before the grid, so when it throws, no grid without a parent is left behind.
TConverterForm::TConverterForm(int exportNumber, QWidget* owner)
    : QWidget(owner), m_editor(std::make_unique<TConverterEditor>(exportNumber)), m_grid(new QTreeView)
{
    setObjectName(QStringLiteral("ConverterForm"));
    setWindowTitle(m_editor->Caption());
    resize(350, 275);
    m_rows = new TZRVRowsModel([this]() -> const TZRVRows& { return m_editor->Rows(); },
                               [this](int row, const QString& text) { return m_editor->SetValue(row, text); }, this);
    m_rows->SetErrorReporter([this](std::exception& error) { ShowV730Error(this, error); });
    m_grid->setObjectName(QStringLiteral("dxInspector1"));
    SetUpZRVRowsView(*m_grid, *m_rows);
    m_grid->setColumnWidth(0, 150);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

TConverterForm::~TConverterForm() = default;

void TConverterForm::Refresh()
{
    try {
        // With any other result the title and the rows stay as they are.
        if (m_editor->Refresh() == TConverterEditor::TReadResult::Filled) {
            setWindowTitle(m_editor->Caption());
            m_rows->Reload();
        }
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TConverterForm::Write()
{
    m_grid->setEnabled(true);
    try {
        m_editor->Write();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
    // Reloaded after a failed write too, so the grid shows what the editor now holds.
    m_rows->Reload();
}

void TConverterForm::closeEvent(QCloseEvent* event)
{
    // A busy editor keeps the window open without a question.
    if (m_editor->Busy()) {
        event->ignore();
        return;
    }
    TChildCloseActions actions = TitledBoxCloseActions(this, [this] { return m_editor->Write(); });
    // The helper decides from the modified flag and the user's answer; its write action is the
    // editor's own Write.
    if (!MayCloseChildWindow(true, m_editor->Modified(), actions)) {
        event->ignore();
        return;
    }
    // Stored once more on the way out, as before a write.
    try {
        m_editor->Store();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
    // A failed store is reported but doesn't keep the window open.
    event->accept();
}

TConverterForm* ShowConverterForm(int exportNumber, QWidget* owner)
{
    if (!TConverterEditor::IsConverter(exportNumber))
        return nullptr;
    TConverterForm* window = nullptr;
    try {
        // Made without a parent; ShowZRVChildWindow receives the owner and places the window.
        window = new TConverterForm(exportNumber);
    } catch (std::exception& error) {
        ShowV730Error(owner, error);
        return nullptr;
    }
    ShowZRVChildWindow(*window, owner);
    return window;
}
