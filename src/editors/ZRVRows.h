#pragma once

#include "ControllerConfigRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rows of the small property grids of the ZRV module's windows (the
// channel and device settings, the interface converter), the pick lists
// they share and the strict reading of their numbers. Plain data: the
// windows show them through TZRVRowsModel.

enum class TZRVRowKind
{
    Category,  // a caption row that groups the rows under it
    Pick,      // a drop-down list, no free text
    Text,
    Check,
    Password,  // text shown masked
};

struct TZRVRow
{
    QString Caption;
    TZRVRowKind Kind = TZRVRowKind::Text;
    bool ReadOnly = false;
    QStringList Items;  // of a pick row
    QString Value;

    bool operator==(const TZRVRow&) const = default;
};
using TZRVRows = QList<TZRVRow>;

// A layout text, one letter a row: E pick, S text, C check; an upper-case
// letter makes the row read-only. The captions go with the letters in order.
// A row captioned "Пароль" is masked.
TZRVRows ZRVLayoutRows(const QString& layout, const QStringList& captions);

// The index of the first row with the caption at or after `from`; -1 when none.
int ZRVRowIndex(const TZRVRows& rows, const QString& caption, int from = 0);

// The pick lists of a serial channel.
const QStringList& ZRVSpeeds();
const QStringList& ZRVParities();
const QStringList& ZRVFlowControls();
const QStringList& ZRVDataBits();
const QStringList& ZRVStopBits();
const QStringList& ZRVStates();
// The texts of a type list, in list order.
QStringList ZRVTypeNames(const TTypes& types);
// The text of the entry at the position; "" past the end.
QString ZRVTypeNameAt(const TTypes& types, int position);

// The row's text as a whole number (blanks around it allowed). Raises
// EConvertError naming the row and its text.
int ZRVWholeNumber(const TZRVRow& row);
// The row's text as a number with "." or "," as its decimal point. Raises
// EConvertError naming the row and its text.
double ZRVNumber(const TZRVRow& row);

// The position of the channel or device with that id; -1 when none has it.
int ZRVLinkIndex(const QString& id);
int ZRVDeviceIndex(const QString& id);
