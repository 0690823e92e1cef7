// Feeds arbitrary bytes to the reader of the map objects file. Refusals are
// the program's exception; a file that loads saves, loads and saves to the
// same bytes and the same nodes.

#include "RIMMapFile.h"

#include "V730Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<TRIMMapNodeData> nodes;
    try {
        nodes = RIMMapFile::Load(bytes);
    } catch (const EVX730Excetion&) {
        return 0;
    }
    const QByteArray saved = RIMMapFile::Save(nodes);
    const QList<TRIMMapNodeData> again = RIMMapFile::Load(saved);
    if (again != nodes || RIMMapFile::Save(again) != saved)
        std::abort();
    return 0;
}
