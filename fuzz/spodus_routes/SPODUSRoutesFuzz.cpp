// Feeds arbitrary bytes to the routing table editor as its table text: at
// most 16364 rows are read, an address shown is one in 17..16381, and the
// text the editor writes reads back to the same rows and the same text.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "SPODUSRouteTable.h"

#include <cstddef>
#include <cstdint>

namespace {

bool sameRoutes(const std::vector<TSPODUSRoute>& a, const std::vector<TSPODUSRoute>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TSPODUSRoute& x = a[i];
        const TSPODUSRoute& y = b[i];
        if (x.Number != y.Number || x.HDLCAddr != y.HDLCAddr || x.Permitted != y.Permitted ||
            x.MeterId != y.MeterId || x.Device != y.Device || x.SMId != y.SMId || x.DevId != y.DevId)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<TSPODUSRoute> routes =
        TSPODUSRouteTable::ParseRoutes(Decode1251(QByteArrayView(data, qsizetype(size))));
    FuzzCheck(routes.size() <= size_t(TSPODUSRouteTable::kMaxRows));
    for (const TSPODUSRoute& route : routes) {
        if (route.HDLCAddr.isEmpty())
            continue;
        const int address = route.HDLCAddr.toInt();
        FuzzCheck(address >= TSPODUSRouteTable::kMinAddress && address <= TSPODUSRouteTable::kMaxAddress);
    }
    const QString text = TSPODUSRouteTable::RoutesToText(routes);
    const std::vector<TSPODUSRoute> again = TSPODUSRouteTable::ParseRoutes(text);
    FuzzCheck(again.size() == routes.size());
    // A value with blanks around it loses them on the first pass only; from
    // then on the editor's text is its own fixed point.
    const QString written = TSPODUSRouteTable::RoutesToText(again);
    const std::vector<TSPODUSRoute> read = TSPODUSRouteTable::ParseRoutes(written);
    FuzzCheck(sameRoutes(read, again));
    FuzzCheck(TSPODUSRouteTable::RoutesToText(read) == written);
    return 0;
}
