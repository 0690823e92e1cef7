/*
 * Shows one ZRV table per folder in a child window and keeps a registry of the open windows by
 * folder number. OpenZRVTables brings a registered window forward or builds one, reads it and only
 * then shows it. The window leaves reading, writing and commands to its tables editor, and after
 * each change reloads the grid model and restores a current row. Settings windows opened from here
 * report back through SettingsClosed, which fills the table again.
 */
#include "FormZRVTables.h"

#include "ChildCloseBoxes.h"
#include "ControllerConfigRecords.h"
#include "FormConverter.h"
#include "FormZRVSettings.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "MdiChildFrame.h"
#include "MessageBoxes.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "ZRVTableModel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBox>
#include <QVBoxLayout>

#include <map>

namespace {

// The registry does not own the windows. A QPointer turns null when its window is destroyed, so a
// stale entry reads as no window.
std::map<int, QPointer<TZRVTables>>& openTables()
{
    static std::map<int, QPointer<TZRVTables>> tables;
    return tables;
}

// "dd.mm.yy hh:nn:ss": the short stamp of the ZRV windows.
QString stampText(const QDateTime& time)
{
    return time.toString(QStringLiteral("dd.MM.yy HH:mm:ss"));
}

QIcon commandIcon(const QStyle& style, int command)
{
    switch (command) {
    case ZRVCommand::Add:
        return style.standardIcon(QStyle::SP_FileDialogNewFolder);
    case ZRVCommand::Delete:
        return style.standardIcon(QStyle::SP_TrashIcon);
    case ZRVCommand::Properties:
        return style.standardIcon(QStyle::SP_FileDialogDetailedView);
    case ZRVCommand::Setup:
        return style.standardIcon(QStyle::SP_FileDialogContentsView);
    // A command without a picture here still gets its item, with the caption alone.
    default:
        return {};
    }
}

// Climbs from the owner to the nearest MDI frame and takes that frame's area. An owner outside a
// frame, such as the main window, gets the first area found inside its top-level window; a null
// owner gets none.
QMdiArea* ownerArea(QWidget* owner)
{
    for (QWidget* widget = owner; widget != nullptr; widget = widget->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(widget))
            return frame->mdiArea();
    return owner ? owner->window()->findChild<QMdiArea*>() : nullptr;
}

} // namespace

void ShowZRVChildWindow(QWidget& window, QWidget* owner)
{
    QMdiArea* area = ownerArea(owner);
    if (area == nullptr) {
        // Without an area there is no frame to look after the window's life, so it is set to free
        // itself on closing.
        window.setAttribute(Qt::WA_DeleteOnClose);
        window.show();
        return;
    }
    area->setActiveSubWindow(ShowInMdiArea(*area, window));
}

TZRVTables::TZRVTables(int folder, QWidget* owner)
    : QWidget(owner),
      m_editor(folder),
      m_header(new THeaderPanel),
      m_sideBar(new QToolBox),
      m_commands(new QListWidget),
      m_grid(new QTableView)
{
    setObjectName(QStringLiteral("ZRVTables"));
    setWindowTitle(m_editor.Layout().Caption);
    resize(760, 420);
    m_header->pnlDevName()->setObjectName(QStringLiteral("StancName"));
    m_header->pnlUpdateTime()->setObjectName(QStringLiteral("Panel3"));
    m_header->SetDevNameText(CurrentControllerName);

    m_sideBar->setObjectName(QStringLiteral("dxSideBar1"));
    m_commands->setObjectName(QStringLiteral("dxSideBar1Group1"));
    m_commands->setViewMode(QListView::IconMode);
    m_commands->setFlow(QListView::TopToBottom);
    m_commands->setMovement(QListView::Static);
    m_commands->setWrapping(false);
    m_commands->setIconSize(QSize(32, 32));
    m_commands->setGridSize(QSize(110, 70));
    m_commands->setWordWrap(true);
    const QList<int>& commands = m_editor.Layout().Commands;
    // Items follow the order of the captions and not that of the layout's list. As commands may be
    // skipped, an item's place differs from its command: with commands 0 and 2 the second item
    // stands for 2. The number is therefore kept in the item's data.
    for (int command = 0; command < ZRVCommandCaptions().size(); ++command) {
        if (!commands.contains(command))
            continue;
        auto* item = new QListWidgetItem(commandIcon(*style(), command), ZRVCommandCaptions().at(command), m_commands);
        item->setData(Qt::UserRole, command);
    }
    m_sideBar->addItem(m_commands, QStringLiteral("Настройки"));
    m_sideBar->setFixedWidth(124);
    m_sideBar->setVisible(!commands.isEmpty());
    connect(m_commands, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { RunCommand(item->data(Qt::UserRole).toInt()); });

    auto* model = new TZRVTableModel(m_editor, this);
    m_model = model;
    m_grid->setObjectName(QStringLiteral("dxDBGrid1"));
    m_grid->setModel(model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    const QList<TZRVColumn>& columns = m_editor.Layout().Columns;
    for (int column = 0; column < columns.size(); ++column) {
        m_grid->setColumnHidden(column, !columns.at(column).Visible);
        // A caption wider than its column's width widens it.
        const int width = columns.at(column).Width > 0 ? columns.at(column).Width : 160;
        m_grid->setColumnWidth(column, qMax(width, m_grid->horizontalHeader()->sectionSizeHint(column)));
    }
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_editor.OpenRow(index.row());
    });

    // The editor opens no windows by itself but calls these functions. They pass this as the
    // owner, and a settings window finds its way back to SettingsClosed through that owner.
    m_editor.Openers().Settings = [this](const TZRVSettingsRequest& request) { ShowZRVSettings(request, this); };
    m_editor.Openers().Converter = [this](int exportNumber) { ShowConverterForm(exportNumber, this); };

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_sideBar);
    body->addWidget(m_grid, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addLayout(body, 1);

    // Registered while still unread and hidden, so Instance finds the window during its first read
    // too. The destructor takes the entry out again.
    openTables()[folder] = this;
}

TZRVTables::~TZRVTables()
{
    auto& tables = openTables();
    const auto found = tables.find(m_editor.Folder());
    // The entry goes only when it is empty or points at this window; one that another window of
    // the same folder has taken over stays.
    if (found != tables.end() && (found->second.isNull() || found->second == this))
        tables.erase(found);
}

TZRVTables* TZRVTables::Instance(int folder)
{
    const auto found = openTables().find(folder);
    return found != openTables().end() ? found->second.data() : nullptr;
}

int TZRVTables::CurrentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TZRVTables::SetCurrentRow(int row)
{
    // A row of -1 or past the end gives an invalid index, and the current row then stays as it is.
    // Callers rely on this and pass such rows without a check.
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

void TZRVTables::showRows()
{
    // The row is remembered before the reload and limited to the last row after it: with row 7
    // current and 5 rows left, row 4 becomes current. An empty table gives -1, which SetCurrentRow
    // ignores.
    const int current = CurrentRow();
    static_cast<TZRVTableModel*>(m_model)->Reload();
    m_header->SetDevNameText(Primary.Name);
    m_header->pnlUpdateTime()->setText(stampText(m_editor.FillTime()));
    SetCurrentRow(qMin(current, m_model->rowCount() - 1));
}

bool TZRVTables::read()
{
    // The window takes no input while the editor reads; the guard enables it again on every way
    // out, a raised error included.
    setEnabled(false);
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    switch (m_editor.Read()) {
    // An ignored read counts as success: the rows shown stay, and neither Open nor Refresh gives
    // up the window.
    case TZRVTablesEditor::TReadResult::Ignored:
        return true;
    case TZRVTablesEditor::TReadResult::Filled:
        showRows();
        // On a first fill there was no row to restore, so the first one is chosen.
        if (CurrentRow() < 0)
            SetCurrentRow(0);
        return true;
    case TZRVTablesEditor::TReadResult::Failed:
        break;
    }
    MessageBoxText(this, windowTitle(), QStringLiteral("Не удалось прочитать конфигурацию контроллера."),
                   MB_OK | MB_ICONERROR);
    return false;
}

bool TZRVTables::Open()
{
    return read();
}

void TZRVTables::Refresh()
{
    try {
        // A read that reports failure has already shown its message and closes the window. A
        // raised error is only shown, and the window stays.
        if (!read())
            closeWindow();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TZRVTables::closeWindow()
{
    // Inside the main window's area the frame closes, and with it the window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TZRVTables::Write()
{
    try {
        m_editor.Write();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TZRVTables::RunCommand(int command)
{
    try {
        // Execute answers with the row to stand on afterwards, so the model is reloaded first: a
        // row just added could not be selected before the grid knows it.
        const int row = m_editor.Execute(command, CurrentRow());
        static_cast<TZRVTableModel*>(m_model)->Reload();
        m_header->pnlUpdateTime()->setText(stampText(m_editor.FillTime()));
        SetCurrentRow(row);
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TZRVTables::SettingsClosed(bool stored)
{
    // Only stored settings mark the table as changed. The refill runs after a cancel as well,
    // because a new channel may have gone with the settings window.
    if (stored)
        m_editor.SetModified();
    m_editor.Fill();
    showRows();
}

void TZRVTables::closeEvent(QCloseEvent* event)
{
    // Closing is refused while the editor is busy, as its work would go on using a window that is
    // being taken down.
    if (m_editor.Busy()) {
        event->ignore();
        return;
    }
    // The close question can save through this function; whether the window may go is decided from
    // the modified mark and the outcome of these actions.
    TChildCloseActions actions = TitledBoxCloseActions(this, [this] { return m_editor.Write(); });
    if (MayCloseChildWindow(true, m_editor.Modified(), actions))
        event->accept();
    else
        event->ignore();
}

TZRVTables* OpenZRVTables(int folder, QWidget* owner)
{
    if (TZRVTables* open = TZRVTables::Instance(folder)) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            if (QMdiArea* area = frame->mdiArea())
                area->setActiveSubWindow(frame);
            frame->raise();
        } else {
            open->raise();
            open->activateWindow();
        }
        return open;
    }
    // Built without a parent and held by unique_ptr until the read succeeds. On a failed read or a
    // raised error the window is freed here, and its destructor clears the registry entry. After
    // release() the MDI frame or the close attribute takes care of it.
    auto window = std::make_unique<TZRVTables>(folder, nullptr);
    if (!window->Open())
        return nullptr;
    TZRVTables* shown = window.release();
    ShowZRVChildWindow(*shown, owner);
    return shown;
}

int ShowZRVTables(int folder, QWidget* owner)
{
    // Asked beforehand, because OpenZRVTables returns a window both for an open table and for a
    // new one, and only a new one may give 0.
    if (TZRVTables::Instance(folder) != nullptr) {
        OpenZRVTables(folder, owner);
        return 1;
    }
    return OpenZRVTables(folder, owner) != nullptr ? 0 : 1;
}
