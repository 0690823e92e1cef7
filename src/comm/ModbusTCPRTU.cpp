/*
 * Runs Modbus requests through the main window's channel: clock, time correction, TS state,
 * tunnelled frames and the login they need. The operations go through transaction to exchange,
 * which logs in when necessary, frames the request, sends it and waits in waitAnswer while
 * OnReceive fills m_receive. The outcome is left in m_status, which StatusToResult turns into a
 * result code. Waiting lets events run, so the main window may go away meanwhile and its pointers
 * have to be checked again afterwards. Requests share the buffer, the counter and the payload
 * members, so one must finish waiting before another starts.
 */
#include "ModbusTCPRTU.h"

#include "AESCrypt.h"
#include "Cp1251.h"
#include "Globalv.h"
#include "MD5.h"
#include "ProfileIniFile.h"
#include "V730Global.h"
#include "uFormatter.h"
#include "uSource.h"
#include "uWriter.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

using namespace ModbusFrame;

// The first byte of a function 70 payload names the step. A login runs 3, 4, 5, 1: request,
// challenge, response, accepted. exchange relies on the login's own requests being numbered below
// kChangeLogin.
constexpr quint8 kLoginRequest = 3;
constexpr quint8 kChallenge = 4;
constexpr quint8 kLoginResponse = 5;
constexpr quint8 kAccepted = 1;
constexpr quint8 kChangeLogin = 6;
constexpr int kNameField = 16;     // a name of at most 15 characters, zero-padded
constexpr int kMaxNameLength = 15;
constexpr int kBlock = 16;         // challenge, response and the blocks of a change

// Exception codes of the controller.
constexpr quint8 kLoginDropped = 12;
constexpr quint8 kAccessDenied = 13;
constexpr quint8 kWriteProtected = 14;

constexpr quint8 kLogLevel = 8;

QByteArray nameField(const QString& name)
{
    // Cut to 15 characters so that the 16-byte field keeps at least one zero at its end: a name of
    // 5 characters is followed by 11 zeros.
    QByteArray field = Encode1251(name.left(kMaxNameLength));
    field.resize(kNameField, '\0');
    return field;
}

// The view points into the digest without copying it, so the digest must outlive it.
QByteArrayView digestBytes(const TMD5Digest& digest)
{
    return QByteArrayView(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

// The first block of the AES-128 encryption of data under the key; empty when
// the encryption fails.
QByteArray encryptBlock(const TMD5Digest& data, const TMD5Digest& key)
{
    // A copy, because the encryption works in place and the caller's digest must stay as it is.
    QByteArray block = digestBytes(data).toByteArray();
    if (!AesEncryptString(block, digestBytes(key)))
        return {};
    return block.left(kBlock);
}

QString stampText(TDateTime dateTime, const QString& format)
{
    return dateTime.ToQDateTime().toString(format);
}

// The registers of a 64-bit value, most significant first.
QList<quint16> wordsOf(quint64 value, int count)
{
    // Filled from the last word back, taking the low 16 bits each time: 0x00010002 with a count of
    // 2 gives 1, 2. Bits above count words are dropped.
    QList<quint16> words(count);
    for (int i = count - 1; i >= 0; --i, value >>= 16)
        words[i] = quint16(value & 0xFFFF);
    return words;
}

// The reverse of wordsOf: the registers 1, 2 give 0x00010002. An empty list gives 0, and only the
// last four words fit.
quint64 valueOf(const QList<quint16>& words)
{
    quint64 value = 0;
    for (const quint16 word : words)
        value = (value << 16) | word;
    return value;
}

// A clock or correction write waits longer for its answer: RxTimeOut is
// raised in the main window's settings while it runs, whatever ends it.
class TRaisedTimeOut
{
public:
    // Uses both main window pointers unchecked, so WriteClock and WriteTimeCorrection test
    // mainWindowThere before they create one.
    TRaisedTimeOut()
    {
        TProtocolSettings settings = MainFormUI->GetProtocolSettings();
        settings.RxTimeOut += TModbusTCPRTU::kWriteTimeOutRaise;
        MainFormProtocol->SetProtocolSettings(settings);
    }
    // Takes the raise off the current settings instead of restoring a saved copy. A login during
    // the write stores the accepted name and password in those settings, and an old copy would
    // wipe them out.
    ~TRaisedTimeOut()
    {
        if (MainFormUI == nullptr || MainFormProtocol == nullptr)
            return;
        TProtocolSettings settings = MainFormUI->GetProtocolSettings();
        // Lowered only while the result stays above 0, in case the time-out was set anew during
        // the write.
        if (settings.RxTimeOut > TModbusTCPRTU::kWriteTimeOutRaise) {
            settings.RxTimeOut -= TModbusTCPRTU::kWriteTimeOutRaise;
            MainFormProtocol->SetProtocolSettings(settings);
        }
    }
    TRaisedTimeOut(const TRaisedTimeOut&) = delete;
    TRaisedTimeOut& operator=(const TRaisedTimeOut&) = delete;
};

// The receive handler is installed only while a request waits.
class TInstalledHandler
{
public:
    // Must not be nested: the inner one's end would leave the outer request without a handler.
    // That is why exchange finishes the login before it installs its own, and leaves this scope
    // before it repeats a request.
    explicit TInstalledHandler(TLinkActivityHandler handler) { MainFormUI->SetLinkActivityHandler(std::move(handler)); }
    ~TInstalledHandler()
    {
        // Checked again, since events ran during the wait and the window may be gone.
        if (MainFormUI != nullptr)
            MainFormUI->SetLinkActivityHandler({});
    }
    TInstalledHandler(const TInstalledHandler&) = delete;
    TInstalledHandler& operator=(const TInstalledHandler&) = delete;
};

bool mainWindowThere()
{
    return MainFormUI != nullptr && MainFormProtocol != nullptr;
}

} // namespace

// The writer uses the formatter and the source uses the writer, so the class has to declare the
// three members in this order.
TModbusTCPRTU::TModbusTCPRTU()
    : m_logFormatter(std::make_unique<Formatter>()),
      m_logWriter(std::make_unique<Writer>(QStringLiteral("Modbus.log"), *m_logFormatter)),
      m_logSource(std::make_unique<Source>(QStringLiteral("V730.Modbus"), m_logWriter.get()))
{
    const TProtocolSettings settings = MainFormUI != nullptr ? MainFormUI->GetProtocolSettings() : TProtocolSettings();
    // With no user name set there is nothing to log in with, so requests go out at once.
    m_loggedIn = settings.UserName.isEmpty();
    m_logSource->SetLevel(kLogLevel);
    log(LogLevelInfo, QStringLiteral("Старт работы логгера."));
}

TModbusTCPRTU::~TModbusTCPRTU() = default;

void TModbusTCPRTU::log(quint8 level, const QString& text)
{
    if (m_logSource->IsEnabledFor(level))
        m_logSource->Log(level, text);
}

// Asked only after a transaction has failed, so even an Ok status maps to an error. Statuses
// without a case of their own, such as NoAnswer or WriteProtected, give the caller's default,
// which tells a failed read from a failed write.
int TModbusTCPRTU::StatusToResult(quint8 status, int defaultCode)
{
    switch (status) {
    case TunnelStatus::Ok:
        return ProtocolResult::ModbusExchangeFailed;
    case TunnelStatus::UserAbort:
        return ProtocolResult::UserAbort;
    case TunnelStatus::LoginFailed:
        return ProtocolResult::AuthError;
    case TunnelStatus::AccessDenied:
        return ProtocolResult::AccessDenied;
    default:
        return defaultCode;
    }
}

bool TModbusTCPRTU::Transaction(quint8 function, int firstRegister, int expectedLength, QList<quint16>& registers,
                                int quantity)
{
    return transaction(function, firstRegister, expectedLength, registers, quantity, 0);
}

// Wraps exchange so that a user abort is looked for after every outcome, exceptions included. The
// repetition count is 0 for a new request and 1 for the repeat after a dropped login.
bool TModbusTCPRTU::transaction(quint8 function, int firstRegister, int expectedLength, QList<quint16>& registers,
                                int quantity, int repetition)
{
    bool accepted = false;
    try {
        accepted = exchange(function, firstRegister, expectedLength, registers, quantity, repetition);
    } catch (...) {
        // A pending abort outranks whatever failed on the way.
        if (MainFormUI != nullptr)
            MainFormUI->CheckAbort();
        throw;
    }
    // An abort turns even a good answer into a failure. The registers may already hold the new
    // values by then, so the caller has to go by the return value.
    if (MainFormUI != nullptr && MainFormUI->CheckAbort()) {
        m_status = TunnelStatus::UserAbort;
        return false;
    }
    return accepted;
}

// One request and its answer: login if needed, PDU, frame, send, wait, checks, decoding. On
// success the registers of a read are replaced by the answer's values; in the other cases they
// stay as the caller gave them.
bool TModbusTCPRTU::exchange(quint8 function, int firstRegister, int expectedLength, QList<quint16>& registers,
                             int quantity, int repetition)
{
    if (!mainWindowThere()) {
        m_status = TunnelStatus::NoAnswer;
        return false;
    }
    // A name or password edited since the last login makes that login void, so the next request
    // logs in with the new pair. Function 70 is left out, because while a login runs the new pair
    // has not been accepted yet.
    if (function != kLogin) {
        const TProtocolSettings settings = MainFormUI->GetProtocolSettings();
        if (!settings.UserName.isEmpty()
            && (settings.UserName != settings.AcceptedUserName || settings.Password != settings.AcceptedPassword))
            m_loggedIn = false;
    }
    // The login's own requests (3 and 5) must pass without a login, or Login would call itself
    // without end. A change of credentials (6) needs one like other requests.
    const bool loginStep = function == kLogin && !m_loginRequest.isEmpty() && quint8(m_loginRequest[0]) < kChangeLogin;
    if (!loginStep && !m_loggedIn && !Login()) {
        m_status = TunnelStatus::LoginFailed;
        return false;
    }
    // Login waits for answers and lets events run, so the pointers are tested a second time and
    // the settings read afresh.
    if (!mainWindowThere()) {
        m_status = TunnelStatus::NoAnswer;
        return false;
    }
    const TProtocolSettings settings = MainFormUI->GetProtocolSettings();
    m_unit = settings.ModbusAddress;
    const auto framing = FramingOf(MainFormProtocol->GetAccessProtocol());
    // Register numbers start at 1 and wire addresses at 0, so register 1 is sent as address 0.
    // Tunnel and login requests pass 1, and their PDUs carry no address.
    const QByteArray pdu = requestPdu(function, quint16(firstRegister - 1), registers, quantity);
    // A new number for each frame, repeats included, so a late TCP answer to an earlier request
    // fails the transaction check.
    ++m_counter;
    const auto frame = framing && !pdu.isEmpty() ? Frame(*framing, m_counter, m_unit, pdu) : std::nullopt;
    // Cleared before the early return below, so that Tunnel cannot hand back the bytes of an
    // earlier answer.
    m_tunnel.clear();
    if (!frame) {
        // No Modbus framing for this access protocol, or a PDU the framing
        // cannot carry: nothing goes out, and nothing can answer.
        m_status = TunnelStatus::NoAnswer;
        return false;
    }

    m_receive.Start(*framing, m_counter, m_unit);
    // From here on only a failure changes the status, so the final return needs to test nothing
    // else.
    m_status = TunnelStatus::Ok;
    {
        // Installed before the bytes go out: the send lets events run, and an
        // answer may arrive before it returns.
        TInstalledHandler handler([this](const TChannelPacket& packet) { OnReceive(packet); });
        MainFormUI->SendRaw(TChannelPacket {*frame});
        if (!waitAnswer(expectedLength, settings.RxTimeOut)) {
            m_status = TunnelStatus::NoAnswer;
            return false;
        }
    }
    // waitAnswer also returns true after an abort, which shows only in the status. After a
    // time-out the status is still Ok, and the incomplete bytes fail CheckAnswer below.
    if (m_status != TunnelStatus::Ok)
        return false;

    const auto answer = CheckAnswer(*framing, m_receive.Bytes(), m_counter, m_unit);
    if (!answer) {
        m_status = TunnelStatus::NoAnswer;
        return false;
    }
    const quint8 code = quint8(answer->at(0));
    // An exception answers with the function's code plus the high bit: function 71 (0x47) comes
    // back as 0xC7. Any other code belongs to a different request and counts as no answer.
    if (code == function) {
        decodeAnswer(function, *answer, registers, quantity);
    } else if (code == (function | kExceptionBit) && answer->size() >= 2) {
        const quint8 exception = quint8(answer->at(1));
        // The controller dropped the login: log in again and repeat, once;
        // a controller that keeps answering so would otherwise hold the
        // master for ever. The next request logs in again all the same.
        if (exception == kLoginDropped && m_loginInProgress == 0) {
            m_loggedIn = false;
            if (repetition == 0)
                return transaction(function, firstRegister, expectedLength, registers, quantity, repetition + 1);
        }
        m_status = exception == kAccessDenied     ? TunnelStatus::AccessDenied
                   : exception == kWriteProtected ? TunnelStatus::WriteProtected
                                                  : TunnelStatus::ExceptionAnswer;
    } else {
        m_status = TunnelStatus::NoAnswer;
    }
    return m_status == TunnelStatus::Ok;
}

QByteArray TModbusTCPRTU::requestPdu(quint8 function, quint16 address, const QList<quint16>& registers,
                                     int quantity) const
{
    if (IsReadFunction(function))
        return ReadPdu(function, address, quantity);
    // The list may be shorter than the quantity; the PDU then counts only the values that are
    // there.
    const QList<quint16> values = registers.mid(0, std::max(quantity, 0));
    switch (function) {
    case 5:
        // For an empty list value(0) gives 0, so the request switches the coil off; function 6
        // likewise writes 0.
        return WriteCoilPdu(address, registers.value(0) != 0);
    case 6:
        return WriteRegisterPdu(address, registers.value(0));
    case 15:
        return WriteCoilsPdu(address, values);
    case 16:
    case kWriteAfterLogin:
        return WriteRegistersPdu(function, address, values);
    case kTunnel:
        return RawPdu(kTunnel, m_tunnelRequest);
    case kLogin:
        return RawPdu(kLogin, m_loginRequest);
    default:
        // An empty PDU marks an unsupported function, and exchange sends nothing for it.
        return {};
    }
}

// False means only that the main window is gone or closing. True covers a complete answer, a
// time-out and an abort alike, and the caller tells them apart by the status and the checks of the
// bytes.
bool TModbusTCPRTU::waitAnswer(int expectedLength, double timeOut)
{
    // Kept in a member because OnReceive restarts the deadline with the same time-out.
    m_timeOut = timeOut;
    m_deadline = QDeadlineTimer(qint64(timeOut));
    // No silence is measured until OnReceive holds a frame whose CRC is right.
    m_frameEnd = QDeadlineTimer(QDeadlineTimer::Forever);
    // The timer only wakes the wait at the deadline or at the silence that
    // ends an RTU frame; the channel's arrivals and the user's events wake
    // it on their own.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    for (;;) {
        if (MainFormUI == nullptr || MainFormUI->IsClosing())
            return false;
        if (MainFormUI->CheckAbort()) {
            m_status = TunnelStatus::UserAbort;
            return true;
        }
        // The silence also ends answers shorter than expected: an RTU exception to a clock read
        // has 5 bytes where 13 were announced, so the length alone would hold the wait until the
        // deadline.
        if (m_receive.IsComplete(expectedLength) || m_frameEnd.hasExpired() || m_deadline.hasExpired())
            return true;
        // A deadline set to Forever reports -1 as its remaining time, so it must be kept out of
        // the minimum.
        const qint64 wakeNs = m_frameEnd.isForever()
                                  ? m_deadline.remainingTimeNSecs()
                                  : std::min(m_deadline.remainingTimeNSecs(), m_frameEnd.remainingTimeNSecs());
        constexpr qint64 nsPerMs = 1000000;
        // Rounded up to whole milliseconds, as rounding down would wake the loop just before the
        // deadline: 4.01 ms becomes 5. At least 1 keeps the timer from firing at once over and
        // over.
        wake.start(int(std::clamp<qint64>((wakeNs + nsPerMs - 1) / nsPerMs, 1, std::numeric_limits<int>::max())));
        // Blocks until some event arrives. It need not concern this request, so the loop tests
        // every condition again.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Called by the channel while the send or waitAnswer lets events run. It only stores bytes and
// moves the two deadlines; the loop in waitAnswer decides when the answer has ended.
void TModbusTCPRTU::OnReceive(const TChannelPacket& packet)
{
    const TModbusReceiveBuffer::TAppendResult appended = m_receive.Append(packet.Bytes);
    // An RTU answer whose length nothing tells ends with the line's silence;
    // a CRC that holds guards against a pause inside the frame (a USB
    // adapter or the system may deliver it in bursts).
    if (m_receive.HoldsCheckedRtuFrame())
        m_frameEnd = QDeadlineTimer(std::chrono::nanoseconds(qint64(RtuFrameGapMs(packet.BaudRate) * 1e6)),
                                    Qt::PreciseTimer);
    else
        m_frameEnd = QDeadlineTimer(QDeadlineTimer::Forever);
    // Once a frame has begun, the time-out limits the pause between packets and no longer the
    // whole answer, so a long answer in many pieces is not cut off.
    if (appended.RestartDeadline)
        m_deadline = QDeadlineTimer(qint64(m_timeOut));
    if (appended.Overflow != 0)
        log(LogLevelDebug, QStringLiteral("Переполнение буфера: %1 байт.").arg(appended.Overflow));
}

// Stores the data of an answer whose function code already matched. Writes have no branch here:
// the matching code is enough for them, and the registers stay as they are.
void TModbusTCPRTU::decodeAnswer(quint8 function, const QByteArray& pdu, QList<quint16>& registers, int quantity)
{
    if (IsReadFunction(function)) {
        // The values are taken only when the answer holds as many as were asked; otherwise the
        // caller's list is left alone and the request fails.
        if (auto values = AnswerValues(function, pdu, quantity))
            registers = std::move(*values);
        else
            m_status = TunnelStatus::NoAnswer;
    } else if (function == kTunnel) {
        m_tunnel = pdu.mid(1);
    } else if (function == kLogin) {
        m_loginAnswer = pdu.mid(1, kLoginPayloadSize);
    }
}

// The frame is request and answer in one: the payload goes in, and the answer without its function
// code comes back, or nothing when none arrived. The returned status tells success, as an abort
// may leave answer bytes in the frame.
quint8 TModbusTCPRTU::Tunnel(QByteArray& frame, int expectedLength)
{
    if (!mainWindowThere()) {
        frame.clear();
        m_status = TunnelStatus::NoAnswer;
        return m_status;
    }
    // Kept apart from the answer: a login on the way must not lose it.
    m_tunnelRequest = frame;
    // transaction needs a list, but function 69 neither sends nor fills registers.
    QList<quint16> none;
    transaction(kTunnel, 1, expectedLength, none, 0, 0);
    m_tunnelRequest.clear();
    frame = std::exchange(m_tunnel, {});
    return m_status;
}

// Sends one step and checks the first byte of its answer. m_loginAnswer stays filled for the
// caller, since Login still has to read the challenge from it.
bool TModbusTCPRTU::loginExchange(const QByteArray& payload, quint8 expectedAnswer)
{
    m_loginRequest = payload;
    m_loginAnswer.clear();
    QList<quint16> none;
    const bool accepted = transaction(kLogin, 1, 0, none, 0, 0) && !m_loginAnswer.isEmpty()
                          && quint8(m_loginAnswer[0]) == expectedAnswer;
    m_loginRequest.clear();
    return accepted;
}

// Challenge and response in two exchanges. The first sends the user name and brings back 16 bytes;
// the second returns them encrypted with AES-128 under the MD5 of the password. Success is
// remembered in m_loggedIn and in the accepted name and password of the settings.
bool TModbusTCPRTU::Login()
{
    if (!mainWindowThere()) {
        m_status = TunnelStatus::LoginFailed;
        return false;
    }
    const TProtocolSettings settings = MainFormUI->GetProtocolSettings();
    // Resets the marker on every way out, exceptions included. Left above 0, it would keep
    // exchange from logging in again when the controller drops a login.
    struct TLoginMarker
    {
        quint8& marker;
        QByteArray& answer;
        ~TLoginMarker()
        {
            marker = 0;
            answer.clear(); // the challenge is no longer needed
        }
    } marker {m_loginInProgress, m_loginAnswer};

    m_loginInProgress = 1;
    bool accepted = loginExchange(QByteArray(1, char(kLoginRequest)) + QByteArray(1, '\0') + nameField(settings.UserName),
                                  kChallenge)
                    && m_loginAnswer.size() >= 1 + kBlock;
    if (accepted) {
        TMD5Digest challenge {};
        // Skips the answer's code byte. The size test above, at least 1 + 16 bytes, has to come
        // first or the copy would read past the end.
        std::copy_n(m_loginAnswer.constData() + 1, kBlock, reinterpret_cast<char*>(challenge.data()));
        const QByteArray response = encryptBlock(challenge, Md5OfString(settings.Password));
        m_loginInProgress = 2;
        accepted = !response.isEmpty() && loginExchange(QByteArray(1, char(kLoginResponse)) + response, kAccepted);
    }
    // Replaces whatever status the failed step left, so callers see one kind of login failure.
    if (!accepted) {
        m_status = TunnelStatus::LoginFailed;
        return false;
    }
    m_loggedIn = true;
    if (mainWindowThere()) {
        // The settings are read again so that changes made during the login survive, but the
        // accepted pair is the one actually sent. If the user edited the name meanwhile, exchange
        // sees the difference and logs in again.
        TProtocolSettings established = MainFormUI->GetProtocolSettings();
        established.AcceptedUserName = settings.UserName;
        established.AcceptedPassword = settings.Password;
        MainFormProtocol->SetProtocolSettings(established);
    }
    return true;
}

int TModbusTCPRTU::ChangeAuthParams(const QString& login, const QString& password, const QString& newLogin,
                                    const QString& newPassword)
{
    // Logs in with the pair from the settings, even when a login already stands; the name and
    // password passed in serve only the change itself.
    if (!Login())
        return ProtocolResult::AuthError;
    log(LogLevelInfo, QStringLiteral("Запрос смены параметров авторизации."));
    const TMD5Digest oldDigest = Md5OfString(password);
    const TMD5Digest newDigest = Md5OfString(newPassword);
    // The two digests are encrypted crosswise: the new one under the old, and the old one under
    // the new.
    const QByteArray passwordBlock = encryptBlock(newDigest, oldDigest);
    const QByteArray proofBlock = encryptBlock(oldDigest, newDigest);
    if (passwordBlock.isEmpty() || proofBlock.isEmpty())
        return ProtocolResult::WriteError;
    // One code byte, two name fields and two blocks: 1 + 4 * 16 = 65 bytes.
    const QByteArray payload =
        QByteArray(1, char(kChangeLogin)) + nameField(login) + nameField(newLogin) + passwordBlock + proofBlock;
    return loginExchange(payload, kAccepted) ? ProtocolResult::Ok : ProtocolResult::WriteError;
}

bool TModbusTCPRTU::readRegisters(int firstRegister, int quantity, int expectedLength, QList<quint16>& registers)
{
    // Each read tries function 71 first. The outcome stays in m_makerCodes and picks the function
    // of later writes, until the next read sets it anew.
    m_makerCodes = true;
    if (transaction(kReadAfterLogin, firstRegister, expectedLength, registers, quantity, 0))
        return true;
    // Only a general exception leads to the standard function. After silence, an abort or a denied
    // access, the second request is not tried.
    if (m_status != TunnelStatus::ExceptionAnswer)
        return false;
    // A controller without the maker's register functions: the standard
    // ones from now on.
    m_makerCodes = false;
    return transaction(3, firstRegister, expectedLength, registers, quantity, 0);
}

bool TModbusTCPRTU::writeRegisters(int firstRegister, const QList<quint16>& values)
{
    // A copy, since transaction takes its registers by a reference it may change.
    QList<quint16> registers = values;
    // The answer echoes address and quantity: unit, function, 4 bytes and
    // the CRC; or the MBAP header, unit, function and 4 bytes. Known, so an
    // RTU write does not wait for the deadline to end.
    return transaction(m_makerCodes ? kWriteAfterLogin : 16, firstRegister, isRtu() ? 8 : 12, registers,
                       int(values.size()), 0);
}

bool TModbusTCPRTU::isRtu() const
{
    return MainFormProtocol != nullptr && FramingOf(MainFormProtocol->GetAccessProtocol()) == TModbusFraming::Rtu;
}

int TModbusTCPRTU::ReadClock(TDateTime& dateTime)
{
    log(LogLevelInfo, QStringLiteral("Запрос даты и времени."));
    QList<quint16> registers;
    // Unit, function, byte count, 8 data bytes and the CRC; or the MBAP
    // header, unit, function, byte count and the data.
    if (!readRegisters(kClockRegister, 4, isRtu() ? 13 : 17, registers)) {
        log(LogLevelError, QStringLiteral("Ошибка считывания даты и времени."));
        return StatusToResult(m_status, ProtocolResult::ReadError);
    }
    // Four registers, most significant first, hold milliseconds since the Unix epoch.
    const quint64 ms = valueOf(registers);
    // Whole seconds and the remaining milliseconds are turned into days separately: 86,400,500 ms
    // gives one day plus 500 ms after the epoch.
    dateTime = TDateTime(double(ms / 1000) / 86400.0 + kUnixEpochDays + double(ms % 1000) / kMsPerDay);
    log(LogLevelInfo,
        QStringLiteral("Прочитали дату время: ") + stampText(dateTime, QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")));
    return ProtocolResult::Ok;
}

int TModbusTCPRTU::WriteClock(bool firstBlock, TDateTime dateTime)
{
    if (!mainWindowThere()) {
        m_status = TunnelStatus::NoAnswer;
        return ProtocolResult::WriteError;
    }
    // A configurable shift in milliseconds, 0 by default, added to the time sent. The log line
    // shows the time without it.
    const int addMsecs = TProfileIniFile(SettingsFileName()).ReadInteger(QStringLiteral("Others"),
                                                                         QStringLiteral("AddMsecs"), 0);
    // Lives until the method returns, so the longer time-out also covers a login made on the way.
    TRaisedTimeOut raised;
    log(LogLevelInfo,
        QStringLiteral("Запись даты и времени: ") + stampText(dateTime, QStringLiteral("dd.MM.yyyy hh:mm:ss ")));
    const quint64 ms = quint64(DateTimeToUnixMs(dateTime) + addMsecs);
    if (!writeRegisters(firstBlock ? kClockRegister : kSecondClockRegister, wordsOf(ms, 4))) {
        log(LogLevelError, QStringLiteral("Запись времени произведена неудачно."));
        return StatusToResult(m_status, ProtocolResult::WriteError);
    }
    log(LogLevelInfo, QStringLiteral("Запись времени произведена удачно."));
    return ProtocolResult::Ok;
}

int TModbusTCPRTU::ReadTimeCorrection(qint32& delta)
{
    QList<quint16> registers;
    // An expected length of 0 leaves the end of an RTU answer to its byte count: 2 registers give
    // 2 + 1 + 4 + 2 = 9 bytes.
    if (!readRegisters(kTimeCorrectionRegister, 2, 0, registers))
        return StatusToResult(m_status, ProtocolResult::ReadError);
    // The controller keeps the delta as sign and magnitude.
    const quint32 word = quint32(valueOf(registers));
    // The top bit is the sign and the other 31 the amount: 0x80000005 is -5, and 0x80000000 gives
    // 0.
    const qint32 magnitude = qint32(word & 0x7FFFFFFF);
    delta = (word & 0x80000000u) != 0 ? -magnitude : magnitude;
    return ProtocolResult::Ok;
}

// A delta of -5 goes out as the registers FFFF FFFB, while ReadTimeCorrection gets -5 from 8000
// 0005. The two conversions must not be merged into one.
int TModbusTCPRTU::WriteTimeCorrection(qint32 delta)
{
    // Has to precede the raised time-out, whose constructor needs both pointers.
    if (!mainWindowThere()) {
        m_status = TunnelStatus::NoAnswer;
        return ProtocolResult::WriteError;
    }
    TRaisedTimeOut raised;
    // Written in two's complement, as the controller takes it.
    if (!writeRegisters(kTimeCorrectionRegister, wordsOf(quint32(delta), 2)))
        return StatusToResult(m_status, ProtocolResult::WriteError);
    return ProtocolResult::Ok;
}

int TModbusTCPRTU::ReadTSState(TV730TSState& state)
{
    QList<quint16> registers;
    if (!readRegisters(kTSStateRegister, 1, 0, registers))
        return StatusToResult(m_status, ProtocolResult::WriteError);
    // Bit i of the single register is the state of entry i: a value of 5 sets entries 0 and 2 to
    // 1. The register carries no times, so each entry gets a text of dashes. registers[0] exists
    // because a successful read returns as many values as were asked.
    for (size_t i = 0; i < state.size(); ++i) {
        state[i].Present = 1;
        state[i].Value = quint8((registers[0] >> i) & 1);
        state[i].RText = QStringLiteral("--.--.-- --:--:--");
    }
    return ProtocolResult::Ok;
}
