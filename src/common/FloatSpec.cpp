/*
 * Turns a double into text by rounding it once to 15 significant digits and then placing the
 * separator by hand. The digits and the exponent are taken from scientific notation, and the
 * exponent alone picks between the E form and the fixed form. FloatToDisplayText differs only in
 * using the shared display separator, which it reads on each call.
 */
#include "FloatSpec.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

QChar DisplayDecimalSeparator = u',';

namespace {

constexpr int kPrecision = 15;

} // namespace

QString FloatToStrGeneral(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal too and so loses its sign.
    if (value == 0)
        return QStringLiteral("0");

    // Round to 15 significant digits first; the exponent of the rounded value
    // decides the notation (9.999999999999999E14 rounds up to 1E15).
    char buf[64];
    // The precision counts digits after the point, hence one less than 15. 1234.5 becomes
    // "1.23450000000000e+03", which leaves the digits "12345" and the exponent 3.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, kPrecision - 1);
    const std::string_view sci(buf, res.ptr - buf);
    const auto ePos = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (negative)
        out.append(u'-');
    if (exponent >= kPrecision || exponent < -4) {
        out.append(QChar(digits[0]));
        if (digits.size() > 1) {
            out.append(decimalSeparator);
            out.append(QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1)));
        }
        out.append(u'E');
        out.append(QString::number(exponent));
        return out;
    }
    if (exponent < 0) {
        out.append(u'0');
        out.append(decimalSeparator);
        // 0.00015 has the exponent -4, so three zeros follow the separator before "15".
        out.append(QString(-exponent - 1, u'0'));
        out.append(QString::fromLatin1(digits.data(), qsizetype(digits.size())));
        return out;
    }
    const size_t intLen = size_t(exponent) + 1;
    // 1200 has the digits "12" and four integer places, so two zeros are added; 1234.5 is split
    // after the fourth digit.
    if (digits.size() <= intLen) {
        out.append(QString::fromLatin1(digits.data(), qsizetype(digits.size())));
        out.append(QString(qsizetype(intLen - digits.size()), u'0'));
    } else {
        out.append(QString::fromLatin1(digits.data(), qsizetype(intLen)));
        out.append(decimalSeparator);
        out.append(QString::fromLatin1(digits.data() + intLen, qsizetype(digits.size() - intLen)));
    }
    return out;
}

QString FloatToDisplayText(double value)
{
    return FloatToStrGeneral(value, DisplayDecimalSeparator);
}
