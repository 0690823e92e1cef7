#pragma once

#include "ColumnFillers.h"

#include <QAbstractTableModel>

#include <array>
#include <vector>

class TIECAddressSet;

// The addresses of the open IEC client element list: one set for the whole
// program, apart from that of the IEC 104 signal map.
TIECAddressSet& IECClientUsedAddresses();

// The information elements that the controller, as an IEC 101/104 or 103
// client, exchanges with one polled device: one row per element with its
// address (and function in function mode), type and the options its type
// takes. Every row's key (the address; in function mode address × 256 +
// function) is marked in the used-address set, so that no key repeats.
class TIECClientElementList final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colFun,
        colAddr,
        colType,
        colInvert,
        colA,
        colB,
        colSelExec,
        colTCType,
        kColumnCount
    };
    enum TBand
    {
        bandElements,
        bandLinear,
        bandCommand,
    };

    static constexpr int kMaxAddress = 16777215;
    // In function mode address and function are a byte each.
    static constexpr int kMaxByte = 255;
    // The highest address the add commands give in plain mode.
    static constexpr int kMaxAutoAddress = 65535;

    TIECClientElementList(bool functionMode, TIECAddressSet& used, QObject* parent = nullptr);

    bool FunctionMode() const { return m_functionMode; }
    int MaxAddress() const { return m_functionMode ? kMaxByte : kMaxAddress; }

    // Replaces the rows by the usable sections of the INI text and marks
    // their keys used (the set is cleared first).
    void LoadElements(const QString& text);
    // The INI text of the rows, sections numbered from 1 in row order;
    // raises EVX730Excetion "'x' - недопустимое целое значение" for a cell
    // that is no number.
    QString SaveElements() const;

    // Fills the options of the row's type that are empty, and empties those
    // the type does not take.
    void ApplyTypeDefaults(int row);
    // The highest address plus one, or the lowest free one when that is
    // beyond the add commands' range; -1 when all of those are used.
    int NextFreeAddress() const;
    // One element at the next free address, type "ТС": its row, or -1.
    int AddElement();
    // Elements of the type at every free address from..to; returns how many.
    int AddElements(int from, int to, int type);
    void DeleteRows(QList<int> rows);
    bool CanSetBySample(int column, const QList<int>& selected) const;
    // The sample row's cell into that column of the other selected rows that
    // take it.
    void SetBySample(int sampleRow, int column, const QList<int>& selected);

    bool CanEditCell(int row, int column) const;
    // Whether the column applies to an element of the type.
    static bool Applies(int column, int type);
    // Sets a cell as the grid's editor would; false with the reason when
    // refused.
    bool SetCell(int row, int column, const QString& text, QString& error);
    QString Cell(int row, int column) const;
    // The error of the last refused setData.
    const QString& LastError() const { return m_lastError; }

    static const TImageColumnItems& TypeItems();
    static const TImageColumnItems& SignalKindItems();
    static int BandOf(int column);
    static QString BandCaption(int band);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    using TRow = std::array<QString, kColumnCount>;

    qint64 keyOf(const TRow& row) const;
    qint64 keyOf(int address, int function) const;
    int typeOf(int row) const;
    bool keyHeldElsewhere(qint64 key, int exceptRow) const;
    void appendElement(int address, int type);

    bool m_functionMode;
    TIECAddressSet& m_used;
    std::vector<TRow> m_rows;
    QString m_lastError;
};
