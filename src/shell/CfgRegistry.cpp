/*
 * Fills the registry window's row tree from the controller list, tracks the focused cell and
 * carries out the window's commands. Action, Add and Delete work on the row at m_focused, whose Id
 * leads to the registry entry, so rows are copies that must be kept in step. Fill comes first, as
 * the commands need rows. Add, Delete, EntryButton and cell edits change and save the registry
 * before the matching rows change; cell edits arrive from the model through OnCellEdited. Focus
 * moves and button updates go out through callbacks.
 */
#include "CfgRegistry.h"

#include "DialogService.h"
#include "FileUtils.h"
#include "InputText.h"
#include "MessageBoxes.h"
#include "SafePath.h"
#include "V730CfgRegistry.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QDir>
#include <QFileInfo>

namespace {

using TRow = TCfgRegistryModel::TRow;

// Deeper than this a folder tree is a broken file, not a tree.
constexpr int kMaxDepth = 256;

const QString kDeleteStoredFiles = QStringLiteral("Вместе с записью реестра будут удалены сохраненные файлы "
                                                  "конфигурации.\r\nВы уверены, что хотите продолжить?");

QDateTime modificationTime(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() ? file.lastModified() : QDateTime();
}

bool isFileRow(const TRow& row)
{
    return row.Kind == kCfgRowFile || row.Kind == kCfgRowCurrentFile;
}

// The columns a search looks at, in the order the user sees them.
QList<int> searchedColumns(bool choiceMode)
{
    using M = TCfgRegistryModel;
    if (choiceMode)
        return {M::colName, M::colDate, M::colSMType};
    return {M::colName, M::colSerialId, M::colAccess, M::colFile, M::colDate, M::colSMType};
}

} // namespace

// The current id is taken here, before a command can move it, because Cancel goes back to it. The
// registry is held by reference and must outlive this object.
TCfgRegistry::TCfgRegistry(TControllerList& registry, const QString& filter, bool choiceMode)
    : m_registry(registry), m_filter(filter), m_choiceMode(choiceMode), m_initialCurrentId(registry.GetCurrentId())
{
    m_model.SetChoiceMode(choiceMode);
    m_model.OnCellEdited = [this](TRow& row, int column, const QVariant& value) {
        return editCell(row, column, value);
    };
}

// ---- Filling ----------------------------------------------------------------------

void TCfgRegistry::Fill()
{
    // Clearing also invalidates the persistent m_focused, which focus sets anew at the end. The
    // root folder gets no row: its children are added with a null parent, at the top level.
    m_model.Clear();
    if (const TControllerFolder* root = m_registry.FindFolder(TControllerList::kRootId)) {
        for (const QString& id : root->ChildIds())
            addEntry(nullptr, id, root->Id, 0);
    }
    QModelIndex current;
    for (const TRow* row : m_model.RowsInOrder()) {
        if (!isFileRow(*row) && row->Id == m_registry.GetCurrentId()) {
            current = m_model.IndexOf(row);
            break;
        }
    }
    focus(current);
}

// A key names an entry of the folder only when the entry was read or added
// through that folder: a stray key (another folder's entry, an ancestor)
// would show an entry twice or loop.
void TCfgRegistry::addEntry(TRow* parent, const QString& childId, const QString& folderId, int depth)
{
    const TControllerItem* item = m_registry.FindItem(childId);
    if (!item || item->ParentId.compare(folderId, Qt::CaseInsensitive) != 0)
        return;
    if (m_registry.FindFolder(childId)) {
        // Top-level entries arrive with depth 0 and a folder's children with one more than the
        // folder, so a folder met at depth 256 is left out with all below it, while a controller
        // there is still added.
        if (depth < kMaxDepth)
            addFolder(parent, childId, depth + 1);
    } else if (m_registry.FindController(childId)) {
        addController(parent, childId);
    }
}

// The id must name a folder, which addEntry has checked. The row joins the model before its
// children because AddRow needs an index for their parent.
void TCfgRegistry::addFolder(TRow* parent, const QString& id, int depth)
{
    const TControllerFolder* folder = m_registry.FindFolder(id);
    auto row = std::make_unique<TRow>();
    row->Kind = kCfgRowFolder;
    row->Id = folder->Id;
    row->Name = folder->Text(QStringLiteral("Name"));
    TRow* added = m_model.AddRow(parent, std::move(row));
    for (const QString& child : folder->ChildIds())
        addEntry(added, child, folder->Id, depth);
}

// Leaves Kind, Parent and Children alone, so it serves both a new row and the refresh in
// EntryButton. Date is cleared first so that a refreshed row cannot keep an earlier file's time;
// in choice mode it stays empty and the file rows carry the times.
void TCfgRegistry::fillControllerRow(TRow& row, const TController& controller) const
{
    row.Id = controller.Id;
    row.Name = controller.Text(QStringLiteral("Name"));
    row.SerialId = controller.Text(QStringLiteral("SerialId"));
    row.VXType = controller.GetVXType();
    row.Access = controller.Text(QStringLiteral("AccessCaption"));
    row.File = controller.GetFileName();
    row.Date = QDateTime();
    QString path;
    if (!m_choiceMode && !row.File.isEmpty() && controller.GetConfigFilePath(row.File, path))
        row.Date = modificationTime(path);
}

void TCfgRegistry::addController(TRow* parent, const QString& id)
{
    const TController* controller = m_registry.FindController(id);
    auto row = std::make_unique<TRow>();
    row->Kind = kCfgRowController;
    fillControllerRow(*row, *controller);
    TRow* added = m_model.AddRow(parent, std::move(row));
    // File rows exist only in choice mode. A non-empty filter must equal the controller's
    // extension exactly, else the controller stays in the tree with no files under it.
    if (!m_choiceMode || (!m_filter.isEmpty() && controller->GetConfigExt() != m_filter))
        return;
    for (const auto& [name, path] : controller->ConfigFiles()) {
        auto file = std::make_unique<TRow>();
        file->Kind = name == controller->GetFileName() ? kCfgRowCurrentFile : kCfgRowFile;
        file->Id = controller->Id;
        file->Name = name;
        file->File = name;
        file->Date = modificationTime(path);
        m_model.AddRow(added, std::move(file));
    }
}

// ---- Focus and buttons -------------------------------------------------------------

void TCfgRegistry::SetFocused(const QModelIndex& index)
{
    m_focused = index;
    buttonsChanged();
}

// Unlike SetFocused, this also tells the window to move. m_focused is set before the callback so
// that a handler asking for Focused or Buttons sees the new cell.
void TCfgRegistry::focus(const QModelIndex& index)
{
    m_focused = index;
    if (OnFocus)
        OnFocus(index);
    buttonsChanged();
}

void TCfgRegistry::buttonsChanged() const
{
    if (OnButtons)
        OnButtons();
}

TCfgRegistry::TButtons TCfgRegistry::Buttons() const
{
    TButtons buttons;
    if (const TRow* row = m_model.RowOf(m_focused)) {
        buttons.OK = isFileRow(*row);
        // Kinds above the folder's 0 are controllers and files. Local and Synchronize also need a
        // file name, so a controller without one offers only Remote of the three.
        buttons.Remote = row->Kind > kCfgRowFolder;
        buttons.Local = buttons.Remote && !row->File.isEmpty();
        buttons.Synchronize = buttons.Local;
    }
    buttons.Delete = m_model.rowCount() > 1;
    buttons.FindNext = !m_searchText.isEmpty();
    return buttons;
}

QString TCfgRegistry::ChosenId() const
{
    const TRow* row = m_model.RowOf(m_focused);
    return row ? row->Id : QString();
}

QString TCfgRegistry::ChosenName() const
{
    const TRow* row = m_model.RowOf(m_focused);
    return row ? row->Name : QString();
}

int TCfgRegistry::AbsoluteIndex(const QModelIndex& index) const
{
    const TRow* wanted = m_model.RowOf(index);
    const std::vector<TRow*> rows = m_model.RowsInOrder();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == wanted)
            return int(i);
    }
    return -1;
}

// ---- Actions -----------------------------------------------------------------------

int TCfgRegistry::Action(int result)
{
    const TRow* row = m_model.RowOf(m_focused);
    if (!row)
        return 0;
    // Picking a file to import from another controller leaves that
    // controller's entry and the registry's current entry alone.
    if (m_choiceMode)
        return result;
    m_registry.SelectController(row->Id);
    m_registry.SaveAll();
    if (TController* controller = m_registry.FindController(row->Id))
        controller->SetFileName(row->File);
    return result;
}

// Action reads m_focused, so the clicked cell must be focused first. A folder does nothing, and in
// choice mode neither does a controller row, since only a file can be picked.
int TCfgRegistry::DoubleClick(const QModelIndex& index)
{
    const TRow* row = m_model.RowOf(index);
    if (!row || row->Kind == kCfgRowFolder || (m_choiceMode && !isFileRow(*row)))
        return 0;
    SetFocused(index);
    return Action(kCfgRegistryRemote);
}

// Only the selection goes back; edits, additions and deletions already saved stay. With an empty
// initial id there is no entry to return to.
void TCfgRegistry::Cancel()
{
    if (!m_initialCurrentId.isEmpty())
        m_registry.SelectController(m_initialCurrentId);
}

// ---- Editing -----------------------------------------------------------------------

bool TCfgRegistry::editCell(TRow& row, int column, const QVariant& value)
{
    using M = TCfgRegistryModel;
    // A std::exception thrown while storing or saving is shown to the user and turned into false,
    // which makes setData keep the row's old value.
    try {
        m_registry.SelectController(row.Id);
        TControllerItem* item = m_registry.FindItem(row.Id);
        if (!item)
            return false;
        switch (column) {
        case M::colName:
            item->Properties().Get(QStringLiteral("Name")).SetValue(value.toString());
            break;
        case M::colSerialId:
            item->Properties().Get(QStringLiteral("SerialId")).SetValue(value.toString());
            break;
        case M::colFile:
            item->Properties().Get(QStringLiteral("File")).SetValue(value.toString());
            break;
        case M::colSMType: {
            bool ok = false;
            const int type = value.toInt(&ok);
            item->Properties().Get(QStringLiteral("VXType")).SetValue(ok ? type : 0);
            break;
        }
        default:
            return false;
        }
        m_registry.SaveAll();
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e);
        return false;
    }
    buttonsChanged();
    return true;
}

int TCfgRegistry::EntryButton(const QModelIndex& index)
{
    TRow* row = m_model.RowOf(index);
    if (!row || row->Kind != kCfgRowController || !EditEntry)
        return 0;
    TController* controller = m_registry.FindController(row->Id);
    if (!controller)
        return 0;
    m_registry.SelectController(row->Id);
    const int result = EditEntry(*controller);
    if (result != kCfgRegistryRemote && result != kCfgRegistryLocal)
        return 0;
    m_registry.SaveAll();
    fillControllerRow(*row, *controller);
    QString path;
    row->Date = m_registry.GetCurrentConfigFile(path) ? modificationTime(path) : QDateTime();
    m_model.RowChanged(row);
    buttonsChanged();
    return result == kCfgRegistryLocal ? kCfgRegistryLocal : 0;
}

// The new entry starts as a copy of the focused controller under its own id, with Name, SerialId
// and File blanked and CfgNum at 0. It stays outside the registry until the dialog is accepted.
int TCfgRegistry::Add()
{
    const TRow* focused = m_model.RowOf(m_focused);
    if (!focused || focused->Kind != kCfgRowController || !EditEntry)
        return 0;
    const TController* source = m_registry.FindController(focused->Id);
    if (!source)
        return 0;
    m_registry.SelectController(focused->Id);
    auto controller = std::make_unique<TController>(&m_registry);
    controller->Load(nullptr, {});
    controller->Id = NewRegistryId();
    controller->AssignProperties(source->Properties());
    TV730PropertyList& properties = controller->Properties();
    for (const char* name : {"Name", "SerialId", "File"})
        properties.Get(QString::fromLatin1(name)).SetInitialValue(QString());
    properties.Get(QStringLiteral("CfgNum")).SetInitialValue(0);

    const int result = EditEntry(*controller);
    if (result != kCfgRegistryRemote && result != kCfgRegistryLocal) {
        // Work in the dialog may have left a folder under the new id; with the entry dropped,
        // nothing would refer to it.
        const QString folder = RegistryDirOf(controller->Id);
        if (QFileInfo(folder).isDir())
            DeleteFolderTree(folder);
        return 0;
    }
    TRow* parentRow = focused->Parent;
    // The entry becomes a sibling of the focused one; a top-level row has no parent row, so the
    // root id stands in. The id is copied because the move empties controller.
    const QString parentId = parentRow ? parentRow->Id : TControllerList::kRootId;
    const QString id = controller->Id;
    if (m_registry.AddController(parentId, std::move(controller)).isEmpty())
        return 0;
    m_registry.SaveAll();
    // addController looks the id up in the registry, so the entry must be there already. AddRow
    // appends, so the new row is its parent's last: the fourth child is row 3.
    addController(parentRow, id);
    const QModelIndex parentIndex = m_model.IndexOf(parentRow);
    focus(m_model.index(m_model.rowCount(parentIndex) - 1, 0, parentIndex));
    return result == kCfgRegistryLocal ? kCfgRegistryLocal : 0;
}

// Walks down through folders and stops at the first controller whose directory has a file; hidden
// and system files count, subdirectories do not. An id that is not a safe file name is not made
// into a path and counts as holding nothing.
bool TCfgRegistry::holdsStoredFiles(const TRow& row) const
{
    if (row.Kind == kCfgRowController) {
        if (!IsSafeFileName(row.Id))
            return false;
        const QDir folder(RegistryDirOf(row.Id));
        return folder.exists() && !folder.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
    }
    for (const auto& child : row.Children) {
        if (holdsStoredFiles(*child))
            return true;
    }
    return false;
}

void TCfgRegistry::Delete()
{
    const TRow* row = m_model.RowOf(m_focused);
    if (!row || !Buttons().Delete || isFileRow(*row))
        return;
    if (holdsStoredFiles(*row)
        && MessageBoxText(m_owner, QStringLiteral("Вопрос"), kDeleteStoredFiles, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The ids and the index are taken while the row exists, because RemoveRow frees it. m_focused
    // is cleared before that so it does not refer to a removed row.
    const QString parentId = row->Parent ? row->Parent->Id : TControllerList::kRootId;
    m_registry.DeleteItem(parentId, row->Id);
    m_registry.SaveAll();
    const QModelIndex index = m_model.IndexOf(row);
    m_focused = QModelIndex();
    m_model.RemoveRow(index);
    buttonsChanged();
}

// ---- Search ------------------------------------------------------------------------

bool TCfgRegistry::Find()
{
    QString text = m_searchText;
    if (!InputTextQuery(kCaption, QStringLiteral("Строка для поиска"), text))
        return false;
    m_searchText = text;
    buttonsChanged();
    return FindNext();
}

bool TCfgRegistry::FindNext()
{
    if (m_searchText.isEmpty())
        return false;
    const std::vector<TRow*> rows = m_model.RowsInOrder();
    if (rows.empty())
        return false;
    const QList<int> columns = searchedColumns(m_choiceMode);
    const TRow* focusedRow = m_model.RowOf(m_focused);
    std::size_t start = 0;
    int firstColumn = 0;
    if (focusedRow) {
        start = std::size_t(std::max(0, AbsoluteIndex(m_focused)));
        // The search resumes after the focused cell: outside choice mode the file column is at
        // position 3, so the start row is searched from position 4, the date. A column not in the
        // list gives -1 and thus 0, the whole row.
        const qsizetype at = columns.indexOf(m_focused.column());
        firstColumn = int(at) + 1;
    }
    const auto matchIn = [&](std::size_t rowIndex, int fromColumn) -> bool {
        const TRow& row = *rows[rowIndex];
        for (int c = fromColumn; c < columns.size(); ++c) {
            if (TCfgRegistryModel::CellText(row, columns[c]).contains(m_searchText, Qt::CaseInsensitive)) {
                focus(m_model.IndexOf(&row, columns[c]));
                return true;
            }
        }
        return false;
    };
    if (matchIn(start, firstColumn))
        return true;
    // The other rows follow once each, wrapping at the end: from index 3 of 5 rows the order is 4,
    // 0, 1, 2, each from its first column.
    for (std::size_t step = 1; step < rows.size(); ++step) {
        if (matchIn((start + step) % rows.size(), 0))
            return true;
    }
    return false;
}
