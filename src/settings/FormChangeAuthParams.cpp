/*
 * Edits the authorization users in a window with a grid of users and an inspector for the
 * parameters of the focused one. The editor behind the model holds the data; the window passes
 * commands to it and then brings the header, grid and inspector up to date. Row changes and the
 * editor's ParametersChanged event start one timer that ends in RefreshInspector. The inspector
 * shows property lists that belong to the editor, so it must be emptied before the editor frees
 * them. Closing the window can save through SaveUsers.
 */
#include "FormChangeAuthParams.h"

#include "AuthUsersModel.h"
#include "ChildCloseBoxes.h"
#include "ColumnFit.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "GridActions.h"
#include "HeaderPanel.h"
#include "MessageBoxes.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

TfrmChangeAuthParams::TfrmChangeAuthParams(TV730Config& config, QWidget* owner)
    : QWidget(owner),
      m_model(new TAuthUsersModel(config, this)),
      m_header(new THeaderPanel(this)),
      m_grid(new QTreeView),
      m_pages(new QTabWidget),
      m_parameters(new TframeProperties),
      m_selectionTimer(new QTimer(this)),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmChangeAuthParams"));
    setWindowTitle(QStringLiteral("Изменить параметры  авторизации"));
    resize(720, 420);
    m_grid->setObjectName(QStringLiteral("tlUsers"));
    m_menu->setObjectName(QStringLiteral("mnuUsers"));
    m_pages->setObjectName(QStringLiteral("pgUsers"));
    m_parameters->setObjectName(QStringLiteral("tshUserParams"));
    m_selectionTimer->setObjectName(QStringLiteral("tmrChangeSelection"));

    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int section = 0; section < m_model->columnCount(); ++section)
        m_grid->setColumnHidden(section, !TAuthUsersModel::IsColumnVisible(section));

    // The inspector, the tabs and the grid are created without a parent; the tab widget and the
    // splitter take ownership of them here.
    m_pages->addTab(m_parameters, QStringLiteral("Параметры"));
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_grid);
    splitter->addWidget(m_pages);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(splitter, 1);

    // Each start begins the 100 ms anew, so running through ten rows with an arrow key held down
    // fills the inspector once, after the last row.
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(100);
    connect(m_selectionTimer, &QTimer::timeout, this, &TfrmChangeAuthParams::RefreshInspector);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { m_selectionTimer->start(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    TAuthUsersEditor& editor = Editor();
    editor.SetErrorReporter(
        [this](const QString& context, std::exception& error) { ShowV730Error(this, error, context); });
    editor.SetMessage([this](const QString& text) {
        MessageBoxText(this, ApplicationTitle(), text, MB_OK | MB_ICONWARNING);
    });
    m_model->SetEditErrorReporter([this](std::exception& error) { ShowV730Error(this, error); });
    // The inspector has to let go of the property lists before they are freed, or its rows would
    // refer to destroyed objects.
    editor.Events().BeforeParametersFreed = [this] { m_parameters->Clear(); };
    editor.Events().ParametersChanged = [this] { m_selectionTimer->start(); };

    addAction("mnuAdd", QStringLiteral("Добавить"), QKeySequence(Qt::ALT | Qt::Key_Insert));
    addAction("mnuDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    addAction("mnuUndo", QStringLiteral("Убрать изменения "), QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(Action("mnuAdd"), &QAction::triggered, this, &TfrmChangeAuthParams::AddUser);
    connect(Action("mnuDelete"), &QAction::triggered, this, &TfrmChangeAuthParams::DeleteUser);
    connect(Action("mnuUndo"), &QAction::triggered, this, &TfrmChangeAuthParams::UndoChanges);

    // The reporters and events are set by now, so errors and changes during the first load reach
    // the window.
    editor.Load();
    afterLoad();
}

TfrmChangeAuthParams::~TfrmChangeAuthParams()
{
    // This body runs before the child objects are destroyed. Clearing the callbacks keeps the
    // editor from calling into the window or its inspector while they are being torn down.
    m_parameters->Clear();
    Editor().Events().BeforeParametersFreed = nullptr;
    Editor().Events().ParametersChanged = nullptr;
}

bool TfrmChangeAuthParams::Loaded() const
{
    return Editor().Loaded();
}

TAuthUsersEditor& TfrmChangeAuthParams::Editor() const
{
    return m_model->Editor();
}

QAction* TfrmChangeAuthParams::Action(const QString& name) const
{
    // The actions are looked up in the menu, not in the grid; an unknown name gives null. The
    // connections in the constructor rely on the names passed to addAction.
    return m_menu->findChild<QAction*>(name);
}

QAction* TfrmChangeAuthParams::addAction(const char* name, const QString& caption, const QKeySequence& shortcut)
{
    return AddGridAction(m_grid, m_menu, name, caption, shortcut);
}

void TfrmChangeAuthParams::afterLoad()
{
    // After a failed load the header is emptied, so it does not show the name and time of an
    // earlier load.
    if (Editor().Loaded()) {
        m_header->SetDevNameText(Editor().SelfDescription());
        m_header->SetUpdateTime(Editor().LoadTime());
    } else {
        m_header->SetDevNameText({});
        m_header->ClearUpdateTime();
    }
    FitColumnsToContents(*m_grid);
    if (m_model->rowCount() > 0)
        FocusRow(0);
    // Moving the focus may have started the timer; this direct call stops it, so the inspector is
    // filled once and at once.
    RefreshInspector();
}

int TfrmChangeAuthParams::FocusedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    // -1 stands for no current row.
    return current.isValid() ? current.row() : -1;
}

void TfrmChangeAuthParams::FocusRow(int row)
{
    // A row outside the model gives an invalid index, and the focus stays where it is.
    const QModelIndex index = m_model->index(row, TAuthUsersModel::SectionOf(TAuthUserColumn::Login));
    if (!index.isValid())
        return;
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

void TfrmChangeAuthParams::RefreshInspector()
{
    // Drops a pending refresh, since the one below already shows the current row.
    m_selectionTimer->stop();
    m_parameters->BeginUpdate();
    m_parameters->Clear();
    // Without a property list for the row the inspector stays empty.
    if (TV730PropertyList* properties = Editor().Properties(FocusedRow()))
        m_parameters->AddPropertyList(properties);
    m_parameters->EndUpdate();
}

void TfrmChangeAuthParams::AddUser()
{
    const int row = Editor().Add();
    // A negative row means that no user was added, so there is nothing to focus or edit.
    if (row < 0)
        return;
    FocusRow(row);
    // Filling the inspector now also cancels the timer that the row change started, so no refill
    // comes while the login is being typed.
    RefreshInspector();
    const QModelIndex login = m_model->index(row, TAuthUsersModel::SectionOf(TAuthUserColumn::Login));
    m_grid->setCurrentIndex(login);
    m_grid->edit(login);
}

void TfrmChangeAuthParams::DeleteUser()
{
    // With no current row the editor receives -1. Nothing is refreshed here; the inspector follows
    // through the row change and the editor events connected in the constructor.
    Editor().Delete(FocusedRow());
}

void TfrmChangeAuthParams::UndoChanges()
{
    Editor().Load();
    // As after Refresh, the focus goes back to the first row if there is one.
    afterLoad();
}

void TfrmChangeAuthParams::Refresh()
{
    Editor().Refresh();
    afterLoad();
}

void TfrmChangeAuthParams::commitCellEditor()
{
    const QModelIndex current = m_grid->currentIndex();
    // Text in an open cell editor is not in the model yet. commitData is a protected slot of the
    // view, so it is called by name through the meta-object system.
    if (QWidget* cellEditor = current.isValid() ? m_grid->indexWidget(current) : nullptr) {
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, cellEditor));
        m_grid->closePersistentEditor(current);
    }
    // An open inspector editor commits as its focus leaves.
    m_grid->setFocus();
}

bool TfrmChangeAuthParams::SaveUsers()
{
    // Must come before Write, otherwise the text still being typed would be missing from what is
    // saved.
    commitCellEditor();
    const bool saved = Editor().Write();
    // Done whether or not the write succeeded, so the inspector shows the parameters the editor
    // holds now.
    RefreshInspector();
    return saved;
}

void TfrmChangeAuthParams::closeEvent(QCloseEvent* event)
{
    // The save action is SaveUsers, so saving on close also commits an open cell first. Ignoring
    // the event keeps the window open.
    TChildCloseActions actions = BoxCloseActions(this, [this] { return SaveUsers(); });
    if (MayCloseChildWindow(false, Editor().Modified(), actions))
        event->accept();
    else
        event->ignore();
}

QWidget* OpenChangeAuthParams()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmChangeAuthParams(*CurrentConfig);
    // The constructor has already tried to load. A window without data is deleted here, and the
    // caller gets null just as when there is no configuration.
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    // From here on closing the window deletes it, so the caller must not delete it again or keep
    // the pointer past the close.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
