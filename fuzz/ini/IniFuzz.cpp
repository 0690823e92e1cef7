// Feeds arbitrary bytes to TV730IniFile, as a text and as a file's bytes
// loaded with and without the slash flag (all in memory), reads keys back in
// every typed form and in capitals, edits the content and checks that the index and the text
// form stay consistent, and that a refused write changes nothing.
//
// The work per input stays about linear in its size, so that inputs of tens
// of kilobytes run fast enough to be explored: sections are visited once per
// name (a repeated name finds its first section only), and the costly checks
// (typed readers that fail by exception, writes compared against the whole
// text) take a bounded number of keys and sections.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kTypedKeys = 64;
constexpr int kCheckedWrites = 8;

// Section names in file order, each name once (without regard to case, as
// the class compares them).
QStringList distinctSections(const TV730IniFile& ini)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString& section : ini.ReadSections())
        if (!seen.contains(section.toCaseFolded())) {
            seen.insert(section.toCaseFolded());
            names.append(section);
        }
    return names;
}

// Whether the name in capitals is the same name to the class: names are
// hashed with their case folded, and every spelling must find the record.
bool sameWithoutCase(const QString& name)
{
    return name.toUpper().compare(name, Qt::CaseInsensitive) == 0;
}

// The 64-bit reading agrees with the 32-bit one wherever that one reads a
// decimal number, and what it reads is written back the same.
void checkWideInteger(const TV730IniFile& ini, const QString& section, const QString& key)
{
    const int narrow = ini.ReadInteger(section, key, 0);
    const bool narrowRead = narrow == ini.ReadInteger(section, key, 1);
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    const qint64 wide = ini.ReadInt64(section, key, none);
    const QString text = ini.ReadString(section, key, QString());
    const bool hex = text.startsWith(u'$') || text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
    if (narrowRead && !hex)
        FuzzCheck(wide == narrow);
    if (wide == none)
        return;
    TV730IniFile copy;
    copy.WriteInt64(QStringLiteral("s"), QStringLiteral("k"), wide);
    FuzzCheck(copy.ReadInt64(QStringLiteral("s"), QStringLiteral("k"), none) == wide);
}

// Every key is found by name, and by its name in capitals where that is the
// same name; with typed, the first keys are also read as
// each kind of value.
void readEverything(const TV730IniFile& ini, bool typed)
{
    const TDateTime none(-1);
    int typedLeft = typed ? kTypedKeys : 0;
    for (const QString& section : distinctSections(ini)) {
        FuzzCheck(ini.SectionExists(section));
        FuzzCheck(!sameWithoutCase(section) || ini.SectionExists(section.toUpper()));
        ini.ReadSectionValues(section);
        for (const QString& key : ini.ReadSection(section)) {
            FuzzCheck(ini.ValueExists(section, key));
            FuzzCheck(!sameWithoutCase(key) || ini.ValueExists(section, key.toUpper()));
            ini.ReadString(section, key, QStringLiteral("default"));
            if (typedLeft-- <= 0)
                continue;
            checkWideInteger(ini, section, key);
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
    FuzzCheck(again.GetText() == text);
}

// A write either is refused and changes nothing, or finds its key after.
// Keys read from a file may begin with "[" or ";" or hold blanks that the
// writer refuses or a load would trim, so only the outcome is checked here.
void writeAndCheck(TV730IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    const QString before = ini.GetText();
    try {
        ini.WriteString(section, key, value);
    } catch (const EVX730Excetion&) {
        FuzzCheck(ini.GetText() == before);
        return;
    }
    if (!key.contains(u'='))
        FuzzCheck(ini.ValueExists(section, key));
}

void editAndCheck(TV730IniFile ini)
{
    const QStringList sections = distinctSections(ini);
    int checkedLeft = kCheckedWrites;
    for (const QString& section : sections) {
        const QStringList keys = ini.ReadSection(section);
        if (keys.isEmpty())
            continue;
        const QString value = ini.ReadString(section, keys.first(), QString());
        if (checkedLeft-- > 0) {
            writeAndCheck(ini, section, keys.last(), value);
            // A raw line, with its quotes and comment, may hold anything.
            const QStringList lines = ini.ReadSectionValues(section);
            writeAndCheck(ini, lines.last(), keys.first(), lines.first());
        } else {
            ini.WriteString(section, QStringLiteral("k"), value);
        }
        ini.DeleteKey(section, keys.first());
    }
    if (!sections.isEmpty()) {
        ini.EraseSection(sections.first());
        ini.WriteString(sections.first(), QStringLiteral("k"), QStringLiteral("a;b c"));
        FuzzCheck(ini.ReadString(sections.first(), QStringLiteral("k"), QString()) == QStringLiteral("a;b c"));
    }
    readEverything(ini, false);
    checkTextRoundTrip(ini);
}

} // namespace

// Inputs up to 64 KiB from the start: the length would otherwise grow slowly
// from the seeds' and never reach files of many sections. Flags given on the
// command line stay in force.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args(*argv, *argv + *argc);
    static char maxLen[] = "-max_len=65536";
    static char lenControl[] = "-len_control=0";
    const auto given = [](const char* flag) {
        for (char* arg : args)
            if (std::strncmp(arg, flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    if (!given("-max_len="))
        args.insert(args.begin() + 1, maxLen);
    if (!given("-len_control="))
        args.insert(args.begin() + 1, lenControl);
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    TV730IniFile fromText;
    fromText.SetText(Decode1251(bytes));
    readEverything(fromText, true);
    checkTextRoundTrip(fromText);
    editAndCheck(fromText);

    for (bool slashSections : {false, true}) {
        TV730IniFile fromFile(QString(), slashSections);
        fromFile.LoadBytes(bytes);
        readEverything(fromFile, slashSections);
        checkTextRoundTrip(fromFile);
        // Loading the written form again changes nothing more.
        TV730IniFile written;
        written.SetText(fromFile.GetText());
        FuzzCheck(Encode1251(written.GetText()) == Encode1251(fromFile.GetText()));
        editAndCheck(fromFile);
    }
    return 0;
}
