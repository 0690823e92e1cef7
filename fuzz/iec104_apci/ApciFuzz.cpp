// Input: K and W (one byte each, taken modulo 16, plus 1), then steps of an
// operation byte and a length byte, the length giving the bytes that follow
// (received data, an ASDU to send) or choosing a timer. The station starts
// open and connected. Every frame it writes must be a well-formed APDU and
// every ASDU it delivers must fit one.
#include "IEC104ControllingStation.h"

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

void Drain(TIEC104ControllingStation& station)
{
    while (station.HasActions()) {
        const TIEC104Action a = station.TakeAction();
        if (a.Type == TIEC104ActionType::Transmit) {
            const TApduParseResult r = ParseApdu(a.Bytes);
            Check(r.Status == TApduParseStatus::Frame && r.Size == a.Bytes.size());
        } else if (a.Type == TIEC104ActionType::Deliver) {
            Check(!a.Bytes.isEmpty() && a.Bytes.size() <= kIEC104MaxAsduLength);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TIEC104LinkParams params;
    params.K = 1 + data[0] % 16;
    params.W = 1 + data[1] % 16;
    TIEC104ControllingStation station(params);
    station.Open();
    station.Connected();
    Drain(station);

    size_t pos = 2;
    while (pos + 2 <= size) {
        const uint8_t op = data[pos] % 8;
        const size_t length = data[pos + 1];
        pos += 2;
        const size_t take = std::min(length, size - pos);
        const QByteArrayView bytes(reinterpret_cast<const char*>(data + pos), qsizetype(take));
        switch (op) {
        case 0:
            station.BytesReceived(bytes);
            pos += take;
            break;
        case 1:
            station.TimerExpired(TIEC104Timer(length % kIEC104TimerCount));
            break;
        case 2:
            station.SendData(bytes.toByteArray());
            pos += take;
            break;
        case 3:
            station.ConnectionClosed();
            break;
        case 4:
            station.Connected();
            break;
        case 5:
            station.Close();
            break;
        case 6:
            station.ResetOutputBuffer();
            break;
        case 7:
            station.Open();
            break;
        }
        Drain(station);
    }
    ParseApdu(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
