#pragma once

#include "NumberedRowMap.h"
#include "TagSetDataSet.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

class TTagSetTable;
class TV730IniFile;

// One Modbus function a polled device's row uses.
struct TMBMasterFunction
{
    int Code;
    const char* Name;
};

// One data format of a polled device's row.
struct TMBMasterFormat
{
    int Code;
    const char* Name;
    int Registers;
};

const std::vector<TMBMasterFunction>& MBMasterFunctions();
const std::vector<TMBMasterFormat>& MBMasterFormats();
// Code, " - ", name, a blank and, for registers, the register count text.
QString MBMasterFormatItem(const TMBMasterFormat& format);
QString MBMasterFunctionItem(const TMBMasterFunction& function);
// The signal name below the device a row of the number, function and format
// feeds; empty for a combination that feeds none.
QString MBMasterTagName(qint64 number, int function, int format);
// The number after the first "$" of a signal name; 0 without one (or when it
// is no 32-bit number).
qint64 MBMasterTagNumber(QStringView tagName);

// The register map of a polled Modbus device over its editor's table: the map
// text in and out, the row commands with their continuation of the register
// range, the format's close-up and the checks of OK. The window asks the
// questions and shows the errors.
class TMBMasterMap
{
public:
    static constexpr int kEditorVersion = 2;
    static const QString kFileFilter;
    static const QString kFormatText;
    static const QString kFunctionText;
    static const QString kRegisterText;

    explicit TMBMasterMap(TTagSetTable& table);

    static void BuildColumns(TTagSetTable& table);

    TNumberedRowMap& Rows() { return m_rows; }
    int RowCount() const { return m_rows.RowCount(); }
    // "dev$" and the device's Id: the rows' signals are named below it.
    QString DevicePrefix;
    // The device's description: the proposed file name and the "@Description"
    // of an export.
    QString Description;

    // False, changing nothing, for a map of a newer editor.
    bool LoadMap(const QString& text, bool withDescriptions);
    QString SaveMap(bool withDescriptions);

    // "Добавить" (insert false) and "Вставить" (insert true).
    void AddRow(bool insert);
    void DeleteRow() { m_rows.DeleteRow(); }
    void ClearRows() { m_rows.ClearRows(); }
    // The format's drop-down closed on the item.
    void FormatChosen(const QString& itemText);
    // What an empty "Наименование" of the row shows.
    QString GeneratedDescription(int row);
    std::optional<TMapRowError> CheckRows() const;

    // The proposed name of an import or export: the description with
    // separators and control characters made "_"; empty without one.
    QString ProposedFileName() const;
    static QString ImportQuestion(const QString& fileName);

private:
    struct TRowFields;
    class TPickItems;

    // The row of the section's values; nothing for a row of no known
    // function or without format.
    std::optional<TTagSetDataSet::TRecord> loadRow(const TRowFields& fields, TPickItems& areas, TPickItems& types,
                                                   std::span<const QStringView> values, bool withDescriptions);
    // Appends the record's section when it is written.
    void saveRow(QString& text, const TRowFields& fields, int row, int& written, bool withDescriptions) const;
    QString userDescription(const QString& tagName);

    TTagSetTable& m_table;
    TNumberedRowMap m_rows;
};
