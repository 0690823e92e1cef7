// Feeds arbitrary bytes to TProfileIniFile from a file, reads every key in
// every typed form, makes each kind of edit and checks the promises of the
// class: lines that were not edited stay as they were, what was written reads
// back, a refused write changes nothing, and the written file loads again to
// the same content.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "ProfileIniFile.h"
#include "V730Exception.h"

#include <cstddef>
#include <cstdint>

namespace {

void readEverything(const TProfileIniFile& ini)
{
    for (const QString& section : ini.ReadSections()) {
        FuzzCheck(ini.SectionExists(section));
        const QStringList values = ini.ReadSectionValues(section);
        const QStringList keys = ini.ReadSection(section);
        FuzzCheck(values.size() == keys.size());
        for (const QString& key : keys) {
            FuzzCheck(ini.ValueExists(section, key));
            ini.ReadString(section, key, QStringLiteral("default"));
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0);
        }
    }
}

QStringList linesOf(const TProfileIniFile& ini)
{
    QStringList lines = ini.GetText().split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// Every line of part stands in whole, in the same order.
bool isSubsequence(const QStringList& part, const QStringList& whole)
{
    qsizetype j = 0;
    for (const QString& line : part) {
        while (j < whole.size() && whole[j] != line)
            ++j;
        if (j == whole.size())
            return false;
        ++j;
    }
    return true;
}

qsizetype differingLines(const QStringList& a, const QStringList& b)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// Writes a value; either it is refused and nothing changed, or it reads back
// and the other lines stayed: one line changed in place, or lines were added.
void writeAndCheck(TProfileIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    const QStringList before = linesOf(ini);
    const bool existed = ini.ValueExists(section, key);
    try {
        ini.WriteString(section, key, value);
    } catch (const EVX730Excetion&) {
        FuzzCheck(linesOf(ini) == before);
        return;
    }
    const QStringList after = linesOf(ini);
    FuzzCheck(ini.ValueExists(section, key));
    // The reader trims and drops one pair of quotes, so what it reads lies
    // inside what was written.
    FuzzCheck(value.contains(ini.ReadString(section, key, QString())));
    if (existed)
        FuzzCheck(after.size() == before.size() && differingLines(before, after) <= 1);
    else
        FuzzCheck(after.size() > before.size() && isSubsequence(before, after));
}

void editAndCheck(TProfileIniFile ini, const QString& seed)
{
    const QStringList sections = ini.ReadSections();
    if (!sections.isEmpty()) {
        const QString& section = sections.first();
        const QStringList keys = ini.ReadSection(section);
        if (!keys.isEmpty()) {
            TProfileIniFile deleted = ini;
            deleted.DeleteKey(section, keys.first());
            FuzzCheck(linesOf(deleted).size() == linesOf(ini).size() - 1);
            FuzzCheck(isSubsequence(linesOf(deleted), linesOf(ini)));
            writeAndCheck(ini, section, keys.last(), seed);
        }
        writeAndCheck(ini, section, QStringLiteral("NewKey"), seed);
        TProfileIniFile erased = ini;
        erased.EraseSection(section);
        FuzzCheck(linesOf(erased).size() < linesOf(ini).size());
        FuzzCheck(isSubsequence(linesOf(erased), linesOf(ini)));
    }
    writeAndCheck(ini, seed.left(8), seed.mid(8, 8), seed.mid(16));
    writeAndCheck(ini, QStringLiteral("Others"), QStringLiteral("RxTimeOut"), seed.left(12));
    readEverything(ini);

    // Written and loaded again, the content is the same.
    TProfileIniFile again;
    again.SetText(ini.GetText());
    FuzzCheck(again.GetText() == ini.GetText());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = WriteFuzzFile(bytes, QStringLiteral("V730Config.ini"));
    if (file.isEmpty())
        return 0;
    const TProfileIniFile ini(file);
    readEverything(ini);

    // Untouched, the file goes back as it came, up to its line ends.
    ini.UpdateFile();
    const TProfileIniFile reloaded(file);
    FuzzCheck(reloaded.GetText() == ini.GetText());
    FuzzCheck(reloaded.ReadSections() == ini.ReadSections());

    editAndCheck(ini, Decode1251(bytes.first(std::min<qsizetype>(bytes.size(), 40))));
    return 0;
}
