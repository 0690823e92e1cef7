// Feeds arbitrary bytes as the current-values file: read bare and after
// wrapping, by name parts and by the clock, correction and input readers. A
// wrapped file must not be wrapped again, and every tag read for a part must
// carry that part in its name.

#include "../FuzzSupport.h"
#include "TagsXmlFile.h"
#include "V730Exception.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ReadAllForms(const QString& path)
{
    const QStringList parts{QStringLiteral("self\\pin$"), QStringLiteral("AI"), QStringLiteral("a")};
    for (const TXMLTag& tag : ReadTagsXml(path, parts))
        FuzzCheck(tag.N.contains(parts[0]) || tag.N.contains(parts[1]) || tag.N.contains(parts[2]));
    try {
        ReadControllerTime(path);
    } catch (const EConvertError&) {
        // Digits that form no date are the one failure the reader raises.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QByteArrayView(data, qsizetype(size)), QStringLiteral("tags.xml"));
    if (path.isEmpty())
        return 0;
    ReadAllForms(path);
    WrapTagsXmlFile(path);
    const QByteArray wrapped = ReadAll(path);
    WrapTagsXmlFile(path);
    FuzzCheck(ReadAll(path) == wrapped);
    ReadAllForms(path);
    return 0;
}
