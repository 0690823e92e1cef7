#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TTagSetTable;
class TV730IniFile;

// A check a row must pass before the map is accepted: the field it is about
// and the text shown when it fails.
struct TMapRowCheck
{
    QString FieldName;
    QString Text;
    // True when the current record passes.
    std::function<bool()> Passes;
};

// The first failing check: the row (0-based) and field to focus and the text.
struct TMapRowError
{
    int Row = -1;
    QString FieldName;
    QString Text;
};

// The numbered-row side of a grid map editor: the map text's rows "1", "2",
// ... up to the first missing one, the editor version that refuses a newer
// text, the row counter, the highest signal number seen, the row commands and
// the checks of OK. The map itself decides what a row holds.
class TNumberedRowMap
{
public:
    static const QString kNewerVersionText;
    static const QString kClearCaption;
    static const QString kClearQuestion;
    static const QString kNoNumberText;
    static const QString kRepeatedNumberText;

    TNumberedRowMap(TTagSetTable& table, QString numberField);

    TTagSetTable& Table() const { return m_table; }

    // The row sections of a text, in number order, up to the first missing.
    static QStringList RowSections(const TV730IniFile& ini);
    // True when the text's version key is above the editor's version.
    static bool IsNewer(const TV730IniFile& ini, const QString& section, const QString& key, int editorVersion);

    // Rows found by the last load or written by the last save.
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count) { m_rowCount = count; }
    qint64 HighestNumber() const { return m_highest; }
    void NoteNumber(qint64 number);
    // The number a new row takes; it counts as seen.
    qint64 TakeNextNumber();

    // A new record in insert state: after the last one, or (insert) right
    // after the current one.
    void NewRecord(bool insertAfterCurrent);
    // Removes the current row; nothing on an empty table.
    void DeleteRow();
    // Removes every row; the numbering starts again.
    void ClearRows();

    // The checks of OK, row by row in grid order: an empty number, a number
    // of an earlier row, then the map's own checks in their order.
    std::optional<TMapRowError> CheckRows(const std::vector<TMapRowCheck>& checks) const;
    // A check that the field is not empty.
    TMapRowCheck FilledCheck(const QString& fieldName, const QString& text) const;

private:
    TTagSetTable& m_table;
    QString m_numberField;
    int m_rowCount = 0;
    qint64 m_highest = 0;
};
