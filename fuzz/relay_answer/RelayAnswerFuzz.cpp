// Feeds arbitrary bytes as the plug-in's answer to a switching request: every
// device the answer names is a decimal Id without leading zeros, and its
// result, shown as a state text, is one of the known texts or empty.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "PowerControl.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = Decode1251(QByteArrayView(data, qsizetype(size)));
    for (const auto& [id, code] : TPowerControl::ParseRelayAnswer(answer)) {
        FuzzCheck(!id.isEmpty());
        for (const QChar c : id)
            FuzzCheck(c >= u'0' && c <= u'9');
        FuzzCheck(id == QLatin1String("0") || !id.startsWith(u'0'));
        const QString text = TPowerControl::RelayResultText(code, true);
        FuzzCheck(text.isEmpty() || code.size() == 1);
    }
    return 0;
}
