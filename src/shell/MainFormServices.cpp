/*
 * Carries traffic, logins and controller operations between the rest of the program, the raw
 * channel, the protocol facade and the view. SendRaw pushes packets into the attached channel, and
 * onArrival passes incoming bytes to the link-activity handler; both feed the journal when that
 * hook is set. Controller operations are forwarded through facade(), which throws while no facade
 * is set. The login, the abort flag and the glyph offset are shared state: a login is copied into
 * both the FTP record and the protocol settings, and an abort request waits until CheckAbort turns
 * it into an exception.
 */
#include "MainFormServices.h"

#include "Globalv.h"
#include "MessageBoxes.h"
#include "ProgramSettings.h"
#include "RawChannel.h"
#include "V730Exception.h"
#include "V730LocalCopy.h"

#include <QDeadlineTimer>

namespace {

// The function-local static is constructed on first use, so an opener can be registered even while
// another source file's statics are being initialised.
TConverterFormOpener& converterFormOpener()
{
    static TConverterFormOpener opener;
    return opener;
}

constexpr quint8 kInterfaceModem = 1;
constexpr quint8 kInterfaceTcp = 2;
constexpr quint8 kLastInterface = 2;

const QString kPrimaryIni = QStringLiteral("primary.ini");

} // namespace

void SetConverterFormOpener(TConverterFormOpener opener)
{
    converterFormOpener() = std::move(opener);
}

TMainFormServices::TMainFormServices(IMainFormView& view)
    : m_view(view)
{
    ControllerLogin.Login = ProgramSettings.DefaultLogin;
    ControllerLogin.Password = ProgramSettings.DefaultPassword;
    m_ftp.Host = Settings.Net.Host;
    m_linkTimer.setInterval(kLinkTimerMs);
    // The timer is a member, so it cannot fire after the object is gone. If no handler is set by
    // the first tick, that tick also stops it.
    m_linkTimer.callOnTimeout([this] { onLinkTimer(); });
    m_linkTimer.start();
}

TMainFormServices::~TMainFormServices()
{
    // The channel is not owned and may outlive this object, while its arrival handler captures
    // this, so the handler has to be removed here.
    AttachChannel(nullptr);
}

void TMainFormServices::AttachChannel(IRawChannel* channel)
{
    // The old channel loses its handler before the pointer changes. Otherwise its arrivals would
    // still run onArrival, which reads from m_channel, by then a different channel or null.
    if (m_channel != nullptr)
        m_channel->SetArrivalHandler({});
    m_channel = channel;
    if (m_channel != nullptr)
        m_channel->SetArrivalHandler([this] { onArrival(); });
}

void TMainFormServices::ForgetEstablishedLogin()
{
    // Only the accepted pair is cleared; UserName and Password stay in the settings.
    Settings.Protocol.AcceptedUserName.clear();
    Settings.Protocol.AcceptedPassword.clear();
}

// ---- IMainFormUI ------------------------------------------------------------

TSelectedState& TMainFormServices::GetSharedState()
{
    return SelectedState;
}

void TMainFormServices::ShowStatus(const QString& text)
{
    m_view.SetStatusText(text);
}

void TMainFormServices::AddLogLine(const QString& text)
{
    m_view.AddLogLine(text);
}

QString TMainFormServices::GetControllerErrorText(quint16 code) const
{
    return UnknownErrorCodeText(code);
}

void TMainFormServices::SetLinkActivity(int state)
{
    if (state <= 0) {
        m_view.SetLinkGlyph(0, m_glyphOffset);
        return;
    }
    const int width = m_view.LinkGlyphWidth();
    // Each call moves the glyph a quarter of its width and wraps to 0 when it would no longer fit.
    // With width 16 and room 64, offset 44 moves to 48, as 48 + 16 just fits; from 48 the next
    // offset would be 52, and 52 + 16 = 68 exceeds 64, so it restarts at 0.
    const int next = m_glyphOffset + width / 4;
    m_glyphOffset = next + width > m_view.LinkGlyphRoom() ? 0 : next;
    m_view.SetLinkGlyph(1, m_glyphOffset);
}

// Each tick puts the glyph back to idle without moving it. With no handler set, this tick is the
// last until the timer is started again.
void TMainFormServices::onLinkTimer()
{
    m_view.SetLinkGlyph(0, m_glyphOffset);
    if (!m_linkHandler)
        m_linkTimer.stop();
}

// Never returns true: a pending request is reported by the exception. The flag is cleared before
// the throw, so one request aborts one operation and the next check passes.
bool TMainFormServices::CheckAbort()
{
    if (!m_abortRequested)
        return false;
    m_abortRequested = false;
    throw EVX730AbortUserExcetion();
}

void TMainFormServices::RequestAbort(bool flag)
{
    // False does not withdraw a pending request; the flag stays set until CheckAbort consumes it.
    if (flag)
        m_abortRequested = true;
}

bool TMainFormServices::LoginPrompt(bool force)
{
    // The dialog edits the stored login itself, unlike in AskAccessParams. The login is handed on
    // even if the dialog was skipped or declined, so callers must look at the result.
    if (!ControllerLogin.Accepted || force)
        ShowAccessParamsDialog(ControllerLogin);
    handOnLogin();
    return ControllerLogin.Accepted;
}

bool TMainFormServices::AskAccessParams()
{
    // The dialog works on a copy, so declining it leaves the current login as it was.
    TLinSecurity entered = ControllerLogin;
    ShowAccessParamsDialog(entered);
    if (!entered.Accepted)
        return false;
    ControllerLogin = entered;
    handOnLogin();
    return true;
}

void TMainFormServices::handOnLogin()
{
    m_ftp.User = ControllerLogin.Login;
    m_ftp.Password = ControllerLogin.Password;
    Settings.Protocol.UserName = ControllerLogin.Login;
    Settings.Protocol.Password = ControllerLogin.Password;
}

void TMainFormServices::EnableUI(bool enabled)
{
    m_view.SetCommandsEnabled(enabled);
    // A running operation keeps the stop button available even when the commands are disabled; a
    // running auto-query does so only while they are enabled.
    m_view.SetStopEnabled((enabled && SelectedState.AutoQueryRunning) || m_operationRunning);
}

void TMainFormServices::SetLinkActivityHandler(TLinkActivityHandler handler)
{
    m_linkHandler = std::move(handler);
    // Removing the handler starts the timer for one more tick, which returns the glyph to idle and
    // then stops the timer.
    if (!m_linkHandler)
        m_linkTimer.start();
}

bool TMainFormServices::SendRaw(const TChannelPacket& packet)
{
    SetLinkActivity(1);
    // The OpenChannel hook is tried only while the channel is closed; an unset hook counts as a
    // failure to open.
    if (!ChannelOpen && !(OpenChannel && OpenChannel()))
        return false;
    const QByteArray& bytes = packet.Bytes;
    qsizetype sent = 0;
    // The clock starts after the channel is open, so opening takes nothing from the limit. The
    // same deadline goes to each Write, which makes it a limit for the whole packet.
    const QDeadlineTimer deadline(SendLimitMs);
    // Partial writes continue where the last one ended: of 100 bytes, a first write of 60 leaves
    // bytes 60 to 99 for the next pass. A write of 0 is retried until the deadline, a negative
    // result ends the loop, and an empty packet skips it and counts as sent.
    while (sent < bytes.size() && !deadline.hasExpired()) {
        // Checked again before each write, so a channel detached between two writes ends the send
        // instead of being dereferenced.
        if (Settings.AccessInterface > kLastInterface || m_channel == nullptr)
            return false;
        const qint64 written = m_channel->Write(bytes.sliced(sent), deadline);
        if (written < 0)
            break;
        sent += written;
    }
    if (Journal)
        Journal(bytes, TJournalDirection::Sent);
    return sent == bytes.size();
}

// The socket is read at once so that its buffer never fills; serial bytes
// stay in the port while nobody listens, as the link reads them when it waits.
void TMainFormServices::onArrival()
{
    if (Settings.AccessInterface == kInterfaceTcp) {
        const QByteArray bytes = m_channel->ReadAll();
        if (Journal)
            Journal(bytes, TJournalDirection::Received);
        // While closing, or with no handler, the bytes have still been read and journalled but go
        // no further.
        if (!m_closing && m_linkHandler) {
            m_linkHandler(TChannelPacket {bytes, 0});
            SetLinkActivity(1);
        }
        return;
    }
    if (m_closing || !m_linkHandler)
        return;
    const QByteArray bytes = m_channel->ReadAll();
    if (Journal)
        Journal(bytes, TJournalDirection::Received);
    // The packet carries the baud rate of the port it came from; any interface other than TCP and
    // modem uses the Comm rate. TCP packets carry 0 instead.
    m_linkHandler(TChannelPacket {bytes, Settings.AccessInterface == kInterfaceModem ? Settings.Modem.BaudRate
                                                                                      : Settings.Comm.BaudRate});
}

// ---- IMainFormProtocol ------------------------------------------------------

IProtocolInterface& TMainFormServices::facade() const
{
    // The forwarding methods below all pass through this check, so without a facade they throw
    // rather than return a failure code.
    if (m_facade == nullptr)
        throw EVX730Excetion(QStringLiteral("Данная функция не поддерживается протоколом"));
    return *m_facade;
}

int TMainFormServices::ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                                        const QString& newPassword)
{
    return facade().ChangeAuthParams(name, password, newName, newPassword);
}

int TMainFormServices::GetDateTime(TDateTime& dateTime)
{
    return facade().GetDateTime(dateTime);
}

int TMainFormServices::SetDateTime(bool checked, TDateTime dateTime)
{
    return facade().SetDateTime(checked, dateTime);
}

bool TMainFormServices::ReadConfiguration()
{
    // The bool operations reduce the facade's code to success or failure, while the int operations
    // return it unchanged.
    return facade().ReadConfiguration() == ProtocolResult::Ok;
}

bool TMainFormServices::WriteConfiguration()
{
    if (facade().WriteConfiguration() != ProtocolResult::Ok)
        return false;
    ShowInfoMessage(QStringLiteral("Данные записаны успешно!!!"));
    return true;
}

bool TMainFormServices::GetArchive(const QString& archiveFileName)
{
    return facade().GetArchive(archiveFileName) == ProtocolResult::Ok;
}

bool TMainFormServices::ReadControllerSettings()
{
    return facade().ReadControllerSettings() == ProtocolResult::Ok;
}

bool TMainFormServices::GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                                bool quiet)
{
    // The target may be a copy that a freed configuration still has to remove.
    AwaitLocalCopyRemovals();
    const int result = facade().GetFile(localFolder, remoteFolder, fileName, quiet);
    // The hook runs whatever the result code, but not when the facade throws.
    if (fileName != kPrimaryIni && AfterDownload)
        AfterDownload(fileName);
    return result == ProtocolResult::Ok;
}

bool TMainFormServices::SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                                 bool quiet)
{
    return facade().SendFile(localFolder, remoteFolder, fileName, quiet) == ProtocolResult::Ok;
}

bool TMainFormServices::CreateDir(const QString& remoteFolder, bool quiet)
{
    return facade().CreateDir(remoteFolder, quiet) == ProtocolResult::Ok;
}

bool TMainFormServices::DeleteFile(const QString& remotePath, bool quiet)
{
    return facade().DeleteFile(remotePath, quiet) == ProtocolResult::Ok;
}

bool TMainFormServices::GetFileList(const QString& remoteFolder, TFileList& list, bool quiet)
{
    return facade().GetFileList(remoteFolder, list, quiet) == ProtocolResult::Ok;
}

bool TMainFormServices::CallPlugin(const QString& request, QString& answer, int pluginNumber)
{
    return facade().CallPlugin(request, answer, pluginNumber, false) == ProtocolResult::Ok;
}

int TMainFormServices::GetTimeCorrection(qint32& delta)
{
    return facade().GetTimeCorrection(delta);
}

int TMainFormServices::SetTimeCorrection(qint32 delta)
{
    return facade().SetTimeCorrection(delta);
}

int TMainFormServices::GetTSState(TV730TSState& state)
{
    return facade().GetTSState(state);
}

void TMainFormServices::SetCounter(int value, bool second)
{
    m_counters[second ? 1 : 0] = value;
}

void TMainFormServices::AddCounter(int delta, bool second)
{
    m_counters[second ? 1 : 0] += delta;
}

int TMainFormServices::GetCounter(bool second) const
{
    return m_counters[second ? 1 : 0];
}

void TMainFormServices::ShowConverterForm(int exportNumber)
{
    if (converterFormOpener())
        converterFormOpener()(exportNumber, m_view.Widget());
}

bool TMainFormServices::IsLocalMode() const
{
    return LocalConfigMode;
}

int TMainFormServices::Tunnel(TV730IniFile& attributes)
{
    return facade().Tunnel(attributes);
}

int TMainFormServices::Commit()
{
    return facade().Commit();
}
