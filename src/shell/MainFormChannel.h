#pragma once

#include "Global.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TControllerList;
class TMainFormServices;
class TSerialRawChannel;
class TTcpRawChannel;
class TV730PropertyList;
class QWidget;

// What channel management needs of the main window beyond its services: the
// two channel panes, the menu items that follow local mode, the child
// windows, the caption and the main log.
class IMainFormChannelView
{
public:
    virtual ~IMainFormChannelView() = default;

    virtual void SetChannelParam(const QString& text) = 0;  // spChannelParam
    virtual void SetChannelState(const QString& text) = 0;  // spChannelState
    // Local mode disables "Считать с контроллера в файл", "Записать на
    // контроллер из файла" and "Список процессов" and enables "Сохранить
    // как..." and "Записать на контроллер"; a channel does the opposite.
    virtual void SetLocalMenu(bool local) = 0;
    // "Положить трубку" serves the modem line alone.
    virtual void SetModemMenu(bool modemLine) = 0;
    virtual void CloseChildWindows() = 0;
    virtual void UpdateCaption() = 0;
    // A line of the main log file.
    virtual void LogMain(const QString& text) = 0;
    virtual QWidget* Owner() = 0;
};

// The FTP client's state as the channel state pane shows it; the FTP link's
// client reports it.
enum class TFtpChannelState
{
    None,        // no FTP client
    Failed,      // "Ошибка соединения "
    Connecting,  // "Подключение "
    NotConnected,// "Нет соединения "
    Connected,   // "Соединение установлено "
};

// The main window's channel to the controller and its connection settings:
// opening and closing the serial port or the TCP socket, the channel state
// texts, the FTP connection record, a registry entry's settings taken over
// and stored back, the port settings, switching controllers and editing local
// configuration files. The serial port and the socket are owned here and
// attached to the services while open.
class TMainFormChannel
{
public:
    static constexpr int kTcpConnectMs = 10000;

    TMainFormChannel(TMainFormServices& services, IMainFormChannelView& view);
    ~TMainFormChannel();
    TMainFormChannel(const TMainFormChannel&) = delete;
    TMainFormChannel& operator=(const TMainFormChannel&) = delete;

    // The registry whose current entry the settings come from (not owned).
    void SetRegistry(TControllerList* registry) { m_registry = registry; }
    TControllerList* Registry() const { return m_registry; }

    // The facade's choice of its link (not set: nothing to choose).
    std::function<void()> SelectLink;
    // The FTP link client's state (not set: no FTP client).
    std::function<TFtpChannelState()> FtpState;
    // The current controller settings dialog on the clone; true on OK.
    std::function<bool(TV730PropertyList& properties)> ControllerSettingsDialog;
    // How long the TCP open waits for the connection.
    int TcpConnectMs = kTcpConnectMs;

    // The channel of the access interface; false when the serial port could
    // not be opened (after the error box). A TCP connection that does not come
    // up in time still gives true, with ChannelOpen false.
    bool OpenChannel();
    void CloseChannel();
    // The timer's refresh of the state pane.
    void UpdateChannelState();
    // Every text the state pane may show.
    static const QStringList& ChannelStateTexts();
    // The parameter text of the serial port: "COM1:9600,8,E,2".
    static QString SerialParamText(const QString& port, int speed, int dataBits, int parity, int stopBits);

    // The access interface is the modem: only then is there a line to hang
    // up; on any other channel AT text would go into the Modbus stream.
    bool ModemLine() const;
    // The main window's hang-up command: hangs the modem line up, and does
    // nothing on any other interface.
    void HangUpCommand();

    TFTPConnection FTPConnection() const;
    int FtpPort() const { return m_ftpPort; }

    void ApplyRegistryEntry(const TV730PropertyList& properties);
    void StoreIntoRegistryEntry(TV730PropertyList& properties) const;
    // The entry chosen when the program starts, from [CfgRegistry] CurrGUID
    // or the settings file's connection.
    void ChooseStartEntry(const QString& savedId);
    // A configuration was downloaded: the current entry takes the
    // descriptor's hardware class.
    void CheckHardwareClass(int hardwareClass);
    void SaveRegistry();

    // The registry's current entry becomes the connection (the registry
    // window's choice).
    void SwitchToCurrentEntry();
    // The mass update's choice: false (nothing changes) when the id names no
    // controller.
    bool SelectControllerById(const QString& id);
    // "Настройка порта"; false when the dialog was cancelled.
    bool PortSettings();

    // Forgets what was read from the previous controller and closes the
    // channel and the child windows.
    void LeaveController();

    // Local configuration files: a new one made from its template.
    static void CreateLocalConfig(const QString& path);
    // Checks the file first (see CheckConfigArchive): a file that fails
    // raises and leaves the mode, the file and the panes as they were.
    void OpenLocalConfig(const QString& path);
    // The menu commands "Создать", "Открыть" and "Сохранить как...": their
    // failures are shown with their context; only "Сохранить как..." without a
    // local file raises.
    void CreateLocalConfigCommand();
    void OpenLocalConfigCommand();
    void SaveLocalConfigAsCommand();

private:
    void takeOverCurrentEntry();
    bool openSerial(const TCommSettings& settings, const QString& portName);
    bool openTcp();

    TMainFormServices& m_services;
    IMainFormChannelView& m_view;
    TControllerList* m_registry = nullptr;
    std::unique_ptr<TSerialRawChannel> m_serial;
    std::unique_ptr<TTcpRawChannel> m_tcp;
    QString m_ftpHost;
    int m_ftpPort = 21;
};
