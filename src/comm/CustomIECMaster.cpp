/*
 * Runs the controlling side of an IEC 60870-5-101/104 connection: it sends interrogations, reads
 * and commands to its stations and turns the ASDUs that come back into data and command results. A
 * request goes through m_queue to the link; interrogations and reads also wait in their station's
 * Pending list, against which ReportMonitorData and ProcessInterrogationConfirmation match what
 * arrives. Commands are tracked apart in m_commands, which calls back to send a phase and to
 * report the end. Nothing is sent unless the master is active and the station connected.
 */
#include "CustomIECMaster.h"

#include "IECAsduCodec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

quint8 CauseOf(TIECCauseKind kind)
{
    switch (kind) {
    case TIECCauseKind::Spontaneous:
        return IECCause::Spontaneous;
    case TIECCauseKind::Activation:
        return IECCause::Activation;
    case TIECCauseKind::Deactivation:
        return IECCause::Deactivation;
    case TIECCauseKind::Request:
        break;
    }
    return IECCause::Requested;
}

bool IsInterrogatedCause(quint8 cause)
{
    return cause >= IECCause::StationInterrogation && cause <= IECCause::LastGroupInterrogation;
}

bool IsSetpointKind(quint8 kind)
{
    // The second range has no upper end, so the kind must have passed IsCommandKind first, as it
    // has in SendCommand.
    return (kind >= IECRequestKind::SetpointNormalized && kind <= IECRequestKind::SetpointFloat)
        || kind >= IECRequestKind::SetpointNormalizedTime;
}

bool IsCommandKind(quint8 kind)
{
    return kind >= IECRequestKind::SingleCommand && kind <= IECRequestKind::SetpointFloatTime;
}

// Values no command of the kind can carry: a NaN is neither on nor off, a
// scaled value beyond 16 bits would arrive with another sign, and a float set
// point beyond the single range is no value at all.
bool IsSendableValue(quint8 kind, double value)
{
    if (std::isnan(value))
        return false;
    // On/off commands test for nonzero alone, so even an infinite value is accepted and means on.
    if (!IsSetpointKind(kind))
        return true;
    if (!std::isfinite(value))
        return false;
    switch (kind) {
    case IECRequestKind::SetpointScaled:
    case IECRequestKind::SetpointScaledTime: {
        // Cut to a whole number before the range test because CommandRequest sends it cut the same
        // way: 32767.9 passes as 32767, while 32768 is refused.
        const double whole = std::trunc(value);
        return whole >= std::numeric_limits<qint16>::min() && whole <= std::numeric_limits<qint16>::max();
    }
    case IECRequestKind::SetpointFloat:
    case IECRequestKind::SetpointFloatTime:
        return std::fabs(value) <= double(std::numeric_limits<float>::max());
    default:
        // Normalized set points land here; a finite value outside -1 to 1 is accepted because
        // CommandRequest clamps it.
        return true;
    }
}

// The request of a command's present phase, its value as the wire carries it.
TIECRequest CommandRequest(const TTC& command)
{
    TIECRequest r;
    r.Address = command.Address;
    r.Kind = command.Kind;
    r.Execute = command.Phase != 0;
    r.Time = TIECTimeTag{command.Time, false};
    switch (command.Kind) {
    case IECRequestKind::SingleCommand:
    case IECRequestKind::DoubleCommand:
    case IECRequestKind::SingleCommandTime:
    case IECRequestKind::DoubleCommandTime:
        // The qualifier set below is rotated: 0 goes out as 2, 1 as 0 and 2 as 1. SendCommand has
        // already refused other values.
        r.State = command.Value != 0;
        // The caller's 0 persistent, 1 short pulse, 2 long pulse.
        r.QualifierCode = quint8(command.Qualifier == 0 ? 2 : command.Qualifier - 1);
        break;
    case IECRequestKind::SetpointNormalized:
    case IECRequestKind::SetpointNormalizedTime: {
        // The scale is not symmetric in 16 bits: -1.0 gives -32768, which fits, but 1.0 gives
        // 32768, which must be cut to 32767 before the cast. 0.5 gives 16384.
        const double scaled = std::nearbyint(std::clamp(command.Value, -1.0, 1.0) * 32768.0);
        r.IntValue = qint16(std::min(scaled, 32767.0));
        break;
    }
    case IECRequestKind::SetpointScaled:
    case IECRequestKind::SetpointScaledTime:
        // The cast cannot overflow, since IsSendableValue tested this same truncated value.
        r.IntValue = qint16(std::trunc(command.Value));
        break;
    default:
        r.FloatValue = float(command.Value);
        break;
    }
    return r;
}

} // namespace

quint8 CauseClassOf(quint8 cause)
{
    switch (cause) {
    case IECCause::Periodic:
        return IECCauseClass::Periodic;
    case IECCause::Background:
        return IECCauseClass::Background;
    case IECCause::Spontaneous:
        return IECCauseClass::Spontaneous;
    case IECCause::Requested:
        return IECCauseClass::Requested;
    case IECCause::ActivationConfirmation:
        return IECCauseClass::ActivationConfirmation;
    case IECCause::DeactivationConfirmation:
        return IECCauseClass::DeactivationConfirmation;
    default:
        return IsInterrogatedCause(cause) ? IECCauseClass::Interrogated : IECCauseClass::Other;
    }
}

TCustomIECMaster::TCustomIECMaster()
    : m_queue(TIECAsduSizes{}),
      m_commands([this](const TTC& command) { return SendCommandPhase(command); },
                 [this](const TTC& command) { CommandFinished(command); })
{
    // A slot's number is also the interrogation group it asks for. The timers are only prepared
    // here; SetActive starts those that have a period.
    for (int slot = 0; slot < kRequestSlots; ++slot) {
        m_slotTimers[slot].SetRepeating(true);
        m_slotTimers[slot].SetCallback([this, slot] { Interrogate(slot); });
    }
}

TCustomIECMaster::~TCustomIECMaster() = default;

int TCustomIECMaster::AddStation(const TIECStationInfo& station)
{
    // Where one station is allowed, adding another replaces it together with its pending requests,
    // and the index returned is 0 again.
    if (!AllowsManyStations())
        m_stations.clear();
    auto s = std::make_unique<TIECStation>();
    s->Key = station.Key;
    s->CommonAddress = station.CommonAddress;
    m_stations.push_back(std::move(s));
    return int(m_stations.size()) - 1;
}

TIECStationInfo TCustomIECMaster::GetStation(int index) const
{
    if (index < 0 || index >= GetStationCount())
        return {};
    return {m_stations[index]->Key, m_stations[index]->CommonAddress};
}

int TCustomIECMaster::GetPendingRequestCount(int index) const
{
    return index >= 0 && index < GetStationCount() ? int(m_stations[index]->Pending.size()) : 0;
}

void TCustomIECMaster::SetRequestPeriod(int index, int seconds)
{
    // Takes effect at the next activation; a timer already running keeps its old period.
    if (index >= 0 && index < kRequestSlots)
        m_periods[index] = seconds;
}

void TCustomIECMaster::SetOriginatorAddress(quint8 address)
{
    // Set in both places, because the queue is given its own sizes at construction.
    MutableSizes().OriginatorAddress = address;
    m_queue.SetOriginatorAddress(address);
}

void TCustomIECMaster::SetActive(bool active)
{
    // When the link refuses the switch, the flag and timers stay as they were. Active() still
    // gives the old state while SetLinkActive runs.
    if (active == Active() || !SetLinkActive(active))
        return;
    SetActiveFlag(active);
    if (active) {
        for (int slot = 0; slot < kRequestSlots; ++slot) {
            // Zero or a negative period leaves the slot without periodic requests; RequestNow
            // still works for it.
            if (m_periods[slot] > 0)
                m_slotTimers[slot].Start(m_periods[slot] * 1000);
        }
    } else {
        Deactivate();
    }
}

void TCustomIECMaster::Deactivate()
{
    // Everything is cleared before the first result goes out, so that a
    // handler that activates the master again finds it clean.
    for (TOwnedTimer& timer : m_slotTimers)
        timer.Stop();
    for (const auto& station : m_stations)
        station->Pending.clear();
    MarkLinksInactive();
    m_commands.AbortAll();
}

void TCustomIECMaster::RequestNow(int group)
{
    if (group >= 0 && group < kRequestSlots)
        Interrogate(group);
}

void TCustomIECMaster::Interrogate(int group)
{
    // The results of the sends are not looked at: a station that is not connected is passed over,
    // and the others are still asked.
    TIECRequest request;
    request.Kind = IECRequestKind::Interrogation;
    request.Group = quint8(group);
    // A handler run by the sending may change the station list.
    for (size_t i = 0; i < m_stations.size(); ++i)
        SendToStation(*m_stations[i], request, TIECCauseKind::Activation, true);
}

bool TCustomIECMaster::SendSignalState(int address, int, int stationKey)
{
    // The answer is matched by address in ReportMonitorData. The unnamed second argument is not
    // used.
    TIECRequest request;
    request.Address = address;
    request.Kind = IECRequestKind::Read;
    return SendRequest(request, TIECCauseKind::Request, true, stationKey);
}

TIECStation* TCustomIECMaster::FindStation(int key)
{
    if (m_stations.empty())
        return nullptr;
    // Key 0 stands for the first station in the list, whatever its own key is.
    if (key == 0)
        return m_stations.front().get();
    const auto it = std::find_if(m_stations.begin(), m_stations.end(),
                                 [key](const auto& s) { return s->Key == key; });
    return it == m_stations.end() ? nullptr : it->get();
}

bool TCustomIECMaster::SendRequest(const TIECRequest& request, TIECCauseKind causeKind, bool keepPending,
                                   int stationKey)
{
    TIECStation* station = FindStation(stationKey);
    return station != nullptr && SendToStation(*station, request, causeKind, keepPending);
}

bool TCustomIECMaster::SendToStation(TIECStation& station, const TIECRequest& request, TIECCauseKind causeKind,
                                     bool keepPending)
{
    // An inactive master keeps no requests: nothing would ever clear them.
    if (!Active() || !IsConnected(station.Key))
        return false;
    const quint8 typeId = RequestTypeId(request.Kind);
    const QByteArray object = BuildRequestObject(request, Sizes().ObjectAddressSize);
    if (object.isEmpty()
        || !m_queue.Enqueue(typeId, CauseOf(causeKind), false, false, station.CommonAddress, station.Key, object))
        return false;
    // Listed only after the queue has accepted the request, so a failed send leaves nothing
    // waiting.
    if (keepPending) {
        auto pending = std::make_unique<TIECPendingRequest>();
        pending->Request = request;
        pending->TypeId = typeId;
        pending->Number = m_nextRequestNumber++;
        // The raw pointers stay valid while the vectors grow, because both stations and requests
        // are held by unique_ptr.
        TIECPendingRequest* p = pending.get();
        TIECStation* s = &station;
        p->Timer.SetCallback([this, s, p] { RemovePending(*s, p); });
        // With no timeout set, the request waits until it is answered, refused or cleared by
        // deactivation.
        if (m_requestTimeout > 0)
            p->Timer.Start(m_requestTimeout);
        station.Pending.push_back(std::move(pending));
    }
    // Flushed last: sending may run handlers that change the station list, so the station is not
    // touched afterwards, and an answer that arrives meanwhile finds its request listed. The true
    // returned below means queued; the outcome of the flush is not passed on.
    m_queue.Flush([this](const QByteArray& asdu, int key) { return Link()->SendData(asdu, key); });
    return true;
}

void TCustomIECMaster::RemovePending(TIECStation& station, const TIECPendingRequest* request)
{
    // Matches by identity, so another request for the same group or address stays, and one that is
    // already gone does no harm.
    auto& pending = station.Pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(), [request](const auto& p) { return p.get() == request; }),
                  pending.end());
}

quint8 TCustomIECMaster::SendCommand(int address, bool select, double value, quint8 kind, int qualifier,
                                     TDateTime time, int stationAddress, int stationKey)
{
    // Returns 0 when accepted, 1 when inactive, 2 when a command is under way and 3 for bad
    // arguments. The order of checks decides between them: on an inactive master an unknown kind
    // gives 3, but a bad qualifier gives 1. After a 0 the outcome comes through OnCommandResult.
    if (!IsCommandKind(kind))
        return 3;
    if (!Active())
        return 1;
    // The kind is not part of the key, so a set point has to wait for a switching command at the
    // same address.
    if (m_commands.InProgress(stationAddress, stationKey, address))
        return 2;
    // Set points accept no qualifier but 0. The value is checked here because CommandRequest
    // converts it without further tests.
    if ((qualifier != 0 && IsSetpointKind(kind)) || qualifier < 0 || qualifier >= 3 || !IsSendableValue(kind, value))
        return 3;
    auto command = std::make_unique<TTC>();
    command->Qualifier = qualifier;
    command->Time = time;
    command->StationKey = stationKey;
    command->StationAddress = stationAddress;
    command->Kind = kind;
    command->Address = address;
    command->Select = select;
    command->Value = value;
    m_commands.Start(std::move(command), select ? m_selectTimeout : m_executeTimeout);
    return 0;
}

bool TCustomIECMaster::SendCommandPhase(const TTC& command)
{
    // Not kept as pending, since m_commands does its own waiting for the confirmation.
    return SendRequest(CommandRequest(command), TIECCauseKind::Activation, false, command.StationKey);
}

void TCustomIECMaster::CommandFinished(const TTC& command)
{
    // Copied first, so that nothing is read from the command once the handler has started.
    const int address = command.Address;
    const int stationAddress = command.StationAddress;
    const int stationKey = command.StationKey;
    const TTCState state = command.State;
    if (const auto handler = OnCommandResult)
        handler(address, stationAddress, stationKey, state);
}

void TCustomIECMaster::RaiseData(const TIECStationInfo& station, const TIECData& items, quint8 causeClass)
{
    if (const auto handler = OnData)
        handler(station, items, causeClass);
}

void TCustomIECMaster::ProcessASDU(const QByteArray& bytes, int key)
{
    const TIECAppLayerPackInfo info = ParseDataUnitIdentifier(bytes, Sizes());
    if (!info.Valid)
        return;
    // The station is picked by the link's key, not by the common address in the ASDU.
    TIECStation* station = FindStation(key);
    // Handled before the filter below, so private data is reported even for a key without a
    // station, and with the common address the ASDU itself carries.
    if (IsPrivateType(info.TypeId)) {
        RaiseData({key, info.CommonAddress}, {DecodePrivateAsdu(info)}, CauseClassOf(info.Cause));
        return;
    }
    if (info.Test || info.Count == 0 || station == nullptr)
        return;
    if (IsDecodedMonitorType(info.TypeId)) {
        const TIECData items = DecodeMonitorObjects(info, Sizes().ObjectAddressSize, TDateTime::Now());
        if (!items.empty())
            ReportMonitorData(*station, info, items);
    } else if (info.TypeId == kInterrogationTypeId) {
        ProcessInterrogationConfirmation(*station, info);
    } else if (IsCommandConfirmationType(info.TypeId)) {
        if (const auto confirmation = DecodeCommandConfirmation(info.Objects, Sizes().ObjectAddressSize))
            m_commands.Confirm(station->CommonAddress, station->Key, *confirmation, info.Cause, info.Positive);
    }
}

TIECPendingRequest* TCustomIECMaster::FindInterrogation(TIECStation& station, int group)
{
    for (const auto& p : station.Pending) {
        // A negative group matches any interrogation; of several that match, the oldest is
        // returned.
        if (p->Request.Kind == IECRequestKind::Interrogation && (group < 0 || p->Request.Group == group))
            return p.get();
    }
    return nullptr;
}

// The station is not touched after the first report: a handler may remove it.
void TCustomIECMaster::ReportMonitorData(TIECStation& station, const TIECAppLayerPackInfo& info,
                                         const TIECData& items)
{
    const TIECStationInfo who{station.Key, station.CommonAddress};
    if (info.Cause == IECCause::Periodic || info.Cause == IECCause::Background || info.Cause == IECCause::Spontaneous) {
        RaiseData(who, items, CauseClassOf(info.Cause));
    } else if (info.Cause == IECCause::Requested) {
        // While an interrogation is waiting, requested data counts as part of it and restarts its
        // timeout. Reads are not matched during that time and stay pending.
        if (TIECPendingRequest* interrogation = FindInterrogation(station, -1)) {
            if (m_requestTimeout > 0)
                interrogation->Timer.Start(m_requestTimeout);
            RaiseData(who, items, IECCauseClass::Interrogated);
            return;
        }
        // Answers are collected before any is raised, because a handler may change the Pending
        // list or remove the station. One item settles one read of its address, and an item nobody
        // asked for is dropped.
        std::vector<TIECData> answers;
        for (const TIECDataItem& item : items) {
            const auto it = std::find_if(station.Pending.begin(), station.Pending.end(), [&item](const auto& p) {
                return p->Request.Kind == IECRequestKind::Read && p->Request.Address == item.Address;
            });
            if (it != station.Pending.end()) {
                station.Pending.erase(it);
                answers.push_back({item});
            }
        }
        for (const TIECData& answer : answers)
            RaiseData(who, answer, IECCauseClass::Requested);
    } else if (IsInterrogatedCause(info.Cause)) {
        // The distance from the station cause is the group: 0 for the whole station, 3 for group
        // 3. Data is dropped when no interrogation of that group is waiting, for instance after
        // its timeout.
        if (FindInterrogation(station, info.Cause - IECCause::StationInterrogation))
            RaiseData(who, items, IECCauseClass::Interrogated);
    }
}

void TCustomIECMaster::ProcessInterrogationConfirmation(TIECStation& station, const TIECAppLayerPackInfo& info)
{
    const auto group = DecodeInterrogationGroup(info.Objects, Sizes().ObjectAddressSize);
    // A negative group must stop here, as FindInterrogation would take it to mean any group.
    if (!group || *group < 0)
        return;
    TIECPendingRequest* pending = FindInterrogation(station, *group);
    if (pending == nullptr)
        return;
    if (info.Cause == IECCause::ActivationConfirmation) {
        if (!info.Positive) {
            RemovePending(station, pending);
        } else if (!pending->Confirmed) {
            // Only the first confirmation restarts the timeout; repeated ones do not prolong the
            // wait.
            pending->Confirmed = true;
            if (m_requestTimeout > 0)
                pending->Timer.Start(m_requestTimeout);
        }
    } else if (info.Cause == IECCause::ActivationTermination && pending->Confirmed) {
        // A termination counts only after a positive confirmation; one that comes earlier leaves
        // the request waiting.
        RemovePending(station, pending);
    }
}
