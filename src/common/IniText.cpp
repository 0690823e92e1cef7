/*
 * Supplies the text, number and file primitives for INI handling. Both integer parsers share one
 * digit reader that checks a magnitude against a limit, and each then applies the sign or bit
 * pattern for its own width. The text forms of load and save only add the Windows-1251 conversion
 * to the byte forms, where file errors become exceptions.
 */
#include "IniText_p.h"

#include "Cp1251.h"
#include "V730Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <bit>
#include <limits>

namespace Internal {

namespace {

int digitValue(char16_t u, int base)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // Setting bit 0x20 turns "A" to "F" into "a" to "f", so one range test covers both cases.
    const char16_t lower = u | 0x20;
    return base == 16 && lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

} // namespace

// The result is a view into the caller's characters, which must outlive it; all-blank text gives
// an empty view.
QStringView TrimIniText(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.sliced(b, e - b);
}

namespace {

// The digits after the prefix: a magnitude up to the limit of the number's
// base and sign.
bool parseIniDigits(QStringView text, quint64 hexLimit, quint64 decimalLimit, quint64& magnitude, bool& hex,
                    bool& negative)
{
    int base = 10;
    negative = false;
    if (text.startsWith(u'$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.sliced(2);
    } else if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return false;
    hex = base == 16;
    // A negative decimal may be one larger. For int, "2147483648" fails at its last digit, as
    // 214748364 > (2147483647 - 8) / 10 = 214748363; with "-" the limit is 2147483648 and it
    // passes.
    const quint64 limit = hex ? hexLimit : decimalLimit + (negative ? 1 : 0);
    quint64 v = 0;
    for (QChar c : text) {
        const int digit = digitValue(c.unicode(), base);
        if (digit < 0)
            return false;
        // Tested before the step, so that no product wraps around.
        if (v > (limit - quint64(digit)) / quint64(base))
            return false;
        v = v * quint64(base) + quint64(digit);
    }
    magnitude = v;
    return true;
}

} // namespace

bool ParseIniInteger(QStringView text, int& value)
{
    quint64 v = 0;
    bool hex = false;
    bool negative = false;
    if (!parseIniDigits(text, 0xFFFFFFFFull, quint64(std::numeric_limits<int>::max()), v, hex, negative))
        return false;
    // Negated in 64 bits, because 2147483648 does not fit an int until it carries its sign.
    value = hex ? std::bit_cast<int>(quint32(v)) : int(negative ? -qint64(v) : qint64(v));
    return true;
}

bool ParseIniInt64(QStringView text, qint64& value)
{
    // One limit serves both bases, so "$FFFFFFFFFFFFFFFF" is refused here, though "$FFFFFFFF" is
    // -1 to the int parser.
    constexpr quint64 max = quint64(std::numeric_limits<qint64>::max());
    quint64 v = 0;
    bool hex = false;
    bool negative = false;
    if (!parseIniDigits(text, max, max, v, hex, negative))
        return false;
    // 0 - v in unsigned arithmetic, so that the minimum's magnitude converts.
    value = negative ? qint64(0 - v) : qint64(v);
    return true;
}

QByteArray LoadIniFileBytes(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: ") + fileName + u'.');
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself; without this test a partial read would pass for the whole
    // file.
    if (file.error() != QFileDevice::NoError)
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: ") + fileName + u'.');
    return bytes;
}

QString LoadIniFileText(const QString& fileName)
{
    return Decode1251(LoadIniFileBytes(fileName));
}

void SaveIniFileText(const QString& fileName, const QString& text)
{
    SaveIniFileBytes(fileName, Encode1251(text));
}

void SaveIniFileBytes(const QString& fileName, QByteArrayView bytes)
{
    QSaveFile file(fileName);
    // The old file is replaced only by commit; when open or a full write fails, commit is not
    // reached and the temporary data is dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit())
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл: ") + fileName + u'.');
}

} // namespace Internal
