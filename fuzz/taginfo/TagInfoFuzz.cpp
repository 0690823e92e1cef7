// Feeds arbitrary bytes, read as a Windows-1251 signal name, to the name
// parser without a configuration, and the parsed record's unit to the unit
// text with every extra power from -30 to 30. Whatever the name, the parts
// must put the name back together and the parse must not fail.

#include "../FuzzSupport.h"
#include "WQTagInfoList.h"

#include "Cp1251.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TWQTagInfoList list;
    TWQTagInfo record;
    record.FullName = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    list.ParseTagName(nullptr, record);
    FuzzCheck(record.FullName.endsWith(record.TypeCode()));
    FuzzCheck(record.TypeIndex <= kTagTypeOther);
    FuzzCheck(record.GroupIndex <= kTagGroupSetPoints && record.GroupIndex != 7);
    // Without a configuration a caption holds only the modem's name and the
    // slot lines.
    QString caption = record.DeviceCaption();
    if (caption.startsWith(QStringLiteral("GSM-модем")))
        caption.remove(0, 9);
    FuzzCheck(caption.isEmpty() || caption.startsWith(u'\n'));
    FuzzCheck(record.Path().isEmpty() || record.Path().startsWith(QStringLiteral("slot$")));
    for (int extra = -30; extra <= 30; ++extra) {
        const QString unit = TagInfoUnitText(record, extra);
        FuzzCheck(unit.isEmpty() == record.UnitText().isEmpty());
    }
    return 0;
}
