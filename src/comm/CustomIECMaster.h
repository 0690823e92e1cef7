#pragma once

#include "CustomIECEndPoint.h"
#include "IECMasterQueue.h"
#include "OwnedTimer.h"
#include "TCSystem.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

// A controlled station as the master's owner names it.
struct TIECStationInfo
{
    int Key = 0;           // the link's key for the station
    int CommonAddress = 0; // the ASDU common address
};

// A request that waits for its answer until its time-out.
struct TIECPendingRequest
{
    TIECRequest Request;
    quint8 TypeId = 0;
    int Number = 0;
    bool Confirmed = false;
    TOwnedTimer Timer;
};

struct TIECStation
{
    int Key = 0;
    int CommonAddress = 0;
    std::vector<std::unique_ptr<TIECPendingRequest>> Pending;
};

// How a request is sent: the cause of transmission it goes with.
enum class TIECCauseKind { Spontaneous = 1, Activation = 2, Deactivation = 3, Request = 4 };

// Classes of OnData, from the cause of transmission of the ASDU.
namespace IECCauseClass {
constexpr quint8 Other = 0;
constexpr quint8 Periodic = 1;
constexpr quint8 Background = 2;
constexpr quint8 Spontaneous = 3;
constexpr quint8 Requested = 4;
constexpr quint8 Interrogated = 5;
constexpr quint8 ActivationConfirmation = 6;
constexpr quint8 DeactivationConfirmation = 7;
} // namespace IECCauseClass
quint8 CauseClassOf(quint8 cause);

// The controlling station's application layer: the stations, their station
// and group interrogations (periodic and on demand), read commands and
// telecommands, each request kept until it is answered or times out, and the
// monitor information the stations send, reported through OnData.
//
// Every handler may call back into the master, deactivate it included; a
// handler must not free the master itself.
class TCustomIECMaster : public TCustomIECEndPoint
{
public:
    // Interrogation groups: 0 the station, 1..16 the groups.
    static constexpr int kRequestSlots = 17;

    TCustomIECMaster();
    ~TCustomIECMaster() override;

    int AddStation(const TIECStationInfo& station);
    int GetStationCount() const { return int(m_stations.size()); }
    // (0, 0) for an index out of range.
    TIECStationInfo GetStation(int index) const;
    // Requests waiting for their answer or time-out.
    int GetPendingRequestCount(int index) const;

    // Seconds between interrogations of a group (0 off), taken at the next
    // activation.
    void SetRequestPeriod(int index, int seconds);

    int RequestTimeout() const { return m_requestTimeout; }
    void SetRequestTimeout(int ms) { m_requestTimeout = ms; }
    int SelectTimeout() const { return m_selectTimeout; }
    void SetSelectTimeout(int ms) { m_selectTimeout = ms; }
    int ExecuteTimeout() const { return m_executeTimeout; }
    void SetExecuteTimeout(int ms) { m_executeTimeout = ms; }
    quint8 OriginatorAddress() const { return Sizes().OriginatorAddress; }
    void SetOriginatorAddress(quint8 address);

    void SetActive(bool active);
    // Interrogation of the group (0..16) at once.
    void RequestNow(int group);
    // Read command for one object; false when nothing was sent.
    bool SendSignalState(int address, int stationAddress, int stationKey);
    // 0 accepted (the outcome comes through OnCommandResult), 1 inactive,
    // 2 the same command still runs, 3 bad kind, qualifier or value.
    quint8 SendCommand(int address, bool select, double value, quint8 kind, int qualifier, TDateTime time,
                       int stationAddress, int stationKey);
    // Station key 0 names the first station. False when the master is
    // inactive, or no station or no connection took the request.
    bool SendRequest(const TIECRequest& request, TIECCauseKind causeKind, bool keepPending, int stationKey);
    int CommandsInProgress() const { return m_commands.CountInProgress(); }

    void ProcessASDU(const QByteArray& bytes, int key) override;

    std::function<void(const TIECStationInfo& station, const TIECData& items, quint8 causeClass)> OnData;
    std::function<void(int address, int stationAddress, int stationKey, TTCState state)> OnCommandResult;

protected:
    virtual bool AllowsManyStations() const = 0;
    virtual bool SetLinkActive(bool active) = 0;
    virtual bool IsConnected(int key) const = 0;

private:
    TIECStation* FindStation(int key);
    bool SendToStation(TIECStation& station, const TIECRequest& request, TIECCauseKind causeKind,
                       bool keepPending);
    void Interrogate(int group);
    void Deactivate();
    bool SendCommandPhase(const TTC& command);
    void CommandFinished(const TTC& command);
    void RaiseData(const TIECStationInfo& station, const TIECData& items, quint8 causeClass);
    void ReportMonitorData(TIECStation& station, const TIECAppLayerPackInfo& info, const TIECData& items);
    void ProcessInterrogationConfirmation(TIECStation& station, const TIECAppLayerPackInfo& info);
    TIECPendingRequest* FindInterrogation(TIECStation& station, int group);
    void RemovePending(TIECStation& station, const TIECPendingRequest* request);

    std::vector<std::unique_ptr<TIECStation>> m_stations;
    TIECMasterQueue m_queue;
    std::array<int, kRequestSlots> m_periods{};
    std::array<TOwnedTimer, kRequestSlots> m_slotTimers;
    int m_requestTimeout = 60000;
    int m_selectTimeout = 60000;
    int m_executeTimeout = 60000;
    int m_nextRequestNumber = 0;
    TTCSystem m_commands;
};
