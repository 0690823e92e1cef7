#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TTagSetTable;

// One data format of a Modbus slave register.
struct TMBSlaveFormat
{
    int Code;
    const char* Name;
    int Registers;
};

// The formats in the order the drop-down lists them.
const std::vector<TMBSlaveFormat>& MBSlaveFormats();
// "(", the count, a blank, "регистр", "регистра" or "регистров" and ")".
QString RegisterCountText(int count);
// The drop-down's item of a format: code, " - ", name, a blank and the
// register count text.
QString MBSlaveFormatItem(const TMBSlaveFormat& format);
// The register count of the format whose item the text is; 0 for none.
int MBSlaveFormatRegisters(const QString& itemText);

// The register map of a Modbus slave export over the two tables of its
// editor (holding registers, input registers): the map text in and out, the
// row commands and the preset. The window asks the questions and shows the
// errors; this class holds the map and its texts.
class TMBSlaveMap
{
public:
    static constexpr int kEditorVersion = 2;
    static constexpr int kHoldingArea = 1002;
    static constexpr int kInputArea = 1001;
    enum TPage { pgHolding, pgInput };

    static const QString kNewerVersionText;
    static const QString kClearCaption;
    static const QString kClearQuestion;
    static const QString kNoSignalText;
    static const QString kOverwriteCaption;
    static const QString kImportCaption;
    static const QString kFileFilter;
    static const QString kPresetItem;

    TMBSlaveMap(TTagSetTable& holding, TTagSetTable& input);

    // The columns every table of the map has.
    static void BuildColumns(TTagSetTable& table);

    TTagSetTable& Table(TPage page) const { return page == pgHolding ? m_holding : m_input; }
    bool UseInputRegs() const { return m_useInputRegs; }
    void SetUseInputRegs(bool on) { m_useInputRegs = on; }
    // Input rows are edited only while input registers are used.
    bool TableEnabled(TPage page) const { return page == pgHolding || m_useInputRegs; }
    // The export node's description: the default file name and the general
    // section's "@Description" of an export.
    QString Description;
    // The number of rows of the last load or save.
    int RowCount() const { return m_rowCount; }

    // False, changing nothing, for a map of a newer editor.
    bool LoadMap(const QString& text, bool withDescriptions);
    // The rows of both tables, each in register and bit order, then "Z".
    QString SaveMap(bool withDescriptions);

    // "Добавить" (insert false) and "Вставить" (insert true) on the page's
    // table when it is enabled.
    void AddRow(TPage page, bool insert);
    void DeleteRow(TPage page);
    void ClearTable(TPage page);

    // The preset's name and map for the controller's hardware class.
    static QString PresetName(int hardwareClass);
    static QString PresetMap(int hardwareClass);
    // The questions before a load replaces rows the user has.
    static QString PresetQuestion(const QString& name);
    static QString PresetCaption(const QString& name);
    static QString ImportQuestion(const QString& fileName);
    static QString OverwriteQuestion(const QString& fileName);

private:
    void loadRow(TTagSetTable& table, const class TV730IniFile& ini, const QString& section, bool withDescriptions);
    void saveTable(TTagSetTable& table, int area, class TV730IniFile& ini, int& row, bool withDescriptions);

    TTagSetTable& m_holding;
    TTagSetTable& m_input;
    bool m_useInputRegs = false;
    int m_rowCount = 0;
};

// The rows in the order a map writes them: register, then bit, ascending;
// a row without bit before the bit rows of its register, rows without
// register last, ties in the order entered.
std::vector<int> MBSlaveWriteOrder(const TTagSetTable& table);
