#pragma once

#include "DateUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamAttributes>

#include <array>
#include <functional>

// What the whole program shares without owning it: the link interface through
// which every controller operation runs, the records of connection settings
// the main window hands out, the services the main window offers to everyone
// else, and the plug-in interface of the device libraries. The links, the main
// window and the plug-ins implement these elsewhere.

class QCoreApplication;
class QWidget;
class TFileList;
class TV730IniFile;

// ---- Link result codes ------------------------------------------------------

// Result codes of the link operations (IProtocolInterface) and of the protocol
// facade that runs them; the facade turns most failures into exceptions.
namespace ProtocolResult {
constexpr int Ok = 0;
constexpr int LinkError = -1;
constexpr int CopyError = -2;
constexpr int UserAbort = -3;
constexpr int UnsupportedVersion = -4;
constexpr int LocalFolderError = -5;
constexpr int AuthError = -6;
constexpr int WriteError = -7;
constexpr int ReadError = -8;
constexpr int NoChannel = -9;
constexpr int QVCommandFailed = -11;     // a QV command failed after all its retries
constexpr int ModbusExchangeFailed = -12; // a Modbus exchange failed without a status of its own
constexpr int AccessDenied = -13;
constexpr int WriteProtected = -14;       // the controller's hardware write protection is on
constexpr int FolderListFailed = 128;     // the FTP folder listing failed
constexpr int PartlyWritten = 129;  // the configuration was written only in part
constexpr int NotSupported = 130;   // the link's protocol does not offer the operation
constexpr int RecordsFailed = 246;  // primary.ini or the configuration records were not read or written
} // namespace ProtocolResult

// ---- Connection records -----------------------------------------------------
// Defaults are those of the program's settings file when a key is missing.

// The main window's current protocol settings, handed out as a copy and
// replaced as a whole.
struct TProtocolSettings
{
    qint32 RetryCount = 1;        // [Others] PovtorData
    double RxTimeOut = 50000;     // ms, [Others] RxTimeOut; a clock write adds 3000 for itself
    double Rx2TimeOut = 3000;     // ms between frames, [Others] Rx2TimeOut
    double FtpTimeOut = 1000;     // ms, [Others] FTPTimeOut
    quint8 ModbusAddress = 0;     // [Others] ModbusAddress; the selected controller's address replaces it
    QString UserName = QStringLiteral("root");  // the login name, "root" until the user logs in
    // The login with which the Modbus login of the current connection
    // succeeded: empty at start, set by that login, cleared when the channel
    // closes.
    QString AcceptedUserName;
    QString Password;
    QString AcceptedPassword;
};

// The serial port of a direct connection, section [COMPORT].
struct TCommSettings
{
    QString Port = QStringLiteral("COM1");
    qint32 BaudRate = 9600;
    qint32 StopBits = 2;
    qint32 Parity = 2;
    qint32 DataBits = 8;
};

enum class TModemState : quint8
{
    Idle = 0,  // idle or failed
    Dialling = 1,
    HangingUp = 2,
    Connected = 4,
};

// A dial-up connection, section [COMPORT]. The modem channel adds the fields
// that only it uses.
struct TModemSettings
{
    QString PortName = QStringLiteral("COM2");  // ModemPort
    qint32 BaudRate = 9600;                      // ModemBaudRate
    QString InitString = QStringLiteral("ATE0&D2&W");  // ModemIni
    // Written as ModemAddress when the program ends, never read back. The
    // channel dials again when the address or the phone number changed since
    // the connection was made.
    qint16 Address = 0;
    QString PhoneNumber;                         // PhoneNumber
    TModemState State = TModemState::Idle;
    bool CarrierDetect = false;                  // bCarrierDetect
    double CarrierDetectTimeOut = 1000;          // ms; the file holds CDTimeout in seconds
    qint32 DialAttempts = 0;                     // set to 2 by the dialler
    // ms; the file holds ATTimeout in seconds. Also the pause before and after
    // the escape sequence when the modem hangs up.
    double ATTimeOut = 1000;
};

// A TCP connection, section [TCP/IP].
struct TNetConnectData
{
    QString Host = QStringLiteral("169.254.1.1");  // IP; a link-local address until set
    qint32 Port = 502;                              // port
};

// The QV file-transfer settings, section [QVMaster]; the QV binding reads them
// for every command.
struct TQVMasterSettings
{
    qint32 MaxPackLength = 1000;  // block size offered in the size negotiation
    double TimeOut = 1000;        // ms, TimeOut
    qint32 CmdRetry = 2;
    qint32 FrameRetry = 2;
    bool Compression = true;      // ZipeFile
};

// The FTP server of the current controller as the FTP link connects to it; the
// main window keeps one and hands out copies.
struct TFTPConnection
{
    QString Host;
    qint32 Port = 21;
    QString User;
    QString Password;
};

// Three paths that the main window hands out by copy and nobody fills.
struct TPathCollection
{
    std::array<QString, 3> Paths;
};

// One discrete input as the controller reports it; six make the TS state.
struct TV730TSRegister
{
    quint8 Present = 0;  // 1 when the state was read
    quint8 Value = 0;    // 1 = on
    QString RText;       // time of the last change; "--.--.-- --:--:--" when not reported
};
using TV730TSState = std::array<TV730TSRegister, 6>;

// The station description; the main window defines the fields it needs
// beyond these.
struct TStancDescription
{
    qint32 Identifier = -1;
    quint8 StationType = 1;  // 0 and 1 are the types the program accepts
    std::array<QString, 3> Texts;
};

// The main window's shared state of the selected controller; the main window
// defines the fields it needs beyond these.
struct TSelectedState
{
    quint8 Flags = 0;
    TStancDescription Station;
    bool AutoQueryRunning = false;
    bool AutoQueryFast = false;  // the auto-query runs at its 1-second period
};

// Raw bytes that travel between a link and the main window's open channel.
struct TChannelPacket
{
    QByteArray Bytes;
    // The speed of the serial line the bytes came over; 0 over a socket.
    qint32 BaudRate = 0;
};

// The receiver of bytes that arrive on the open channel.
using TLinkActivityHandler = std::function<void(const TChannelPacket& packet)>;

// ---- The link interface -----------------------------------------------------

// A way to the controller (QV over Modbus, FTP, or a local configuration
// file). Every operation returns a ProtocolResult code, 0 on success, or
// raises: a missing file raises EVX730FileNotExistsExcetion, and the local
// configuration link raises for what it cannot do. A quiet operation shows no
// progress.
class IProtocolInterface
{
public:
    virtual ~IProtocolInterface() = default;

    // Changes the controller's login: the current name and password, then the
    // new ones.
    virtual int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                                 const QString& newPassword) = 0;
    // Copies remoteFolder + fileName from the controller to localFolder + fileName.
    virtual int GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                        bool quiet) = 0;
    // Copies localFolder + fileName to remoteFolder + fileName; the name
    // "console_file.txt" marks a command file.
    virtual int SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                         bool quiet) = 0;
    virtual int CreateDir(const QString& remoteFolder, bool quiet) = 0;
    virtual int DeleteFile(const QString& remotePath, bool quiet) = 0;
    // Adds one TFileInfo per entry of the folder to the list.
    virtual int GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) = 0;
    // Runs a query of a controller plug-in and puts its answer text into answer.
    virtual int CallPlugin(const QString& request, QString& answer, int pluginNumber, bool quiet) = 0;
    // Fetches the controller descriptor (primary.ini) into the local mirror.
    virtual int ReadControllerSettings() = 0;
    // Fetches one archive file into the local data folder.
    virtual int GetArchive(const QString& archiveFileName) = 0;
    virtual int GetDateTime(TDateTime& dateTime) = 0;
    // Sets the controller clock through the checked or the unchecked clock register.
    virtual int SetDateTime(bool checked, TDateTime dateTime) = 0;
    // Mirrors the whole controller configuration locally.
    virtual int ReadConfiguration() = 0;
    // Sends the mirrored configuration back.
    virtual int WriteConfiguration() = 0;
    virtual int GetTimeCorrection(qint32& delta) = 0;
    virtual int SetTimeCorrection(qint32 delta) = 0;
    virtual int GetTSState(TV730TSState& state) = 0;
    // Opens or drives a tunnel through the controller; the attribute set is
    // an in-memory INI text that also receives the answer.
    virtual int Tunnel(TV730IniFile& attributes) = 0;
    // Finishes a series of changes: the local configuration link packs its
    // folder back into the configuration file, the other links do nothing.
    virtual int Commit() = 0;
};

// ---- Services of the main window --------------------------------------------

// The main window's user-interface services (the global MainFormUI).
class IMainFormUI
{
public:
    virtual ~IMainFormUI() = default;

    // The program-wide state of the selected controller.
    virtual TSelectedState& GetSharedState() = 0;
    // Set while a controller operation runs; other windows refuse to close
    // meanwhile.
    virtual bool IsOperationRunning() const = 0;
    virtual void SetOperationRunning(bool running) = 0;
    // Shows the text in the message pane of the status bar; an empty text
    // clears the pane. Never fails.
    virtual void ShowStatus(const QString& text) = 0;
    // Appends the line to the log pane (which keeps the last 200 lines) and
    // scrolls it into view.
    virtual void AddLogLine(const QString& text) = 0;
    // UnknownErrorCodeText of the code.
    virtual QString GetControllerErrorText(quint16 code) const = 0;
    // The link-activity glyph: 0 or less idle, above 0 a step of activity.
    virtual void SetLinkActivity(int state) = 0;
    // The abort check of every waiting loop: when an abort is requested,
    // clears the request and raises EVX730AbortUserExcetion ("Операция
    // прервана пользователем"); otherwise false.
    virtual bool CheckAbort() = 0;
    // True records an abort request for the running operation; false leaves
    // an earlier request standing.
    virtual void RequestAbort(bool flag) = 0;
    // True once the main window has begun closing: arriving bytes then reach
    // nobody.
    virtual bool IsClosing() const = 0;
    // A copy of the current protocol settings.
    virtual TProtocolSettings GetProtocolSettings() const = 0;
    // Shows the login dialog when no login is accepted yet or force is set and
    // hands the login to the links; true when a login is accepted.
    virtual bool LoginPrompt(bool force) = 0;
    virtual TPathCollection GetPathCollection() const = 0;
    // False disables every menu and toolbar item and every child window, true
    // enables them again; "Стоп" stays usable while an operation runs, and
    // after enabling while auto-query runs. Never fails.
    virtual void EnableUI(bool enabled) = 0;
    // The modem record, which the modem channel keeps and changes.
    virtual TModemSettings& GetModemSettings() = 0;
    // Stores the receiver of the bytes that arrive on the channel; an empty
    // handler removes it.
    virtual void SetLinkActivityHandler(TLinkActivityHandler handler) = 0;
    // Sends the bytes over the channel of the current connection, opening it
    // first when needed; true when every byte went out within 10 seconds (at
    // once for no bytes).
    virtual bool SendRaw(const TChannelPacket& packet) = 0;
    // The owner of windows that other parts open; null without a window.
    virtual QWidget* GetMainForm() = 0;
};

// The main window's facade over the link of the current connection (the
// global MainFormProtocol). Failures arrive as exceptions of the facade's
// result table: EVX730FileNotExistsExcetion for a file or folder missing on
// the controller, EVX730AccessDenied for a user who may not do it,
// EVX730AuthExcetion for a refused login, EVX730AbortUserExcetion for a user's
// abort, and otherwise EVX730Excetion with the table's Russian text. A result
// code that the table does not turn into an exception gives false (or comes
// back as the code). Unless quiet, an operation shows its progress text and
// disables the user interface while it runs.
class IMainFormProtocol
{
public:
    virtual ~IMainFormProtocol() = default;

    // 0 serial port, 1 modem, 2 TCP/IP.
    virtual quint8 GetAccessInterface() const = 0;
    // 0 Modbus RTU, 1 Modbus TCP, 2 FTP, 3 Modbus TCP with CRC.
    virtual quint8 GetAccessProtocol() const = 0;
    // Changes the controller's login; result code.
    virtual int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                                 const QString& newPassword) = 0;
    // The controller's TCP address.
    virtual TNetConnectData GetIPAddress() const = 0;
    virtual TQVMasterSettings GetQVMasterSettings() const = 0;
    virtual TFTPConnection GetFTPConnection() const = 0;
    // Fetches remoteFolder + fileName into localFolder + fileName, making the
    // local folder first. Progress "Чтение данных.". True on success.
    virtual bool GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                         bool quiet) = 0;
    // Sends localFolder + fileName into remoteFolder + fileName. Progress
    // "Запись данных.". True on success.
    virtual bool SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                          bool quiet) = 0;
    // Creates the controller folder. True on success.
    virtual bool CreateDir(const QString& remoteFolder, bool quiet) = 0;
    // Deletes the controller file (folder and name in one path). Progress
    // "Удаление файла данных.". True on success.
    virtual bool DeleteFile(const QString& remotePath, bool quiet) = 0;
    // Adds one TFileInfo per entry of the controller folder to the list.
    // Progress "Чтение списка файлов" unless quiet or a wait window is already
    // open. A false result leaves the list as it was.
    virtual bool GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) = 0;
    // Sends the request to the numbered plug-in function and puts its answer
    // into answer. Never quiet; progress "Выборка данных" for number 0,
    // "Запись сигналов управления" for 1, "Получение данных" for any other.
    virtual bool CallPlugin(const QString& request, QString& answer, int pluginNumber) = 0;
    // Fetches the controller descriptor (primary.ini); true on success.
    virtual bool ReadControllerSettings() = 0;
    // Fetches one archive file into the local data folder; true on success.
    virtual bool GetArchive(const QString& archiveFileName) = 0;
    // The folder of the local mirror; "" means the default one.
    virtual QString GetLocalMirrorDir() const = 0;
    virtual void SetLocalMirrorDir(const QString& folder) = 0;
    // Replaces the current protocol settings (a link stores the established
    // login here).
    virtual void SetProtocolSettings(const TProtocolSettings& settings) = 0;
    // Mirrors the controller's configuration locally; true on success.
    virtual bool ReadConfiguration() = 0;
    // Sends the mirrored configuration back and reports success to the user.
    virtual bool WriteConfiguration() = 0;
    // Reads the controller clock ("Чтение даты и времени."); result code.
    virtual int GetDateTime(TDateTime& dateTime) = 0;
    // Sets the controller clock through the checked (true) or the unchecked
    // clock register ("Запись даты и времени."); result code.
    virtual int SetDateTime(bool checked, TDateTime dateTime) = 0;
    // The smooth clock correction in microseconds; result code.
    virtual int GetTimeCorrection(qint32& delta) = 0;
    virtual int SetTimeCorrection(qint32 delta) = 0;
    // The controller's six discrete inputs; result code.
    virtual int GetTSState(TV730TSState& state) = 0;
    // Two counters that long operations share: second false is the first.
    virtual void SetCounter(int value, bool second) = 0;
    virtual void AddCounter(int delta, bool second) = 0;
    virtual int GetCounter(bool second) const = 0;
    // Opens the interface converter window of the export numbered from 1.
    virtual void ShowConverterForm(int exportNumber) = 0;
    // True while a local configuration file is edited.
    virtual bool IsLocalMode() const = 0;
    // The local configuration file being edited, "" when none.
    virtual QString GetLocalConfigFile() const = 0;
    // Sends a tunnel request and reports the controller's answer itself;
    // result code.
    virtual int Tunnel(TV730IniFile& attributes) = 0;
    // Ends the transfer work of the current connection through the link's
    // Commit and returns its code unchanged (0 on success).
    virtual int Commit() = 0;
};

enum class TChildSaveFormat
{
    Text = 0,
    Html = 1,
    Excel = 2,
    Xml = 3,
};

// The commands that the main window's toolbar sends to the child window in
// front, implemented by the child windows that offer them.
class IChildFormCommands
{
public:
    virtual ~IChildFormCommands() = default;

    // Reads the window's data again; also called on a window just created.
    virtual void Refresh() = 0;
    // Writes the window's data to the controller.
    virtual void Write() = 0;
    // Saves the window's list in the format.
    virtual void SaveAs(TChildSaveFormat format) = 0;
    virtual void Print() = 0;
    virtual void Preview() = 0;
};

// What a list window offers for writing its whole list to a workbook without
// being shown: it reads its data itself. An extension ".xlsx" (any case)
// gives an XLSX workbook, any other an XLS one.
class IWorkbookExport
{
public:
    virtual ~IWorkbookExport() = default;
    virtual bool ExportToXlsx(const QString& path) = 0;
};

// ---- Device plug-ins --------------------------------------------------------

// One tool that a plug-in offers. The images are image file data (PNG, for
// example) that the host turns into icons of its own.
struct TVisualDescription
{
    qint32 Id = 0;
    QString Caption;
    QByteArray LargeImage;
    QByteArray SmallImage;
};

// Codes of IProjectLib::Notify.
constexpr int kProjectLibNotifyRefresh = 11;    // the main window refreshes with no child window open
constexpr int kProjectLibNotifyAutoQuery = 13;  // an auto-query tick

// What each plug-in library of the Device folder implements.
class IProjectLib
{
public:
    virtual ~IProjectLib() = default;

    virtual void Notify(int code, void* data) = 0;
    // Not 0 refuses the closing of the main window.
    virtual int CanClose() = 0;
    // Adds one description per tool the plug-in offers.
    virtual void GetVisualDescriptions(QList<TVisualDescription>& list) = 0;
    // Runs the tool with that identifier.
    virtual int Execute(qint32 toolId) = 0;
};

// The C contract of the plug-in libraries themselves is ProjectLib.h; the
// host wraps each table it receives in an IProjectLib.

// ---- Port traffic journal --------------------------------------------------

// Write into the port traffic journal of the main window's log pane when
// there is one and it is on (V730Debug). direction: 1 received, 2 sent, 0
// none; mark: "" for the main window's channel, "IEC-" for the IEC 104
// monitor.
void WritePortTraffic(const QByteArray& bytes, int direction, const QString& mark = QString());
// The time stamp, three blanks and the text as a line of its own.
void WritePortJournalLine(const QString& text);

// ---- Small routines ---------------------------------------------------------

// Milliseconds since 01.01.1970 in the same time zone as the date-time,
// rounded to the nearest millisecond.
qint64 DateTimeToUnixMs(TDateTime dateTime);

// Empty for 0, otherwise "Контроллер вернул неизвестный код ошибки: " and the
// code as four upper-case hexadecimal digits.
QString UnknownErrorCodeText(quint16 code);

// The value of the attribute of that name, or the default when the element
// has no such attribute (a present but empty attribute gives "").
QString GetXmlAttributeValue(const QXmlStreamAttributes& attributes, const QString& name,
                             const QString& defaultValue);
