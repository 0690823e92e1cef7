/*
 * Turns the ini text of a bank map into rows of a tag set table and back, a bit mask per row on
 * one side and 32 check columns on the other. BuildColumns has to run on the table before a map is
 * loaded, because the marks are found by the field names that BankField gives. LoadMap and SaveMap
 * walk the rows with the dataset's cursor and leave it on the first one.
 */
#include "TagBankMap.h"

#include "TagSetTable.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

#include <array>

const QString TTagBankMap::kRefusalCaption = QStringLiteral("Добавление не возможно");

namespace {

const QString kTagName = QStringLiteral("TagName");
const QString kMask = QStringLiteral("TagBankBitMask");

} // namespace

TTagBankMap::TTagBankMap(TTagSetTable& table) : m_table(table) {}

QString TTagBankMap::BankField(int bit)
{
    return u'N' + QString::number(bit);
}

void TTagBankMap::BuildColumns(TTagSetTable& table)
{
    const int signal = table.AddBand({}, true);
    table.AddTagColumn(signal, QStringLiteral("Сигнал"));
    const int banks = table.AddBand(QStringLiteral("Номер банка"), true);
    // The band is 64 "W" wide over its 32 marks.
    for (int bit = 0; bit < kBanks; ++bit) {
        // Field names count from 0 and captions from 1: bit 0 is field N0 under the caption 1, bit
        // 31 is N31 under 32.
        table.AddCheckColumn(banks, BankField(bit), true, Qt::AlignCenter, QString::number(bit + 1));
        // The column just added is the last one, hence size - 1; each mark gets 64 / 32 = 2 "W".
        table.SetColumnWidth(int(table.Columns().size()) - 1, 64 / kBanks);
        table.SetColumnStatePictures(int(table.Columns().size()) - 1);
    }
    table.OnFilterTag = [](TWQTagInfo& record) { return OfferSignal(record); };
}

bool TTagBankMap::OfferSignal(const TWQTagInfo& record)
{
    return record.TypeCode() == QLatin1String("DO") || record.TypeCode() == QLatin1String("DDO");
}

bool TTagBankMap::LoadMap(const QString& text)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    m_table.Clear();
    TTagSetDataSet& data = m_table.GetDataSet();
    int rows = 0;
    // Sections are numbered from 1 without gaps. The first missing number ends the map, so
    // sections 1, 2 and 4 give two rows.
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        if (!ini.SectionExists(section))
            break;
        data.Append();
        m_table.SetTag(ini.ReadString(section, kTagName, {}));
        // Read as 64 bits because bit 31 alone makes 2147483648, more than a signed 32-bit number
        // holds. A mask of 5 marks N0 and N2 and sets the other fields to false, not to empty.
        const quint64 mask = quint64(ini.ReadInt64(section, kMask, 0));
        for (int bit = 0; bit < kBanks; ++bit)
            m_table.SetFieldBool(BankField(bit), (mask >> bit) & 1U);
        data.Post();
        ++rows;
    }
    m_rowCount = rows;
    data.First();
    return true;
}

QString TTagBankMap::SaveMap()
{
    TV730IniFile ini;
    TTagSetDataSet& data = m_table.GetDataSet();
    int row = 0;
    // First posts a pending change, so a row still being edited is saved with its new values.
    for (data.First(); !data.Eof(); data.Next()) {
        const QString section = QString::number(++row);
        quint32 mask = 0;
        for (int bit = 0; bit < kBanks; ++bit) {
            if (m_table.GetFieldBool(BankField(bit), false))
                mask |= quint32(1) << bit;
        }
        ini.WriteString(section, kTagName, m_table.GetTag({}));
        ini.WriteString(section, kMask, QString::number(mask));
    }
    data.First();
    m_rowCount = row;
    return MemIniToText(&ini);
}

QString TTagBankMap::AddRefusal() const
{
    // Counts the dataset's records, since m_rowCount changes only on a load or a save.
    const int count = m_table.GetDataSet().RecordCount();
    if (count < kMaxRows)
        return {};
    return QStringLiteral("Добавление не возможно,\n\nв таблице %1 строк (допустимо %2).").arg(count).arg(kMaxRows);
}

bool TTagBankMap::AddRow(bool insert)
{
    if (!AddRefusal().isEmpty())
        return false;
    TTagSetDataSet& data = m_table.GetDataSet();
    const bool empty = data.IsEmpty();
    // The row to copy is read before the cursor moves; after Append or Insert the current record
    // is the new, empty one.
    const QString tag = empty ? QString() : m_table.GetTag({});
    // The marks as they stand, unset ones too (an empty table gives none).
    std::array<QVariant, kBanks> banks{};
    for (int bit = 0; bit < kBanks; ++bit) {
        if (!empty)
            banks[size_t(bit)] = data.Value(data.FieldIndex(BankField(bit)));
    }
    if (insert && !empty) {
        // Insert puts a record before the current one, so the cursor steps on first: a copy of row
        // 2 is inserted at row 3.
        data.Next();
        // On the last row the new one goes after it, where the command says.
        if (data.Eof())
            data.Append();
        else
            data.Insert();
    } else {
        data.Append();
    }
    m_table.SetTag(tag);
    // Written straight to the dataset, since SetFieldBool takes only true or false and would lose
    // an unset mark.
    for (int bit = 0; bit < kBanks; ++bit)
        data.SetValue(data.FieldIndex(BankField(bit)), banks[size_t(bit)]);
    data.Post();
    return true;
}

void TTagBankMap::DeleteRow()
{
    m_table.GetDataSet().Delete();
}
