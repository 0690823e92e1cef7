/*
 * Gives a map editor its common row work: it finds the numbered sections of a text, hands out
 * signal numbers, adds and removes grid rows and checks them. The table is held by reference, so
 * it must outlive the object. NoteNumber has to see the numbers already in use before
 * TakeNextNumber is called, or a new row can repeat one.
 */
#include "NumberedRowMap.h"

#include "TagSetTable.h"
#include "V730IniFile.h"

#include <QSet>

const QString TNumberedRowMap::kNewerVersionText =
    QStringLiteral("Редактирование невозможно, т.к. настройки были сделаны порграммой более новой версии!\r\n\r\n"
                   "Обновите программу!");
const QString TNumberedRowMap::kClearCaption = QStringLiteral("Очистить всю таблицу");
const QString TNumberedRowMap::kClearQuestion = QStringLiteral("Удалить все строки в таблице, уверены?");
const QString TNumberedRowMap::kNoNumberText =
    QStringLiteral("Ошибка: отсутствует номер сигнала.\r\nНеобходимо задать не повторяющийся номер сигнала!");
const QString TNumberedRowMap::kRepeatedNumberText =
    QStringLiteral("Ошибка: повторяющийся номер сигнала.\r\nНеобходимо задать не повторяющийся номер сигнала!");

TNumberedRowMap::TNumberedRowMap(TTagSetTable& table, QString numberField)
    : m_table(table), m_numberField(std::move(numberField))
{
}

QStringList TNumberedRowMap::RowSections(const TV730IniFile& ini)
{
    // With sections "1", "2" and "4" the result is "1" and "2", because the gap at 3 ends the
    // search.
    QStringList sections;
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        if (!ini.SectionExists(section))
            return sections;
        sections << section;
    }
}

bool TNumberedRowMap::IsNewer(const TV730IniFile& ini, const QString& section, const QString& key, int editorVersion)
{
    return ini.ReadInteger(section, key, 0) > editorVersion;
}

void TNumberedRowMap::NoteNumber(qint64 number)
{
    m_highest = std::max(m_highest, number);
}

qint64 TNumberedRowMap::TakeNextNumber()
{
    // After NoteNumber has seen 3, 7 and 5, the calls return 8, then 9.
    return ++m_highest;
}

void TNumberedRowMap::NewRecord(bool insertAfterCurrent)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    if (!insertAfterCurrent || data.IsEmpty()) {
        data.Append();
        return;
    }
    data.Next();
    // On the last row the new one goes after it, where the command says.
    if (data.Eof())
        data.Append();
    else
        data.Insert();
}

void TNumberedRowMap::DeleteRow()
{
    if (!m_table.GetDataSet().IsEmpty())
        m_table.GetDataSet().Delete();
}

void TNumberedRowMap::ClearRows()
{
    m_table.GetDataSet().DeleteAll();
    // DeleteRow leaves this mark alone, so a deleted row's number is not handed out again; only
    // clearing restarts at 1.
    m_highest = 0;
}

TMapRowCheck TNumberedRowMap::FilledCheck(const QString& fieldName, const QString& text) const
{
    // The lambda reads whichever record is current when it runs and keeps this pointer, so the
    // check must not outlive the map.
    return {fieldName, text, [this, fieldName] { return !m_table.GetFieldText(fieldName, {}).isEmpty(); }};
}

std::optional<TMapRowError> TNumberedRowMap::CheckRows(const std::vector<TMapRowCheck>& checks) const
{
    TTagSetDataSet& data = m_table.GetDataSet();
    // Posts a pending edit first, so the walk sees the values just typed.
    data.Post();
    const int kept = data.RecNo();
    std::optional<TMapRowError> error;
    QSet<QString> numbers;
    for (int row = 0; row < data.RecordCount() && !error; ++row) {
        data.MoveTo(row);
        const QString number = m_table.GetFieldText(m_numberField, {});
        if (number.isEmpty()) {
            error = TMapRowError{row, m_numberField, kNoNumberText};
            break;
        }
        // Numbers "5", "7", "5" fail at row 2, the second "5".
        if (numbers.contains(number)) {
            error = TMapRowError{row, m_numberField, kRepeatedNumberText};
            break;
        }
        numbers.insert(number);
        for (const TMapRowCheck& check : checks) {
            if (!check.Passes()) {
                error = TMapRowError{row, check.FieldName, check.Text};
                break;
            }
        }
    }
    // After an error the cursor stays on the failing row.
    if (!error && kept >= 0)
        data.MoveTo(kept);
    return error;
}
