/*
 * Turns list text into table rows and back, and limits the rows that can be added by command.
 * LoadMap appends a row for each row section; SaveMap writes the rows as sections named 1, 2, 3
 * and so on, each holding its signal. Both work through the current record of the table and end on
 * the first one, so the caller's position is lost.
 */
#include "AgConfirmMap.h"

#include "IniReadBack.h"
#include "TagSetTable.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

const QString TAgConfirmMap::kFullCaption = QStringLiteral("Добавление не возможно");

namespace {

const QString kTagName = QStringLiteral("TagName");

} // namespace

TAgConfirmMap::TAgConfirmMap(TTagSetTable& table) : m_table(table), m_rows(table, TTagSetTable::kTagField) {}

void TAgConfirmMap::BuildColumns(TTagSetTable& table)
{
    const int band = table.AddBand(QString(), false);
    table.SetBandHeadersVisible(false);
    table.AddTagColumn(band, QStringLiteral("Сигнал"));
    table.OnFilterTag = [](TWQTagInfo& record) { return record.TypeCode() == QLatin1String("DI"); };
}

bool TAgConfirmMap::LoadMap(const QString& text)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    m_table.Clear();
    const QStringList sections = TNumberedRowMap::RowSections(ini);
    for (const QString& section : sections) {
        m_table.GetDataSet().Append();
        m_table.SetTag(IniValueAsReadBack(ini.ReadString(section, kTagName, {})));
        m_table.GetDataSet().Post();
    }
    // The rows were appended directly to the data set, so m_rows has to be told their count.
    m_rows.SetRowCount(int(sections.size()));
    m_table.GetDataSet().First();
    return true;
}

QString TAgConfirmMap::SaveMap()
{
    TV730IniFile ini;
    TTagSetDataSet& data = m_table.GetDataSet();
    // Posts a row still being edited, so that its signal gets into the text.
    data.Post();
    for (int row = 0; row < data.RecordCount(); ++row) {
        data.MoveTo(row);
        ini.WriteString(QString::number(row + 1), kTagName, m_table.GetTag({}));
    }
    m_rows.SetRowCount(data.RecordCount());
    data.First();
    return MemIniToText(&ini);
}

bool TAgConfirmMap::AddRow(bool insert)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    data.Post();
    if (data.RecordCount() >= kMaxRows)
        return false;
    // Read before NewRecord, while the old row is still current: the new row starts with a copy of
    // its signal, or an empty one in an empty table.
    const QString tag = data.IsEmpty() ? QString() : m_table.GetTag({});
    m_rows.NewRecord(insert);
    m_table.SetTag(tag);
    data.Post();
    return true;
}

QString TAgConfirmMap::FullText() const
{
    return QStringLiteral("Добавление не возможно,\n\nв таблице %1 строк (допустимо %2).")
        .arg(m_table.GetDataSet().RecordCount())
        .arg(kMaxRows);
}
