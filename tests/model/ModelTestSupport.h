#pragma once

#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ItemNames.h"
#include "QVFSAdapter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Info.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"
#include "V730Nodes.h"
#include "V730TagList.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The values and captions of a choice list as "value=caption".
QStringList ValueListItems(TV730ValueList& list);


// The controller's start file, which PutStarter, StartEntries and
// PutStartEntries work on.
inline const QString kStartFile = QStringLiteral("/usr/moravel/cfg/sub/start.ini");

class TV730TypedDynList;

// A configuration root for the model's tests: it makes the descriptor and its
// own signal list on first use, records progress texts and journalled changes,
// and reconciles the signal list with the typed lists a test names.
class TTestRoot final : public IV730ConfigRoot
{
public:
    TV730Info* GetInfo() override;
    void ShowProgress(const QString& text) override { Progress << text; }
    // Records "<kind> <path> <property name>".
    void AddPropertyChange(TV730CustomProperty& property, const QString& kind, const QString& path) override;
    // Records "<kind> <path> <key>".
    void AddNodeChange(const TV730NodeChange& change) override;
    TQVFSAdapter& GetFSAdapter() override { return m_fsAdapter; }
    TV730TypedDynList* GetDevices() override { return Devices; }
    TV730TypedDynList* GetSubSystems() override { return SubSystems; }
    // From DOCounts; 0 for a code it lacks.
    int ZRVModuleDOCount(const QString& typeCode) override { return DOCounts.value(typeCode, 0); }
    // Runs RefreshTags (False) on each of TagOwners first.
    TV730TagList* GetTagList() override;
    TV730TagList* GetTagListNoRefresh() override;

    // Forgets the descriptor, so that the next use reads primary.ini again.
    void ResetInfo() { m_info.reset(); }
    // Forgets the signal list, so that the next use reads tags.ini again.
    void ResetTagList() { m_tagList.reset(); }

    QStringList Progress;
    QStringList Changes;
    std::vector<TV730TypedDynList*> TagOwners;
    // Not owned; null for none.
    TV730TypedDynList* Devices = nullptr;
    TV730TypedDynList* SubSystems = nullptr;
    QMap<QString, int> DOCounts;

private:
    std::unique_ptr<TV730Info> m_info;
    std::unique_ptr<TV730TagList> m_tagList;
    TQVFSAdapter m_fsAdapter;
};

// Everything a test of configuration objects runs in: the started model, a
// temporary program folder, a fake controller behind the protocol facade
// (holding primary.ini with the configuration folder /usr/moravel/cfg/), the
// extended mode off and a model host whose log lines are kept.
class ModelObjectTest : public ::testing::Test
{
protected:
    ModelObjectTest();

    // primary.ini of the fake controller with these lines after [Main].
    void PutPrimary(const QString& lines);
    // The params of an object of the test root.
    TV730CreateParams Params(const QString& id = {}, bool isNew = false,
                             const TV730ClassInfo* nodeClass = nullptr);
    // A new object of class T of the test root, not yet loaded.
    template <class T>
    std::unique_ptr<T> NewObject(const QString& id)
    {
        return TV730CustomObject::Create<T>(Params(id));
    }
    // A controller file as text (Windows-1251).
    QString ControllerText(const QString& path) const;
    // A controller file read as INI.
    TV730IniFile ControllerIni(const QString& path) const;
    // primary.ini naming the Userware folder /usr/moravel/bin, and the
    // subsystem list with the starter "start" and these further entries.
    void PutStarter(const QString& moreSubsystems = {});
    // "Cmd|Argv" of every process of the controller's start file.
    QStringList StartEntries() const;
    // Writes the start file with these "Cmd|Argv" entries ("Cmd" alone
    // writes no "Argv").
    void PutStartEntries(const QStringList& entries);
    // Writes a controller file from text (Windows-1251, lines as given).
    void PutControllerText(const QString& path, const QString& text);
    // The message of the program's exception that the action raises, or
    // "<no exception>".
    static QString FailureOf(const std::function<void()>& action);

    TScopedV730Model model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    QStringList log;
    TTestRoot root;
};

// A link node of the test: it stands below the family class TV730CustomLink
// (a class reference without C++ class), whose row of the sources table it
// uses; it keeps "speed" and "Description" in its own section.
class TTestComLink : public TV730DynListNode
{
public:
    explicit TTestComLink(const TV730Construction& construction);

    static const TV730ClassInfo& StaticClass();
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToIniFile(TV730IniFile& ini) override;
};

// A class reference named like a class of a family that is not built here,
// for the sources rows of that class.
const TV730ClassInfo& StandInClass(const char* name, const TV730ClassInfo& parent);

// A test class named Name of the C++ class TBase that stands below the
// stand-in of the family class Family, and so uses its sources row.
template <class TBase, const char* Family, const char* Name>
class TStandIn : public TBase
{
public:
    using TBase::TBase;

    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QString::fromUtf8(Name), &StandInClass(Family, TBase::StaticClass()),
                                         V730ClassFactory<TStandIn>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
};

inline constexpr char kLinkListFamily[] = "TV730LinkList";
inline constexpr char kTestLinkListName[] = "TTestLinkList";
inline constexpr char kUserListFamily[] = "TV730UserList";
inline constexpr char kTestUserListName[] = "TTestUserList";
inline constexpr char kSysProcessListFamily[] = "TV730SysProcessList";
inline constexpr char kTestSysProcessListName[] = "TTestSysProcessList";

// The list of the test's link nodes; a user list and a system process list
// that belong to a subsystem node.
using TTestLinkList = TStandIn<TV730DynList, kLinkListFamily, kTestLinkListName>;
using TTestUserList = TStandIn<TV730NodeDynList, kUserListFamily, kTestUserListName>;
using TTestSysProcessList = TStandIn<TV730NodeDynList, kSysProcessListFamily, kTestSysProcessListName>;
