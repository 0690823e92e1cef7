#pragma once

#include "ZRVRows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <exception>
#include <functional>

class QTreeView;

// The property grid of the ZRV windows: caption and value of each row, the
// category rows shaded. The rows belong to the window's editor; the model
// shows a copy and takes a new copy after each edit.
class TZRVRowsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TRowsSource = std::function<const TZRVRows&()>;
    // Hands a new text to the editor; may raise (the reporter shows it).
    using TValueSink = std::function<bool(int row, const QString& text)>;
    using TErrorReporter = std::function<void(std::exception& error)>;

    TZRVRowsModel(TRowsSource rows, TValueSink sink, QObject* parent = nullptr);

    static QColor CategoryColour() { return QColor(212, 208, 200); }
    const TZRVRow& Row(int row) const { return m_rows.at(row); }
    void SetErrorReporter(TErrorReporter reporter) { m_reporter = std::move(reporter); }
    // Takes the editor's rows again.
    void Reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void sync();

    TRowsSource m_source;
    TValueSink m_sink;
    TErrorReporter m_reporter;
    TZRVRows m_rows;
};

// The cell editors of the grid: a drop-down list for a pick row (a stored
// value outside the list stays its first item), a masked entry for a
// password. A pick is stored as soon as it is chosen.
class TZRVRowsDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TZRVRowsDelegate(const TZRVRowsModel& model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const TZRVRowsModel& m_model;
};

// Sets the grid up over the model: no header, category rows across both
// columns, editing on a click.
void SetUpZRVRowsView(QTreeView& view, TZRVRowsModel& model);
