/*
 * Supplies the fake controller's files, the configuration root and the small node classes that the
 * model's tests build on. Text enters the controller through PutControllerText, which encodes it,
 * and comes back through ControllerText, which decodes it, so tests compare plain QStrings. The
 * fixture puts primary.ini in its constructor, before a test body creates objects. Objects made
 * from Params point to the fixture's root, which makes its descriptor and tag list when first
 * asked.
 */
#include "ModelTestSupport.h"

#include "Cp1251.h"
#include "TestFiles.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730ScalarProperties.h"
#include "V730TypedNodes.h"

#include <QDir>

#include <deque>

QStringList ValueListItems(TV730ValueList& list)
{
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        QVariant value;
        QString caption;
        list.GetValue(i, value);
        list.GetCaption(i, caption);
        texts << value.toString() + u'=' + caption;
    }
    return texts;
}

TV730Info* TTestRoot::GetInfo()
{
    if (!m_info) {
        TV730CreateParams params;
        params.Root = this;
        m_info = TV730CustomObject::Create<TV730Info>(params);
    }
    return m_info.get();
}

TV730TagList* TTestRoot::GetTagList()
{
    // The no-refresh getter is used because asking GetTagList here would recurse without end.
    // Nothing remembers an earlier refresh, so each call runs the owners again.
    TV730TagList* tags = GetTagListNoRefresh();
    for (TV730TypedDynList* list : TagOwners)
        list->RefreshTags(false);
    return tags;
}

TV730TagList* TTestRoot::GetTagListNoRefresh()
{
    if (!m_tagList) {
        TV730CreateParams params;
        params.Root = this;
        m_tagList = TV730CustomObject::Create<TV730TagList>(params);
    }
    return m_tagList.get();
}

void TTestRoot::AddPropertyChange(TV730CustomProperty& property, const QString& kind, const QString& path)
{
    // Neither the old nor the new value is recorded, so a test can tell from this line which
    // property changed but not to what.
    Changes << kind + u' ' + path + u' ' + property.Name();
}

void TTestRoot::AddNodeChange(const TV730NodeChange& change)
{
    Changes << change.Kind + u' ' + change.Path + u' ' + change.Key;
}

ModelObjectTest::ModelObjectTest()
{
    ModelHost().SetLogHandler([this](const QString& line) { log << line; });
    UseShippedTypes(QStringLiteral("sub"));
    PutPrimary(QStringLiteral("SoftwareType=VX730\r\n"));
}

void ModelObjectTest::PutPrimary(const QString& lines)
{
    // The given lines must end with "\r\n", as "[Path]" follows directly: "SoftwareType=VX730"
    // without it would become the line "SoftwareType=VX730[Path]".
    PutControllerText(QStringLiteral("/usr/moravel/primary.ini"),
                      QStringLiteral("[Main]\r\n") + lines + QStringLiteral("[Path]\r\nConfiguration=/usr/moravel/cfg\r\n")
                          + QStringLiteral("[Version]\r\nVersion=2.0.2.4\r\n"));
}

TV730CreateParams ModelObjectTest::Params(const QString& id, bool isNew, const TV730ClassInfo* nodeClass)
{
    TV730CreateParams params;
    // The root is a member of the fixture, so an object made from these params must not outlive
    // the test.
    params.Root = &root;
    params.Id = id;
    params.IsNew = isNew;
    params.NodeClass = nodeClass;
    return params;
}

QString ModelObjectTest::ControllerText(const QString& path) const
{
    return Decode1251(controller.FileBytes(path));
}

TV730IniFile ModelObjectTest::ControllerIni(const QString& path) const
{
    TV730IniFile ini;
    ini.SetText(ControllerText(path));
    return ini;
}

void ModelObjectTest::PutStarter(const QString& moreSubsystems)
{
    // PutPrimary can only add lines ahead of "[Path]", while Userware has to stand inside that
    // section, so the file is written out in full here.
    PutControllerText("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                                  "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                                  "[Version]\r\nVersion=2.0.2.4\r\n");
    PutControllerText("/usr/moravel/cfg/sub/list.ini", "[/sub/list/start]\r\ntype=1\r\n" + moreSubsystems);
}

QStringList ModelObjectTest::StartEntries() const
{
    const TV730IniFile ini = ControllerIni(kStartFile);
    // Each section gives an entry, even one that is no process: without Cmd and Argv it yields
    // "|". A process without Argv ends in the bar, as in "/opt/bin/usv2sync|".
    QStringList entries;
    for (const QString& section : ini.ReadSections())
        entries << ini.ReadString(section, "Cmd", QString()) + u'|' + ini.ReadString(section, "Argv", QString());
    return entries;
}

void ModelObjectTest::PutStartEntries(const QStringList& entries)
{
    QString text;
    for (int n = 1; n <= entries.size(); ++n) {
        // Sections are numbered from 1 while the list counts from 0. Only the first bar separates:
        // "a|b|c" gives Cmd=a and Argv=b|c, and "a|" writes an empty Argv where "a" writes none.
        text += QString("[/sub/cfg/start/%1]\r\nCmd=%2\r\n").arg(n).arg(entries[n - 1].section('|', 0, 0));
        if (entries[n - 1].contains('|'))
            text += "Argv=" + entries[n - 1].section('|', 1) + "\r\n";
    }
    PutControllerText(kStartFile, text);
}

void ModelObjectTest::PutControllerText(const QString& path, const QString& text)
{
    controller.PutFile(path, Encode1251(text));
}

QString ModelObjectTest::FailureOf(const std::function<void()>& action)
{
    // Only the program's own exception type is turned into text; another one passes through and
    // fails the test.
    try {
        action();
    } catch (const EVX730Excetion& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

TTestComLink::TTestComLink(const TV730Construction& construction) : TV730DynListNode(construction)
{
    Properties().AddNew<TV730StringProperty>(QStringLiteral("speed"), QStringLiteral("Порт"),
                                             QStringLiteral("10|Скорость"), nullptr, QStringLiteral("9600"));
    Properties().AddNew<TV730StringProperty>(QStringLiteral("Description"), QStringLiteral("Общие"),
                                             QStringLiteral("Описание"), nullptr, QString());
}

const TV730ClassInfo& TTestComLink::StaticClass()
{
    static const TV730ClassInfo info(QStringLiteral("TTestComLink"),
                                     &StandInClass("TV730CustomLink", TV730DynListNode::StaticClass()),
                                     V730ClassFactory<TTestComLink>());
    return info;
}

bool TTestComLink::LoadFromIniFile(TV730IniFile& ini)
{
    // Load and store use the same branch, so what one writes the other finds. The result is fixed
    // to true, so only an exception can report a failure.
    Properties().LoadFromIni(ini, GetBranch(), this);
    return true;
}

bool TTestComLink::StoreToIniFile(TV730IniFile& ini)
{
    Properties().StoreToIni(ini, GetBranch());
    return true;
}

const TV730ClassInfo& StandInClass(const char* name, const TV730ClassInfo& parent)
{
    // Class references live as long as the program, like the real ones.
    static std::deque<TV730ClassInfo> standIns;
    for (const TV730ClassInfo& info : standIns) {
        // The parent counts as well as the name: "TV730CustomLink" is asked for below
        // TV730DynListNode by TTestComLink and below TV730TypedDynListNode by TTestLink, and these
        // must stay two class references.
        if (info.Name() == QString::fromUtf8(name) && info.Parent() == &parent)
            return info;
    }
    // Callers keep the address of the result as a parent, and a deque does not move its elements
    // when it grows at the end; a vector could.
    return standIns.emplace_back(QString::fromUtf8(name), &parent, nullptr);
}
