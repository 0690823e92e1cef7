#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

// The grid of the journals window, its columns declared by a type string of
// one letter each: B a check box, D a date, T a time, V a date and time (the
// three hold the program's date-time as a double), I and N an integer, S a
// text, M a long text, K and P a text without a column. A lower-case letter
// makes the column read-only. Column n (from 1) is named "Field" and n until
// a caption is set.
class TJournalTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TRow = QVariantList;

    explicit TJournalTableModel(QObject* parent = nullptr);

    // Replaces the columns (and drops the rows). Letters outside the table
    // above make no column.
    void CreateColumns(const QString& types);
    const QString& Types() const { return m_types; }
    void SetCaption(int column, const QString& caption);
    // Columns the grid shows: not K or P, and not hidden by the kind.
    bool ColumnShown(int column) const;
    void SetColumnHidden(int column, bool hidden);

    // Replaces the rows; each is cut or padded to the columns.
    void SetRows(QList<TRow> rows);
    const QList<TRow>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TColumn
    {
        QChar Letter;  // upper case
        bool Editable = false;
        bool Hidden = false;
        QString Caption;
    };
    QString displayText(const TColumn& column, const QVariant& value) const;

    QString m_types;
    QList<TColumn> m_columns;
    QList<TRow> m_rows;
};
