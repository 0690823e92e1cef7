#pragma once

#include "TypedListEditor.h"

#include "RowListModel.h"

#include <QAbstractTableModel>

// The rows of a typed-list editor as a flat item model: the columns in the
// member's display order, the check-box columns as check states, and the
// drawing rules as font and colour roles (for an unselected cell; the
// window's delegate asks the editor for a selected one).
class TTypedListModel final : public TRowListModel<QAbstractTableModel>
{
    Q_OBJECT

public:
    // Thrown by an edit that a parameter refused; the window shows it.
    using TEditErrorReporter = std::function<void(std::exception& error)>;

    TTypedListModel(TV730Config& config, TTypedListTraits traits, QObject* parent = nullptr);
    ~TTypedListModel() override;

    TTypedListEditor& Editor() { return m_editor; }
    const TTypedListEditor& Editor() const { return m_editor; }
    void SetEditErrorReporter(TEditErrorReporter reporter) { m_editErrorReporter = std::move(reporter); }

    TTypedListColumn ColumnAt(int section) const;
    int SectionOf(TTypedListColumn column) const;
    // "_colSyncsOrder", "colSyncsLinkName".
    QString ComponentName(int section) const;
    // Hidden columns, and the Id and ReadOnly columns outside the extended
    // mode.
    bool IsColumnVisible(int section) const;
    static bool IsCheckColumn(TTypedListColumn column);
    static QColor HighlightColour();

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TTypedListEditor m_editor;
    TEditErrorReporter m_editErrorReporter;
};
