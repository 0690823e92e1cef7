/*
 * Turns a layout text into property grid rows, supplies the pick lists and type names for them,
 * and reads their texts back as numbers. Rows leave here with a caption, a kind and a read-only
 * flag, while pick items and values are left for the caller to fill in. On the way back the number
 * readers throw on bad text instead of falling back to a default. The two id searches walk the
 * global Links and Devices arrays afresh on each call, so their result holds only until the array
 * changes.
 */
#include "ZRVRows.h"

#include "OtherUtils.h"
#include "V730Exception.h"

TZRVRows ZRVLayoutRows(const QString& layout, const QStringList& captions)
{
    TZRVRows rows;
    // The shorter input ends the loop, so a surplus letter or caption gives no row. "Es" with two
    // captions gives a read-only pick row and then an editable text row.
    for (qsizetype i = 0; i < layout.size() && i < captions.size(); ++i) {
        const QChar letter = layout.at(i);
        TZRVRow row;
        row.Caption = captions.at(i);
        row.ReadOnly = letter.isUpper();
        switch (letter.toLower().unicode()) {
        case u'e':
            row.Kind = TZRVRowKind::Pick;
            break;
        case u'c':
            row.Kind = TZRVRowKind::Check;
            break;
        default:
            row.Kind = row.Caption == QStringLiteral("Пароль") ? TZRVRowKind::Password : TZRVRowKind::Text;
            break;
        }
        rows.append(row);
    }
    return rows;
}

int ZRVRowIndex(const TZRVRows& rows, const QString& caption, int from)
{
    for (int i = qMax(from, 0); i < rows.size(); ++i)
        if (rows.at(i).Caption == caption)
            return i;
    return -1;
}

const QStringList& ZRVSpeeds()
{
    static const QStringList speeds {"100",  "300",   "1200",  "2400",  "4800",
                                     "9600", "19200", "38400", "57600", "115200"};
    return speeds;
}

const QStringList& ZRVParities()
{
    static const QStringList parities {"none", "odd", "even"};
    return parities;
}

const QStringList& ZRVFlowControls()
{
    static const QStringList flowControls {"none", "CTSRTC"};
    return flowControls;
}

const QStringList& ZRVDataBits()
{
    static const QStringList dataBits {"5", "6", "7", "8"};
    return dataBits;
}

const QStringList& ZRVStopBits()
{
    static const QStringList stopBits {"1", "2"};
    return stopBits;
}

const QStringList& ZRVStates()
{
    static const QStringList states {"Enabled", "Disabled"};
    return states;
}

QStringList ZRVTypeNames(const TTypes& types)
{
    QStringList names;
    for (const TType& type : types)
        names.append(type.Text);
    return names;
}

QString ZRVTypeNameAt(const TTypes& types, int position)
{
    return position >= 0 && position < types.size() ? types.at(position).Text : QString();
}

namespace {

[[noreturn]] void badNumber(const TZRVRow& row, const QString& expected)
{
    // The three-argument arg() fills all places in one pass, so a "%2" typed by the user is shown
    // as typed.
    throw EConvertError(QStringLiteral("Неверное значение \"%1\" в строке \"%2\": ожидается %3.")
                            .arg(row.Value, row.Caption, expected));
}

} // namespace

int ZRVWholeNumber(const TZRVRow& row)
{
    bool ok = false;
    // Empty text, "12.5" and a number too large for int all leave ok false, while " 12 " reads as
    // 12.
    const int value = row.Value.trimmed().toInt(&ok);
    if (!ok)
        badNumber(row, QStringLiteral("целое число"));
    return value;
}

double ZRVNumber(const TZRVRow& row)
{
    const QString text = row.Value.trimmed();
    double value = 0;
    if (!TryParseFloat(text, u'.', value) && !TryParseFloat(text, u',', value))
        badNumber(row, QStringLiteral("число"));
    return value;
}

int ZRVLinkIndex(const QString& id)
{
    for (int i = 0; i < Links.size(); ++i)
        if (Links.at(i).Name == id)
            return i;
    return -1;
}

int ZRVDeviceIndex(const QString& id)
{
    for (int i = 0; i < Devices.size(); ++i)
        if (Devices.at(i).Name == id)
            return i;
    return -1;
}
