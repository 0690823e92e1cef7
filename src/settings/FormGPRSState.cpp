/*
 * Builds a child window that shows a configuration's GSM/GPRS parameters as a flat table over a
 * model. Data takes one path, Refresh: the model reloads, then the header and the column widths
 * follow the model's state; the constructor ends with it, so the window opens already filled.
 * Copying the whole table and naming the export file use the model's state, while the export
 * itself takes its list from the view. Menu items are created once and looked up later by object
 * name.
 */
#include "FormGPRSState.h"

#include "ChildCloseRule.h"
#include "ColumnFit.h"
#include "ExportUtilsUnit.h"
#include "Globalv.h"
#include "GPRSStateModel.h"
#include "GridActions.h"
#include "HeaderPanel.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A selected value cell shows its state's colour as its text.
class TStateColourDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option from the index, palette included, so the colour has to be set
    // after it. Styles draw selected text in the HighlightedText colour, which is why that role is
    // replaced and unselected cells need no change.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(TGPRSStateModel::StateColourRole);
        if ((option->state & QStyle::State_Selected) && colour.isValid())
            option->palette.setColor(QPalette::HighlightedText, colour.value<QColor>());
    }
};

} // namespace

TfrmGPRSState::TfrmGPRSState(TV730Config& config, QWidget* owner)
    : QWidget(owner),
      m_model(new TGPRSStateModel(config, this)),
      m_header(new THeaderPanel(this)),
      m_grid(new QTreeView(this)),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmGPRSState"));
    setWindowTitle(QStringLiteral("Диагностика GSM/GPRS"));
    resize(620, 380);
    m_grid->setObjectName(QStringLiteral("tlParams"));
    m_menu->setObjectName(QStringLiteral("mnuGPRSState"));
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setItemDelegate(new TStateColourDelegate(this));
    // The category remains a column of the model; only this view leaves it out.
    m_grid->setColumnHidden(TGPRSStateModel::colCategory, true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the coordinates of the viewport, not of the tree with its header,
    // hence the mapping through the viewport.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    const auto addAction = [this](const char* name, const QString& caption, const QKeySequence& shortcut) {
        return AddGridAction(m_grid, m_menu, name, caption, shortcut);
    };
    connect(addAction("mnuCopy", QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this, &TfrmGPRSState::CopyCell);
    connect(addAction("mnuCopyAll", QStringLiteral("Копировать всё"), QKeySequence()), &QAction::triggered, this,
            &TfrmGPRSState::CopyAll);
    QAction* excel = addAction("mnuExcel", QStringLiteral("Экспорт в Excel"), QKeySequence());
    // The item stays out of the popup; the window reaches the same export through SaveAs.
    excel->setVisible(false);
    connect(excel, &QAction::triggered, this, &TfrmGPRSState::ExportToExcel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_grid, 1);
    // Needs the model in the grid and the header in place, so it ends the construction.
    Refresh();
}

QAction* TfrmGPRSState::Action(const QString& name) const
{
    // A name that no item of the menu carries gives null.
    return m_menu->findChild<QAction*>(name);
}

void TfrmGPRSState::Refresh()
{
    // After a failed reload the error is shown and the method goes on: the header and the columns
    // are then set from whatever state the model holds.
    try {
        m_model->Refresh();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
    const TGPRSState& state = m_model->State();
    m_header->SetDevName(state.ControllerName(), state.SelfDescription());
    m_header->SetUpdateTime(state.UpdateTime());
    FitColumnsToContents(*m_grid);
}

void TfrmGPRSState::CopyCell()
{
    // Without a current cell the clipboard keeps its content.
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        QGuiApplication::clipboard()->setText(current.data().toString());
}

void TfrmGPRSState::CopyAll()
{
    QGuiApplication::clipboard()->setText(m_model->State().CopyAllText());
}

bool TfrmGPRSState::ExportToExcel()
{
    TExcelExportRequest request;
    request.SheetName = QStringLiteral("Сигналы");
    request.DefaultFileName = m_model->State().ExportFileName();
    return ExportTreeListWithDialog(this, ExportListOfTreeView(*m_grid), request);
}

void TfrmGPRSState::SaveAs(TChildSaveFormat format)
{
    // Other formats are ignored without a message.
    if (format == TChildSaveFormat::Excel)
        ExportToExcel();
}

void TfrmGPRSState::closeEvent(QCloseEvent* event)
{
    // Write does nothing in this window, so there is no save step to run here: any answer but
    // Refuse lets it close.
    if (DecideChildClose(true, false) == TChildCloseStep::Refuse)
        event->ignore();
    else
        event->accept();
}

QWidget* OpenGPRSState()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmGPRSState(*CurrentConfig);
    // An accepted close deletes the window, so a caller must not keep the plain pointer beyond it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
