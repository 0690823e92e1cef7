/*
 * Lists the schedules in a tree grid and turns toolbar, menu and double-click actions into calls
 * on m_list, which holds the data and does the work. The slots share one pattern: take the focused
 * row number, call the list, then put the focus on a row that fits the result. The constructor
 * gives the list its owner, editor runner and error reporter before the first Load, and m_loaded
 * keeps the outcome for OpenTimePlanList. Edits wait in the list until Write, which a closing
 * window reaches through the save action it hands to the close rule.
 */
#include "FormTimePlanList.h"

#include "ChildCloseBoxes.h"
#include "ColumnFit.h"
#include "FileDialogs.h"
#include "FormTimePlanEditor.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "TimePlanListModel.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// One flag makes both sets of options: true is for import, where the file must already exist, and
// false is for export, where a new name can be typed. The start folder is the process's working
// directory at the moment of the call.
TFileDialogOptions timePlanFileOptions(bool open)
{
    TFileDialogOptions options;
    options.Filter = QStringLiteral("*.timeplan|*.timeplan");
    options.InitialFolder = QDir::currentPath();
    options.Open = open;
    options.MustExist = open;
    options.ConfirmOverwrite = false;
    return options;
}

} // namespace

// m_list is declared ahead of m_model in the class, so it is already built when the model takes
// its reference; the order of the two members must stay. The grid starts without a parent and gets
// one from the layout below.
TfrmTimePlanList::TfrmTimePlanList(TV730Config& config, QWidget* owner)
    : QWidget(owner),
      m_list(config),
      m_model(new TTimePlanListModel(m_list, this)),
      m_header(new THeaderPanel(this)),
      m_grid(new QTreeView),
      m_exportMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmTimePlanList"));
    setWindowTitle(QStringLiteral("Расписания"));
    resize(760, 420);
    m_list.SetOwner(this, windowTitle());
    m_list.SetEditorRunner([this](TTimePlanEditor& editor) { return ExecTimePlanEditor(editor, this); });
    m_list.SetErrorReporter(
        [this](const QString& context, std::exception& error) { ShowV730Error(this, error, context); });

    auto* toolbar = new QToolBar;
    // Each entry becomes a toolbar action with its object name, caption and slot. The object name
    // is what Action() searches for, so renaming an entry changes what callers have to ask for.
    const struct
    {
        const char* Name;
        const char16_t* Caption;
        void (TfrmTimePlanList::*Slot)();
    } buttons[] = {
        {"BtnNew", u"Добавить", &TfrmTimePlanList::AddPlan},
        {"BtnEdit", u"Редактировать", &TfrmTimePlanList::EditPlan},
        {"BtnDeleteRecord", u"Удалить", &TfrmTimePlanList::DeletePlan},
    };
    for (const auto& b : buttons) {
        QAction* action = toolbar->addAction(QString::fromUtf16(b.Caption));
        action->setObjectName(QString::fromLatin1(b.Name));
        connect(action, &QAction::triggered, this, b.Slot);
    }
    m_exportMenu->setObjectName(QStringLiteral("PopupMenuExport"));
    const struct
    {
        const char* Name;
        const char16_t* Caption;
        void (TfrmTimePlanList::*Slot)();
    } items[] = {
        {"N4Export", u"Экпорт расписания в файл...", &TfrmTimePlanList::ExportPlan},
        {"N6ReplaceFromFile", u"Заменить текущее на расписание из файла...", &TfrmTimePlanList::ReplaceFromFile},
        {nullptr, nullptr, nullptr},
        {"N1AddFromFile", u"Добавить новое расписание из файла...", &TfrmTimePlanList::AddFromFile},
    };
    // An entry with a null name stands for a separator. It has to be caught before the rest of the
    // loop body, because its caption and slot are null too and there is nothing to connect.
    for (const auto& item : items) {
        if (item.Name == nullptr) {
            m_exportMenu->addSeparator();
            continue;
        }
        QAction* action = m_exportMenu->addAction(QString::fromUtf16(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        connect(action, &QAction::triggered, this, item.Slot);
    }
    QAction* exportButton = toolbar->addAction(QStringLiteral("Импорт, экспорт"));
    exportButton->setObjectName(QStringLiteral("BtnExport"));
    exportButton->setMenu(m_exportMenu);
    // The toolbar makes its own button for the action, so the popup mode can be set only on that
    // widget. InstantPopup opens the menu as soon as the button is pressed; the action itself has
    // no slot.
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(exportButton)))
        button->setPopupMode(QToolButton::InstantPopup);

    m_grid->setObjectName(QStringLiteral("dxTreeList1"));
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double click is left out of the edit triggers because it is connected to EditPlan below.
    // With both, a cell editor would open along with the schedule editor.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Must follow setModel: the header has no columns until then, and hiding a column it does not
    // know has no effect.
    m_grid->setColumnHidden(TTimePlanList::NewColumn, true);
    // The view does not take ownership of a column delegate, so the grid is passed as its parent
    // to have it freed.
    m_grid->setItemDelegateForColumn(TTimePlanList::OrderColumn, new TOrderColumnDelegate(m_grid));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the requested position is in viewport coordinates, so it is the
    // viewport, not the grid, that maps it to the screen. The menu is the same one the toolbar
    // button opens.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_exportMenu->popup(m_grid->viewport()->mapToGlobal(at)); });
    connect(m_grid, &QTreeView::doubleClicked, this, [this] { EditPlan(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(toolbar);
    layout->addWidget(m_grid, 1);

    // afterLoad runs even when loading failed; the window then exists just long enough for its
    // opener to check Loaded().
    m_loaded = m_list.Load();
    afterLoad();
    FocusRow(0);
}

TfrmTimePlanList::~TfrmTimePlanList() = default;

// The search goes through all levels of children, so it finds the toolbar's actions as well as
// those of the menu. The result is null for an unknown name.
QAction* TfrmTimePlanList::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TfrmTimePlanList::afterLoad()
{
    m_header->SetDevName(m_list.ControllerName(), m_list.SelfDescription());
    m_header->SetUpdateTime(m_list.LoadTime());
    FitColumnsToContents(*m_grid);
}

// Gives -1 when no row is current; callers rely on that sign.
int TfrmTimePlanList::FocusedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Clamps the row to the last one and keeps the current column, so keyboard work goes on in the
// same column. Asked for row 4 when four rows are left, it takes min(4, 3) = 3. On an empty list
// the row becomes -1, the index is not valid and the focus is left alone.
void TfrmTimePlanList::FocusRow(int row)
{
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    const QModelIndex index = m_model->index(std::min(row, m_model->rowCount() - 1), column);
    if (!index.isValid())
        return;
    m_grid->selectionModel()->setCurrentIndex(index,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

// The row is noted before the list is read again, since that may drop the current index. Focus
// returns by position, not by schedule: if another schedule now stands in that row, it gets the
// focus. Without a focused row, -1 is raised to 0.
void TfrmTimePlanList::Refresh()
{
    const int focused = FocusedRow();
    m_list.Refresh();
    afterLoad();
    FocusRow(std::max(focused, 0));
}

// A negative row from the list means there is no new row to go to, and the focus stays.
void TfrmTimePlanList::AddPlan()
{
    const int row = m_list.Add();
    if (row >= 0)
        FocusRow(row);
}

void TfrmTimePlanList::EditPlan()
{
    const int row = m_list.Edit(FocusedRow());
    if (row >= 0)
        FocusRow(row);
}

// Focuses the same number again, which now belongs to the row that moved up; after the last row is
// deleted, FocusRow steps back by one.
void TfrmTimePlanList::DeletePlan()
{
    const int row = FocusedRow();
    if (m_list.Delete(row))
        FocusRow(row);
}

bool TfrmTimePlanList::chooseImport(QString& path)
{
    return ExecuteFileDialog(this, timePlanFileOptions(true), path);
}

void TfrmTimePlanList::AddFromFile()
{
    QString path;
    if (!chooseImport(path))
        return;
    const int row = m_list.ImportAdd(path);
    if (row >= 0)
        FocusRow(row);
}

// The row is checked before the dialog opens, so nobody picks a file with no schedule to replace.
// Cancelling the dialog skips ImportReplace, and the focus is set again only after a successful
// replacement.
void TfrmTimePlanList::ReplaceFromFile()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    QString path;
    if (chooseImport(path) && m_list.ImportReplace(row, path))
        FocusRow(row);
}

// The schedule's text is secured before a file is asked for, so a failure there ends the export
// without a dialog. The path goes into the dialog holding the suggested name and comes back
// holding the choice. Export reports failure by exception, which is caught here because it must
// not pass through Qt's signal handling.
void TfrmTimePlanList::ExportPlan()
{
    const int row = FocusedRow();
    if (!m_list.EnsurePlanText(row))
        return;
    QString path = m_list.ExportFileName(row);
    if (!ExecuteFileDialog(this, timePlanFileOptions(false), path))
        return;
    try {
        m_list.Export(row, path);
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmTimePlanList::closeEvent(QCloseEvent* event)
{
    // Write raises when saving fails, so the line that returns true is reached only after a
    // successful save.
    TChildCloseActions actions = BoxCloseActions(this, [this] {
        m_list.Write();
        return true;
    });
    if (MayCloseChildWindow(false, m_list.Modified(), actions))
        event->accept();
    else
        event->ignore();
}

QWidget* OpenTimePlanList()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmTimePlanList(*CurrentConfig);
    // A window whose load failed was never shown and gets no close event, so it is deleted
    // directly. WA_DeleteOnClose is set just for a window that is handed out; from then on closing
    // it frees it.
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
