/*
 * Shows the schedule editor's intervals and composed day as two Qt tables that keep no rows of
 * their own. A read goes straight to the editor's vectors, while a cell edit or a sort is handed
 * to the editor. Changes come back through callbacks that the models place in the editor's event
 * slots and turn into Qt reset and change signals. The models hold a reference and empty those
 * slots when destroyed, so the editor must outlive them.
 */
#include "TimePlanEditorModels.h"

#include <QColor>
#include <QTime>

namespace {

const char16_t* const kIntervalCaptions[] = {u"Начало", u"Окончание", u"Значение"};

} // namespace

// ---- TTimePlanIntervalModel --------------------------------------------------

TTimePlanIntervalModel::TTimePlanIntervalModel(TTimePlanEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor)
{
    // Each slot holds one function, so a second interval model on the same editor would displace
    // these callbacks.
    TTimePlanEditor::TEvents& events = m_editor.Events();
    events.BeforeIntervalsReset = [this] { beginResetModel(); };
    events.AfterIntervalsReset = [this] { endResetModel(); };
    events.IntervalChanged = [this](int row, int column) {
        emit dataChanged(index(row, column), index(row, column));
    };
}

TTimePlanIntervalModel::~TTimePlanIntervalModel()
{
    // The callbacks capture this model, so one left behind would be called on a destroyed object.
    TTimePlanEditor::TEvents& events = m_editor.Events();
    events.BeforeIntervalsReset = nullptr;
    events.AfterIntervalsReset = nullptr;
    events.IntervalChanged = nullptr;
}

int TTimePlanIntervalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_editor.Intervals().size());
}

int TTimePlanIntervalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TTimePlanIntervalModel::data(const QModelIndex& index, int role) const
{
    // Rejects a foreign or out-of-range index, which keeps the unchecked vector access below
    // within its bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TTimePlanEditor::TIntervalRow& row = m_editor.Intervals()[size_t(index.row())];
    const bool time = index.column() != TTimePlanEditor::ValueColumn;
    const QString& text = index.column() == TTimePlanEditor::StartColumn ? row.Start
                          : index.column() == TTimePlanEditor::EndColumn ? row.End
                                                                          : row.Value;
    switch (role) {
    case Qt::DisplayRole:
        return time ? TTimePlanEditor::TimeText(text) : text;
    case Qt::EditRole:
        // A real QTime lets the view offer a time editor instead of a text field. An empty time
        // goes in as midnight, because TimeText turns it into 00:00:00 first.
        return time ? QVariant(QTime::fromString(TTimePlanEditor::TimeText(text), QStringLiteral("HH:mm:ss")))
                    : QVariant(text);
    default:
        return {};
    }
}

bool TTimePlanIntervalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // Undoes the conversion made for the edit role: a QTime of 7:05 comes back as "07:05:00". A
    // value of another kind is taken as its plain text.
    const QString text = value.typeId() == QMetaType::QTime ? value.toTime().toString(QStringLiteral("HH:mm:ss"))
                                                             : value.toString();
    // False means that the editor refused the text. No signal is sent here, since dataChanged is
    // raised from the IntervalChanged callback.
    return m_editor.SetIntervalCell(index.row(), index.column(), text);
}

Qt::ItemFlags TTimePlanIntervalModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QVariant TTimePlanIntervalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 3)
        return {};
    return QString::fromUtf16(kIntervalCaptions[section]);
}

void TTimePlanIntervalModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes column -1 when a view drops its sort order, and the rows then stay as they are.
    if (column >= 0 && column < 3)
        m_editor.SortIntervals(column, order == Qt::DescendingOrder);
}

// ---- TTimePlanResultModel ----------------------------------------------------

TTimePlanResultModel::TTimePlanResultModel(TTimePlanEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor)
{
    TTimePlanEditor::TEvents& events = m_editor.Events();
    events.BeforeResultReset = [this] { beginResetModel(); };
    // The rows must already be replaced when this runs, because views read the new row count as
    // soon as the reset ends.
    events.AfterResultReset = [this] {
        endResetModel();
        // The caption of column 2 is asked from the editor on each read, so views are told to
        // fetch it again with the new rows.
        emit headerDataChanged(Qt::Horizontal, 2, 2);
    };
}

TTimePlanResultModel::~TTimePlanResultModel()
{
    m_editor.Events().BeforeResultReset = nullptr;
    m_editor.Events().AfterResultReset = nullptr;
}

int TTimePlanResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_editor.Result().size());
}

int TTimePlanResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TTimePlanResultModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TTimePlanEditor::TResultRow& row = m_editor.Result()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // The order of the pointers is the column order, and the index check above limits the
        // column to 0 through 3.
        const QString* texts[] = {&row.Start, &row.End, &row.Value, &row.Source};
        return *texts[index.column()];
    }
    case Qt::ForegroundRole:
        return row.Red ? QColor(Qt::red) : QColor(Qt::darkGreen);
    default:
        return {};
    }
}

QVariant TTimePlanResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 4)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("Начало");
    case 1:
        return QStringLiteral("Окончание");
    case 2:
        return m_editor.ValueCaption();
    default:
        return QStringLiteral("Источник настройки");
    }
}
