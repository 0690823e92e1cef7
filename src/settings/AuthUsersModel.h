#pragma once

#include "AuthUsersEditor.h"

#include "RowListModel.h"

#include <QAbstractTableModel>

// The rows of the users window as a flat item model: every column of the
// editor, the structural ones hidden by the window, and the bold rule as the
// font role.
class TAuthUsersModel final : public TRowListModel<QAbstractTableModel>
{
    Q_OBJECT

public:
    using TEditErrorReporter = std::function<void(std::exception& error)>;

    explicit TAuthUsersModel(TV730Config& config, QObject* parent = nullptr);
    ~TAuthUsersModel() override;

    TAuthUsersEditor& Editor() { return m_editor; }
    const TAuthUsersEditor& Editor() const { return m_editor; }
    // A login the editor refused; the window shows it.
    void SetEditErrorReporter(TEditErrorReporter reporter) { m_editErrorReporter = std::move(reporter); }

    static TAuthUserColumn ColumnAt(int section) { return TAuthUserColumn(section); }
    static int SectionOf(TAuthUserColumn column) { return int(column); }
    // "№" and "Пользователь"; the rest are hidden.
    static bool IsColumnVisible(int section);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TAuthUsersEditor m_editor;
    TEditErrorReporter m_editErrorReporter;
};
