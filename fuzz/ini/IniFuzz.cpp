// Feeds arbitrary bytes to TV730IniFile, as a text and as a file loaded with
// and without the slash flag, reads every key back in every typed form, edits
// the content and checks that the index and the text form stay consistent.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every key is found by name; with typed, every key is also read as each
// kind of value (the date and time readers fail by exception, which makes them
// the slow part, so the edited copies skip them).
void readEverything(const TV730IniFile& ini, bool typed)
{
    const TDateTime none(-1);
    for (const QString& section : ini.ReadSections()) {
        check(ini.SectionExists(section));
        ini.ReadSectionValues(section);
        for (const QString& key : ini.ReadSection(section)) {
            check(ini.ValueExists(section, key));
            ini.ReadString(section, key, QStringLiteral("default"));
            if (!typed)
                continue;
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0);
            IniReadFloatAnySeparator(ini, section, key, 0);
            ini.ReadDate(section, key, none);
            ini.ReadTime(section, key, none);
            ini.ReadDateTime(section, key, none);
        }
    }
}

// The text form read back gives the same content.
void checkTextRoundTrip(const TV730IniFile& ini)
{
    const QString text = ini.GetText();
    TV730IniFile again;
    again.SetText(text);
    check(again.GetText() == text);
}

// A key line read from a file may begin with "[" or ";" when something (a
// trailing control character, an indent) kept it from being a section or a
// comment; written again with another value it could turn into one, so the
// edits leave such keys alone. The program's own keys never begin so.
bool writableKey(const QString& key)
{
    return !key.startsWith(u'[') && !key.startsWith(u';');
}

void editAndCheck(TV730IniFile ini)
{
    const QStringList sections = ini.ReadSections();
    for (const QString& section : sections) {
        const QStringList keys = ini.ReadSection(section);
        if (!keys.isEmpty() && writableKey(keys.last())) {
            const QString value = ini.ReadString(section, keys.first(), QString());
            ini.WriteString(section, keys.last(), value);
            ini.DeleteKey(section, keys.first());
        }
    }
    if (!sections.isEmpty()) {
        ini.EraseSection(sections.first());
        ini.WriteString(sections.first(), QStringLiteral("k"), QStringLiteral("a;b c"));
        check(ini.ReadString(sections.first(), QStringLiteral("k"), QString()) == QStringLiteral("a;b c"));
    }
    readEverything(ini, false);
    checkTextRoundTrip(ini);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    TV730IniFile fromText;
    fromText.SetText(Decode1251(bytes));
    readEverything(fromText, true);
    checkTextRoundTrip(fromText);
    editAndCheck(fromText);

    const QString file = WriteFuzzFile(bytes, QStringLiteral("fuzz.ini"));
    if (file.isEmpty())
        return 0;
    for (bool slashSections : {false, true}) {
        const TV730IniFile fromFile(file, slashSections);
        readEverything(fromFile, slashSections);
        checkTextRoundTrip(fromFile);
        // Loading the written form again changes nothing more.
        TV730IniFile written;
        written.SetText(fromFile.GetText());
        check(Encode1251(written.GetText()) == Encode1251(fromFile.GetText()));
        editAndCheck(fromFile);
    }
    return 0;
}
