/*
 * Collects small text helpers: token scanning, fixed-size and hex output, trimming, Russian
 * wording and transliteration, and number parsing. The position-based scanners keep no state: the
 * caller passes the same position variable from call to call until it runs off the text. The
 * parsing functions all end in TryParseFloat. parseAnySeparator calls it with a dot and then with
 * the first comma changed to one, the lenient functions add a default or drop foreign characters,
 * and StrToFloatLocal throws instead of falling back.
 */
#include "OtherUtils.h"

#include "Cp1251.h"
#include "V730Exception.h"

#include <QIODevice>

#include <charconv>
#include <string>

QString ExtractNextToken(const QString& text, QChar delimiter, int& pos, bool keepEmpty)
{
    const int len = int(text.size());
    if (pos < 1)
        pos = 1;
    while (pos <= len) {
        int i = pos;
        while (i <= len && text[i - 1] != delimiter)
            ++i;
        // With "a;;b" and pos 1 the token is "a" and pos becomes 3; the next call finds an empty
        // piece there, skips it unless keepEmpty is set, and returns "b" with pos 5.
        const QString token = text.mid(pos - 1, i - pos);
        if (i > len) {
            pos = len + 1;
            return token;
        }
        pos = i + 1;
        if (!token.isEmpty() || keepEmpty)
            return token;
    }
    // Also reached after a trailing delimiter: "a;" gives "a" with pos 3, and the next call an
    // empty token even with keepEmpty, so the end is told by pos, not by the token.
    return {};
}

QString ExtractPrevToken(const QString& text, QChar delimiter, int& pos, bool keepEmpty)
{
    const int len = int(text.size());
    if (pos > len)
        pos = len;
    while (pos >= 1) {
        int i = pos;
        while (i >= 1 && text[i - 1] != delimiter)
            --i;
        // i stands on the delimiter, or at 0, so the token starts one character after it: "a;b"
        // with pos 3 stops at i 2, gives "b" and leaves pos at 1.
        const QString token = text.mid(i, pos - i);
        if (i < 1) {
            pos = 0;
            return token;
        }
        pos = i - 1;
        if (!token.isEmpty() || keepEmpty)
            return token;
    }
    return {};
}

bool ExtractNextWord(const QString& text, const QString& delimiters, int& pos, QString& word)
{
    const int len = int(text.size());
    if (pos < 1)
        pos = 1;
    // Leading delimiters are skipped first, so the word comes out empty only at the end of the
    // text.
    while (pos <= len && delimiters.contains(text[pos - 1]))
        ++pos;
    int i = pos;
    while (i <= len && !delimiters.contains(text[i - 1]))
        ++i;
    word = text.mid(pos - 1, i - pos);
    pos = i <= len ? i + 1 : len + 1;
    return !word.isEmpty();
}

QString ReadStreamToken(QIODevice& stream)
{
    QByteArray word;
    char c;
    while (stream.getChar(&c)) {
        // Compared as unsigned, since Cyrillic letters in Windows-1251 are bytes above 127 and
        // would be negative in a signed char, ending the word.
        if (static_cast<unsigned char>(c) > 32)
            word.append(c);
        else if (!word.isEmpty())
            break;
    }
    return Decode1251(word);
}

QString BytesToText(QByteArrayView bytes)
{
    return Decode1251(bytes);
}

void StrToFixedBuffer(const QString& text, char* buffer, int size, bool reverse, char fill)
{
    if (size <= 0)
        return;
    std::fill(buffer, buffer + size, fill);
    const QByteArray bytes = Encode1251(text);
    const int n = std::min<int>(size, int(bytes.size()));
    if (reverse) {
        for (int i = 0; i < n; ++i)
            buffer[size - 1 - i] = bytes[i];
    } else {
        // In a buffer of 4, "12345" leaves "2345" here and "4321" in the reversed branch; "12"
        // leaves two fill characters and then "12".
        const int from = int(bytes.size()) - n;
        for (int i = 0; i < n; ++i)
            buffer[size - n + i] = bytes[from + i];
    }
}

QString BytesToHex(const void* bytes, int count, QChar separator)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    if (count <= 0)
        return out;
    const auto* p = static_cast<const unsigned char*>(bytes);
    out.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && separator != QChar(0))
            out.append(separator);
        out.append(QLatin1Char(digits[p[i] >> 4]));
        out.append(QLatin1Char(digits[p[i] & 0x0F]));
    }
    return out;
}

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar)
{
    QString out = text;
    out.replace(oldChar, newChar);
    return out;
}

bool SameTextLen(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString RemovePrefixText(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive) ? text.mid(prefix.size()) : text;
}

QString TrimLeadingZeros(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'0')
        ++i;
    // Text of zeros alone, and empty text, still give one digit: "000" gives "0", "007" gives "7".
    return i == text.size() ? QStringLiteral("0") : text.mid(i);
}

QString IntToHexNoLeadingZeros(qint32 value)
{
    // The unsigned conversion gives a negative value its 32-bit pattern: -1 becomes FFFFFFFF, not
    // a minus sign and 1.
    return QString::number(quint32(value), 16).toUpper();
}

QString TrimBlank(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    if (b == e)
        return text;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

QString BoolToDigitText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString CommaToDot(const QString& text)
{
    QString out = text;
    const qsizetype i = out.indexOf(u',');
    if (i >= 0)
        out[i] = u'.';
    return out;
}

QString ElementCountText(int n)
{
    if (n < 0)
        return QString::number(n);
    // Russian takes the plural of 5 for every number ending in 11 to 14, so the
    // teens are decided by the last two digits, not only below 20.
    const int lastTwo = n % 100;
    const char16_t* word;
    // 111 gives lastTwo 11 and takes this branch, while 121 gives 21 and falls through to the
    // tests of the last digit.
    if (lastTwo >= 11 && lastTwo <= 19)
        word = u"элементов";
    else if (n % 10 == 1)
        word = u"элемент";
    else if (n % 10 >= 2 && n % 10 <= 4)
        word = u"элемента";
    else
        word = u"элементов";
    return QString::number(n) + u' ' + QString::fromUtf16(word);
}

QString TransliterateToLatin(const QString& text)
{
    // Each character's position here is the index of its replacement in latin, so both must change
    // together; the assertion below counts only latin.
    static const QString alphabet = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщьыъэюя№");
    static const char* const latin[] = {"a",  "b", "v",  "g",  "d",  "e",  "yo", "zh", "z",    "i",  "y", "k",
                                        "l",  "m", "n",  "o",  "p",  "r",  "s",  "t",  "u",    "f",  "kh", "ts",
                                        "ch", "sh", "shch", "'", "y", "'", "e", "yu", "ya", "#"};
    static_assert(sizeof latin / sizeof latin[0] == 34);
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar lower = c.toLower();
        const qsizetype idx = alphabet.indexOf(lower);
        if (idx < 0) {
            out.append(c);
            continue;
        }
        QString repl = QString::fromLatin1(latin[idx]);
        if (c != lower)
            repl[0] = repl[0].toUpper();
        out.append(repl);
    }
    return out;
}

bool TryParseFloat(QStringView text, QChar decimalSeparator, double& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    // A plain ASCII copy with "." is built for from_chars, which ignores the locale but refuses a
    // leading "+", so that sign is dropped. With "," as separator, " -,5e3" is copied as "-0.5e3"
    // and gives -500.
    std::string ascii;
    ascii.reserve(size_t(n - i));
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    // isDigit also accepts digits of other scripts, which would not survive the cast to char; the
    // second test keeps the ASCII ones.
    while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
        ascii.push_back(char(text[i].unicode()));
        ++i;
        ++mantissaDigits;
    }
    if (i < n && text[i] == decimalSeparator) {
        // from_chars wants digits on both sides of the point: "5." and ".5"
        // are written as "5.0" and "0.5".
        if (mantissaDigits == 0)
            ascii.push_back('0');
        ascii.push_back('.');
        ++i;
        int fractionDigits = 0;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
            ascii.push_back(char(text[i].unicode()));
            ++i;
            ++fractionDigits;
        }
        if (fractionDigits == 0)
            ascii.push_back('0');
        mantissaDigits += fractionDigits;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ascii.push_back('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            ascii.push_back(char(text[i].unicode()));
            ++i;
        }
        int expDigits = 0;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
            ascii.push_back(char(text[i].unicode()));
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    double parsed = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    // A number out of double's range, such as 1e999, fails here, and value keeps what the caller
    // had in it.
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size())
        return false;
    value = parsed;
    return true;
}

namespace {

bool parseAnySeparator(const QString& text, double& value)
{
    if (TryParseFloat(text, u'.', value))
        return true;
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return false;
    QString dotted = text;
    dotted[comma] = u'.';
    return TryParseFloat(dotted, u'.', value);
}

} // namespace

double StrToFloatDefAnySeparator(const QString& text, double defaultValue)
{
    double v;
    return parseAnySeparator(text, v) ? v : defaultValue;
}

double TextToFloatDef(const QString& text, double defaultValue)
{
    return StrToFloatDefAnySeparator(text, defaultValue);
}

bool TryExtractFloat(const QString& text, double& value)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // "12,5 кг" is kept as "12,5", but a kept character may spoil the number: "10-20" stays
        // whole and "Temp 5" becomes "e5", and both fail.
        if ((u >= '0' && u <= '9') || u == ',' || u == '-' || u == '.' || u == 'E' || u == 'e')
            kept.append(c);
    }
    if (parseAnySeparator(kept, value))
        return true;
    // Unlike TryParseFloat, a failure overwrites value, here with 0.
    value = 0;
    return false;
}

double ExtractFloatDef(const QString& text, double defaultValue)
{
    double v;
    return TryExtractFloat(text, v) ? v : defaultValue;
}

double StrToFloatLocal(const QString& text)
{
    // The user's decimal separator is ",": a "." typed instead is taken for it.
    QString local = text;
    const qsizetype dot = local.indexOf(u'.');
    if (dot >= 0)
        local[dot] = u',';
    double v;
    // The changed copy is parsed, but the message quotes the text as typed.
    if (!TryParseFloat(local, u',', v))
        throw EConvertError(QStringLiteral("\"%1\" не является правильным числом").arg(text));
    return v;
}
