#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

class QIODevice;

// Text scanning. Positions are 1-based character positions, passed in and out.

// Scans forward from pos to the next delimiter and returns the text between;
// pos moves past the delimiter. Without keepEmpty, runs of delimiters give no
// empty tokens. At the end of the text the rest is the token and pos becomes
// length + 1; a pos beyond the text gives an empty token and pos unchanged.
QString ExtractNextToken(const QString& text, QChar delimiter, int& pos, bool keepEmpty);
// The mirror image of ExtractNextToken, scanning backwards; pos ends at 0 when
// the start of the text is reached; a pos below 1 gives an empty token.
QString ExtractPrevToken(const QString& text, QChar delimiter, int& pos, bool keepEmpty);
// Skips delimiter characters, then collects a word up to the next delimiter;
// pos ends after the delimiter that ended the word. False when no word is left.
bool ExtractNextWord(const QString& text, const QString& delimiters, int& pos, QString& word);
// Reads one blank-separated word: bytes above 32 form it, bytes of 32 or less
// end a non-empty word and are skipped before one.
QString ReadStreamToken(QIODevice& stream);

// Text routines.
QString BytesToText(QByteArrayView bytes);
// Fills the buffer with fill, then writes the text right-aligned (reversed: the
// first character into the last byte). A longer text keeps its last characters
// (its first ones when reversed).
void StrToFixedBuffer(const QString& text, char* buffer, int size, bool reverse, char fill);
// Upper-case hex, two digits a byte, separated by separator unless it is QChar(0).
QString BytesToHex(const void* bytes, int count, QChar separator);
QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);
bool SameTextLen(const QString& a, const QString& b);
QString RemovePrefixText(const QString& text, const QString& prefix);
QString TrimLeadingZeros(const QString& text);
QString IntToHexNoLeadingZeros(qint32 value);
// Trims characters of code 32 or less at both ends; a text made only of such
// characters comes back unchanged.
QString TrimBlank(const QString& text);
QString BoolToDigitText(bool value);
QString CommaToDot(const QString& text);
QString ElementCountText(int n);
QString TransliterateToLatin(const QString& text);

// Number parsing. The controller's files hold "." and the user types ",":
// these accept either as the decimal point, never depend on the process locale,
// allow leading blanks and nothing after the number.
double StrToFloatDefAnySeparator(const QString& text, double defaultValue);
double TextToFloatDef(const QString& text, double defaultValue);
// Drops every character but digits, ",", "-", ".", "E" and "e", then parses.
bool TryExtractFloat(const QString& text, double& value);
double ExtractFloatDef(const QString& text, double defaultValue);
// The strict conversion of user input: raises EConvertError on bad text.
double StrToFloatLocal(const QString& text);
// The strict parser under all of the above: sign, digits, the given decimal
// separator and digits, an exponent; leading blanks only.
bool TryParseFloat(QStringView text, QChar decimalSeparator, double& value);
