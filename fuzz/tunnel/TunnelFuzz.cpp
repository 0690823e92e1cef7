// Input: packets, each a length byte and its bytes, handed to the receive
// buffer in turn. Every line it accepts must be a whole line with a crc that
// holds; its attributes are stored as the tunnel stores them, and a line
// built from them must parse back to the same attributes.
#include "ProtocolTunnel.h"
#include "TunnelLine.h"
#include "V730IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckAccepted(const QByteArray& line)
{
    Check(line.startsWith("<tunnel-stream ") && line.endsWith("/>"));
    Check(line.indexOf("/>") == line.size() - 2);
    const TTunnelAttributes parsed = ParseTunnelAttributes(line);
    TV730IniFile attributes;
    attributes.SetText(QStringLiteral("[a]\r\nold-answer=1\r\n"));
    StoreTunnelAnswer(attributes, line);
    Check(attributes.ReadSection(QStringLiteral("a")).size() <= parsed.size());

    const QByteArray rebuilt = BuildTunnelLine(parsed);
    const TTunnelAttributes again = ParseTunnelAttributes(rebuilt);
    Check(again.size() == parsed.size() + 1 && again.mid(0, parsed.size()) == parsed);
    Check(again.last().first == QStringLiteral("crc") && again.last().second.size() == 4);
    TTunnelReceiveBuffer check;
    Check(check.Append(rebuilt) && check.Line() == rebuilt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TTunnelReceiveBuffer buffer;
    size_t position = 0;
    while (position < size) {
        const size_t length = std::min<size_t>(data[position], size - position - 1);
        ++position;
        const bool accepted =
            buffer.Append(QByteArrayView(reinterpret_cast<const char*>(data + position), qsizetype(length)));
        position += length;
        if (accepted)
            CheckAccepted(buffer.Line());
    }
    return 0;
}
