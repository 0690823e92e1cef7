/*
 * Presents the rows held by a TAuthUsersEditor as a flat Qt table: reads fetch cell text and the
 * bold state straight from the editor, and edits go back through SetCell. The model keeps no copy
 * of the rows and hooks into the editor's events in its constructor. Sections are cast directly to
 * TAuthUserColumn, so captions, visibility and cells all depend on the enum's order.
 */
#include "AuthUsersModel.h"

#include <QFont>

namespace {

using Col = TAuthUserColumn;

// Indexed by section, so the order must follow TAuthUserColumn; headerData decodes the text as
// UTF-8.
const char* const kCaptions[kAuthUserColumnCount] = {"№", "Пользователь", "ID", "Новый", ""};

} // namespace

TAuthUsersModel::TAuthUsersModel(TV730Config& config, QObject* parent)
    : TRowListModel(parent), m_editor(config)
{
    ListenTo(m_editor.Events());
}

TAuthUsersModel::~TAuthUsersModel()
{
    // The editor's rows go without telling a view that may be gone.
    m_editor.Events() = {};
}

bool TAuthUsersModel::IsColumnVisible(int section)
{
    return ColumnAt(section) == Col::Order || ColumnAt(section) == Col::Login;
}

int TAuthUsersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_editor.RowCount();
}

int TAuthUsersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kAuthUserColumnCount;
}

QVariant TAuthUsersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Col column = ColumnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_editor.Cell(index.row(), column);
    case Qt::FontRole: {
        // An empty answer leaves the view's own font in place.
        if (!m_editor.IsBold(index.row(), column))
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

bool TAuthUsersModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Editability is tested here too, because setData can be called without consulting flags
    // first.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        m_editor.SetCell(index.row(), ColumnAt(index.column()), value.toString());
    } catch (std::exception& error) {
        // The exception stops here instead of unwinding into Qt's view code; false tells the
        // caller the edit was not taken.
        if (m_editErrorReporter)
            m_editErrorReporter(error);
        return false;
    }
    return true;
}

Qt::ItemFlags TAuthUsersModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_editor.CanEdit(index.row(), ColumnAt(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TAuthUsersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kAuthUserColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kCaptions[section]);
    if (role == Qt::UserRole)
        return TAuthUsersEditor::ComponentName(ColumnAt(section));
    return {};
}
