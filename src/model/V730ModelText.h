#pragma once

#include <QString>

// Small text and path routines that the object base, the sources table and
// the property kinds share. None of them fails.

// A non-empty text gets a leading and a trailing "/" where they are missing;
// an empty text stays empty. Controller folders are always kept in this form.
QString EnsureSlashes(const QString& text);

// True when the text begins with the prefix (case-sensitive); rest receives
// the text after the prefix.
bool StartsWithRest(const QString& text, const QString& prefix, QString& rest);

// "Device\..." (or "Device/...") becomes "Local\..." ("Local/..."): type
// descriptions are read from the program's own installation, never from the
// controller mirror. Any other text comes back unchanged.
QString DeviceToLocalPath(const QString& text);

// Always empty: a row that must never be fetched from the controller gets no
// controller folder.
QString NoControllerFolder(const QString& text);

// The text after the first "|", or the whole text without one. Captions and
// groups carry a sort prefix ("20|Скорость") that the user never sees.
QString GetTextAfterBar(const QString& text);

// The text after the last "/" or "\"; empty when the path holds neither or
// ends with one.
QString FileNameOfPath(const QString& path);

// The word after "--branch " (else after "-b "), leading blanks skipped, up to
// the next blank; empty when neither switch occurs. Agent start entries name
// the configuration branch they serve this way.
QString BranchOfCommandLine(const QString& commandLine);

// Whether the text names the branch: an occurrence followed by the end or by
// anything but a digit ("/sync/cfg/1" is not named by "/sync/cfg/12").
bool TextNamesBranch(const QString& text, const QString& branch);

// The trimmed text without its leading "0" characters ("000" gives "").
QString StripLeadingZeros(const QString& text);

// A decimal integer with an optional sign and nothing else (no blanks, no
// hexadecimal), within 32 bits. Ids, version parts and list positions are
// read with it.
bool TryTextToInt(QStringView text, int& value);
int TextToIntDef(const QString& text, int defaultValue);

// The pattern with "%<directive>" (either letter case) standing for the
// argument and "%%" for a "%". Any other directive, a second argument
// directive or a lone "%" makes it fail (false, result untouched): patterns
// come from files and from users and never reach a printf-style routine.
bool FormatWithArgument(const QString& pattern, char16_t directive, const QString& argument, QString& result);

// The text with every control character (NUL included) shown as "?", for
// messages and the log.
QString PrintableText(const QString& text);
