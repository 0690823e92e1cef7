#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

class TV730Config;

// The mail accounts of the configuration to choose from: row i is account
// i of the list (never sorted), with a check cell and the description.
class TAccountsChoiceModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colCheck,
        colMailbox,
        kColumnCount,
    };
    using TErrorReporter = std::function<void(const QString& context, std::exception& error)>;

    explicit TAccountsChoiceModel(TV730Config& config, QObject* parent = nullptr);

    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    // One unchecked row per account; a failure is reported and the rows read
    // up to then stay.
    void LoadAccounts();
    // Forgets what was read from the controller and loads again.
    void Refresh();
    void SetAllChecked(bool checked);
    // The references of the checked accounts, one a line ended by CR LF.
    QString SelectedRefs() const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TRow
    {
        bool Checked = false;
        QString Description;
        QString Reference;
    };

    TV730Config& m_config;
    TErrorReporter m_errorReporter;
    std::vector<TRow> m_rows;
};
