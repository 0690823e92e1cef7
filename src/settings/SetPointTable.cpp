/*
 * Moves the set-point table between three places: the subsystem's "SetPointList" text, the memory
 * INI m_ini, and the grid the user edits. Loading and importing fill m_ini first and then
 * ShowSetPoints rebuilds the grid from it; saving and exporting go back through StoreSetPoints.
 * The grid holds the current edits, and m_ini catches up only when StoreSetPoints runs.
 * BuildColumns must have created the columns before rows are shown or stored, because both look
 * fields up by name. m_version remembers the format last read and decides whether Write may store
 * at all.
 */
#include "SetPointTable.h"

#include "DialogService.h"
#include "ExportUtilsUnit.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "IniReadBack.h"
#include "MessageBoxes.h"
#include "TagSetTable.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730MemIni.h"
#include "V730Property.h"
#include "V730SubSystems.h"
#include "V730UsersProcesses.h"

#include <QFileInfo>

#include <algorithm>

const QString TSetPointTable::kNoSignalText = QStringLiteral("< Выберите сигнал !!! >");
const QString TSetPointTable::kFileFilter = QStringLiteral("*.setpoint|*.setpoint");
const QString TSetPointTable::kSortField = QStringLiteral("ResIDSort");
const QString TSetPointTable::kNumberField = QStringLiteral("ResID");
const QString TSetPointTable::kDescriptionField = QStringLiteral("TagDescription");
const QString TSetPointTable::kConditionField = QStringLiteral("CmpF");
const QString TSetPointTable::kMinField = QStringLiteral("Min");
const QString TSetPointTable::kMaxField = QStringLiteral("Max");

namespace {

// This name is not a number, so the loops over the numbered sections never touch it.
const QString kVersionSection = QStringLiteral("#");
const QString kVersionKey = QStringLiteral("Ver");
const QString kSetPointList = QStringLiteral("SetPointList");

// The file holds "." in numbers; the user may type ",". Every comma goes, so
// that a stored limit stores again unchanged.
QString limitText(QString text)
{
    return text.replace(u',', u'.');
}

// The caller picks the fallback: sorting uses 0 and the search for the next number uses -1. Blanks
// around the digits are ignored.
int numberOf(const QString& text, int notANumber)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : notANumber;
}

} // namespace

// The hook set here captures this object, so no row of the table may be posted once the object is
// gone.
TSetPointTable::TSetPointTable(TTagSetTable& table, TV730Config* config) : m_table(table), m_config(config)
{
    // The hidden number keeps the rows in numeric order while "Номер" is
    // edited as text.
    table.GetDataSet().SetAfterPost([this] {
        keepSortField();
        m_table.Resort();
    });
}

// Each item starts with the code of its condition; StoreSetPoints and Add get that code back from
// the shown text through PickItemCode.
QStringList TSetPointTable::SetPointConditionItems()
{
    return {QStringLiteral("0 - Нет"), QStringLiteral("1 - X >= максимума"), QStringLiteral("2 - X <= минимума"),
            QStringLiteral("3 - Вне интервала (Мин, Макс)")};
}

QString TSetPointTable::SetPointSignalName(const QString& number)
{
    return QStringLiteral("self\\sp\\i$%1\\DI").arg(number);
}

void TSetPointTable::BuildColumns(TTagSetTable& table)
{
    const int numbers = table.AddBand(QStringLiteral("Обзоначение уставки"), true);
    // The numeric copy of the number gets no title and is hidden; it exists for sorting, since as
    // text "10" would come before "2".
    table.AddFloatColumn(numbers, kSortField, false, Qt::AlignRight, QString());
    table.AddTextColumn(numbers, kNumberField, true, Qt::AlignCenter, QStringLiteral("Номер"));
    table.AddTextColumn(numbers, kDescriptionField, true, Qt::AlignLeft, QStringLiteral("Наименование"));
    const int control = table.AddBand(QStringLiteral("Параметры контроля"), true);
    table.AddTagColumn(control, QStringLiteral("Контроллируемый сигнал (X)"));
    table.AddPickColumn(control, kConditionField, SetPointConditionItems(), QStringLiteral("Срабатывание"),
                        Qt::AlignLeft, true);
    table.AddTextColumn(control, kMinField, true, Qt::AlignCenter, QStringLiteral("Мин."));
    table.AddTextColumn(control, kMaxField, true, Qt::AlignCenter, QStringLiteral("Макс."));
    const TTagSetDataSet& data = table.GetDataSet();
    // Finds a column by its field, so it works only after the columns above have been added.
    auto column = [&](const QString& field) { return table.ColumnOfField(data.FieldIndex(field)); };
    table.SetColumnWidth(column(kNumberField), 8);
    table.SetColumnWidth(column(kConditionField + TTagSetTable::kPickSuffix), 20);
    table.SetColumnWidth(column(kMinField), 8);
    table.SetColumnWidth(column(kMaxField), 8);
    // The text number breaks ties of the hidden one: "abc" and "0" both have the sort key 0.
    table.SetSortKeys({{column(kSortField), Qt::AscendingOrder}, {column(kNumberField), Qt::AscendingOrder}});
    table.OnFilterTag = [](TWQTagInfo& record) {
        return record.TypeCode() == QLatin1String("AI") || record.TypeCode() == QLatin1String("AO");
    };
    // Looked up once and captured by value, because the function stored below runs long after this
    // one has returned.
    const int signal = column(TTagSetTable::kTagTextField);
    table.OnEmptyCellText = [signal](int, int shown) { return shown == signal ? kNoSignalText : QString(); };
}

// Brings the number and its hidden sort key into agreement after a post. It posts the row itself,
// which can call the hook again; the comparison below then finds nothing to change and ends the
// chain.
void TSetPointTable::keepSortField()
{
    TTagSetDataSet& data = m_table.GetDataSet();
    if (data.RecNo() < 0)
        return;
    // The number is kept as a reading of the stored table gives it back, so
    // that the rows keep their order once stored and read again.
    const QString typed = m_table.GetFieldText(kNumberField, {});
    // A typed " 7 " reads back as "7", so it differs from what was typed and the row is written
    // again with "7" and the key 7.
    const QString number = IniValueAsReadBack(typed);
    const double key = numberOf(number, 0);
    if (number == typed && m_table.GetFieldFloat(kSortField, -1) == key)
        return;
    data.Edit();
    data.SetValue(data.FieldIndex(kNumberField), number);
    data.SetValue(data.FieldIndex(kSortField), key);
    data.Post();
}

int TSetPointTable::ask(const QString& caption, const QString& text, int flags) const
{
    return MessageBoxText(m_owner, caption, text, flags);
}

// Null without a configuration, or when its subsystem list is not of the expected type; callers
// have to test the result.
TV730CustomSubSystem* TSetPointTable::setPointSubSystem()
{
    auto* subsystems = m_config ? dynamic_cast<TV730SubSystemList*>(m_config->GetSubSystems()) : nullptr;
    return subsystems ? subsystems->FindByName(QStringLiteral("setpoint")) : nullptr;
}

void TSetPointTable::showHeader()
{
    // Without a configuration the names keep their earlier values, but the time is still set.
    // ApplyToModel calls this too, so the time also moves on when the table is stored.
    if (m_config != nullptr) {
        m_controllerName = m_config->GetControllerName();
        m_selfDescription = m_config->GetSelfDescription();
    }
    m_loadTime = TDateTime::Now();
}

TSetPointTable::TShowResult TSetPointTable::LoadTable()
{
    // The tags come first, because showing the rows looks up signal names and descriptions in
    // them.
    m_table.LoadTags(m_config);
    showHeader();
    if (TV730CustomSubSystem* subsystem = setPointSubSystem()) {
        QString text;
        try {
            text = VarToStr(subsystem->GetValue(kSetPointList));
        } catch (const EVX730AbortUserExcetion&) {
            // This clause stands before the general one so that a user's abort reaches the caller
            // instead of turning into an empty table.
            throw;
        } catch (const std::exception&) {
            // A list that cannot be read is shown as an empty table, with no message from here.
            text.clear();
        }
        LoadMemIniFromText(text, &m_ini, true);
    }
    return ShowSetPoints(false);
}

// Reading the process list may raise; ShowSetPoints deals with that.
bool TSetPointTable::HasSetPointProgram()
{
    if (LocalConfigMode)
        return true;
    auto* subsystems = m_config ? dynamic_cast<TV730SubSystemList*>(m_config->GetSubSystems()) : nullptr;
    auto* start = subsystems ? dynamic_cast<TV730StartSubSystem*>(subsystems->FindByName(QStringLiteral("start")))
                             : nullptr;
    if (start == nullptr)
        return false;
    TV730ProcessList* processes = start->GetProcesses();
    for (int i = 0; i < processes->GetCount(); ++i) {
        // The name may stand anywhere in the command, so a path before it or arguments after it do
        // not matter. The case of the letters has to match.
        if (VarToStr(processes->GetItem(i)->GetValue(QStringLiteral("Cmd"))).contains(QStringLiteral("AgSetPoint")))
            return true;
    }
    return false;
}

// Both checks come before the grid is touched, so a declined or refused show leaves the rows as
// they were. m_ini has to hold the new text already.
TSetPointTable::TShowResult TSetPointTable::ShowSetPoints(bool importing)
{
    const QString errorCaption = m_caption + QStringLiteral(" - Ошибка");
    bool running = false;
    try {
        running = HasSetPointProgram();
    } catch (const EVX730AbortUserExcetion&) {
        throw;
    } catch (const std::exception&) {
        // A dispatcher that cannot be read runs nothing we know of.
    }
    // Asked as well when the process list could not be read, since running is then still false.
    // Any answer but Yes declines.
    if (!running
        && ask(errorCaption,
               QStringLiteral("Подсистема уставок в контроллере отсутствует,\r\nсделанные настройки не будут работать."
                              "\r\n\r\nПродолжить редактирование? (не рекомендуется)"),
               MB_YESNO | MB_ICONERROR)
               != IDYES)
        return TShowResult::Declined;
    // A text without a version counts as the current one. The member is set before the check, so
    // that Write also sees a newer version and refuses.
    m_version = m_ini.ReadInteger(kVersionSection, kVersionKey, kVersion);
    if (m_version > kVersion) {
        ask(errorCaption,
            (importing ? QStringLiteral("Импортирование") : QStringLiteral("Редактирование"))
                + QStringLiteral(" настроек невозможно, так как настройки") + QStringLiteral("\r\n")
                + QStringLiteral("сделаны в редакторе более новой версии!") + QStringLiteral("\r\n\r\n")
                + QStringLiteral("(обновите конфигуратор)"),
            MB_OK | MB_ICONERROR);
        return TShowResult::Refused;
    }
    TTagSetDataSet& data = m_table.GetDataSet();
    data.DeleteAll();
    // Sections must follow each other from "1"; the first gap ends the table, so "1", "2", "4"
    // show two rows.
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        if (!m_ini.SectionExists(section))
            break;
        const QString number = m_ini.ReadString(section, QStringLiteral("ResID"), {});
        QString description;
        QString tag;
        // An imported file may come from another configuration, so the signal is searched by its
        // readable name and the stored "Tag" is not used. A file without "@Tag" gives a row with
        // no signal.
        if (importing) {
            description = m_ini.ReadString(section, QStringLiteral("@ResID"), {});
            const QString readable = m_ini.ReadString(section, QStringLiteral("@Tag"), {});
            tag = readable.isEmpty() ? QString() : m_table.FindTagByDisplayText(readable);
        } else {
            // When editing, the description comes from the signal that belongs to the number, and
            // the stored "@ResID" is not read.
            description = m_table.TagDisplayText(SetPointSignalName(number), false);
            tag = m_ini.ReadString(section, QStringLiteral("Tag"), {});
        }
        writeRow(number, description, m_ini.ReadString(section, kConditionField, {}),
                 m_ini.ReadString(section, kMinField, {}), m_ini.ReadString(section, kMaxField, {}), tag);
    }
    data.First();
    return TShowResult::Shown;
}

void TSetPointTable::writeRow(const QString& number, const QString& description, const QString& condition,
                              const QString& min, const QString& max, const QString& tag)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    data.Append();
    m_table.SetFieldText(kNumberField, number);
    // Set together with the number, so that the hook after the post usually finds the two in
    // agreement and need not write the row again.
    m_table.SetFieldFloat(kSortField, numberOf(number, 0));
    m_table.SetFieldText(kDescriptionField, description);
    m_table.SetFieldText(kConditionField, condition);
    // The condition lives in two fields, the code and the picked text; the text is the one read
    // when the row is stored or copied.
    m_table.SetPickValue(kConditionField, condition);
    m_table.SetFieldText(kMinField, min);
    m_table.SetFieldText(kMaxField, max);
    m_table.SetTag(tag);
    data.Post();
}

void TSetPointTable::StoreSetPoints()
{
    m_ini.WriteString(kVersionSection, kVersionKey, QString::number(kVersion));
    TTagSetDataSet& data = m_table.GetDataSet();
    // Closes an edit in progress, so that its values are in the row before the rows are counted
    // and read.
    data.Post();
    const int rows = data.RecordCount();
    // Runs on past the last row while numbered sections exist. With 2 rows and sections "1" to
    // "4", the first two are rewritten, "3" and "4" are erased, and "5" ends the loop.
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        // Taken before the erasing below, which would make each section look missing.
        const bool exists = m_ini.SectionExists(section);
        if (n > rows && !exists)
            break;
        // A text may name a section twice: none of them may outlive the row.
        while (m_ini.SectionExists(section))
            m_ini.EraseSection(section);
        if (n > rows)
            continue;
        // Rows count from 0 and sections from 1. A section's name is the row's place in the grid,
        // not the set point's own number, which is kept in "ResID".
        data.MoveTo(n - 1);
        const QString tag = m_table.GetTag({});
        writeField(section, QStringLiteral("ResID"), m_table.GetFieldText(kNumberField, {}));
        writeField(section, QStringLiteral("@ResID"), m_table.GetFieldText(kDescriptionField, {}));
        // Taken from the picked text, not from the code field: "2 - X <= минимума" is stored as
        // its code.
        writeField(section, kConditionField,
                   PickItemCode(m_table.GetFieldText(kConditionField + TTagSetTable::kPickSuffix, {})));
        // A limit typed as "2,5" is stored as "2.5".
        writeField(section, kMinField, limitText(m_table.GetFieldText(kMinField, {})));
        writeField(section, kMaxField, limitText(m_table.GetFieldText(kMaxField, {})));
        writeField(section, QStringLiteral("Tag"), tag);
        // The readable name is stored beside the tag because an import finds the signal by it.
        writeField(section, QStringLiteral("@Tag"), tag.isEmpty() ? QString() : m_table.TagDisplayText(tag, true));
    }
    // The loop has moved the current row, so the grid ends on its first row and not where the user
    // was.
    if (rows > 0)
        data.First();
}

// Every field is stored as a reading gives it back (a reading takes the outer
// quotes and the blanks at the ends off a value), so that a stored table
// stores again the same.
void TSetPointTable::writeField(const QString& section, const QString& key, const QString& text)
{
    m_ini.WriteString(section, key, IniValueAsReadBack(text));
}

QString TSetPointTable::ApplyToModel()
{
    // Runs before the subsystem is looked for, so m_ini matches the grid even when the
    // configuration has no place for the table.
    StoreSetPoints();
    showHeader();
    TV730CustomSubSystem* subsystem = setPointSubSystem();
    // The reasons returned here are parts of a sentence: Write puts them after a colon in its own
    // message.
    if (!subsystem)
        return QStringLiteral("в конфигурации нет подсистемы уставок \"setpoint\"");
    // A list entry of a type that no description makes a set-point
    // subsystem has no table to keep.
    if (!subsystem->FindProperty(kSetPointList))
        return QStringLiteral("тип %1 подсистемы уставок \"setpoint\" не описан в типах подсистем как тип "
                              "уставок")
            .arg(subsystem->ModelCode());
    subsystem->SetValue(kSetPointList, MemIniToText(&m_ini));
    subsystem->Modified(nullptr);
    return {};
}

bool TSetPointTable::Write()
{
    const QString failure = QStringLiteral("Не удалось выполнить запись конфигурации.");
    // Has to come before ApplyToModel, because StoreSetPoints would stamp a newer table with this
    // editor's version.
    if (m_version > kVersion) {
        ask(m_caption + QStringLiteral(" - Ошибка"),
            QStringLiteral("Редактирование настроек невозможно, так как настройки\r\n"
                           "сделаны в редакторе более новой версии!\r\n\r\n(обновите конфигуратор)"),
            MB_OK | MB_ICONERROR);
        return false;
    }
    QString unstored;
    try {
        unstored = ApplyToModel();
        // The rest of the configuration is saved all the same.
        if (m_config == nullptr || !m_config->SaveAll())
            throw EVX730Excetion(failure);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, failure);
        return false;
    }
    // With no rows in the grid nothing was lost, so a missing place for the table is not reported
    // and the write counts as done.
    if (!unstored.isEmpty() && !m_table.GetDataSet().IsEmpty()) {
        ask(m_caption + QStringLiteral(" - Ошибка"),
            QStringLiteral("Таблица уставок не записана: %1.\r\nОстальные изменения конфигурации записаны.")
                .arg(unstored),
            MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

TSetPointTable::TShowResult TSetPointTable::Refresh()
{
    if (m_config != nullptr)
        m_config->Reset();
    return LoadTable();
}

int TSetPointTable::NextNumber() const
{
    const TTagSetDataSet& data = m_table.GetDataSet();
    if (data.IsEmpty())
        return 1;
    const int field = data.FieldIndex(kNumberField);
    // Starting at -1, a table in which no number can be read gives 0. With "3", "abc" and "10" the
    // result is 11; gaps are not filled.
    int highest = -1;
    for (int row = 0; row < data.RecordCount(); ++row)
        highest = std::max(highest, numberOf(data.Value(row, field).toString(), -1));
    return highest + 1;
}

bool TSetPointTable::Add()
{
    TTagSetDataSet& data = m_table.GetDataSet();
    // Closes an open edit first, so that the count and the copied values include it.
    data.Post();
    if (data.RecordCount() >= kMaxRows) {
        ask(m_caption + QStringLiteral(" - Ошибка"),
            QStringLiteral("Нельзя добавить уставку, достигнут максимум.\r\n(количество уставок не должно быть более ")
                + QString::number(kMaxRows) + QStringLiteral(")") + QStringLiteral("\r\n"),
            MB_OK | MB_ICONERROR);
        return false;
    }
    // The values are copied out before writeRow appends, since the new row then becomes the
    // current one. In an empty table the new row gets the number 1 and blank fields.
    const bool empty = data.IsEmpty();
    const QString description = empty ? QString() : m_table.GetFieldText(kDescriptionField, {});
    const QString condition =
        empty ? QString() : PickItemCode(m_table.GetFieldText(kConditionField + TTagSetTable::kPickSuffix, {}));
    const QString min = empty ? QString() : m_table.GetFieldText(kMinField, {});
    const QString max = empty ? QString() : m_table.GetFieldText(kMaxField, {});
    const QString tag = empty ? QString() : m_table.GetTag({});
    writeRow(QString::number(NextNumber()), description, condition, min, max, tag);
    return true;
}

// Changes only the grid; the row's section leaves m_ini at the next StoreSetPoints. An empty table
// is left alone.
void TSetPointTable::DeleteCurrent()
{
    TTagSetDataSet& data = m_table.GetDataSet();
    if (!data.IsEmpty())
        data.Delete();
}

bool TSetPointTable::ClearAll()
{
    TTagSetDataSet& data = m_table.GetDataSet();
    // An empty table returns false without a question, the same result as a declined one.
    if (data.IsEmpty())
        return false;
    if (ask(m_caption + QStringLiteral(" - Очистить"), QStringLiteral("Удалить все строки в таблице, уверены?"),
            MB_YESNO | MB_ICONWARNING)
        != IDYES)
        return false;
    data.DeleteAll();
    return true;
}

QString TSetPointTable::ProposedFileName()
{
    return PlainFileName(CurrentControllerName + QStringLiteral(".setpoint"));
}

bool TSetPointTable::ExportToFile(const QString& path)
{
    // Asked before anything is stored, so declining leaves the file and m_ini unchanged.
    if (QFileInfo::exists(path)
        && ask(QStringLiteral("Перезапись файла"),
               QStringLiteral("Файл существует, уверены что хотите перезаписать его?\r\n\r\n") + path,
               MB_YESNO | MB_ICONQUESTION)
               != IDYES)
        return false;
    // The file gets the grid as it stands, including edits not yet written to the configuration.
    // The subsystem itself is not changed.
    StoreSetPoints();
    if (SaveTextToFile(path, MemIniToText(&m_ini), false, false))
        return true;
    ask(m_caption + QStringLiteral(" - Ошибка"), QStringLiteral("Не удалось записать файл %1").arg(path),
        MB_OK | MB_ICONERROR);
    return false;
}

TSetPointTable::TShowResult TSetPointTable::ImportFromFile(const QString& path, bool* imported)
{
    // Set first, so that each early return below reports that nothing was imported.
    if (imported != nullptr)
        *imported = false;
    // Shown here means that the window goes on with its present rows; only the imported flag tells
    // whether rows came from the file. A missing file gives no message.
    if (!QFileInfo::exists(path))
        return TShowResult::Shown;
    QString text;
    // The file is read before the question about replacing the rows, so the user is not asked
    // about a file that cannot be used.
    if (!LoadTextFromFile(path, text)) {
        ask(m_caption + QStringLiteral(" - Ошибка"), QStringLiteral("Не удалось прочитать файл %1").arg(path),
            MB_OK | MB_ICONERROR);
        return TShowResult::Shown;
    }
    if (!m_table.GetDataSet().IsEmpty()
        && ask(QStringLiteral("Импорт настроек"),
               QStringLiteral("Все сделанные настройки в таблице пропадут\r\nи будут заменены на те, что в "
                              "импортируемом файле.\r\n\r\nУверены, что хотите импортировать таблицу из файла?\r\n\r\n")
                   + path,
               MB_YESNO | MB_ICONWARNING)
               != IDYES)
        return TShowResult::Shown;
    const TShowResult result = ImportText(text);
    // A declined or refused show leaves the flag false even though the file was read.
    if (imported != nullptr)
        *imported = result == TShowResult::Shown;
    return result;
}

TSetPointTable::TShowResult TSetPointTable::ImportText(const QString& text)
{
    // Replaces the whole memory INI, so sections outside the numbered ones now come from the file
    // and go along when the table is next stored.
    LoadMemIniFromText(text, &m_ini, true);
    return ShowSetPoints(true);
}
