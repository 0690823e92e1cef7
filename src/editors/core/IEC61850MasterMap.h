#pragma once

#include "NumberedRowMap.h"

#include <QString>
#include <QStringList>

class TTagSetTable;
class TV730IniFile;

// The signal type of a client map row: 1 analog input, 2 analog output, 3
// discrete input, 4 discrete output, from the last two characters of the
// row's signal name (case ignored); 0 for any other name.
int IEC61850MasterTagType(const QString& tagName);
// The signal name below the device for the number and type; empty for a type
// outside 1 to 4.
QString IEC61850MasterTagName(qint64 number, int type);
// The items of the type column: the type number, " - " and its text.
QStringList IEC61850MasterTypeItems();

// The IEC 61850 client map of a device over its editor's table: which server
// variable feeds or takes which signal of the device. The map text in and
// out, the row commands and the checks of OK; the window shows the messages.
class TIEC61850MasterMap
{
public:
    static constexpr int kEditorVersion = 0;

    explicit TIEC61850MasterMap(TTagSetTable& table);

    static void BuildColumns(TTagSetTable& table);

    TNumberedRowMap& Rows() { return m_rows; }
    int RowCount() const { return m_rows.RowCount(); }
    // "dev$" and the device's Id: user descriptions of the rows' signals are
    // found below it.
    QString DevicePrefix;
    // Written as the map's "@Description" when saved with descriptions.
    QString Description;

    // False, changing nothing, for a map of a newer editor.
    bool LoadMap(const QString& text, bool withDescriptions);
    QString SaveMap(bool withDescriptions);

    // "Добавить" (insert false) and "Вставить" (insert true): the type of the
    // row that was current, the next number and no variable.
    void AddRow(bool insert);
    void DeleteRow() { m_rows.DeleteRow(); }
    void ClearRows() { m_rows.ClearRows(); }
    // What an empty "Наименование" of the row shows.
    QString GeneratedDescription(int row);
    std::optional<TMapRowError> CheckRows() const;

private:
    void loadRow(const TV730IniFile& ini, const QString& section, bool withDescriptions);

    TTagSetTable& m_table;
    TNumberedRowMap m_rows;
};
