/*
 * Puts a Qt table face on the typed-list editor it owns: the rows, cell texts, edit rights and
 * drawing rules come from the editor, and the traits decide which columns exist and in what order.
 * A view's section number goes through ColumnAt to a column code, and that code picks the static
 * column table entry and the editor cell. An edit runs the other way, from setData past the check
 * in flags to the editor's SetCell. No cell values are kept here, so reads show the editor's
 * current state.
 */
#include "TypedListModel.h"

#include "Globalv.h"
#include "WQTagValues.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace {

using Col = TTypedListColumn;

struct TColumnInfo
{
    const char* Suffix;  // after the stem
    // False for a column that mirrors a row parameter; its component name then has no leading
    // underscore.
    bool Structural;
    const char* Caption;
};

// Indexed by the numeric value of TTypedListColumn, so the entries must stay in the enum's order;
// a column added there needs its entry at the same position here. The caption of Enabled is blank
// because headerData takes it from the traits.
const TColumnInfo kColumns[kTypedListColumnCount] = {
    {"Order", true, "№"},       {"Enabled", true, ""},     {"Description", true, "Имя"}, {"Type", true, "Тип"},
    {"LinkName", false, "Порт"}, {"OriginType", true, ""}, {"ReadOnly", true, "Блокировать"},
    {"Id", true, "ID"},         {"New", true, "Новый"},    {"EmptyConfig", true, ""},
};

const TColumnInfo& info(Col column)
{
    return kColumns[int(column)];
}

} // namespace

TTypedListModel::TTypedListModel(TV730Config& config, TTypedListTraits traits, QObject* parent)
    : TRowListModel(parent), m_editor(config, std::move(traits))
{
    // Connects the model to the editor's events, so it must come before the first load if views
    // are to hear of it.
    ListenTo(m_editor.Events());
}

TTypedListModel::~TTypedListModel()
{
    // The editor's rows go without telling a view that may be gone.
    m_editor.Events() = {};
}

TTypedListColumn TTypedListModel::ColumnAt(int section) const
{
    // No range check: the section must lie between 0 and columnCount() - 1.
    return m_editor.Traits().Columns[size_t(section)];
}

int TTypedListModel::SectionOf(TTypedListColumn column) const
{
    const std::vector<Col>& columns = m_editor.Traits().Columns;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == column)
            return int(i);
    // The window's traits leave this column out; callers must test for -1 before passing the
    // result to ColumnAt.
    return -1;
}

QString TTypedListModel::ComponentName(int section) const
{
    const TColumnInfo& column = info(ColumnAt(section));
    return (column.Structural ? QStringLiteral("_") : QString()) + m_editor.Traits().Stem +
           QString::fromLatin1(column.Suffix);
}

bool TTypedListModel::IsColumnVisible(int section) const
{
    switch (ColumnAt(section)) {
    case Col::OriginType:
    case Col::New:
    case Col::EmptyConfig:
        return false;
    case Col::ReadOnly:
    case Col::Id:
        // Read at each call, so a view that hid these columns has to ask again after ExclusiveMode
        // changes.
        return ExclusiveMode;
    case Col::Type:
        return m_editor.Traits().ChoosesType;
    default:
        return true;
    }
}

bool TTypedListModel::IsCheckColumn(TTypedListColumn column)
{
    return column == Col::Enabled || column == Col::ReadOnly || column == Col::New;
}

QColor TTypedListModel::HighlightColour()
{
    const TRGBColor colour = TagStateColors[0];
    return QColor(colour.Red, colour.Green, colour.Blue);
}

int TTypedListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_editor.RowCount();
}

int TTypedListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_editor.Traits().Columns.size());
}

QVariant TTypedListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Col column = ColumnAt(index.column());
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // Check columns give no text, otherwise the "0" or "1" they hold would be drawn beside the
        // box.
        return IsCheckColumn(column) ? QVariant() : QVariant(m_editor.Look(row, column, false, false).Text);
    case Qt::EditRole:
        return m_editor.Cell(row, column);
    case Qt::CheckStateRole:
        if (!IsCheckColumn(column))
            return {};
        // Any text other than "1", an empty cell included, shows as unchecked.
        return m_editor.Cell(row, column) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
        if (!m_editor.Look(row, column, false, false).Bold)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::BackgroundRole:
        switch (m_editor.Look(row, column, false, false).Shade) {
        case TTypedListCellLook::Disabled:
            return QGuiApplication::palette().color(QPalette::Midlight);
        case TTypedListCellLook::Highlight:
            return HighlightColour();
        case TTypedListCellLook::NoShade:
            return {};
        }
        return {};
    case Qt::ForegroundRole:
        if (m_editor.Look(row, column, false, false).GreyText)
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

bool TTypedListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Repeats the test of flags, so a direct call cannot change a cell that the editor's CanEdit
    // refuses.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const Col column = ColumnAt(index.column());
    QString text;
    // The role must fit the kind of column: a check column takes only CheckStateRole and the
    // others only EditRole. Qt::Checked becomes "1"; unchecked and partially checked both become
    // "0".
    if (role == Qt::CheckStateRole && IsCheckColumn(column))
        text = value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    else if (role == Qt::EditRole && !IsCheckColumn(column))
        text = value.toString();
    else
        return false;
    // The exception must not leave setData, which Qt's views and delegates call; it goes to the
    // reporter if one is set, and false tells the caller that the edit failed.
    try {
        m_editor.SetCell(index.row(), column, text);
    } catch (std::exception& error) {
        if (m_editErrorReporter)
            m_editErrorReporter(error);
        return false;
    }
    return true;
}

Qt::ItemFlags TTypedListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Col column = ColumnAt(index.column());
    // An editable check column gets the check flag instead of the edit flag, so no text editor
    // opens over its box.
    if (m_editor.CanEdit(index.row(), column))
        flags |= IsCheckColumn(column) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

QVariant TTypedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        const Col column = ColumnAt(section);
        return column == Col::Enabled ? m_editor.Traits().EnabledCaption : QString::fromUtf8(info(column).Caption);
    }
    return {};
}
