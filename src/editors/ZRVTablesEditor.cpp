/*
 * Keeps the rows of one table as a copy of the program-wide Links, Devices or Exports, chosen by
 * the folder, and changes those records through the side-bar commands. Fill builds the copy;
 * Execute checks that the command is allowed, finds the record by the number in column 0 of the
 * row, then changes the records or calls an opener. The methods rely on record number n standing
 * at list index n - 1, which adding and deleting keep up. Edits stay in memory and set the
 * modified flag until Write hands them to MainFormProtocol; a successful Read replaces the rows
 * and clears the flag.
 */
#include "ZRVTablesEditor.h"

#include "ControllerFileTree.h"
#include "Global.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ProgramSettings.h"
#include "V730Exception.h"

#include <QFile>

#include <algorithm>

namespace {

TZRVColumn column(const QString& caption, int width = 0, bool visible = true)
{
    return {caption, width, visible, TZRVFieldKind::Text, false};
}

// The columns take the kinds of their letters.
TZRVTableLayout layout(const QString& caption, const char* letters, QList<TZRVColumn> columns, QList<int> commands)
{
    TZRVTableLayout table {caption, QString::fromLatin1(letters), std::move(columns), std::move(commands)};
    // Pairs letter i with column i and stops at the shorter of the two. With "nIIss" columns 1 and
    // 2 become editable images, while the "i" of "nissm" makes an image that is not editable. An
    // unknown letter leaves the Text kind set by column().
    for (int i = 0; i < table.Columns.size() && i < table.Letters.size(); ++i) {
        const QChar letter = table.Letters.at(i);
        ZRVFieldKind(letter, table.Columns[i].Kind);
        table.Columns[i].Editable = letter.isUpper();
    }
    return table;
}

template <class TRecord>
void removeRecord(QList<TRecord>& records, int index)
{
    records.removeAt(index);
    // Closes the gap so that Number stays index + 1: with 1, 2, 3, 4 and index 1 removed, the
    // remaining 1, 3, 4 become 1, 2, 3. Names do not change, so a name may differ from its number
    // afterwards.
    for (int i = index; i < records.size(); ++i)
        records[i].Number -= 1;
}

template <class TRecord>
bool hasId(const QList<TRecord>& records, const QString& id)
{
    return std::any_of(records.cbegin(), records.cend(), [&](const TRecord& record) { return record.Name == id; });
}

} // namespace

bool ZRVFieldKind(QChar letter, TZRVFieldKind& kind)
{
    // Case does not matter here; layout() reads it separately for Editable. An unknown letter
    // leaves kind untouched.
    switch (letter.toUpper().unicode()) {
    case u'B':
        kind = TZRVFieldKind::Boolean;
        return true;
    case u'D':
        kind = TZRVFieldKind::Date;
        return true;
    case u'T':
        kind = TZRVFieldKind::Time;
        return true;
    case u'V':
        kind = TZRVFieldKind::DateText;
        return true;
    case u'I':
        kind = TZRVFieldKind::Image;
        return true;
    case u'N':
        kind = TZRVFieldKind::Integer;
        return true;
    case u'K':
        kind = TZRVFieldKind::Button;
        return true;
    case u'P':
        kind = TZRVFieldKind::Pick;
        return true;
    case u'S':
        kind = TZRVFieldKind::Text;
        return true;
    case u'M':
        kind = TZRVFieldKind::Memo;
        return true;
    default:
        return false;
    }
}

bool IsZRVTableFolder(int folder)
{
    return folder == kFolderLinks || folder == kFolderDevices || folder == kFolderExports;
}

const TZRVTableLayout& ZRVTableLayout(int folder)
{
    using namespace ZRVCommand;
    // The channels table offers what its commands do, though the kind table
    // of the older program listed none for it.
    static const TZRVTableLayout channels =
        layout(QStringLiteral("Настройки каналов связи"), "nissm",
               {column(QStringLiteral("№ порта"), 50), column(QStringLiteral("Тип порта"), 80),
                column(QStringLiteral("Описание")), column(QStringLiteral("Комментарий")), column({}, 0, false)},
               {Add, Delete, Properties});
    static const TZRVTableLayout devices =
        layout(QStringLiteral("Настройки устройств"), "nIIss",
               {column(QStringLiteral("№"), 20), column(QStringLiteral("Устройство"), 200),
                column(QStringLiteral("Порт"), 200), column(QStringLiteral("Описание")),
                column(QStringLiteral("Комментарий"))},
               {Add, Delete, Properties, Setup});
    static const TZRVTableLayout exports =
        layout(QStringLiteral("Связь с центром сбора"), "nss",
               {column(QStringLiteral("№"), 20), column(QStringLiteral("Описание")),
                column(QStringLiteral("Второй интерфейс"), 0, false)},
               {Setup});
    // The layouts are static, so the returned reference stays valid and an editor can keep a
    // pointer to it. The error text gives the folder number in hexadecimal.
    switch (folder) {
    case kFolderLinks:
        return channels;
    case kFolderDevices:
        return devices;
    case kFolderExports:
        return exports;
    default:
        throw EVX730Excetion(QStringLiteral("Неизвестная таблица модуля: %1").arg(folder, 0, 16));
    }
}

const QStringList& ZRVCommandCaptions()
{
    // The position is the command number: the first four must match Add, Delete, Properties and
    // Setup of ZRVCommand (0 to 3). A caption put in between would shift every later one.
    static const QStringList captions {
        QStringLiteral("Добавить"),         QStringLiteral("Удалить"),
        QStringLiteral("Свойства"),         QStringLiteral("Настройка"),
        QStringLiteral("Группы"),           QStringLiteral("Дискретные вводы"),
        QStringLiteral("Подустройства"),    QStringLiteral("Маршруты"),
        QStringLiteral("Сценарии"),         QStringLiteral("Время"),
        QStringLiteral("Внешние коды"),     QStringLiteral("Закрыть"),
        QStringLiteral("Старт синхронизации"), QStringLiteral("Переместить в папку"),
        QStringLiteral("Загрузить из файла"),
    };
    return captions;
}

// ZRVTableLayout raises for a folder without a table, so no editor exists for one; that is why
// Fill can take its default case as the exports.
TZRVTablesEditor::TZRVTablesEditor(int folder)
    : m_folder(folder), m_layout(&ZRVTableLayout(folder)), m_clock([] { return QDateTime::currentDateTime(); })
{
}

TZRVTablesEditor::TReadResult TZRVTablesEditor::Read()
{
    if (m_busy)
        return TReadResult::Ignored;
    // Holds for the rest of the call: a nested Read or Write and CommandsAllowed see m_busy and
    // refuse. The guard ends with the scope, on an exception too.
    const TScopedGlobal<bool> busy(m_busy, true);
    if (MainFormProtocol == nullptr || !MainFormProtocol->ReadConfiguration())
        return TReadResult::Failed;
    Fill();
    m_modified = false;
    return TReadResult::Filled;
}

bool TZRVTablesEditor::Write()
{
    if (m_busy)
        return false;
    const TScopedGlobal<bool> busy(m_busy, true);
    // Having no protocol object counts as a failed write. The exception leaves m_modified set, so
    // the changes still show as unwritten.
    if (MainFormProtocol == nullptr || !MainFormProtocol->WriteConfiguration())
        throw EVX730Excetion(QStringLiteral("Не удалось записать изменения"));
    m_modified = false;
    return true;
}

void TZRVTablesEditor::Fill()
{
    m_rows.clear();
    switch (m_folder) {
    case kFolderLinks:
        for (const TLink& link : Links) {
            const QString state = link.State == QStringLiteral("Enabled") ? QStringLiteral("Вкл.") : QStringLiteral("Выкл.");
            // Column 1 holds the type counted from 0, for the lookup in LinkTypes: type 1 is
            // stored as 0. properties() adds the 1 back.
            m_rows.append({link.Number, link.Type - 1,
                           state + QStringLiteral("; Группа: %1. ").arg(link.Group), link.Description, QString()});
        }
        break;
    case kFolderDevices:
        for (const TDevice& device : Devices) {
            // 0 means no channel: the device names none, or no channel has that name. Devices
            // refer to a channel by name, so they still find it after a deletion has renumbered
            // it. If two channels share the name, the later one wins.
            int channel = 0;
            for (const TLink& link : Links)
                if (!device.Counter.Link.isEmpty() && link.Name == device.Counter.Link)
                    channel = link.Number;
            m_rows.append({device.Number, device.Type, channel,
                           QStringLiteral("С.н.: %1").arg(device.Counter.LinkNumber), device.Description});
        }
        break;
    default:
        for (const TExport& link : Exports)
            m_rows.append({link.Number, link.Description, QStringLiteral("Порт номер %1.").arg(link.Link2)});
        break;
    }
    // Column 0 is the record number. Rows with equal numbers keep the order of their records.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const QVariantList& a, const QVariantList& b) { return a.at(0).toInt() < b.at(0).toInt(); });
    m_fillTime = QDateTime::currentDateTime();
}

QVariant TZRVTablesEditor::Field(int row, int column) const
{
    // Outside the table the result is an invalid QVariant, whose toInt() is 0. Record numbers
    // start at 1, so callers can pass row -1 and treat a number of 0 or less as no record.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(column);
}

QString TZRVTablesEditor::DisplayText(int row, int column) const
{
    const QVariant value = Field(row, column);
    if (!value.isValid())
        return {};
    if (m_folder == kFolderLinks && column == 1)
        return ZRVTypeNameAt(LinkTypes, value.toInt());
    if (m_folder == kFolderDevices && column == 1) {
        // The device type is a code, not a position, so it is searched for; a code that is not in
        // DevTypes is shown as its number.
        for (const TType& type : DevTypes)
            if (type.Code == value.toInt())
                return type.Text;
        return value.toString();
    }
    if (m_folder == kFolderDevices && column == 2) {
        const int channel = value.toInt();
        // The channel number may be 0 or, if Links has shrunk since the last Fill, too large.
        // Otherwise channel 2 shows as "(2)" followed by the description of Links.at(1).
        if (channel <= 0 || channel > Links.size())
            return QStringLiteral("--------");
        return QStringLiteral("(%1)%2").arg(channel).arg(Links.at(channel - 1).Description);
    }
    return value.toString();
}

bool TZRVTablesEditor::CommandsAllowed() const
{
    if (m_busy)
        return false;
    // Without a main window only the table's own read or write blocks commands.
    if (MainFormUI == nullptr)
        return true;
    const TSelectedState& shared = MainFormUI->GetSharedState();
    // An auto-query blocks commands only when it is both running and fast.
    return !MainFormUI->IsOperationRunning() && !(shared.AutoQueryRunning && shared.AutoQueryFast);
}

int TZRVTablesEditor::Execute(int command, int currentRow)
{
    if (!CommandsAllowed() || !m_layout->Commands.contains(command))
        return currentRow;
    int current = currentRow;
    switch (command) {
    case ZRVCommand::Add:
        if (m_folder == kFolderLinks)
            return newChannel();
        // newDevice fills the rows before it returns, so rowOf already finds the new number.
        current = rowOf(newDevice());
        break;
    case ZRVCommand::Delete:
        deleteRow(currentRow);
        // deleteRow has filled the rows again, so their count is the new one. Deleting row 2 of 3
        // gives min(2, 1) = 1, the new last row; deleting the only row gives -1.
        current = qMin(currentRow, int(m_rows.size()) - 1);
        break;
    case ZRVCommand::Properties:
        properties(currentRow);
        break;
    case ZRVCommand::Setup:
        setup(currentRow);
        break;
    default:
        break;
    }
    // Rows are copies, so they are filled again to show what the command or a window it opened
    // changed in the records.
    Fill();
    return current;
}

void TZRVTablesEditor::OpenRow(int row)
{
    // This way in bypasses Execute, so it has to ask CommandsAllowed itself.
    if (m_folder == kFolderExports && CommandsAllowed())
        setup(row);
}

int TZRVTablesEditor::rowOf(int number) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).at(0).toInt() == number)
            return row;
    return -1;
}

QString TZRVTablesEditor::newId(int number, int folder) const
{
    // The path is joined to the id as it is, so it must end with a separator.
    const QString localFolder = GetLocalControllerPath(folder);
    const auto used = [&](const QString& id) {
        const bool inArray = folder == kFolderLinks ? hasId(Links, id) : hasId(Devices, id);
        return inArray || QFile::exists(localFolder + id + QStringLiteral(".ini"));
    };
    QString id = QString::number(number);
    // Two records made within one second get successive stamps.
    for (QDateTime stamp = m_clock(); used(id); stamp = stamp.addSecs(1))
        id = stamp.toString(QStringLiteral("yyMMddHHmmss")) + QString::number(number);
    return id;
}

int TZRVTablesEditor::newChannel()
{
    TLink link;
    // The count plus one continues the numbering without a gap. The number is needed before the
    // name, since newId builds the id from it.
    link.Number = int(Links.size()) + 1;
    link.Name = newId(link.Number, kFolderLinks);
    link.FileName = link.Name + QStringLiteral(".ini");
    link.Type = 1;
    link.State = QStringLiteral("Enabled");
    link.Group = 0;
    link.Timeout = 1000;
    link.BufferSize = 1024;
    link.Port = 1234;
    link.HW = 0;
    link.FlowControl = QStringLiteral("none");
    link.Parity = QStringLiteral("none");
    link.Speed = QStringLiteral("9600");
    link.StopBits = QStringLiteral("1");
    link.DataBits = 8;
    Links.append(link);
    m_modified = true;
    Fill();
    const int row = rowOf(link.Number);
    // Sent once the record is in Links, with its index from 0: channel 4 goes out as 3. Without an
    // opener the channel simply keeps the values above.
    if (m_openers.Settings)
        m_openers.Settings({m_folder, ZRVKind::TcpServer, link.Number - 1, true, -1});
    return row;
}

int TZRVTablesEditor::newDevice()
{
    TDevice device;
    device.Number = int(Devices.size()) + 1;
    device.Name = newId(device.Number, kFolderDevices);
    device.FileName = device.Name + QStringLiteral(".ini");
    device.Type = kDeviceMeterFirst;
    device.State = QStringLiteral("Enabled");
    device.Version = QStringLiteral("1.0.0.0");
    device.Counter.LinkNumber = 0;
    device.Counter.UserName = QStringLiteral("1");
    device.Counter.Password = ProgramSettings.NewDevicePassword;
    device.Counter.A = 1000;
    device.Counter.Ktt = 1;
    device.Counter.Ktn = 1;
    device.Counter.Ks = 1;
    Devices.append(device);
    m_modified = true;
    Fill();
    // Returns the number, not the row, and opens no settings, unlike newChannel.
    return device.Number;
}

void TZRVTablesEditor::deleteRow(int row)
{
    const int number = Field(row, 0).toInt();
    if (number <= 0)
        return;
    if (m_folder == kFolderLinks) {
        if (number > Links.size())
            return;
        // Converters name their channels by number: deleting one would move
        // every later channel under them.
        for (const TExport& link : Exports)
            if (link.Type == 3 && (link.Link1 >= number || link.Link2 >= number))
                throw EVX730Excetion(
                    QStringLiteral("Удаление невозможно: канал используется конвертером интерфейсов \"%1\".")
                        .arg(link.Description));
        // Reached only after the converter check, which raises before anything has changed. With a
        // converter on channels 1 and 3, deleting channel 2 is refused because 3 >= 2, while
        // channel 4 can go.
        removeRecord(Links, number - 1);
    } else if (m_folder == kFolderDevices) {
        if (number > Devices.size())
            return;
        removeRecord(Devices, number - 1);
    } else {
        return;
    }
    m_modified = true;
    Fill();
}

void TZRVTablesEditor::properties(int row)
{
    // A missing row gives number 0 and so index -1, which ends the call.
    const int index = Field(row, 0).toInt() - 1;
    if (index < 0)
        return;
    int kind = 0;
    if (m_folder == kFolderLinks && index < Links.size())
        kind = ZRVChannelKind(Field(row, 1).toInt() + 1);
    else if (m_folder == kFolderDevices && index < Devices.size())
        kind = ZRVDeviceKind(Field(row, 1).toInt());
    // Kind 0 means there is no settings window for this type, or the index lies past the end of
    // the records; nothing opens then.
    if (kind != 0 && m_openers.Settings)
        m_openers.Settings({m_folder, kind, index, false, -1});
}

void TZRVTablesEditor::setup(int row)
{
    const int number = Field(row, 0).toInt();
    if (number <= 0)
        return;
    if (m_folder == kFolderExports) {
        if (m_openers.Converter)
            m_openers.Converter(number);
        return;
    }
    if (m_folder != kFolderDevices || number > Devices.size())
        return;
    // The first channel counts too: device mode is any channel index from 0.
    const int channel = Field(row, 2).toInt();
    // A device without a channel has 0 here and nothing to set up.
    if (channel <= 0 || channel > Links.size())
        return;
    // The window kind comes from the channel's type, not the device's. The request carries both
    // indexes from 0: device 3 on channel 1 gives 2 and 0.
    const int kind = ZRVChannelKind(Links.at(channel - 1).Type);
    if (kind != 0 && m_openers.Settings)
        m_openers.Settings({m_folder, kind, number - 1, false, channel - 1});
}
