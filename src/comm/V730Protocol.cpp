/*
 * Runs each controller operation inside one common frame. A public method builds a request object
 * on the current link and hands it, with a caption and flags, to RunFrame, which opens the wait
 * window, prepares the mirror where asked, and calls RunRequest. That checks the modem line,
 * executes the request and turns a failing code into an exception. SelectLink must have made a
 * link first, otherwise these operations raise the "not supported" exception. Commit is the
 * exception: it goes past the frame.
 */
#include "V730Protocol.h"

#include "FileUtils.h"
#include "Globalv.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730Request.h"

namespace {

// The access interface on which the line to the controller is dialled.
constexpr quint8 kModemInterface = 1;

// The number changes only the wording here: numbers other than 0 and 1 get the general caption, so
// a new plugin needs no case of its own.
QString pluginCaption(int pluginNumber)
{
    switch (pluginNumber) {
    case 0:
        return QStringLiteral("Выборка данных");
    case 1:
        return QStringLiteral("Запись сигналов управления");
    default:
        return QStringLiteral("Получение данных");
    }
}

// Builds the caption from section "r" of the request. Type "new" with link-desc A gives "Включение
// туннеля к", a line break and "A" in quotes; without link-desc it ends in a full stop. The "free"
// and default captions do not use the suffix.
QString tunnelCaption(const TV730IniFile& attributes)
{
    const QString linkDesc = attributes.ReadString(QStringLiteral("r"), QStringLiteral("link-desc"), QString());
    const QString suffix =
        linkDesc.isEmpty() ? QStringLiteral(".") : QStringLiteral(" к \r\n\"") + linkDesc + QLatin1Char('"');
    const QString type = attributes.ReadString(QStringLiteral("r"), QStringLiteral("type"), QString());
    if (type == QLatin1String("new") || type == QLatin1String("new!"))
        return QStringLiteral("Включение туннеля") + suffix;
    if (type == QLatin1String("free") || type == QLatin1String("free!"))
        return QStringLiteral("Отключение туннеля.");
    return QStringLiteral("Изменение режима туннеля...");
}

} // namespace

// Only a reference to the factory is kept, so the factory must outlive the facade. No link is made
// here; HasLink stays false until SelectLink succeeds.
TV730Protocol::TV730Protocol(TV730ProtocolServices services, const TLinkFactory& factory)
    : m_services(std::move(services)), m_factory(factory)
{
}

TV730Protocol::~TV730Protocol() = default;

void TV730Protocol::SelectLink()
{
    // Dropped before anything else, so that neither a missing main window nor an exception from
    // the maker can leave the link of the previous connection in use.
    m_link.reset();
    if (MainFormProtocol == nullptr)
        return;
    TLinkChoice choice;
    choice.LocalMode = MainFormProtocol->IsLocalMode();
    choice.LocalConfigFile = MainFormProtocol->GetLocalConfigFile();
    choice.AccessProtocol = MainFormProtocol->GetAccessProtocol();
    m_link = m_factory.Make(choice);
}

// Authorisation and access failures have exception types of their own, so callers can catch them
// apart from the general one. Codes not listed, among them Ok and LocalFolderError, fall to the
// default and reach the caller as plain return values.
void TV730Protocol::RaiseResultError(int code)
{
    switch (code) {
    case ProtocolResult::LinkError:
        throw EVX730Excetion(QStringLiteral("Ошибка связи с контроллером\r\nПроверьте параметры соединения."));
    case ProtocolResult::CopyError:
        throw EVX730Excetion(QStringLiteral("Ошибка при копировании файла"));
    case ProtocolResult::UnsupportedVersion:
        throw EVX730Excetion(QStringLiteral("Данный конфигуратор не умеет работать с контроллером этой версии!"));
    case ProtocolResult::AuthError:
        throw EVX730AuthExcetion(
            QStringLiteral("Ошибка авторизации.\r\nНе верно заданы имя оператора и (или) пароль."));
    case ProtocolResult::WriteError:
        throw EVX730Excetion(QStringLiteral("Ошибка записи"));
    case ProtocolResult::ReadError:
        throw EVX730Excetion(QStringLiteral("Ошибка чтения"));
    case ProtocolResult::NoChannel:
        throw EVX730Excetion(QStringLiteral("Невозможно создать канал до контроллера"));
    case ProtocolResult::AccessDenied:
        throw EVX730AccessDenied(QStringLiteral("Доступ запрещен для данного пользователя."));
    case ProtocolResult::PartlyWritten:
        throw EVX730Excetion(QStringLiteral("Записана не вся конфигурация"));
    case ProtocolResult::NotSupported:
        throw EVX730Excetion(QStringLiteral("Данная функция не поддерживается протоколом"));
    default:
        return;
    }
}

void TV730Protocol::BeginOperation(const QString& caption)
{
    if (MainFormUI != nullptr)
        MainFormUI->EnableUI(false);
    if (m_services.ShowWait)
        m_services.ShowWait(caption);
}

// The wait window is released before CheckAbort, because CheckAbort may raise and the show request
// must be ended by then. A quiet operation opened no window, so it ends none, but its abort
// request is still checked.
void TV730Protocol::EndOperation(bool quiet)
{
    if (!quiet && m_services.HideWait)
        m_services.HideWait();
    if (MainFormUI != nullptr)
        MainFormUI->CheckAbort();
}

// Only the modem interface needs a line dialled beforehand; on other interfaces, or without the
// main window's services, the check passes at once. On the modem interface a service that is not
// set counts as a failure, which RunRequest reports as NoChannel.
bool TV730Protocol::CheckChannel() const
{
    if (MainFormProtocol == nullptr || MainFormProtocol->GetAccessInterface() != kModemInterface)
        return true;
    return m_services.EnsureModemChannel && m_services.EnsureModemChannel();
}

int TV730Protocol::RunRequest(TV730Request& request)
{
    // Stands when the request has no link, in which case the modem line is not dialled either.
    int code = ProtocolResult::NotSupported;
    if (request.HasLink())
        code = CheckChannel() ? request.Execute() : ProtocolResult::NoChannel;
    RaiseResultError(code);
    return code;
}

// BeginOperation and EndOperation must stay paired on each way out, or the wait window's show
// requests no longer balance. The closing call on success stands outside the try block, so an
// abort raised there does not end the window a second time.
int TV730Protocol::RunFrame(const TFrame& frame, TV730Request& request)
{
    if (!frame.Quiet)
        BeginOperation(frame.Caption);
    // Returned as it is when the mirror cannot be prepared: RunRequest is then skipped, nothing is
    // sent and no exception is raised, so callers must look at the code as well.
    int code = ProtocolResult::LocalFolderError;
    try {
        const bool mirrorReady =
            frame.Mirror == TMirror::Keep || (m_services.PrepareMirror && m_services.PrepareMirror());
        if (mirrorReady)
            code = RunRequest(request);
    } catch (...) {
        // The operation's own failure is what the caller hears of; a pending
        // abort request is used up by the check all the same.
        try {
            EndOperation(frame.Quiet);
        } catch (const EVX730AbortUserExcetion&) {
        }
        // Stands after the inner handler, so what is rethrown is the operation's exception and not
        // the abort caught above.
        throw;
    }
    EndOperation(frame.Quiet);
    return code;
}

template <class Request, class... Args>
int TV730Protocol::Run(const TFrame& frame, Args&&... args)
{
    // Made before the frame begins, so an exception from the constructor leaves the user interface
    // and the wait window untouched. Output variables such as a list or a delta are forwarded as
    // references, not copied here.
    Request request(m_link, std::forward<Args>(args)...);
    return RunFrame(frame, request);
}

int TV730Protocol::ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                                    const QString& newPassword)
{
    return Run<TV730ChangeAuthParamsRequest>({QStringLiteral("Смена параметров авторизации.")}, name, password,
                                             newName, newPassword);
}

int TV730Protocol::GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                           bool quiet)
{
    CreateFolderPath(localFolder);
    return Run<TV730GFRequest>({QStringLiteral("Чтение данных."), quiet},
                               TV730FileArgs {localFolder, remoteFolder, fileName, quiet});
}

int TV730Protocol::SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                            bool quiet)
{
    return Run<TV730SFRequest>({QStringLiteral("Запись данных."), quiet},
                               TV730FileArgs {localFolder, remoteFolder, fileName, quiet});
}

int TV730Protocol::CreateDir(const QString& remoteFolder, bool quiet)
{
    return Run<TV730CDRequest>({QStringLiteral("Создание директории"), quiet}, remoteFolder, quiet);
}

int TV730Protocol::DeleteFile(const QString& remotePath, bool quiet)
{
    return Run<TV730DFRequest>({QStringLiteral("Удаление файла данных."), quiet}, remotePath, quiet);
}

int TV730Protocol::GetFileList(const QString& remoteFolder, TFileList& list, bool quiet)
{
    // A listing inside another operation keeps that operation's wait window.
    const bool ownsNoWindow = quiet || (m_services.WaitOpen && m_services.WaitOpen());
    // The two flags differ on purpose: with a window already open and quiet false, the frame runs
    // silently while the request still receives quiet as false.
    return Run<TV730GFLRequest>({QStringLiteral("Чтение списка файлов"), ownsNoWindow}, remoteFolder, list, quiet);
}

// Calls RunFrame directly instead of Run, because the request object must still exist afterwards
// for its answer to be read. The answer is copied on failure too, since a failing code arrives as
// an exception and the controller's text would otherwise be lost with the request.
int TV730Protocol::CallPlugin(const QString& request, QString& answer, int pluginNumber, bool quiet)
{
    TV730CPRequest call(m_link, request, pluginNumber, quiet);
    try {
        const int code = RunFrame({pluginCaption(pluginNumber), quiet}, call);
        answer = call.Answer();
        return code;
    } catch (...) {
        answer = call.Answer();
        throw;
    }
}

int TV730Protocol::ReadControllerSettings()
{
    // Prepare empties the default mirror before the request, so files left by an earlier reading
    // do not mix with the new ones. The other operations that use it follow the same rule.
    return Run<TV730GPRequest>({QStringLiteral("Чтение настроек контроллера."), false, TMirror::Prepare});
}

int TV730Protocol::GetArchive(const QString& archiveFileName)
{
    return Run<TV730AFRequest>({QStringLiteral("Чтение данных."), false, TMirror::Prepare}, archiveFileName);
}

int TV730Protocol::GetDateTime(TDateTime& dateTime)
{
    return Run<TV730GDTRequest>({QStringLiteral("Чтение даты и времени."), false, TMirror::Prepare}, dateTime);
}

int TV730Protocol::SetDateTime(bool checked, TDateTime dateTime)
{
    return Run<TV730SDTRequest>({QStringLiteral("Запись даты и времени.")}, checked, dateTime);
}

int TV730Protocol::ReadConfiguration()
{
    return Run<TV730GCRequest>({QStringLiteral("Чтение конфигурации контроллера."), false, TMirror::Prepare});
}

int TV730Protocol::WriteConfiguration()
{
    return Run<TV730SCRequest>({QStringLiteral("Запись конфигурации контроллера.")});
}

int TV730Protocol::GetTimeCorrection(qint32& delta)
{
    return Run<TV730GCTRequest>({QStringLiteral("Чтение дельты коррекции времени.")}, delta);
}

int TV730Protocol::SetTimeCorrection(qint32 delta)
{
    return Run<TV730SCTRequest>({QStringLiteral("Запись дельты коррекции времени.")}, delta);
}

int TV730Protocol::GetTSState(TV730TSState& state)
{
    return Run<TV730GCTSRequest>({QStringLiteral("Чтение текущего состояния ТС.")}, state);
}

int TV730Protocol::SetTunnel(TV730IniFile& attributes)
{
    // Taken before the run, because the request receives the same attributes object and the
    // controller's answer is read from it afterwards.
    const QString caption = tunnelCaption(attributes);
    const int code = Run<TV730TunnelRequest>({caption}, attributes);
    if (code != ProtocolResult::Ok || !m_services.ShowMessage)
        return code;
    // The outcome on the controller is separate from the transfer's code: res 1 means the port was
    // not found, and a value such as 5 is shown as an unknown error with its number. The method
    // still returns Ok then, so a caller that needs the outcome must read res itself.
    const int res = attributes.ReadInteger(QStringLiteral("a"), QStringLiteral("res"), 0);
    if (res == 0)
        m_services.ShowMessage(caption + QStringLiteral("\r\nВыполнено успешно."), false);
    else if (res == 1)
        m_services.ShowMessage(caption + QStringLiteral("\r\nЗавершилось с ошибкой 1: не найден порт с таким именем!"),
                               true);
    else
        m_services.ShowMessage(caption + QStringLiteral("\r\nВыполнено с неизвестной ошибкой: ") + QString::number(res),
                               true);
    return code;
}

int TV730Protocol::Commit()
{
    // The link's code comes back raw, without the exception table, so callers must test it
    // themselves.
    return m_link ? m_link->Commit() : ProtocolResult::NotSupported;
}
