// Input: one byte of handler behaviour (bit 0: OnData deactivates and
// activates the master again; bit 1: OnData registers a station; bit 2:
// OnCommandResult repeats the command; bit 3: the link refuses ASDUs), then
// operations, each an opcode byte (low three bits the operation, the next two
// a station key) and its arguments:
//   0 length, ASDU bytes   received ASDU
//   1 group                RequestNow
//   2 address              SendSignalState
//   3 address, value, kind SendCommand (the kind byte carries the qualifier)
//   4                      SetActive(not Active)
//   5 state                link state report
//   6 common address       AddStation
//   7                      events run once
#include "CustomIECMaster.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class TLink final : public TCustomLinkObject
{
public:
    bool accept = true;
    void ResetOutputBuffer() override {}
    bool SendData(const QByteArray& bytes, int) override
    {
        Check(!bytes.isEmpty() && bytes.size() <= 249);
        return accept;
    }
    int GetBadPacketsCount(int) const override { return 0; }
    void Report(bool active, int key) const { ReportLinkState(active, key); }
};

class TMaster final : public TCustomIECMaster
{
public:
    TMaster() { SetLink(std::make_unique<TLink>()); }
    ~TMaster() override { SetActive(false); }
    TLink& FakeLink() const { return static_cast<TLink&>(*Link()); }

protected:
    bool AllowsManyStations() const override { return true; }
    bool SetLinkActive(bool) override { return true; }
    bool IsConnected(int) const override { return true; }
};

struct TInput
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool More() const { return pos < size; }
    uint8_t Next() { return pos < size ? data[pos++] : 0; }
    // At most n of the bytes left.
    QByteArray Take(size_t n)
    {
        n = std::min(n, size - pos);
        QByteArray bytes(reinterpret_cast<const char*>(data + pos), qsizetype(n));
        pos += n;
        return bytes;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_iec_master";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    TInput in{data, size};
    const uint8_t behaviour = in.Next();
    TMaster master;
    master.FakeLink().accept = !(behaviour & 0x08);
    int depth = 0;
    master.OnData = [&](const TIECStationInfo&, const TIECData& items, quint8 causeClass) {
        Check(!items.empty() && items.size() <= 127 && causeClass <= 7);
        if (depth > 0)
            return;
        ++depth;
        if (behaviour & 0x01) {
            master.SetActive(false);
            Check(master.CommandsInProgress() == 0);
            master.SetActive(true);
        }
        if (behaviour & 0x02)
            master.AddStation({int(items.size() % 3), 1});
        --depth;
    };
    master.OnCommandResult = [&](int address, int stationAddress, int stationKey, TTCState state) {
        Check(state != TTCState::InProgress && state != TTCState::SelectConfirmed);
        if (behaviour & 0x04)
            master.SendCommand(address, false, 1, 18, 0, {}, stationAddress, stationKey);
    };
    master.AddStation({0, 1});
    master.SetActive(true);

    while (in.More()) {
        const uint8_t op = in.Next();
        const int key = (op >> 3) & 0x03;
        switch (op & 0x07) {
        case 0: {
            const size_t length = in.Next() % 64;
            master.ProcessASDU(in.Take(length), key);
            break;
        }
        case 1:
            master.RequestNow(in.Next() % 18);
            break;
        case 2:
            master.SendSignalState(in.Next(), 1, key);
            break;
        case 3: {
            const int address = in.Next() % 4;
            const double value = (int(in.Next()) - 128) / 64.0;
            const uint8_t kind = in.Next();
            master.SendCommand(address, kind & 0x80, value, quint8(17 + (kind & 0x0F)), (kind >> 4) & 0x07, {}, 1,
                               key);
            break;
        }
        case 4:
            master.SetActive(!master.Active());
            break;
        case 5:
            master.FakeLink().Report(in.Next() & 1, key);
            break;
        case 6:
            master.AddStation({key, in.Next()});
            break;
        default:
            QCoreApplication::processEvents();
            break;
        }
    }
    master.SetActive(false);
    Check(master.CommandsInProgress() == 0);
    for (int i = 0; i < master.GetStationCount(); ++i)
        Check(master.GetPendingRequestCount(i) == 0);
    // The freed timers go with the event loop, which never runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
