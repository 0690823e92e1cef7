/*
 * Edits the settings of a channel, a device's own channel parameters or a meter as a list of
 * captioned rows. The constructor checks the requested indexes, remembers the record ids, builds
 * the rows for the kind and fills them from the global Links or Devices array. SetValue changes
 * only the rows, and picking another channel type rebuilds them. Store finds the record again by
 * id, writes the rows into a copy and puts the copy back once the conversions have succeeded.
 * Cancel may remove a newly added channel, but not after a successful Store.
 */
#include "ZRVSettingsEditor.h"

#include "FloatFormat.h"
#include "V730Exception.h"

namespace {

// The captions double as keys: rows are filled, given their pick items and read back by comparing
// these texts. A row whose caption differs from its constant would be skipped when filling and
// read as empty when storing.
const QString kChannel = QStringLiteral("Канал");
const QString kState = QStringLiteral("Состояние");
const QString kGroup = QStringLiteral("Группа");
const QString kPort = QStringLiteral("Порт");
const QString kIP = QStringLiteral("IP");
const QString kBufferSize = QStringLiteral("Размер пакета");
const QString kTimeout = QStringLiteral("Таймаут");
const QString kComment = QStringLiteral("Комментарий");
const QString kSerialPort = QStringLiteral("Последовательный порт");
const QString kSpeed = QStringLiteral("Скорость");
const QString kParity = QStringLiteral("Контроль четности");
const QString kFlowControl = QStringLiteral("Управление потоком");
const QString kDataBits = QStringLiteral("Бит данных");
const QString kStopBits = QStringLiteral("Стоп бит");
const QString kDevice = QStringLiteral("Устройство");
const QString kLinkNumber = QStringLiteral("Сетевой номер");
const QString kUserName = QStringLiteral("Логин");
const QString kPassword = QStringLiteral("Пароль");
const QString kA = QStringLiteral("Постоянная счетчика");
const QString kKtt = QStringLiteral("Коэффициент трансформации по току");
const QString kKtn = QStringLiteral("Коэффициент трансформации по напряж.");
const QString kKs = QStringLiteral("Коэффициент счетчика");

// One set of rows for an editor kind. The letters of Normal and DeviceMode pair with Captions by
// position, so adding a row means changing all three together, or the letters after it describe
// the wrong captions.
struct TLayout
{
    int Kind;
    const char* Normal;
    const char* DeviceMode;
    QStringList Captions;
};

const QList<TLayout>& layouts()
{
    // In device mode the channel, state, serial port and comment rows have upper-case letters,
    // since they belong to the shared channel; storeOwnChannel does not write them. The device row
    // of a meter is read-only in both texts.
    static const QList<TLayout> all {
        {ZRVKind::TcpServer, "eesssss", "EEssssS", {kChannel, kState, kGroup, kPort, kBufferSize, kTimeout, kComment}},
        {ZRVKind::TcpClient,
         "essessss",
         "EssEsssS",
         {kChannel, kPort, kIP, kState, kGroup, kBufferSize, kTimeout, kComment}},
        {ZRVKind::SerialPort,
         "eeesssseeeee",
         "EEEsssSeeeee",
         {kChannel, kSerialPort, kState, kGroup, kBufferSize, kTimeout, kComment, kSpeed, kParity, kFlowControl,
          kDataBits, kStopBits}},
        {ZRVKind::MeterDevice,
         "Eessssssss",
         "Eessssssss",
         {kDevice, kState, kLinkNumber, kUserName, kPassword, kA, kKtt, kKtn, kKs, kComment}},
    };
    return all;
}

bool isChannelKind(int kind)
{
    return kind == ZRVKind::TcpServer || kind == ZRVKind::TcpClient || kind == ZRVKind::SerialPort;
}

// Reverses ZRVChannelKind for the three channel kinds. Any kind other than the two TCP ones gives
// 3, so the result means something only for a channel kind.
int channelTypeOfKind(int kind)
{
    switch (kind) {
    case ZRVKind::TcpServer:
        return 1;
    case ZRVKind::TcpClient:
        return 2;
    default:
        return 3;
    }
}

QString categoryCaption(const QString& description)
{
    return QStringLiteral("НАСТРОЙКИ \"%1\"").arg(description);
}

// Takes the number counted from 1, so callers pass the array index plus one.
[[noreturn]] void noRecord(int number)
{
    throw EVX730Excetion(QStringLiteral("Запись номер %1 не найдена в таблице.").arg(number));
}

} // namespace

int ZRVChannelKind(int channelType)
{
    switch (channelType) {
    case 1:
        return ZRVKind::TcpServer;
    case 2:
        return ZRVKind::TcpClient;
    case 3:
        return ZRVKind::SerialPort;
    default:
        return 0;
    }
}

int ZRVDeviceKind(int deviceType)
{
    // The kinds run in step with the device types from FirstDevice on. Type 3 gives 0x210008 + 3 -
    // 2 = 0x210009, which is MeterDevice.
    if (deviceType >= kDeviceV730Inputs && deviceType <= kDeviceMeterLast)
        return ZRVKind::FirstDevice + deviceType - kDeviceV730Inputs;
    return ZRVKind::OtherDevice;
}

TZRVSettingsEditor::TZRVSettingsEditor(const TZRVSettingsRequest& request)
    : m_request(request), m_kind(request.Kind)
{
    // For a channel on its own RecordIndex points into Links; in the other two cases it points
    // into Devices.
    if (ChannelSettings() && !DeviceMode()) {
        if (request.RecordIndex < 0 || request.RecordIndex >= Links.size())
            noRecord(request.RecordIndex + 1);
        m_recordId = Links.at(request.RecordIndex).Name;
        buildRows(m_kind);
        fillChannel(Links.at(request.RecordIndex));
        return;
    }
    if (request.RecordIndex < 0 || request.RecordIndex >= Devices.size())
        noRecord(request.RecordIndex + 1);
    m_recordId = Devices.at(request.RecordIndex).Name;
    if (DeviceMode()) {
        // Only the upper bound needs a check, because device mode already means that ChannelIndex
        // is not negative.
        if (request.ChannelIndex >= Links.size())
            noRecord(request.ChannelIndex + 1);
        m_channelId = Links.at(request.ChannelIndex).Name;
        buildRows(m_kind);
        fillChannel(Links.at(request.ChannelIndex));
        return;
    }
    buildRows(m_kind);
    fillMeter(Devices.at(request.RecordIndex));
}

bool TZRVSettingsEditor::ChannelSettings() const
{
    return isChannelKind(m_kind);
}

QString TZRVSettingsEditor::Caption() const
{
    return ChannelSettings() ? QStringLiteral("Настройки каналов связи") : QStringLiteral("Настройки устройств");
}

// Replaces all rows with the category row and the layout of the kind, with empty values. The
// caller has to fill them afterwards. A kind without a layout keeps just the category row.
void TZRVSettingsEditor::buildRows(int kind)
{
    // Rebuilding after a change of type keeps the heading. On the first build it is empty until
    // fillChannel or fillMeter sets it.
    const QString category = m_rows.isEmpty() ? QString() : m_rows.first().Caption;
    m_rows = {TZRVRow {category, TZRVRowKind::Category, true, {}, {}}};
    for (const TLayout& layout : layouts()) {
        if (layout.Kind != kind)
            continue;
        m_rows += ZRVLayoutRows(QString::fromLatin1(DeviceMode() ? layout.DeviceMode : layout.Normal),
                                layout.Captions);
    }
    // Read-only pick rows get their items too, though the grid opens no editor for them.
    for (TZRVRow& row : m_rows) {
        if (row.Caption == kChannel)
            row.Items = ZRVTypeNames(LinkTypes);
        else if (row.Caption == kState)
            row.Items = ZRVStates();
        else if (row.Caption == kSerialPort)
            row.Items = ZRVTypeNames(HWTypes);
        else if (row.Caption == kSpeed)
            row.Items = ZRVSpeeds();
        else if (row.Caption == kParity)
            row.Items = ZRVParities();
        else if (row.Caption == kFlowControl)
            row.Items = ZRVFlowControls();
        else if (row.Caption == kDataBits)
            row.Items = ZRVDataBits();
        else if (row.Caption == kStopBits)
            row.Items = ZRVStopBits();
        else if (row.Caption == kDevice)
            row.Items = ZRVTypeNames(DevTypes);
    }
    m_kind = kind;
}

void TZRVSettingsEditor::fillChannel(const TLink& link)
{
    m_rows.first().Caption = categoryCaption(link.Description);
    // A stored value that no pick list holds is shown as it stands, so that
    // storing keeps it unless another one is picked.
    const std::pair<const QString*, QString> values[] = {
        {&kChannel, ZRVTypeNameAt(LinkTypes, channelTypeOfKind(m_kind) - 1)},
        {&kState, link.State},
        {&kGroup, QString::number(link.Group)},
        {&kPort, QString::number(link.Port)},
        {&kIP, link.IP},
        {&kBufferSize, QString::number(link.BufferSize)},
        {&kTimeout, QString::number(link.Timeout)},
        {&kComment, link.Description},
        {&kSerialPort, ZRVTypeNameAt(HWTypes, link.HW)},
        {&kSpeed, link.Speed},
        {&kParity, link.Parity},
        {&kFlowControl, link.FlowControl},
        {&kDataBits, QString::number(link.DataBits)},
        {&kStopBits, link.StopBits},
    };
    for (const auto& [caption, text] : values) {
        const int index = ZRVRowIndex(m_rows, *caption);
        if (index >= 0)
            m_rows[index].Value = text;
    }
}

void TZRVSettingsEditor::fillMeter(const TDevice& device)
{
    m_rows.first().Caption = categoryCaption(device.Description);
    // The type is searched by its code, not its position. The warning text stays when no code
    // matches, and cannot reach the record because the device row is read-only and storeMeter does
    // not write it.
    QString typeName = QStringLiteral("Внимание!!! Не найден тип устройства!");
    for (const TType& type : DevTypes)
        if (type.Code == device.Type) {
            typeName = type.Text;
            break;
        }
    const TCounter& meter = device.Counter;
    const std::pair<const QString*, QString> values[] = {
        {&kDevice, typeName},
        {&kState, device.State},
        {&kLinkNumber, QString::number(meter.LinkNumber)},
        {&kUserName, meter.UserName},
        {&kPassword, meter.Password},
        {&kA, FloatToDisplayText(meter.A)},
        {&kKtt, FloatToDisplayText(meter.Ktt)},
        {&kKtn, FloatToDisplayText(meter.Ktn)},
        {&kKs, FloatToDisplayText(meter.Ks)},
        {&kComment, device.Description},
    };
    for (const auto& [caption, text] : values) {
        const int index = ZRVRowIndex(m_rows, *caption);
        if (index >= 0)
            m_rows[index].Value = text;
    }
}

// Runs after buildRows has emptied the values on a change of channel type. Rows not named here,
// such as the comment or the speed, stay empty.
void TZRVSettingsEditor::setDefaults(int kind)
{
    const std::pair<const QString*, QString> defaults[] = {
        {&kState, QStringLiteral("Enabled")},
        {&kGroup, QStringLiteral("0")},
        {&kBufferSize, QStringLiteral("1024")},
        {&kTimeout, QStringLiteral("1000")},
        {&kPort, kind == ZRVKind::SerialPort ? QString() : QStringLiteral("1234")},
        {&kSerialPort, ZRVTypeNameAt(HWTypes, 0)},
    };
    for (const auto& [caption, text] : defaults) {
        const int index = ZRVRowIndex(m_rows, *caption);
        if (index >= 0)
            m_rows[index].Value = text;
    }
}

bool TZRVSettingsEditor::SetValue(int index, const QString& text)
{
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).ReadOnly ||
        m_rows.at(index).Kind == TZRVRowKind::Category)
        return false;
    // Any row but the channel type just takes the text, without checking it; numbers are checked
    // in Store. Setting the same channel type again also ends here, so it does not wipe the other
    // rows.
    if (m_rows.at(index).Caption != kChannel || !ChannelSettings() || text == m_rows.at(index).Value) {
        m_rows[index].Value = text;
        return true;
    }
    // A name missing from LinkTypes gives position -1, hence type 0 and kind 0, and the rows stay
    // as they were. The first entry gives position 0 and type 1, a TCP server.
    const int position = int(ZRVTypeNames(LinkTypes).indexOf(text));
    const int kind = ZRVChannelKind(position + 1);
    if (kind == 0)
        return false;
    buildRows(kind);
    // The rows have just been replaced, so the channel row is looked up again instead of trusting
    // the old index.
    m_rows[ZRVRowIndex(m_rows, kChannel)].Value = text;
    setDefaults(kind);
    return true;
}

QString TZRVSettingsEditor::value(const QString& caption) const
{
    return row(caption).Value;
}

// The reference points into m_rows and is good only until the rows are rebuilt.
const TZRVRow& TZRVSettingsEditor::row(const QString& caption) const
{
    // Every branch reads only rows of its own layout; a missing row reads empty.
    static const TZRVRow none;
    const int index = ZRVRowIndex(m_rows, caption);
    return index >= 0 ? m_rows.at(index) : none;
}

// Takes the type from the name shown in the channel row. When that is empty or is not among the
// first three LinkTypes entries, the type follows from the editor kind.
int TZRVSettingsEditor::branchType() const
{
    const QString chosen = value(kChannel);
    for (int type = 1; type <= 3; ++type)
        if (!chosen.isEmpty() && chosen == ZRVTypeNameAt(LinkTypes, type - 1))
            return type;
    return channelTypeOfKind(m_kind);
}

void TZRVSettingsEditor::Store()
{
    if (ChannelSettings()) {
        const int type = branchType();
        if (DeviceMode()) {
            const int device = ZRVDeviceIndex(m_recordId);
            const int channel = ZRVLinkIndex(m_channelId);
            if (device < 0 || channel < 0)
                recordGone();
            // The work is done on a copy, so a conversion that throws halfway leaves the array
            // element untouched.
            TDevice changed = Devices.at(device);
            storeOwnChannel(changed, Links.at(channel), type);
            Devices[device] = changed;
        } else {
            const int channel = ZRVLinkIndex(m_recordId);
            if (channel < 0)
                recordGone();
            TLink changed = Links.at(channel);
            storeChannel(changed, type);
            Links[channel] = changed;
        }
    } else if (m_kind == ZRVKind::MeterDevice) {
        const int device = ZRVDeviceIndex(m_recordId);
        if (device < 0)
            recordGone();
        TDevice changed = Devices.at(device);
        storeMeter(changed);
        Devices[device] = changed;
    }
    // Reached only when nothing was thrown. After a failed Store the flag stays false, so the user
    // can correct the row and store again, or cancel and have a new channel removed.
    m_stored = true;
}

// Writes the common fields and then those of the given type. Fields of the other types keep their
// old values: a TCP client turned into a serial port still has its IP and port in the record.
void TZRVSettingsEditor::storeChannel(TLink& link, int type) const
{
    // Each conversion raises before the record in the array is replaced.
    link.Type = type;
    link.State = value(kState);
    link.Group = ZRVWholeNumber(row(kGroup));
    link.BufferSize = ZRVWholeNumber(row(kBufferSize));
    link.Timeout = ZRVWholeNumber(row(kTimeout));
    link.Description = value(kComment);
    if (type == 1 || type == 2)
        link.Port = ZRVWholeNumber(row(kPort));
    if (type == 2)
        link.IP = value(kIP);
    if (type == 3) {
        // HW is the position of the name in HWTypes. A name not in the list gives -1, which is
        // raised to 0, the first entry.
        link.HW = qMax(0, int(ZRVTypeNames(HWTypes).indexOf(value(kSerialPort))));
        link.Speed = value(kSpeed);
        link.Parity = value(kParity);
        link.FlowControl = value(kFlowControl);
        link.DataBits = ZRVWholeNumber(row(kDataBits));
        link.StopBits = value(kStopBits);
    }
}

// Writes the parameters into the device's own port driver and leaves the shared channel as it is;
// the channel is passed in only for its id.
void TZRVSettingsEditor::storeOwnChannel(TDevice& device, const TLink& channel, int type) const
{
    TCounter& meter = device.Counter;
    TPortDriver& own = meter.PortDriver;
    own.Group = ZRVWholeNumber(row(kGroup));
    own.BufferSize = ZRVWholeNumber(row(kBufferSize));
    own.Timeout = ZRVWholeNumber(row(kTimeout));
    if (type == 1 || type == 2)
        own.Port = ZRVWholeNumber(row(kPort));
    if (type == 2)
        own.IP = value(kIP);
    if (type == 3) {
        own.Speed = value(kSpeed);
        own.Parity = value(kParity);
        own.FlowControl = value(kFlowControl);
        own.DataBits = ZRVWholeNumber(row(kDataBits));
        own.StopBits = value(kStopBits);
    }
    // Marks the device as having its own parameters and ties it to the channel by id, not by
    // position, which changes when channels are removed.
    meter.HasOwnPortDriver = true;
    meter.Link = channel.Name;
}

// Text fields are set between the conversions, so a later bad number leaves the device half
// changed. That is harmless only because Store passes a copy.
void TZRVSettingsEditor::storeMeter(TDevice& device) const
{
    TCounter& meter = device.Counter;
    device.State = value(kState);
    meter.LinkNumber = ZRVWholeNumber(row(kLinkNumber));
    meter.UserName = value(kUserName);
    meter.Password = value(kPassword);
    meter.A = ZRVNumber(row(kA));
    meter.Ktt = ZRVNumber(row(kKtt));
    meter.Ktn = ZRVNumber(row(kKtn));
    meter.Ks = ZRVNumber(row(kKs));
    device.Description = value(kComment);
}

bool TZRVSettingsEditor::Cancel()
{
    // Only a new channel opened for itself is removed. Existing channels, meters and device mode
    // leave the tables alone, and a second call does nothing.
    if (m_stored || m_cancelled || !m_request.NewRecord || !ChannelSettings() || DeviceMode())
        return false;
    const int channel = ZRVLinkIndex(m_recordId);
    if (channel < 0)
        return false;
    Links.removeAt(channel);
    // Number is the position counted from 1, so the channels behind the gap move up. Removing
    // index 1 of four gives the last two the numbers 2 and 3.
    for (int i = channel; i < Links.size(); ++i)
        Links[i].Number = i + 1;
    m_cancelled = true;
    return true;
}

void TZRVSettingsEditor::recordGone() const
{
    throw EVX730Excetion(
        QStringLiteral("Запись \"%1\" удалена из таблицы, изменения не сохранены.").arg(m_recordId));
}
