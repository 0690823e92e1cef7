#pragma once

#include <QString>
#include <QStringList>

// The one naming of the controller's configuration, log and current-values
// folders and of their local mirror. A folder code maps to a local folder
// under the mirror root and to a folder on the controller; the controller
// folders come from primary.ini (Primary).

constexpr int kFolderCfg = 0x200001;
constexpr int kFolderLinks = 0x200002;
constexpr int kFolderDevices = 0x200003;
constexpr int kFolderExports = 0x200004;
constexpr int kFolderSrv = 0x200005;
constexpr int kFolderSub = 0x200006;
constexpr int kFolderAperture = 0x200007;
constexpr int kFolderLog = 8;
constexpr int kFolderCurTag = 9;

// The nine codes in the order their local folders are made (a parent first).
constexpr int kMirrorFolderCodes[] = {kFolderCfg,  kFolderLinks, kFolderDevices,
                                      kFolderExports, kFolderSrv, kFolderSub,
                                      kFolderAperture, kFolderLog, kFolderCurTag};

// The main window's mirror folder, or the program folder + "V730/" when none
// is set; always ending in "/".
QString LocalMirrorRoot();
// Mirror root + the local folder of the code; another code gives the root.
QString GetLocalControllerPath(int folderCode);
// The controller folder of the code (ending in "/"); another code gives "".
QString GetRemoteControllerPath(int folderCode);
// Whether the controller's firmware keeps its logs in /var/local/log/.
bool IsLogInVarLocal();

// Makes the mirror root with its network and data folders and the nine local
// folders, and makes the root the main window's mirror folder. Every step is
// tried; true when every missing folder could be made.
bool CreateMirrorFolders(const QString& root);
// CreateMirrorFolders, then empties the root, its network and data folders and
// the nine local folders (sub-folders stay). False when a folder could not be
// made (nothing is cleared then) or any of them kept a file.
bool ClearMirror(const QString& root);
// Adds the name of each file of the folder that matches the mask ("*.*", every
// file, when empty), matched without regard to letter case; folders skipped.
void ListFolderFiles(const QString& folder, const QString& mask, QStringList& names);
// Deletes the files of the folder in name order and stops at the first that
// cannot be deleted; true when none is left.
bool ClearFolderFiles(const QString& folder);
