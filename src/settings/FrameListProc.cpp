/*
 * Builds a grid, an inspector, a toolbar and a context menu around one TProcessListEditor and
 * turns user actions into calls on it. An action takes the focused row's number and passes it to
 * the editor; adding, deleting and moving then focus the row the editor returns and reload the
 * inspector. The inspector shows the editor's working copy itself, so the editor calls back
 * through a hook to have it emptied, and a second hook refreshes the enable states. The editor is
 * held by reference and used in the destructor, so it must outlive the frame. UpdateState has to
 * run again whenever the editor's read-only state or handlers change.
 */
#include "FrameListProc.h"

#include "ColumnFit.h"
#include "DialogService.h"
#include "FormSelectProgram.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "ProcessListModel.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Info.h"
#include "V730Property.h"
#include "V730PropertyList.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The "Программа" cell: a text field with a button that opens the program
// chooser.
class TProcessCellDelegate final : public QStyledItemDelegate
{
public:
    explicit TProcessCellDelegate(TFrameListProcEditor& frame) : QStyledItemDelegate(&frame), m_frame(frame) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class picks the editor by the cell's data, so the cast below gives null for
        // anything but a text field, and such an editor is returned unchanged.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && TProcessColumn(index.column()) == TProcessColumn::Cmd) {
            QAction* choose = line->addAction(QIcon(), QLineEdit::TrailingPosition);
            choose->setObjectName(QStringLiteral("ColumnCmdButton"));
            choose->setText(QStringLiteral("..."));
            choose->setToolTip(QStringLiteral("..."));
            // The line edit is the connection's context as well as the action's parent, so both go
            // when the view destroys the cell editor, and the captured pointer can't be used after
            // that.
            QObject::connect(choose, &QAction::triggered, line, [this, line] { m_frame.ColumnCmdButtonClick(line); });
        }
        return editor;
    }

private:
    TFrameListProcEditor& m_frame;
};

} // namespace

// The grid, toolbar, splitter, tabs and inspector start without a parent; they get one when they
// are added to the splitter, the tab widget or the layout below, and are then deleted with the
// frame.
TFrameListProcEditor::TFrameListProcEditor(TProcessListEditor& editor, QWidget* parent)
    : QWidget(parent),
      m_editor(editor),
      m_model(new TProcessListModel(editor, this)),
      m_grid(new QTreeView),
      m_toolBar(new QToolBar),
      m_menu(new QMenu(this)),
      m_splitter(new QSplitter),
      m_pages(new QTabWidget),
      m_properties(new TframeProperties)
{
    setObjectName(QStringLiteral("FrameListProcEditor"));
    m_editor.SetOwner(this);
    m_grid->setObjectName(QStringLiteral("DxTreeListProces"));
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setAllColumnsShowFocus(true);
    // A view doesn't own its delegate, so the delegate takes the frame as its parent.
    m_grid->setItemDelegate(new TProcessCellDelegate(*this));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // This call sets the mode of all sections at once, so it must come before the calls that
    // choose a mode for single columns.
    m_grid->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->header()->setSectionResizeMode(int(TProcessColumn::Cmd), QHeaderView::Stretch);
    m_grid->header()->setSectionResizeMode(int(TProcessColumn::Argv), QHeaderView::Stretch);
    m_grid->header()->setStretchLastSection(false);
    m_grid->setColumnWidth(int(TProcessColumn::Order), 40);
    m_grid->header()->setSectionResizeMode(int(TProcessColumn::Source), QHeaderView::ResizeToContents);
    LimitColumnFitSample(*m_grid->header());

    m_properties->setObjectName(QStringLiteral("FrameProperties"));
    m_pages->addTab(m_properties, QStringLiteral("Параметры"));
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_pages);
    m_splitter->setStretchFactor(0, 62);
    m_splitter->setStretchFactor(1, 38);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);

    QAction* add = addAction("ActionProcAdd", QStringLiteral("Добавить"),
                             QStringLiteral("Добавить процесс в список запуска"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    QAction* del = addAction("ActionProcDel", QStringLiteral("Удалить"),
                             QStringLiteral("Удалить процесс из списка запуска"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    QAction* up = addAction("ActionProcUp", QStringLiteral("Вверх"), QStringLiteral("Переместить вверх"), {});
    QAction* down = addAction("ActionProcDown", QStringLiteral("Вниз"), QStringLiteral("Переместить вниз"), {});
    QAction* run = addAction("ActionProcRun", QStringLiteral("Перезапустить процесс"),
                             QStringLiteral("Перезапустить процесс в контроллере"), QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* stop = addAction("ActionProcStop", QStringLiteral("Остановить процесс"),
                              QStringLiteral("Остановить процесс в контроллере"), QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* log = addAction("ActionLogShow", QStringLiteral("Журнал процесса"), {}, {});
    QAction* logParam = addAction("ActionLogParam", QStringLiteral("Параметры журнала процесса"), {}, {});

    m_toolBar->addAction(add);
    m_toolBar->addAction(del);
    m_separator1 = m_toolBar->addSeparator();
    m_toolBar->addAction(up);
    m_toolBar->addAction(down);
    m_separator2 = m_toolBar->addSeparator();
    m_toolBar->addAction(run);
    m_toolBar->addAction(stop);
    m_menu->addAction(add);
    m_menu->addAction(del);
    // The menu's separators aren't kept in members as the toolbar's are: QMenu by default
    // collapses separators left next to each other or at the ends when items are hidden.
    m_menu->addSeparator();
    m_menu->addAction(run);
    m_menu->addAction(stop);
    m_menu->addSeparator();
    m_menu->addAction(log);
    m_menu->addSeparator();
    m_menu->addAction(logParam);

    connect(add, &QAction::triggered, this, &TFrameListProcEditor::ActionProcAddExecute);
    connect(del, &QAction::triggered, this, &TFrameListProcEditor::ActionProcDelExecute);
    connect(up, &QAction::triggered, this, &TFrameListProcEditor::ActionProcUpExecute);
    connect(down, &QAction::triggered, this, &TFrameListProcEditor::ActionProcDownExecute);
    connect(run, &QAction::triggered, this, &TFrameListProcEditor::ActionProcRunExecute);
    connect(stop, &QAction::triggered, this, &TFrameListProcEditor::ActionProcStopExecute);
    connect(log, &QAction::triggered, this, &TFrameListProcEditor::ActionLogShowExecute);
    connect(logParam, &QAction::triggered, this, &TFrameListProcEditor::ActionLogParamExecute);
    // For a scroll area the position arrives in viewport coordinates; mapping it through the grid
    // itself would shift the menu by the header's height.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    connect(m_grid, &QTreeView::clicked, this, &TFrameListProcEditor::ShowFocusedProperties);
    // The selection model exists only once setModel has run, and another setModel call would
    // replace it and lose this connection. The clicked signal above covers a click on the row that
    // is already current, which sends no row change.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrameListProcEditor::ShowFocusedProperties);

    TProcessListEditor::TEvents& events = m_editor.Events();
    // The inspector points into the working copy, so it has to let go of it before the copy is
    // destroyed.
    events.BeforeCopyFreed = [this] { m_properties->Clear(); };
    events.ActionsChanged = [this] { updateEnabled(); };
    // Comes last because it looks up the actions by name and uses both separators, which must
    // exist by now.
    UpdateState();
}

TFrameListProcEditor::~TFrameListProcEditor()
{
    // The inspector is emptied while the editor's copy is still there. The hooks capture this
    // frame, so they are removed before the editor could call them on a destroyed object.
    m_properties->Clear();
    m_editor.Events().BeforeCopyFreed = nullptr;
    m_editor.Events().ActionsChanged = nullptr;
    m_editor.SetOwner(nullptr);
}

QAction* TFrameListProcEditor::addAction(const char* name, const QString& caption, const QString& hint,
                                         const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // Without a hint the tooltip falls back to the caption, while the status tip stays empty; the
    // two log actions are shown this way.
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut of this context works only while the focus is in a widget that holds the action
    // or in its children. Adding it to the frame makes Ctrl+Insert work from the grid too, not
    // just from the toolbar. The qualified name is needed because this class's own addAction hides
    // the base one.
    QWidget::addAction(action);
    m_actions << action;
    return action;
}

// Gives null for an unknown name. UpdateState and updateEnabled use the result unchecked, so the
// names there must match those given in the constructor.
QAction* TFrameListProcEditor::Action(const QString& name) const
{
    for (QAction* action : m_actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

void TFrameListProcEditor::UpdateState()
{
    const bool readOnly = m_editor.ReadOnly();
    for (const char* name : {"ActionProcAdd", "ActionProcDel", "ActionProcUp", "ActionProcDown"})
        Action(QString::fromLatin1(name))->setVisible(!readOnly);
    const bool commands = m_editor.HasProcessHandlers();
    Action(QStringLiteral("ActionProcRun"))->setVisible(commands);
    Action(QStringLiteral("ActionProcStop"))->setVisible(commands);
    Action(QStringLiteral("ActionLogShow"))->setVisible(m_editor.HasLogShowHandler());
    Action(QStringLiteral("ActionLogParam"))->setVisible(m_editor.HasLogParamHandler());
    m_separator1->setVisible(!readOnly);
    // This separator stands between the move and the process commands, so it needs both groups.
    // With a read-only list that has process handlers, only restart and stop remain and neither
    // separator is shown.
    m_separator2->setVisible(!readOnly && commands);
    m_pages->setVisible(!readOnly);
    m_grid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    m_grid->setSelectionBehavior(readOnly ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_grid->setColumnHidden(int(TProcessColumn::Source), !m_editor.ShowsType());
    updateEnabled();
}

// Also run by the editor's ActionsChanged hook, so it touches only enable states and leaves
// visibility and columns to UpdateState.
void TFrameListProcEditor::updateEnabled()
{
    const bool enabled = m_editor.ProcessActionsEnabled();
    Action(QStringLiteral("ActionProcRun"))->setEnabled(enabled);
    Action(QStringLiteral("ActionProcStop"))->setEnabled(enabled);
    Action(QStringLiteral("ActionProcAdd"))->setEnabled(m_editor.CanAdd());
}

// Gives -1 when no row is current; the callers pass that on to the editor as it is.
int TFrameListProcEditor::FocusedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFrameListProcEditor::FocusRow(int row)
{
    const QModelIndex index = m_model->index(row, int(TProcessColumn::Cmd));
    // A row without a valid index leaves the focus and the selection as they were.
    if (!index.isValid())
        return;
    // The Rows flag selects the whole row even in the editable list, where the grid otherwise
    // selects single cells.
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

void TFrameListProcEditor::ShowFocusedProperties()
{
    m_properties->BeginUpdate();
    m_properties->Clear();
    // With no copy for the row, such as when nothing is focused, the inspector just stays empty.
    if (TV730PropertyList* copy = m_editor.Copy(FocusedRow()))
        m_properties->AddPropertyList(copy);
    m_properties->EndUpdate();
}

void TFrameListProcEditor::ActionProcAddExecute()
{
    const int row = m_editor.Add(FocusedRow());
    if (row < 0)
        return;
    FocusRow(row);
    // Called explicitly because focusing a row that is already current sends no row change, which
    // would leave the old parameters on show.
    ShowFocusedProperties();
}

void TFrameListProcEditor::ActionProcDelExecute()
{
    const int next = m_editor.Delete(FocusedRow());
    // A negative result means there is no row to focus, but the inspector is still reloaded so
    // that it doesn't keep the deleted process.
    if (next >= 0)
        FocusRow(next);
    ShowFocusedProperties();
}

void TFrameListProcEditor::ActionProcUpExecute()
{
    // The focus follows the moved process to its new row, so repeated presses keep moving the same
    // one.
    FocusRow(m_editor.MoveUp(FocusedRow()));
    ShowFocusedProperties();
}

void TFrameListProcEditor::ActionProcDownExecute()
{
    FocusRow(m_editor.MoveDown(FocusedRow()));
    ShowFocusedProperties();
}

void TFrameListProcEditor::ActionProcRunExecute()
{
    m_editor.Restart(FocusedRow());
}

void TFrameListProcEditor::ActionProcStopExecute()
{
    m_editor.Stop(FocusedRow());
}

void TFrameListProcEditor::ActionLogShowExecute()
{
    m_editor.ShowLog(FocusedRow());
}

void TFrameListProcEditor::ActionLogParamExecute()
{
    m_editor.EditLogParams(FocusedRow());
}

// Gives an empty string when there is no current configuration or it has no info object.
QString TFrameListProcEditor::programFolder() const
{
    TV730Info* info = CurrentConfig ? CurrentConfig->GetInfo() : nullptr;
    return info ? info->GetUserware() : QString();
}

void TFrameListProcEditor::ColumnCmdButtonClick(QWidget* cellEditor)
{
    // The row is read once, before the dialog, so the chosen path is written to the row the
    // chooser was opened for.
    const int row = FocusedRow();
    TV730PropertyList* copy = m_editor.Copy(row);
    if (copy == nullptr || copy->Find(QStringLiteral("Cmd")) == nullptr || m_editor.ReadOnly())
        return;
    try {
        // Created on first use and kept as a child of the frame, so later calls reuse the same
        // dialog.
        if (m_chooser == nullptr)
            m_chooser = new TfrmSelectProgram(this);
        const QString current = VarToStr(copy->Get(QStringLiteral("Cmd")).GetValue());
        // The chooser starts at the cell's present program, or at the program folder if the cell
        // is empty.
        m_chooser->SelectPath(current.isEmpty() ? programFolder() : current);
        if (CurrentDialogPresenter().ExecDialog(*m_chooser) != QDialog::Accepted)
            return;
        // Paths are stored with forward slashes: bin\app becomes bin/app.
        const QString path = m_chooser->GetSelectedPath().replace(u'\\', u'/');
        // The open cell editor goes without writing its text over the choice.
        if (auto* line = qobject_cast<QLineEdit*>(cellEditor))
            line->setText(path);
        m_editor.SetCell(row, TProcessColumn::Cmd, path);
        if (cellEditor != nullptr)
            m_grid->closePersistentEditor(m_grid->currentIndex());
        ShowFocusedProperties();
    } catch (std::exception& error) {
        // Errors from reading, choosing or writing end here in a message box, since an exception
        // must not pass through Qt's signal delivery.
        ShowV730Error(this, error);
    }
}
