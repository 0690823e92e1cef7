/*
 * Shows a list in a grid with tabs of properties for the focused row beside it; the sync and
 * account windows are this form with different traits and names. Data, loading and saving belong
 * to the editor reached through m_model. A change of row starts a short timer, and its timeout
 * fills the tabs through ShowParameters. The frames show property lists that the editor frees, so
 * they must let go of them first, through the BeforeParametersFreed hook. A derived constructor
 * calls start() last, because loading also updates the menu items it has added.
 */
#include "FormTypedList.h"

#include "ChildCloseBoxes.h"
#include "ColumnFillers.h"
#include "ColumnFit.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "GridActions.h"
#include "HeaderPanel.h"
#include "ImageColumnDelegate.h"
#include "TypedListModel.h"
#include "V730Config.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using Col = TTypedListColumn;

// Paints a selected row's shade into its text and hands the drop-down
// columns to their own editors.
class TTypedListDelegate final : public QStyledItemDelegate
{
public:
    // The model and the two editors are borrowed, not owned, so they must live as long as this
    // delegate is in use.
    TTypedListDelegate(const TTypedListModel& model, QAbstractItemDelegate* typeEditor,
                       QAbstractItemDelegate* portEditor, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_typeEditor(typeEditor), m_portEditor(portEditor)
    {
    }

    // Creating, filling and reading an editor all choose the delegate through editorOf. The three
    // must agree, or a widget made by one delegate would be handed to another that expects a
    // different kind.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (QAbstractItemDelegate* editor = editorOf(index))
            return editor->createEditor(parent, option, index);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (QAbstractItemDelegate* own = editorOf(index))
            own->setEditorData(editor, index);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (QAbstractItemDelegate* own = editorOf(index))
            own->setModelData(editor, model, index);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // The base call comes first because it fills the option, palette included, that is adjusted
    // afterwards. Unselected rows are left as the base set them. In a selected row the selection
    // covers the background, so a shade meant for it is moved to HighlightedText, the colour of
    // selected text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected))
            return;
        const bool focused = option->state & QStyle::State_HasFocus;
        const TTypedListCellLook look =
            m_model.Editor().Look(index.row(), m_model.ColumnAt(index.column()), true, focused);
        if (!look.ShadeAsText)
            return;
        // Highlight has a fixed colour from the model; any other shade takes Midlight from the
        // current palette and so follows the system's colours.
        const QColor colour = look.Shade == TTypedListCellLook::Highlight
                                  ? TTypedListModel::HighlightColour()
                                  : option->palette.color(QPalette::Midlight);
        option->palette.setColor(QPalette::HighlightedText, colour);
    }

private:
    // Null means the column uses the standard editor. The column's meaning comes from the model's
    // mapping, not from the section number.
    QAbstractItemDelegate* editorOf(const QModelIndex& index) const
    {
        switch (m_model.ColumnAt(index.column())) {
        case Col::Type:
            return m_typeEditor;
        case Col::Port:
            return m_portEditor;
        default:
            return nullptr;
        }
    }

    const TTypedListModel& m_model;
    QAbstractItemDelegate* m_typeEditor;
    QAbstractItemDelegate* m_portEditor;
};

} // namespace

// Builds the window but loads nothing. Loading ends in updateModeItems, which in TfrmSyncList
// touches a separator and an action that do not exist until its own constructor has run.
TfrmTypedList::TfrmTypedList(TV730Config& config, TTypedListTraits traits, const TNames& names, QWidget* owner)
    : QWidget(owner),
      m_model(new TTypedListModel(config, std::move(traits), this)),
      m_header(new THeaderPanel(this)),
      m_grid(new QTreeView),
      m_pages(new QTabWidget),
      m_parameters(new TframeProperties),
      m_typeEditor(new TImageColumnDelegate(this)),
      m_portEditor(new TImageColumnDelegate(this)),
      m_selectionTimer(new QTimer(this)),
      m_menu(new QMenu(this))
{
    setObjectName(QString::fromLatin1(names.Form));
    setWindowTitle(names.Caption);
    resize(900, 480);
    m_grid->setObjectName(QString::fromLatin1(names.Tree));
    m_menu->setObjectName(QString::fromLatin1(names.Menu));
    m_pages->setObjectName(QString::fromLatin1(names.Pages));
    m_parameters->setObjectName(QString::fromLatin1(names.ParamsTab));

    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view does not own its delegate, so the window is made its parent.
    m_grid->setItemDelegate(new TTypedListDelegate(*m_model, m_typeEditor, m_portEditor, this));
    // A stretched last column would ignore the width that FitColumnsToContents gives it.
    m_grid->header()->setStretchLastSection(false);

    m_pages->addTab(m_parameters, QStringLiteral("Параметры"));
    // The port frames are created only when the traits ask for them. Otherwise the pointers stay
    // null, which is why the code that uses them tests them first.
    if (Editor().Traits().HasPort) {
        m_portParameters = new TframeProperties;
        m_portParameters->setObjectName(QStringLiteral("tshLinkParams"));
        m_pages->addTab(m_portParameters, QStringLiteral("Порт"));
    }
    if (Editor().Traits().HasLinkedPort) {
        m_linkedPortParameters = new TframeProperties;
        m_linkedPortParameters->setObjectName(QStringLiteral("tshLink2Params"));
        m_pages->addTab(m_linkedPortParameters, QStringLiteral("Связаный порт"));
    }
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_grid);
    splitter->addWidget(m_pages);
    // Extra width is shared about 3 to 2: of 100 added pixels the grid gets some 60 and the tabs
    // some 40.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(splitter, 1);

    // The wait restarts with each change of row. Moving through ten rows at 30 ms each fills the
    // tabs once, 100 ms after the last move, instead of ten times.
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(100);
    connect(m_selectionTimer, &QTimer::timeout, this, &TfrmTypedList::ShowParameters);
    // The selection model was created by setModel above, so this connection must come after it.
    // Setting another model later would bring a new selection model without this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        m_selectionTimer->stop();
        m_selectionTimer->start();
    });
    // A click on the row that is already current sends no currentRowChanged, so clicks restart the
    // timer on their own.
    connect(m_grid, &QTreeView::clicked, this, [this] {
        if (m_grid->selectionModel()->hasSelection()) {
            m_selectionTimer->stop();
            m_selectionTimer->start();
        }
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    TTypedListEditor& editor = Editor();
    editor.SetErrorReporter([this](const QString& context, std::exception& error) {
        ShowV730Error(this, error, context);
    });
    m_model->SetEditErrorReporter([this](std::exception& error) { ShowV730Error(this, error); });
    // A list loaded empty fits its columns to the captions alone: a new row,
    // and what it is given, must widen them, or its name and type show cut
    // (the name's editor too, which opens at the column's width).
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { FitColumnsToContents(*m_grid); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { FitColumnsToContents(*m_grid); });
    // Runs while the property lists still exist. A frame that kept its list past this point would
    // be left with a dangling pointer.
    editor.Events().BeforeParametersFreed = [this] {
        m_parameters->Clear();
        if (m_portParameters)
            m_portParameters->Clear();
        if (m_linkedPortParameters)
            m_linkedPortParameters->Clear();
    };
    // start() on a running timer begins the wait again, so several changes in a row lead to one
    // refill.
    editor.Events().ParametersChanged = [this] { m_selectionTimer->start(); };

    addAction(m_menu, "mnuAdd", QStringLiteral("Добавить"), QKeySequence(Qt::ALT | Qt::Key_Insert));
    addAction(m_menu, "mnuDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    addAction(m_menu, "mnuUndo", QStringLiteral("Убрать изменения "), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Action() finds the entries by object name, so they must have been added before they are
    // connected.
    connect(Action("mnuAdd"), &QAction::triggered, this, &TfrmTypedList::AddRow);
    connect(Action("mnuDelete"), &QAction::triggered, this, &TfrmTypedList::DeleteRow);
    connect(Action("mnuUndo"), &QAction::triggered, this, &TfrmTypedList::UndoChanges);
}

// The model is a child object and is deleted by the base class, after this class's members are
// gone. The frames therefore release their lists now, and the hooks, which capture this, are
// removed so that nothing calls them during the later teardown.
TfrmTypedList::~TfrmTypedList()
{
    m_parameters->Clear();
    if (m_portParameters)
        m_portParameters->Clear();
    if (m_linkedPortParameters)
        m_linkedPortParameters->Clear();
    Editor().Events().BeforeParametersFreed = nullptr;
    Editor().Events().ParametersChanged = nullptr;
}

TTypedListEditor& TfrmTypedList::Editor() const
{
    return m_model->Editor();
}

QLabel* TfrmTypedList::pnlDevName() const
{
    return m_header->pnlDevName();
}

QLabel* TfrmTypedList::pnlUpdateTime() const
{
    return m_header->pnlUpdateTime();
}

QAction* TfrmTypedList::Action(const QString& name) const
{
    return m_menu->findChild<QAction*>(name);
}

QAction* TfrmTypedList::addAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* action = AddGridAction(m_grid, menu, name, caption, shortcut);
    // Action() searches the children of m_menu, and adding an action to a menu does not make it a
    // child. Without this line the lookup could return null.
    action->setParent(m_menu);
    return action;
}

// Focusing row 0 starts the timer, but ShowParameters stops it and fills the tabs at once, so a
// new window does not open with them empty for 100 ms. It also runs after a failed load, then with
// no row focused.
void TfrmTypedList::start()
{
    reload();
    if (m_loaded && m_model->rowCount() > 0)
        FocusRow(0);
    ShowParameters();
}

void TfrmTypedList::reload()
{
    afterLoad(Editor().Load());
}

// Shared by the first load, undo, refresh and a save that reloads. Columns, menu items and
// drop-down choices are updated whether or not loading succeeded, since they may depend on what
// was read. After a failure the header is emptied so that it does not keep the name and time of an
// earlier load.
void TfrmTypedList::afterLoad(bool loaded)
{
    m_loaded = loaded;
    updateColumns();
    updateModeItems();
    // Items() gives access to the delegate's own list, so the assignment replaces the choices that
    // the next opened drop-down offers.
    m_typeEditor->Items() = Editor().TypeItems();
    m_portEditor->Items() = Editor().PortItems();
    if (loaded) {
        m_header->SetDevName(Editor().ControllerName(), Editor().SelfDescription());
        m_header->SetUpdateTime(Editor().LoadTime());
    } else {
        m_header->SetDevNameText({});
        m_header->ClearUpdateTime();
    }
    FitColumnsToContents(*m_grid);
}

void TfrmTypedList::updateColumns()
{
    for (int section = 0; section < m_model->columnCount(); ++section)
        m_grid->setColumnHidden(section, !m_model->IsColumnVisible(section));
}

int TfrmTypedList::FocusedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Selects the whole row with column 0 as current. The row is not clamped: a number without a valid
// index, such as -1, leaves the focus where it was.
void TfrmTypedList::FocusRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    m_grid->selectionModel()->setCurrentIndex(index,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

// Stops the timer first, so a direct call is not followed by a second filling for the same row.
// The parameters are cleared and added between BeginUpdate and EndUpdate as one change; a null
// list leaves the frame empty.
void TfrmTypedList::ShowParameters()
{
    m_selectionTimer->stop();
    const int row = FocusedRow();
    m_parameters->BeginUpdate();
    m_parameters->Clear();
    if (TV730PropertyList* parameters = Editor().Parameters(row))
        m_parameters->AddPropertyList(parameters);
    m_parameters->EndUpdate();
    showPortTab(m_portParameters, Editor().PortParameters(row));
    showPortTab(m_linkedPortParameters, Editor().LinkedPortParameters(row));
}

// Hides the tab when the row has no such port. If that tab is in front, the first tab is selected
// before hiding: with tab 1 open and a null port, the current index goes to 0 and then tab 1
// disappears. A null frame means the traits have no such tab.
void TfrmTypedList::showPortTab(TframeProperties* frame, TV730PropertyList* port)
{
    if (frame == nullptr)
        return;
    frame->Clear();
    const int tab = m_pages->indexOf(frame);
    if (port)
        frame->ShowPropertyList(port);
    else if (m_pages->currentIndex() == tab)
        m_pages->setCurrentIndex(0);
    m_pages->setTabVisible(tab, port != nullptr);
}

// Opens an editor in the new row straight away. When the type has to be chosen, the type column is
// edited and the tabs are left to the timer; otherwise they are filled now and the description is
// edited.
void TfrmTypedList::AddRow()
{
    const int row = Editor().Add();
    FocusRow(row);
    if (Editor().Traits().ChoosesType) {
        // The type list drops down at once, its first choice under the cursor.
        const QModelIndex type = m_model->index(row, m_model->SectionOf(Col::Type));
        m_grid->setCurrentIndex(type);
        m_grid->edit(type);
        // indexWidget returns the open cell editor, and the cast skips this step if that is not a
        // combo box.
        if (auto* combo = qobject_cast<QComboBox*>(m_grid->indexWidget(type))) {
            combo->showPopup();
            // Moves only the cursor in the open list and chooses nothing. With no type set the
            // combo's index is -1, so the cursor lands on entry 0. It has to follow showPopup,
            // which places the cursor itself.
            combo->view()->setCurrentIndex(combo->model()->index(combo->currentIndex() + 1, 0));
        }
        return;
    }
    ShowParameters();
    const QModelIndex name = m_model->index(row, m_model->SectionOf(Col::Description));
    m_grid->setCurrentIndex(name);
    m_grid->edit(name);
}

void TfrmTypedList::DeleteRow()
{
    Editor().Delete(FocusedRow());
}

// Loads the whole list again instead of stepping back one edit, so it is not limited to the
// focused row.
void TfrmTypedList::UndoChanges()
{
    reload();
    ShowParameters();
}

// The editor is given the focused row and answers with the row to focus after reading, negative
// when there is none. The timer is started explicitly because focusing the same row number may
// send no change signal; without a row the tabs are refilled immediately.
void TfrmTypedList::Refresh()
{
    const int focused = Editor().Refresh(FocusedRow());
    afterLoad(Editor().Loaded());
    if (focused >= 0) {
        FocusRow(focused);
        m_selectionTimer->stop();
        m_selectionTimer->start();
    } else {
        ShowParameters();
    }
}

bool TfrmTypedList::WriteChanges()
{
    // An open cell editor commits first.
    const QModelIndex current = m_grid->currentIndex();
    if (QWidget* cellEditor = current.isValid() ? m_grid->indexWidget(current) : nullptr) {
        // commitData is a protected slot, so it is called by name through the meta-object. Grid
        // and window share a thread, so the call is direct and the typed text is in the model
        // before Write runs.
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, cellEditor));
        m_grid->closePersistentEditor(current);
    }
    // Remembers the row by its order number, read after the commit so that an edit to it counts.
    // Positions can shift when the rows are read again: a row numbered 7 that stood third is found
    // by its 7 wherever it ends up.
    const int number = Editor().Cell(FocusedRow(), Col::Order).toInt();
    const bool saved = Editor().Write();
    if (saved && Editor().Traits().ReloadsAfterWrite) {
        // The rows were read anew: the focus goes back as after Refresh.
        afterLoad(Editor().Loaded());
        FocusRow(Editor().RowNumbered(number));
    }
    ShowParameters();
    return saved;
}

void TfrmTypedList::closeEvent(QCloseEvent* event)
{
    // WriteChanges reports a failed save by returning false, and that result goes to the close
    // rule as the outcome of the save action.
    TChildCloseActions actions = BoxCloseActions(this, [this] { return WriteChanges(); });
    if (MayCloseChildWindow(false, Editor().Modified(), actions))
        event->accept();
    else
        event->ignore();
}

TfrmSyncList::TfrmSyncList(TV730Config& config, QWidget* owner)
    : TfrmTypedList(config, SyncListTraits(),
                    {"frmSyncList", QStringLiteral("Источники точного времени"), "tlSyncs", "mnuSyncs", "pgParams",
                     "tshSyncsParams"},
                    owner)
{
    m_separator = PopupMenu()->addSeparator();
    QAction* log = addAction(PopupMenu(), "mnuViewLog", QStringLiteral("Журнал обмена порта"),
                             QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(log, &QAction::triggered, this, &TfrmSyncList::ViewPortLog);
    // Must stay last: the load it starts calls updateModeItems, which uses the separator and the
    // log action created above.
    start();
}

// Runs after each load, so a change of ExclusiveMode shows in the menu at the next load or
// refresh. The separator is hidden together with the action, or the menu would end in a stray
// line.
void TfrmSyncList::updateModeItems()
{
    m_separator->setVisible(ExclusiveMode);
    Action("mnuViewLog")->setVisible(ExclusiveMode);
}

// Does nothing when the port cell is empty. An exception from opening the log is shown here, since
// it must not travel back through the signal that called this slot.
void TfrmSyncList::ViewPortLog()
{
    const QString port = Editor().Cell(FocusedRow(), TTypedListColumn::Port);
    if (port.isEmpty())
        return;
    try {
        ShowPortLog(port, {});
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

TfrmAccountList::TfrmAccountList(TV730Config& config, QWidget* owner)
    : TfrmTypedList(config, AccountListTraits(),
                    {"frmAccountList", QStringLiteral("Учетные записи"), "tlAccounts", "mnuAccounts", "pgParams",
                     "tshAccountsParams"},
                    owner)
{
    // The account list adds nothing to the menu, so its loading can begin as soon as the base is
    // built.
    start();
}

QWidget* OpenSyncList()
{
    return OpenTypedListWindow<TfrmSyncList>();
}

QWidget* OpenAccountList()
{
    return OpenTypedListWindow<TfrmAccountList>();
}
