#pragma once

#include <QString>
#include <QStringList>

// Texts the FTP link checks or takes apart without a connection.

// A dotted IPv4 address as the settings windows accept it: 7 to 15
// characters of digits and "." only, at most three ".", every group one to
// three digits and at most 255. Fewer than four groups pass as long as the
// length holds; leading zeros are allowed.
bool IsValidIPv4Address(const QString& text);

// The file names of a folder's name listing (FileList.txt). A line may hold
// several names: while it holds a ".", the next name is its text up to and
// including the third character after that ".". Names without an extension
// of three characters therefore do not survive the cut; the controller's
// configuration files all have one. The names come from outside and are not
// checked here.
QStringList CutFileListNames(const QString& listing);
