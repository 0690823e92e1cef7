#pragma once

#include <QString>

// "WQLists.ini" beside the program: the texts of event codes and the
// descriptions of value names, kept by the operators. Each section is read
// on its first look-up and kept until the program ends (or a test resets
// them); a missing file reads as empty sections. Lines are taken as they
// stand, split at the first "=": descriptions may hold ";" and quotes. A line
// whose "=" comes first or whose value is empty is not taken; of two equal
// keys the first counts.

enum class TWQListSection
{
    EVDescs,   // event codes of EV signals, hexadecimal with upper-case digits
    EVDDescs,  // event codes of EVD signals, decimal
    Tags,      // value names: "description|unit|unused|power of ten"
};

// The value of the key (compared without regard to case); false when none.
bool FindWQListValue(TWQListSection section, const QString& key, QString& value);

// Forgets every section read, so that the next look-up reads the file again.
void ResetWQLists();

// ExeFolder + "WQLists.ini".
QString WQListsFileName();
