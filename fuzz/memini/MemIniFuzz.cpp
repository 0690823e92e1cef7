// Feeds arbitrary bytes, as Windows-1251 text, to the INI-text routines that
// property values go through: the in-memory INI load and text form (which
// must be stable after one pass), the line-list and list-edit properties read
// from and written to a file holding the text, and the schedule node prefix
// routines (stripping nothing must change nothing; adding a prefix must leave
// every header carrying it and every key line as it was).

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730BlobProperties.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730TimePlanPrefix.h"

#include <cstddef>
#include <cstdint>

namespace {

void memIniIsStable(const QString& text, bool normalise)
{
    TV730IniFile first;
    LoadMemIniFromText(text, &first, normalise);
    const QString once = MemIniToText(&first);
    TV730IniFile second;
    LoadMemIniFromText(once, &second, normalise);
    FuzzCheck(MemIniToText(&second) == once);
    QStringList lines = TextToLines(once);
    NormaliseIniLines(lines);
    for (const QString& line : lines) {
        QString name;
        QString value;
        if (SplitNameValue(line, name, value))
            FuzzCheck(!name.isEmpty() && name == name.trimmed() && value == value.trimmed());
    }
}

// Every section of the text names the object, and each property reads and
// writes the file; the file read again must give the property no more items
// than it wrote.
void propertiesRoundTrip(const TV730IniFile& source)
{
    const QStringList sections = source.ReadSections();
    const QString object = sections.isEmpty() ? QStringLiteral("/o") : sections.first();
    TV730PropertyList list;
    auto* memo = list.AddNew<TV730MemoProperty>(nullptr, QStringLiteral("l"), QString(), QString(), QString());
    auto* mail = list.AddNew<TV730MailListProperty>(nullptr, QStringLiteral("m"), QString(), QString(), QString());
    mail->SetSeparator(QStringLiteral("; "));
    auto* items = list.AddNew<TV730ListEditProperty>(nullptr, QStringLiteral("e"), QString(), QString(),
                                                     QStringLiteral("l"), nullptr);
    auto* schedule = list.AddNew<TV730ScheduleProperty>(nullptr, QStringLiteral("s"), QString(), QString(), QString());
    for (const QString& section : {object, QStringLiteral("/o")}) {
        TV730IniFile ini;
        ini.SetText(source.GetText());
        list.LoadFromIni(ini, section, nullptr);
        const int lines = memo->Count();
        const int listed = items->Count();
        FuzzCheck(lines >= 0 && listed >= 0);
        items->Edit(nullptr);
        try {
            list.StoreToIni(ini, section);
        } catch (const EVX730Excetion&) {
            // The INI writer refuses a key that would read back as a section
            // or a comment ("[a]b=c" in a list-edit item): a clear error.
            continue;
        }
        memo->LoadFromIni(ini, section);
        FuzzCheck(memo->Count() == lines);
        schedule->LoadFromIni(ini, section);
        items->LoadFromIni(ini, section);
    }
}

bool isHeader(const QString& line)
{
    return line.startsWith(u'[') && line.trimmed().endsWith(u']');
}

QStringList keyLines(const QStringList& lines)
{
    QStringList keys;
    for (const QString& line : lines) {
        if (!isHeader(line))
            keys << line;
    }
    return keys;
}

void timePlanPrefixes(const QString& text)
{
    const QStringList original = TextToLines(text);
    QStringList lines = original;
    if (!StripTimePlanIdPrefix(lines))
        FuzzCheck(lines == original);
    TV730IniFile plan;
    LoadMemIniFromText(lines.join(QStringLiteral("\r\n")), &plan, false);
    while (plan.SectionExists(QStringLiteral("@")))
        plan.EraseSection(QStringLiteral("@"));
    const QStringList expectedKeys = keyLines(TextToLines(MemIniToText(&plan)));
    AddTimePlanIdPrefix(lines, QStringLiteral("/timeplan/cfg/7"));
    FuzzCheck(keyLines(lines) == expectedKeys);
    for (const QString& line : lines) {
        if (isHeader(line))
            FuzzCheck(line.startsWith(QStringLiteral("[/timeplan/cfg/7")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    memIniIsStable(text, false);
    memIniIsStable(text, true);
    TV730IniFile source;
    source.SetText(text);
    propertiesRoundTrip(source);
    timePlanPrefixes(text);
    return 0;
}
