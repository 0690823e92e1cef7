#pragma once

#include "ZRVRows.h"

// Editor kinds of the channel and device settings.
namespace ZRVKind {
constexpr int TcpServer = 0x210001;
constexpr int TcpClient = 0x210003;
constexpr int SerialPort = 0x210005;
constexpr int OtherDevice = 0x210007;
constexpr int FirstDevice = 0x210008;  // device type 2; types up to 8 follow in order
constexpr int MeterDevice = 0x210009;  // device type 3
} // namespace ZRVKind

// The editor kind of a channel type (1 to 3); 0 for any other type.
int ZRVChannelKind(int channelType);
// The editor kind of a device type.
int ZRVDeviceKind(int deviceType);

// What the tables window hands to the settings.
struct TZRVSettingsRequest
{
    int Folder = 0;  // the tables window's folder
    int Kind = 0;
    int RecordIndex = -1;
    bool NewRecord = false;
    // The channel of the device at RecordIndex whose own channel parameters
    // are edited; -1 when a channel or a device itself is edited.
    int ChannelIndex = -1;
};

// The logic of the channel and device settings window: one channel, the own
// channel parameters of one device (device mode), or one meter device. The
// records are found again by their ids when stored or cancelled, so that a
// table changed meanwhile never receives the values of another record.
class TZRVSettingsEditor
{
public:
    // Takes the ids of the records the request names. Raises EVX730Excetion
    // when an index is outside its array.
    explicit TZRVSettingsEditor(const TZRVSettingsRequest& request);

    const TZRVSettingsRequest& Request() const { return m_request; }
    int Kind() const { return m_kind; }
    bool DeviceMode() const { return m_request.ChannelIndex >= 0; }
    bool ChannelSettings() const;
    // "Настройки каналов связи" or "Настройки устройств".
    QString Caption() const;

    // The category row first, then the rows of the kind's layout.
    const TZRVRows& Rows() const { return m_rows; }
    // Takes a new text of a row. A new "Канал" switches the rows to the
    // layout of that channel type with its defaults (normal mode only).
    // False for a read-only row or one that does not exist.
    bool SetValue(int row, const QString& text);

    // Stores every row into the record ("ОК"). Every number is checked
    // first: a bad one raises EConvertError and nothing is stored. Raises
    // EVX730Excetion when the record is no longer in its array.
    void Store();
    // "Отмена", Esc or the close box: removes the new channel the window was
    // opened for (when still there); true when it did. Nothing after Store.
    bool Cancel();
    bool Stored() const { return m_stored; }

private:
    void buildRows(int kind);
    void fillChannel(const TLink& link);
    void fillMeter(const TDevice& device);
    void setDefaults(int kind);
    QString value(const QString& caption) const;
    const TZRVRow& row(const QString& caption) const;
    int branchType() const;
    void storeChannel(TLink& link, int type) const;
    void storeOwnChannel(TDevice& device, const TLink& channel, int type) const;
    void storeMeter(TDevice& device) const;
    [[noreturn]] void recordGone() const;

    TZRVSettingsRequest m_request;
    int m_kind;
    QString m_recordId;   // the channel, or the device
    QString m_channelId;  // the device's channel in device mode
    TZRVRows m_rows;
    bool m_stored = false;
    bool m_cancelled = false;
};
