// Feeds arbitrary bytes, read as Windows-1251 like every controller file, to
// the reader of serial.xml. A file is either refused with the program's
// exception or gives a map whose every key is a serial number and a key
// joined by "+"; reading the same text again gives the same map, and each
// of its keys finds its own device reference.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730DeviceList.h"
#include "V730Exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Decode1251(QByteArrayView(data, qsizetype(size)));
    QMap<QString, QString> map;
    try {
        map = TV730DeviceList::ParseSerialFile(text);
    } catch (const EVX730Excetion&) {
        return 0;
    }
    FuzzCheck(map == TV730DeviceList::ParseSerialFile(text), "a second read gives the same map");
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        FuzzCheck(it.key().contains(u'+'), "every key joins a serial number and a key by +");
        FuzzCheck(map.value(it.key()) == it.value(), "a key finds its own device");
    }
    return 0;
}
