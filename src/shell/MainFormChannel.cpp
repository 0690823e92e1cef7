/*
 * Connects the program to one controller over a serial port, a modem line or TCP, and keeps the
 * shared settings, the registry entry and the window's panes in step with that connection. A
 * switch of controller runs in a fixed order: drop what belonged to the old one, copy the chosen
 * entry's properties into the services' settings, then open the channel, which reads those
 * settings. The serial port and the socket are owned here and lent to the services, so they are
 * detached before they are closed or replaced. Local configuration mode stands in for a channel:
 * it closes the current one and has the link chosen again for a file. A periodic state refresh
 * later corrects the open flag for TCP connections that come up late or drop.
 */
#include "MainFormChannel.h"

#include "ConfigArchive.h"
#include "ControllerConfigRecords.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "LocalLink.h"
#include "MainFormServices.h"
#include "MessageBoxes.h"
#include "ProfileIniFile.h"
#include "ProgramSettings.h"
#include "SerialRawChannel.h"
#include "TcpRawChannel.h"
#include "V730Archives.h"
#include "V730CfgRegistry.h"
#include "V730ChanelsObject.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730ScalarProperties.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Values of AccessInterface: they select the branch in OpenChannel and which timeout and block
// size keys a registry entry uses.
constexpr quint8 kSerial = 0;
constexpr quint8 kModem = 1;
constexpr quint8 kTcp = 2;
// Values of AccessProtocol. They matter for the channel texts only when the interface is TCP.
constexpr quint8 kRtu = 0;
constexpr quint8 kFtp = 2;

// ChooseStartEntry does not accept this address as proof that an entry matches the settings.
const QString kLoopbackIp = QStringLiteral("127.0.0.1");

// The texts of the channel state pane.
const QString kLocalState = QStringLiteral("Локально");
const QString kPortOpen = QStringLiteral("Открыт");
const QString kPortClosed = QStringLiteral("Закрыт");
const QString kTcpConnected = QStringLiteral("Подключено");
const QString kTcpConnecting = QStringLiteral("Подключение...");
const QString kTcpDisconnected = QStringLiteral("Отключено");
// By TFtpChannelState.
const QString kFtpStates[] = {QString(), QStringLiteral("Ошибка соединения "), QStringLiteral("Подключение "),
                              QStringLiteral("Нет соединения "), QStringLiteral("Соединение установлено ")};

// Label and pattern alternate, separated by bars, which gives three choices in the file dialog.
const QString kFilter = QStringLiteral("Файл конфигурации VX730(*.vx730cfg)|*.vx730cfg|"
                                       "Файл конфигурации ZRV(*.zrvcfg)|*.zrvcfg|Все файлы(*.*)|*.*");

// An invalid QVariant stands for a missing property, which lets the numeric readers below fall
// back to their default.
QVariant valueOf(const TV730PropertyList& list, const QString& name)
{
    const TV730CustomProperty* property = list.Find(name);
    return property ? property->GetValue() : QVariant();
}

// The default is used both for a missing key and for a property that holds an invalid value.
int intOf(const TV730PropertyList& list, const QString& name, int defaultValue)
{
    const QVariant value = valueOf(list, name);
    return value.isValid() ? VarToInt(value) : defaultValue;
}

double floatOf(const TV730PropertyList& list, const QString& name, double defaultValue)
{
    const QVariant value = valueOf(list, name);
    return value.isValid() ? VarToDouble(value) : defaultValue;
}

// Unlike the numeric readers, this takes the display text and falls back only when the property is
// missing. A property that is present but shows an empty text therefore replaces the current
// setting with an empty string.
QString textOf(const TV730PropertyList& list, const QString& name, const QString& defaultValue)
{
    const TV730CustomProperty* property = list.Find(name);
    return property ? property->GetDisplayText() : defaultValue;
}

// A value the property refuses (out of its bounds) leaves what it held.
void setValue(TV730PropertyList& list, const QString& name, const QVariant& value)
{
    if (TV730CustomProperty* property = list.Find(name)) {
        // The exception is caught per value, so one refused value does not stop the caller from
        // storing the rest of the entry.
        try {
            property->SetValue(value);
        } catch (const EVX730Excetion&) {
        }
    }
}

// The port's parameter text writes one and a half stop bits "1,5".
QString stopBitsParam(int code)
{
    return code == 1 ? QStringLiteral("1,5") : StopBitsText(code);
}

// Runs a local file command, showing its failure with the context line.
void runLocalCommand(QWidget* owner, const QString& context, const std::function<void()>& command)
{
    // Only these two exception types become an error box; anything else passes on to the caller.
    // Handlers are tried in order, so the specific type has to stay above the general one.
    try {
        command();
    } catch (EVX730NotConfigArchive& e) {
        // Trying again would not help.
        ShowV730Error(owner, e);
    } catch (EVX730Excetion& e) {
        ShowV730Error(owner, e, context);
    }
}

// The configuration file dialog starting in the program folder; false when
// the user cancels.
bool chooseConfigFile(QWidget* owner, const QString& title, const QString& filter, const QString& defaultExt,
                      bool open, QString& path)
{
    // The caller's path is filled by the dialog; Open tells picking a file to read (true) from
    // naming one to write (false).
    TFileDialogOptions options;
    options.Title = title;
    options.Filter = filter;
    options.InitialFolder = ExeFolder();
    options.DefaultExt = defaultExt;
    options.Open = open;
    return ExecuteFileDialog(owner, options, path);
}

// Creates the folder of the file when it is missing.
void makeFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Creation is attempted only when no such folder exists. An ordinary file bearing the folder's
    // name also fails the isDir test, so it leads to the creation attempt as well.
    if (!QFileInfo(folder).isDir() && !CreateFolderPath(folder))
        throw EVX730Excetion(QStringLiteral("Ошибка создания каталога ") + folder);
}

} // namespace

TMainFormChannel::TMainFormChannel(TMainFormServices& services, IMainFormChannelView& view)
    : m_services(services), m_view(view)
{
    // Until a registry entry is applied, FTP uses the host from the loaded settings.
    m_ftpHost = services.Settings.Net.Host;
    // The callback captures this object, so it must not outlive it; the destructor clears it.
    m_services.FTPConnection = [this] { return FTPConnection(); };
}

TMainFormChannel::~TMainFormChannel()
{
    // The services are only referenced here and go on existing after this object. Both the
    // callback and the attached channel are withdrawn before the members they point to are
    // destroyed.
    m_services.FTPConnection = {};
    m_services.AttachChannel(nullptr);
}

QString TMainFormChannel::SerialParamText(const QString& port, int speed, int dataBits, int parity, int stopBits)
{
    // Without a parity letter its comma goes too: COM1, 9600, 8 data bits and stop code 1 give
    // "COM1:9600,8,1,5", where the last comma belongs to one and a half stop bits.
    const QString letter = ParityLetter(parity);
    return port + u':' + QString::number(speed) + u',' + QString::number(dataBits) + u',' +
           (letter.isEmpty() ? QString() : letter + u',') + stopBitsParam(stopBits);
}

// ---- Open and close -------------------------------------------------------------

bool TMainFormChannel::OpenChannel()
{
    const TMainFormSettings& settings = m_services.Settings;
    // Cleared first, so an early return below leaves the channel marked as not open.
    m_services.ChannelOpen = false;
    m_view.SetChannelState(QString());
    QString param;
    switch (settings.AccessInterface) {
    case kModem: {
        // The modem line runs 8N1 whatever the direct line uses.
        TCommSettings line;
        line.BaudRate = settings.Modem.BaudRate;
        line.DataBits = 8;
        line.Parity = 0;
        line.StopBits = 0;
        // A failed serial open returns before the common tail, so local mode, the chosen link and
        // the parameter pane keep their previous state.
        if (!openSerial(line, settings.Modem.PortName))
            return false;
        param = SerialParamText(settings.Modem.PortName, line.BaudRate, 8, 0, 0);
        break;
    }
    case kSerial:
        if (!openSerial(settings.Comm, settings.Comm.Port))
            return false;
        param = SerialParamText(settings.Comm.Port, settings.Comm.BaudRate, settings.Comm.DataBits,
                                settings.Comm.Parity, settings.Comm.StopBits);
        break;
    case kTcp:
        // An FTP entry talks to its FTP server: the Modbus port means nothing
        // to the user there.
        param = settings.AccessProtocol == kFtp
                    ? QStringLiteral("FTP %1 (%2)").arg(settings.Net.Host).arg(m_ftpPort)
                    : QStringLiteral("TCP/IP %1 (%2)").arg(settings.Net.Host).arg(settings.Net.Port);
        // False comes back only while the application is shutting down. A connection that is
        // merely slow or refused still goes on to the common tail.
        if (!openTcp())
            return false;
        break;
    // Other interface values open nothing, yet the tail still runs with an empty parameter text
    // and leaves local mode.
    default:
        break;
    }
    m_view.SetModemMenu(ModemLine());
    m_view.SetChannelParam(param);
    m_view.LogMain(QStringLiteral("Открываем канал - ") + param);
    // The mode and the file name are settled before SelectLink runs, so a choice based on them
    // sees the new state and not the local file just left.
    LocalConfigMode = false;
    m_services.SetLocalConfigFile(QString());
    if (SelectLink)
        SelectLink();
    m_view.SetLocalMenu(false);
    return true;
}

bool TMainFormChannel::openSerial(const TCommSettings& line, const QString& portName)
{
    // The assignment on the next line destroys the previous port object, so the services must let
    // go of it first.
    m_services.AttachChannel(nullptr);
    m_serial = std::make_unique<TSerialRawChannel>();
    bool opened = false;
    try {
        const TProfileIniFile settingsFile(SettingsFileName());
        // The device name is worked out from the port name and the settings file. An exception
        // there or in opening the port ends in the same failure path as a plain false.
        opened = m_serial->Open(SerialDeviceOf(portName, settingsFile), line,
                                [this](const QString& text) { m_view.LogMain(text); });
    } catch (const EVX730Excetion&) {
        opened = false;
    }
    if (!opened) {
        // Nothing is attached at this point, so the failed object can be dropped before the error
        // box is shown.
        m_serial.reset();
        MessageBoxText(m_view.Owner(), QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть СОМ-порт!!!"),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    // Only a port that did open is handed to the services.
    m_services.AttachChannel(m_serial.get());
    m_services.ChannelOpen = m_serial->IsOpen();
    return true;
}

// The socket keeps connecting after the wait; the state timer then tells
// when it came up.
bool TMainFormChannel::openTcp()
{
    // No connection is started, and the attached channel is left alone, once the Qt application is
    // being torn down.
    if (QCoreApplication::closingDown())
        return false;
    m_services.AttachChannel(nullptr);
    // The socket object is created once and reused by later opens, while the serial port gets a
    // new object each time.
    if (!m_tcp)
        m_tcp = std::make_unique<TTcpRawChannel>();
    m_services.AttachChannel(m_tcp.get());
    const TNetConnectData& net = m_services.Settings.Net;
    // The wait is limited to TcpConnectMs, and the callback lets Connect ask whether the program
    // is closing.
    m_tcp->Connect(net.Host, quint16(net.Port), QDeadlineTimer(TcpConnectMs),
                   [this] { return m_services.IsClosing(); });
    // May well be false here; UpdateChannelState raises the flag when the connection comes up
    // later.
    m_services.ChannelOpen = m_tcp->IsOpen();
    return true;
}

void TMainFormChannel::CloseChannel()
{
    if (CurrentConfig != nullptr)
        CurrentConfig->GetArchives().ForgetRecent();
    m_services.ForgetEstablishedLogin();
    // Detached before closing, so the services no longer hold a channel that is being shut. The
    // order also matters for the serial object, which is destroyed just below.
    m_services.AttachChannel(nullptr);
    if (m_serial)
        m_serial->Close();
    m_serial.reset();
    // The socket is closed but kept, ready for the next openTcp.
    if (m_tcp)
        m_tcp->Close();
    m_services.ChannelOpen = false;
    m_view.SetChannelState(QString());
}

const QStringList& TMainFormChannel::ChannelStateTexts()
{
    // Built once, on the first call. The empty text for "no FTP client" is skipped, so the list
    // has six general texts and four FTP ones, ten in all.
    static const QStringList texts = [] {
        QStringList all = {kLocalState, kPortOpen, kPortClosed, kTcpConnected, kTcpConnecting, kTcpDisconnected};
        for (const QString& text : kFtpStates) {
            if (!text.isEmpty())
                all.append(text);
        }
        return all;
    }();
    return texts;
}

void TMainFormChannel::UpdateChannelState()
{
    const TMainFormSettings& settings = m_services.Settings;
    const bool serialOpen = m_serial && m_serial->IsOpen();
    const QString serialText = serialOpen ? kPortOpen : kPortClosed;
    // Local mode is tested first because the settings still name the interface of the last
    // controller while a file is being edited.
    if (LocalConfigMode) {
        m_view.SetChannelState(kLocalState);
    } else if (settings.AccessInterface == kSerial || settings.AccessInterface == kModem) {
        m_view.SetChannelState(serialText);
    } else if (settings.AccessInterface != kTcp) {
        m_view.SetChannelState(QString());
    } else if (settings.AccessProtocol == kRtu) {
        m_view.SetChannelState(serialText);
    } else if (settings.AccessProtocol == kFtp) {
        // Without a callback the state is None, whose text is empty, so the pane goes blank.
        const TFtpChannelState state = FtpState ? FtpState() : TFtpChannelState::None;
        // The enum value is the index, so the order of kFtpStates must follow TFtpChannelState,
        // and a new state needs a text here.
        m_view.SetChannelState(kFtpStates[int(state)]);
    } else if (m_tcp && m_tcp->IsOpen()) {
        m_view.SetChannelState(kTcpConnected);
        // Catches a connection that came up after the wait in openTcp had ended.
        m_services.ChannelOpen = true;
        // Replaces the configured host and port shown by OpenChannel with the address and port of
        // the peer really connected.
        m_view.SetChannelParam(QStringLiteral("TCP/IP %1 (%2)").arg(m_tcp->PeerAddress()).arg(m_tcp->PeerPort()));
    } else if (m_tcp && m_tcp->IsConnecting()) {
        m_view.SetChannelState(kTcpConnecting);
        m_services.ChannelOpen = false;
    } else {
        // The peer closed the connection or it failed.
        m_view.SetChannelState(kTcpDisconnected);
        // Clearing the flag here is how the rest of the program learns that an established
        // connection has gone.
        m_services.ChannelOpen = false;
    }
}

bool TMainFormChannel::ModemLine() const
{
    return m_services.Settings.AccessInterface == kModem;
}

void TMainFormChannel::HangUpCommand()
{
    if (ModemLine())
        ModemHangUp();
}

TFTPConnection TMainFormChannel::FTPConnection() const
{
    TFTPConnection connection;
    // An empty host falls back to the one a freshly made TNetConnectData carries.
    connection.Host = m_ftpHost.isEmpty() ? TNetConnectData().Host : m_ftpHost;
    connection.Port = m_ftpPort;
    // User and password are both chosen by whether the login is empty, so the pair always comes
    // from one source: a password entered without a login is ignored in favour of the defaults.
    connection.User = m_services.ControllerLogin.Login.isEmpty() ? ProgramSettings.DefaultLogin
                                                                  : m_services.ControllerLogin.Login;
    connection.Password = m_services.ControllerLogin.Login.isEmpty() ? ProgramSettings.DefaultPassword
                                                                      : m_services.ControllerLogin.Password;
    return connection;
}

// ---- Registry entries -------------------------------------------------------------

// A key the bag lacks keeps the current setting.
void TMainFormChannel::ApplyRegistryEntry(const TV730PropertyList& list)
{
    TMainFormSettings& settings = m_services.Settings;
    settings.AccessProtocol = quint8(intOf(list, QStringLiteral("AccessProtocol"), settings.AccessProtocol));
    // Must be read before the branch below, which uses the new interface to decide which keys hold
    // the timeout and block size.
    settings.AccessInterface = quint8(intOf(list, QStringLiteral("AccessInterface"), settings.AccessInterface));
    // The entry holds the timeout in units 1000 times larger than the settings: 5 in the entry
    // becomes 5000. The fallback is divided first so that the final multiplication restores it
    // unchanged.
    settings.Protocol.RxTimeOut = floatOf(list, QStringLiteral("ModbusStartTimeout"), settings.Protocol.RxTimeOut / 1000) * 1000;
    if (settings.AccessInterface == kTcp) {
        // TCP and the other interfaces keep separate keys for the same two settings, so an entry
        // can remember a pair for each. Only the pair of the interface in use is loaded.
        settings.Protocol.Rx2TimeOut = floatOf(list, QStringLiteral("ModbusGetTimeout"), settings.Protocol.Rx2TimeOut / 1000) * 1000;
        settings.QVMaster.MaxPackLength = intOf(list, QStringLiteral("ModbusBlockSize"), settings.QVMaster.MaxPackLength);
    } else {
        settings.Protocol.Rx2TimeOut = floatOf(list, QStringLiteral("CommGetTimeout"), settings.Protocol.Rx2TimeOut / 1000) * 1000;
        settings.QVMaster.MaxPackLength = intOf(list, QStringLiteral("CommBlockSize"), settings.QVMaster.MaxPackLength);
    }
    settings.Comm.Port = textOf(list, QStringLiteral("SerialPort"), settings.Comm.Port);
    settings.Comm.BaudRate = intOf(list, QStringLiteral("SerialSpeed"), settings.Comm.BaudRate);
    settings.Comm.DataBits = intOf(list, QStringLiteral("SerialDatabits"), settings.Comm.DataBits);
    settings.Comm.Parity = intOf(list, QStringLiteral("SerialParity"), settings.Comm.Parity);
    settings.Comm.StopBits = intOf(list, QStringLiteral("SerialStopbits"), settings.Comm.StopBits);
    settings.Modem.PortName = textOf(list, QStringLiteral("CommPort"), settings.Modem.PortName);
    settings.Modem.BaudRate = intOf(list, QStringLiteral("CommSpeed"), settings.Modem.BaudRate);
    settings.Protocol.ModbusAddress = quint8(intOf(list, QStringLiteral("MBTCPAddr"), settings.Protocol.ModbusAddress));
    settings.Net.Host = textOf(list, QStringLiteral("IP"), settings.Net.Host);
    settings.Net.Port = intOf(list, QStringLiteral("MBTCPIPPort"), settings.Net.Port);
    settings.Modem.PhoneNumber = textOf(list, QStringLiteral("PhoneNumber"), settings.Modem.PhoneNumber);
    // FTP shares the entry's host but has a port of its own. The copy follows Net.Host only when
    // an entry is applied.
    m_ftpHost = settings.Net.Host;
    m_ftpPort = intOf(list, QStringLiteral("FTPPort"), m_ftpPort);
    CurrentControllerName = textOf(list, QStringLiteral("Name"), CurrentControllerName);
    m_view.SetModemMenu(ModemLine());
}

void TMainFormChannel::StoreIntoRegistryEntry(TV730PropertyList& list) const
{
    const TMainFormSettings& settings = m_services.Settings;
    setValue(list, QStringLiteral("AccessProtocol"), settings.AccessProtocol);
    setValue(list, QStringLiteral("AccessInterface"), settings.AccessInterface);
    // Stored in whole units, so 5000 becomes 5; a fraction is rounded off and does not come back
    // when the entry is applied again.
    setValue(list, QStringLiteral("ModbusStartTimeout"), std::round(settings.Protocol.RxTimeOut / 1000));
    if (settings.AccessInterface == kTcp) {
        // The counterpart of the branch in ApplyRegistryEntry: only the keys of the interface in
        // use are written, and the other pair in the entry stays as it was.
        setValue(list, QStringLiteral("ModbusGetTimeout"), settings.Protocol.Rx2TimeOut / 1000);
        setValue(list, QStringLiteral("ModbusBlockSize"), settings.QVMaster.MaxPackLength);
    } else {
        setValue(list, QStringLiteral("CommGetTimeout"), settings.Protocol.Rx2TimeOut / 1000);
        setValue(list, QStringLiteral("CommBlockSize"), settings.QVMaster.MaxPackLength);
    }
    setValue(list, QStringLiteral("SerialPort"), settings.Comm.Port);
    setValue(list, QStringLiteral("SerialSpeed"), settings.Comm.BaudRate);
    setValue(list, QStringLiteral("SerialDatabits"), settings.Comm.DataBits);
    setValue(list, QStringLiteral("SerialParity"), settings.Comm.Parity);
    setValue(list, QStringLiteral("SerialStopbits"), settings.Comm.StopBits);
    setValue(list, QStringLiteral("CommPort"), settings.Modem.PortName);
    setValue(list, QStringLiteral("CommSpeed"), settings.Modem.BaudRate);
    setValue(list, QStringLiteral("FTPPort"), m_ftpPort);
    setValue(list, QStringLiteral("MBTCPAddr"), settings.Protocol.ModbusAddress);
    setValue(list, QStringLiteral("IP"), settings.Net.Host);
    setValue(list, QStringLiteral("MBTCPIPPort"), settings.Net.Port);
    setValue(list, QStringLiteral("PhoneNumber"), settings.Modem.PhoneNumber);
    setValue(list, QStringLiteral("Name"), CurrentControllerName);
    // Comes last because the caption is built from the list itself and should see the values
    // stored above.
    setValue(list, QStringLiteral("AccessCaption"), BuildAccessCaption(list));
}

void TMainFormChannel::ChooseStartEntry(const QString& savedId)
{
    if (!m_registry)
        return;
    TControllerList& registry = *m_registry;
    // A saved id that the registry no longer knows counts as none, and the search goes on below.
    QString id = registry.FindItem(savedId) ? savedId : QString();
    if (!id.isEmpty()) {
        registry.SelectController(id);
        // With a known saved entry the registry wins: its properties overwrite the settings from
        // the file.
        if (TV730PropertyList* properties = registry.GetCurrentProperties())
            ApplyRegistryEntry(*properties);
    } else if (registry.GetCount() == 2 && !registry.GetCurrentId().isEmpty()) {
        // With only the root and one more item, and a current one set, the direction is reversed:
        // the settings are stored into that item. The work is done on a clone and then assigned as
        // a whole.
        if (TControllerItem* current = registry.GetCurrent()) {
            auto properties = current->Properties().Clone();
            StoreIntoRegistryEntry(*properties);
            current->AssignProperties(*properties);
        }
    } else if (registry.GetCount() > 1) {
        const TMainFormSettings& settings = m_services.Settings;
        const QString ip = settings.Net.Host;
        // An empty or loopback host says nothing about which controller is meant, so the phone
        // number is compared instead.
        const bool byIp = !ip.isEmpty() && ip != kLoopbackIp;
        const QString phone = settings.Modem.PhoneNumber;
        for (int i = 0; i < registry.GetCount() && id.isEmpty(); ++i) {
            const TControllerItem* item = registry.GetItem(i);
            // Folders are passed over; the loop ends at the first controller that matches.
            if (item->GetNodeType() != kRegistryController)
                continue;
            if (byIp ? item->Text(QStringLiteral("IP")) == ip
                     : !phone.isEmpty() && item->Text(QStringLiteral("PhoneNumber")) == phone)
                id = item->Id;
        }
    } else {
        // Nothing but the root at most: a controller is added and filled from the current
        // settings.
        registry.AddController(TControllerList::kRootId);
        if (TControllerItem* current = registry.GetCurrent())
            StoreIntoRegistryEntry(current->Properties());
    }
    // An entry that is already current is kept. The id may still be empty here when the search
    // found no match.
    if (registry.GetCurrentId().isEmpty())
        registry.SelectController(id);
}

void TMainFormChannel::CheckHardwareClass(int hardwareClass)
{
    // The cast gives null for a current item that is not a TController, as it does for no current
    // item, and then nothing is changed.
    auto* controller = m_registry ? dynamic_cast<TController*>(m_registry->GetCurrent()) : nullptr;
    if (!controller || controller->GetVXType() == hardwareClass)
        return;
    try {
        // Reached only when the class differs, so an entry that already agrees is not written to.
        // A refusal goes to the log and does not interrupt the caller.
        controller->SetVXType(hardwareClass);
    } catch (const EVX730Excetion& e) {
        m_view.LogMain(e.Message());
    }
}

void TMainFormChannel::SaveRegistry()
{
    if (!m_registry)
        return;
    try {
        m_registry->SaveAll();
    } catch (const EVX730Excetion& e) {
        // A failed save is only logged; the entries in memory stay in use.
        m_view.LogMain(e.Message());
    }
}

// ---- Switching ----------------------------------------------------------------------

void TMainFormChannel::LeaveController()
{
    // The configuration object is reset but stays in place, since CloseChannel still reaches its
    // archives through the same pointer.
    if (CurrentConfig != nullptr)
        CurrentConfig->Reset();
    ConfigFolderCodes.clear();
    CloseChannel();
    m_view.CloseChildWindows();
}

void TMainFormChannel::takeOverCurrentEntry()
{
    // With no registry or no current entry the channel is opened from the settings as they stand.
    // The properties have to be applied first, because both the opening and its parameter text
    // read them from the settings.
    if (TV730PropertyList* properties = m_registry ? m_registry->GetCurrentProperties() : nullptr)
        ApplyRegistryEntry(*properties);
    m_view.UpdateCaption();
    OpenChannel();
}

void TMainFormChannel::SwitchToCurrentEntry()
{
    LeaveController();
    takeOverCurrentEntry();
}

bool TMainFormChannel::SelectControllerById(const QString& id)
{
    // Checked before anything is closed, so an unknown id leaves the present connection running.
    if (!m_registry || !m_registry->FindController(id))
        return false;
    // The old controller's data and channel go before the selection moves, so nothing of the old
    // one is left when the new entry is taken over.
    LeaveController();
    m_registry->SelectController(id);
    takeOverCurrentEntry();
    return true;
}

bool TMainFormChannel::PortSettings()
{
    if (!m_registry)
        return false;
    TControllerList& registry = *m_registry;
    TControllerItem* current = registry.GetCurrent();
    if (!current || current->GetNodeType() != kRegistryController) {
        // The first controller after the root: a folder's bag holds no
        // connection to take over.
        QString first;
        // Item 0 is the root, hence the start at 1; the search stops at the first controller.
        for (int i = 1; i < registry.GetCount() && first.isEmpty(); ++i) {
            if (registry.GetItem(i)->GetNodeType() == kRegistryController)
                first = registry.GetItem(i)->Id;
        }
        if (!first.isEmpty()) {
            registry.SelectController(first);
        } else {
            // No controller exists at all, so one is made from the connection settings now in use
            // and the dialog has something to edit.
            registry.AddController(TControllerList::kRootId);
            StoreIntoRegistryEntry(registry.GetCurrent()->Properties());
        }
        // Read again because the selection has just changed.
        current = registry.GetCurrent();
    }
    if (!current)
        return false;

    TMainFormSettings& settings = m_services.Settings;
    // The dialog edits a copy, so cancelling leaves the entry's own properties untouched.
    const std::unique_ptr<TV730PropertyList> clone = current->Properties().Clone();
    const QString general = QStringLiteral("9|Общие настройки");
    const QString dialUp = QStringLiteral("4|Коммутируемое соединение");
    // Five program settings join the copy so that one dialog can edit them together with the
    // entry's properties. They are read back by the same names after OK, so the names must match
    // in both places and in the deletion list.
    clone->AddNew<TV730IntegerProperty>(QStringLiteral("ConnectAttemptCount"), general,
                                        QStringLiteral("1|Количество попыток установить связь"),
                                        settings.Protocol.RetryCount, 0.0, 2147483647.0, nullptr);
    // Shown in whole seconds: a stored 30000 appears as 30 and is multiplied by 1000 again after
    // OK.
    clone->AddNew<TV730IntegerProperty>(QStringLiteral("FTPTimeout"), QStringLiteral("6|FTP"),
                                        QStringLiteral("1|Таймаут FTP(с)"),
                                        int(std::round(settings.Protocol.FtpTimeOut / 1000)), kNoBound, 1000.0,
                                        nullptr);
    clone->AddNew<TV730BoolProperty>(QStringLiteral("ZipFile"), general, QStringLiteral("2|Использовать сжатие"),
                                     settings.QVMaster.Compression);
    clone->AddNew<TV730StringProperty>(QStringLiteral("InitStr"), dialUp, QStringLiteral("04|Строка инициализации"),
                                       nullptr, settings.Modem.InitString);
    clone->AddNew<TV730BoolProperty>(QStringLiteral("CarrierDetect"), dialUp,
                                     QStringLiteral("07|Проверять сигнал CarrierDetect"), settings.Modem.CarrierDetect);
    // A dialog that is not set counts as cancelled. The open channel has not been touched up to
    // here.
    if (!ControllerSettingsDialog || !ControllerSettingsDialog(*clone))
        return false;

    // Only an accepted dialog closes the old connection.
    LeaveController();
    settings.Protocol.RetryCount = intOf(*clone, QStringLiteral("ConnectAttemptCount"), settings.Protocol.RetryCount);
    settings.Protocol.FtpTimeOut = intOf(*clone, QStringLiteral("FTPTimeout"), 1) * 1000.0;
    settings.QVMaster.Compression = valueOf(*clone, QStringLiteral("ZipFile")).toBool();
    settings.Modem.InitString = valueOf(*clone, QStringLiteral("InitStr")).toString();
    settings.Modem.CarrierDetect = valueOf(*clone, QStringLiteral("CarrierDetect")).toBool();
    // The five belong to the program's settings, not to the registry entry.
    for (const QString& name : {QStringLiteral("ConnectAttemptCount"), QStringLiteral("FTPTimeout"),
                                QStringLiteral("ZipFile"), QStringLiteral("InitStr"), QStringLiteral("CarrierDetect")})
        clone->DeleteByName(name);
    // Must come after the five names are deleted and before the take-over, which loads the
    // settings from the current entry's properties.
    current->AssignProperties(*clone);
    takeOverCurrentEntry();
    return true;
}

// ---- Local configuration files -------------------------------------------------------

void TMainFormChannel::CreateLocalConfig(const QString& path)
{
    // The template is chosen from the target path.
    const QString templateFile = TLocalLink::TemplateFor(path);
    // Tested before the folder is made, so a missing template leaves no new empty folder behind.
    if (!QFileInfo(templateFile).isFile())
        throw EVX730Excetion(QStringLiteral("Файл шаблона не найден"));
    makeFolderOf(path);
    if (!ReplaceFileWithCopy(templateFile, path))
        throw EVX730Excetion(QStringLiteral("Ошибка создания нового файла конфигурации"));
}

void TMainFormChannel::OpenLocalConfig(const QString& path)
{
    // The link serves a file not made yet from its template.
    CheckConfigArchive(QFileInfo::exists(path) ? path : TLocalLink::TemplateFor(path));
    // Set only after the check above has passed. From here on the state pane shows the local text,
    // whatever the interface.
    LocalConfigMode = true;
    m_services.SetLocalConfigFile(path);
    m_view.SetChannelParam(QFileInfo(path).fileName());
    // Closes the controller's channel and forgets its data before SelectLink picks the link for
    // the file.
    LeaveController();
    if (SelectLink)
        SelectLink();
    m_view.SetLocalMenu(true);
}

void TMainFormChannel::CreateLocalConfigCommand()
{
    QString path;
    if (!chooseConfigFile(m_view.Owner(), QStringLiteral("Создать конфигурацию"), kFilter, QStringLiteral("vx730cfg"),
                          false, path))
        return;
    // Both steps run as one command: if creating the file fails, opening is skipped and the
    // present connection or file stays in use.
    runLocalCommand(m_view.Owner(),
                    QStringLiteral("Не удалось завершить создание конфигурации. Пожалуйста повторите попытку."), [&] {
                        CreateLocalConfig(path);
                        OpenLocalConfig(path);
                    });
}

void TMainFormChannel::OpenLocalConfigCommand()
{
    QString path;
    if (!chooseConfigFile(m_view.Owner(), QStringLiteral("Открыть конфигурацию"), kFilter, {}, true, path))
        return;
    runLocalCommand(m_view.Owner(),
                    QStringLiteral("Не удалось завершить открытие конфигурации. Пожалуйста повторите попытку."), [&] {
                        // A path that does not exist yet is accepted and made from its template
                        // first, so opening can also create.
                        if (!QFileInfo::exists(path))
                            CreateLocalConfig(path);
                        OpenLocalConfig(path);
                    });
}

void TMainFormChannel::SaveLocalConfigAsCommand()
{
    const QString current = m_services.GetLocalConfigFile();
    // Thrown outside runLocalCommand, so this one reaches the caller instead of the error box with
    // the context line.
    if (current.isEmpty())
        throw EVX730Excetion(QStringLiteral("Файл локальной конфигурации не задан.\n\rВыберите файл в меню "
                                            "Инструменты -> Локальная конфигурация, затем повторите попытку"));
    // The copy is offered under the current file's own type: "a.zrvcfg" gives the filter *.zrvcfg
    // and the same default extension. The single argument fills both places in the filter text.
    const QString ext = QFileInfo(current).suffix();
    QString path;
    if (!chooseConfigFile(m_view.Owner(), QStringLiteral("Создать конфигурацию"),
                          QStringLiteral("Файл конфигурации(*.%1)|*.%1|Все файлы(*.*)|*.*").arg(ext), ext, false,
                          path))
        return;
    runLocalCommand(m_view.Owner(),
                    QStringLiteral("Не удалось завершить копирование конфигурации. Пожалуйста повторите попытку."),
                    [&] {
                        makeFolderOf(path);
                        // Copies the file on disk to the new path. The program goes on working
                        // with the current file and does not switch to the copy.
                        if (!ReplaceFileWithCopy(current, path))
                            throw EVX730Excetion(QStringLiteral("Ошибка копирования файла конфигурации"));
                    });
}
