/*
 * Builds a script unit from a table of Pascal headers and routes every routine to one callback.
 * The header text goes to AddRoutine whole, while the bare name is cut out of it and handed to the
 * callback at call time. A test therefore tells the routines apart by name and deals with
 * arguments and results through the TScriptCall.
 */
#pragma once

#include "ScriptEngine.h"

#include <functional>

// The mass update's host unit "UnitMassUpdate" as scripts see it: its 31
// routines declared as the window declares them, each answered by one
// callback that gets the routine's name. Suites that include this link the
// script library.
inline TScriptUnit MassUpdateTestUnit(const std::function<void(const QString& name, TScriptCall& call)>& answer)
{
    TScriptUnit unit(QStringLiteral("UnitMassUpdate"));
    // A new routine needs only a line here, with exactly one space between the keyword and the
    // name, because the name is found by that space.
    const char* headers[] = {
        "procedure UpdateIsOK",
        "procedure UpdateIsError(ErrorMessage: String)",
        "procedure UpdateIsErrorExit(ErrorMessage: String)",
        "procedure UpdateIsFatalError(FatalErrorMessage: String)",
        "procedure UpdateIsFatalErrorExit(FatalErrorMessage: String)",
        "procedure SetTypeOfDevice(TypeString: String)",
        "function LoadFile(RemoteFileName: String; var ResultLocalFileName: String): Boolean",
        "function SendFile(LocalFileName: String; RemoteDir: String): Boolean",
        "function SendFileIfNeed(LocalFileName: String; RemoteDir: String): Boolean",
        "procedure IniDelKey(FileName, Section, KeyIdent: String)",
        "procedure IniDelSection(FileName, Section: String)",
        "function IniGetStr(FileName, Section, KeyIdent, Default: String): String",
        "function IniGetInt(FileName, Section, KeyIdent: String; Default: Integer): Integer",
        "function IniGetFloat(FileName, Section, KeyIdent: String; Default: Float): Float",
        "function IniSetStr(FileName, Section, KeyIdent, Value: String): Boolean",
        "function IniSetInt(FileName, Section, KeyIdent: String; Value: Integer): Boolean",
        "function IniSetFloat(FileName, Section, KeyIdent: String; Value: Float): Boolean",
        "procedure Log(MessageString: String)",
        "procedure LogInfo(MessageString: String)",
        "function GetUpdateDir: String",
        "function DirectoryExists(Name: String): Boolean",
        "procedure FindFilesEx(var ResultStringList: TObject; StartPath: String; DoSubDir, DoFindFile, DoFindDir: Boolean)",
        "function MD5File(FileName: String): String",
        "function ShowDeviceName: String",
        "function ShowDeviceLink: String",
        "function ShellFileCopy(FileFrom, FileTo: String): Boolean",
        "function ShellFileDelete(FileName: String): Boolean",
        "function ShellFileMove(FileFrom, FileTo: String): Boolean",
        "function ShellFileRename(FileFrom, FileTo: String): Boolean",
        "function ReadDeviceList(FilePath: String): Boolean",
        "function ReadDataView(FilePath: String): Boolean",
    };
    for (const char* header : headers) {
        const QString h = QString::fromLatin1(header);
        // Takes the second word and cuts it at the parenthesis or colon. "function
        // LoadFile(RemoteFileName: String; ..." gives "LoadFile(RemoteFileName:" and then
        // "LoadFile"; "function GetUpdateDir: String" gives "GetUpdateDir:" and then
        // "GetUpdateDir".
        const QString name = h.section(u' ', 1, 1).section(u'(', 0, 0).section(u':', 0, 0);
        // Both captures are copies, since name ends with this pass of the loop and the unit may
        // outlive the answer argument. An empty answer would throw std::bad_function_call at the
        // first routine called.
        unit.AddRoutine(h, [answer, name](TScriptCall& call) { answer(name, call); });
    }
    return unit;
}
