#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class IV730ConfigRoot;
class TV730Config;
class TV730TypedDynList;
class TV730ValueList;

// The items of a drop-down image column of a grid: parallel lists of image
// indexes (decimal texts), values and descriptions. The grid shows the
// description of the item whose value the cell holds.
struct TImageColumnItems
{
    QStringList ImageIndexes;
    QStringList Values;
    QStringList Descriptions;

    void Add(int imageIndex, const QString& value, const QString& description);
    int Count() const { return int(Values.size()); }
    void Clear();
    // The description of the value; the value itself when no item has it.
    QString DescriptionOf(const QString& value) const;
};

// The fillers append to the column's items and leave those it holds.

// One item per type description of the list: its index, Id and
// description. On a connected controller (neither the extended nor the
// local-configuration mode) a type served by a program is offered only when
// the program is available: listed in the controller's userware folder (a
// listing that fails lists nothing), or serving a node the list already
// holds. A user's abort of the listing passes on.
bool FillDeviceModelColumn(TImageColumnItems& column, IV730ConfigRoot& config, TV730TypedDynList& list);
// One item per link in list order: its index, controller branch and
// description; then the serial-port aliases are read.
bool FillLinkColumn(TImageColumnItems& column, TV730Config& config);
// One item per PLC entry, numbered on after the items already there.
bool AddPlcColumnItems(TImageColumnItems& column, TV730Config& config);
// One item per choice: twice its index, its value as text and its caption;
// 0 without a list, else 1.
int FillValueListColumn(TImageColumnItems& column, TV730ValueList* list);

// How a controller file is opened for the user.
enum class TRemoteFileOpening
{
    Viewer,
    Editor,
};
// The window that opens a controller file: "OpenFileViewer" or
// "OpenFileEditor".
QString RemoteFileWindow(TRemoteFileOpening opening);
// Opens a controller file in the file viewer or editor window under the
// title; false when no such window is part of the program. The program
// installs it at start, opening the windows by name (the editors never
// include the windows of later layers); tests install a recorder.
using TRemoteFileOpener =
    std::function<bool(TRemoteFileOpening opening, const QString& file, const QString& title)>;
extern TRemoteFileOpener RemoteFileOpener;
// Hands the file to the installed opener; without one, or when it has no
// window, raises EVX730Excetion "Окно <window> не подключено к программе".
void OpenRemoteFile(TRemoteFileOpening opening, const QString& file, const QString& title);

// Opens the controller's log of a port read-only. The path is a link's
// branch ("/links/cfg/2", "links/cfg/2") or a bare port name ("2"); any
// other path, or a port name that is no plain file name, opens nothing. The
// title names the caption, or without one the description of the link of
// the current configuration.
void ShowPortLog(const QString& path, const QString& caption);
