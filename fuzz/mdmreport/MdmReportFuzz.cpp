// Feeds arbitrary bytes as the modem report: wrapping, parsing, the search
// for the modem element, reading its attributes and formatting them. Every
// key of the parameter table gives one row, except the low-signal flag,
// which at most adds to the signal level's row.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "GPRSState.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Decode1251(QByteArrayView(data, qsizetype(size)));
    const std::optional<QXmlStreamAttributes> modem = TGPRSState::ModemElement(text);
    if (!modem)
        return 0;
    FuzzCheck(modem->value(QLatin1String("N")) == QLatin1String("mdm$0/EV"), "the modem element");
    const std::vector<TGPRSState::TRow> rows = TGPRSState::ReportRows(*modem);
    FuzzCheck(rows.size() == 13, "one row a key");
    for (const TGPRSState::TRow& row : rows)
        FuzzCheck(row.State >= 0 && row.State <= 3, "a state the colours know");
    return 0;
}
