/*
 * Gives the modem pools' properties their behaviour: default names built from the pool's Id,
 * editors opened as child windows, and a local copy of a controller file. The topology and file
 * properties both fall back to a pattern filled with the Id while no text is stored. In the file
 * property the mirror path is cached and derived from the text, so a change of text, Id, pattern
 * or automatic naming has to end in updateLocalPath. GetLocalFile fetches into that path, an
 * editor can change the copy there, and Upload sends it back to the folder named by the text.
 */
#include "V730PlcProperties.h"

#include "FSFileList.h"
#include "Global.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "SafePath.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730ModelText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The pattern with the Id in place of "%s"; empty when either is empty or
// the pattern is not one of a single "%s".
QString formatWithId(const QString& pattern, const QString& id)
{
    QString result;
    // Without the empty checks a pool that has no Id yet could get a name with a gap: "net_%s.xml"
    // with an empty Id would read "net_.xml".
    if (pattern.isEmpty() || id.isEmpty() || !FormatWithArgument(pattern, u's', id, result))
        return {};
    return result;
}

// "rim" with any extension (or none): the file name that every pool shared
// before the names carried the pool's Id.
bool isSharedRimName(const QString& name)
{
    // Cuts at the last dot, so "rim" and "rim.xml" match while "rim.a.xml" leaves "rim.a" and does
    // not. The comparison is case-sensitive.
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) == QStringLiteral("rim");
}

} // namespace

int RIMDeviceTypeToMeterKind(int deviceType)
{
    // The codes are not contiguous: 154 to 157 fall to the default and give 0.
    switch (deviceType) {
    case 153:
        return 70;
    case 158:
        return 12;
    case 159:
        return 4;
    case 160:
        return 5;
    case 161:
        return 6;
    case 162:
        return 17;
    default:
        return 0;
    }
}

// ---- TV730PlcTopologyProperty ------------------------------------------------

TV730PlcTopologyProperty::TV730PlcTopologyProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                                   const QString& caption, const QString& nodePath,
                                                   const QString& initialText)
    : TV730BlobProperty(root, name, group, caption, QString()), m_nodePath(nodePath)
{
    SetInitialText(initialText);
}

QString TV730PlcTopologyProperty::WindowIdentity() const
{
    // Empty parts are skipped so that a trailing "/" does not hide the Id: "Pools/7/" with the
    // name "Topology" gives "7/Topology". An empty path gives "/Topology".
    const QStringList parts = m_nodePath.split(u'/', Qt::SkipEmptyParts);
    return (parts.isEmpty() ? QString() : parts.last()) + u'/' + Name();
}

void TV730PlcTopologyProperty::AssignNodeId(const QString& id)
{
    if (!m_nodeId.isEmpty() || id.isEmpty())
        return;
    // Tests the stored text. The Id is kept below even when a file is already named, so GetText
    // can still build the default if a later load leaves the text empty.
    if (Text().isEmpty()) {
        const QString text = formatWithId(m_defaultFormat, id);
        if (!text.isEmpty())
            AssignText(text);
    }
    m_nodeId = id;
}

void TV730PlcTopologyProperty::SetText(const QString& text)
{
    if (!text.isEmpty())
        TV730BlobProperty::SetText(text);
}

QString TV730PlcTopologyProperty::GetText() const
{
    if (Text().isEmpty()) {
        // The default is computed for the caller and not stored, so reading it does not mark the
        // property as changed.
        const QString text = formatWithId(m_defaultFormat, m_nodeId);
        if (!text.isEmpty())
            return text;
    }
    return Text();
}

TV730CustomProperty* TV730PlcTopologyProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = CloneBlob<TV730PlcTopologyProperty>(list, m_nodePath, QString());
    // Takes GetText, not Text, so a name still derived from the Id becomes the clone's own stored
    // text. CloneTo copies the flags after this call, which puts back what setting an initial text
    // resets.
    clone->SetInitialText(GetText());
    clone->m_nodeId = m_nodeId;
    clone->m_defaultFormat = m_defaultFormat;
    return clone;
}

void TV730PlcTopologyProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    QString text = ini.ReadString(GetSection(section), Key(), QString());
    // The file name as the controller's Windows-era tools took it: after the
    // last "\" or ":", so a "/" path never reads as the bare default.
    const qsizetype separator = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u':'));
    // With no separator the index is -1 and the whole text is compared. "C:\cfg\rim.xml" is cut
    // after index 6 and cleared; "/cfg/rim.xml" is compared whole and kept.
    if (text.mid(separator + 1) == QStringLiteral("rim.xml"))
        text.clear();
    SetInitialText(text);
}

void TV730PlcTopologyProperty::Edit(QObject* owner)
{
    bool created = false;
    IV730ChildWindow* window = ModelHost().OpenChildWindow(WindowClass(), WindowIdentity(), *this, owner, created);
    // A window that was already open keeps the caption it has.
    if (created)
        window->SetCaption(GetTextAfterBar(Caption()));
    window->ShowInFront();
}

// ---- TV730LumorRFBandProperty ------------------------------------------------

TV730CustomProperty* TV730LumorRFBandProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730LumorRFBandProperty>(list);
}

QString TV730LumorRFBandProperty::GetDisplayText() const
{
    // 255 stands in for a text that is no number; it has no case of its own and so ends in the
    // default label.
    switch (TextToIntDef(GetText(), 255)) {
    case 1:
        return QStringLiteral("F1");
    case 2:
        return QStringLiteral("F2");
    default:
        return QStringLiteral("Не определён");
    }
}

// ---- TV730LumorRFUpdateStatsProperty -----------------------------------------

TV730LumorRFUpdateStatsProperty::TV730LumorRFUpdateStatsProperty(IV730ConfigRoot* root, const QString& name,
                                                                 const QString& group, const QString& caption,
                                                                 const QString& infoText, const QString& moduleName)
    : TV730BlobProperty(root, name, group, caption, infoText), m_moduleName(moduleName)
{
}

TV730CustomProperty* TV730LumorRFUpdateStatsProperty::Clone(TV730PropertyList& list) const
{
    return CloneBlob<TV730LumorRFUpdateStatsProperty>(list, InfoText(), m_moduleName);
}

void TV730LumorRFUpdateStatsProperty::Edit(QObject* owner)
{
    TV730ModelHost& host = ModelHost();
    try {
        bool created = false;
        IV730ChildWindow* window = host.OpenChildWindow(WindowClass(), m_moduleName, *this, owner, created);
        // Commands may be null, and the window is then shown without a refresh. The refresh comes
        // first, so if it throws, the message appears and the window is not brought forward.
        if (IChildFormCommands* commands = window->Commands())
            commands->Refresh();
        window->ShowInFront();
    } catch (const std::exception&) {
        host.ShowInformation(QString(), QStringLiteral("Ошибка загрузки статистики обновлений."));
    }
}

// ---- TV730FileProperty -------------------------------------------------------

TV730FileProperty::TV730FileProperty(const QString& name, const QString& group, const QString& caption,
                                     TV730ValueList* valueList, const QString& initialText)
    : TV730StringProperty(name, group, caption, valueList, initialText)
{
    // A virtual call made in the base constructor would not reach this class's SetInitialText, so
    // the path for the initial text is derived here.
    updateLocalPath();
}

TV730FileProperty::~TV730FileProperty()
{
    DeleteLocalFile();
}

void TV730FileProperty::SetNameFormat(const QString& nameFormat)
{
    m_nameFormat = nameFormat;
    updateLocalPath();
}

void TV730FileProperty::SetAutoName(bool autoName)
{
    m_autoName = autoName;
    updateLocalPath();
}

void TV730FileProperty::AssignNodeId(const QString& id)
{
    // While m_nodeId is empty GetText cannot generate a name, so an empty result means that no
    // text is stored.
    if (m_autoName && m_nodeId.isEmpty() && !id.isEmpty() && GetText().isEmpty()) {
        const QString text = formatWithId(m_nameFormat, id);
        if (!text.isEmpty())
            AssignText(text);
    }
    // Unlike the topology property, a later Id replaces the earlier one. A stored name stays as it
    // is, but a generated one follows the new Id, hence the path update after it.
    m_nodeId = id;
    updateLocalPath();
}

QString TV730FileProperty::GetLocalFile()
{
    if (m_localPath.isEmpty()) {
        // Only a path that would leave the mirror gets here with a text: the
        // safe join raises its error naming it.
        SafeJoinControllerPath(DeviceFolder(), GetText());
        return {};
    }
    const QString folder = QFileInfo(m_localPath).path();
    if (!CreateFolderPath(folder))
        throw EVX730Excetion(QStringLiteral("Ошибка создания каталога ") + folder);
    // A copy deleted behind the property's back (a clone freed, the user)
    // is fetched again instead of being taken for held.
    if (m_downloaded && !QFileInfo::exists(m_localPath))
        m_downloaded = false;
    // ExistsOnController is false without a protocol, so the fetch needs no null test. A file the
    // controller does not list still yields its path, with m_downloaded left false, and the next
    // call looks again.
    if (!m_downloaded && ExistsOnController()) {
        // A refused fetch leaves no copy to take for the controller's file.
        if (!MainFormProtocol->GetFile(folder + u'/', remoteFolder(), fileName(), false))
            throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл %1.").arg(GetText()));
        m_downloaded = true;
    }
    return m_localPath;
}

bool TV730FileProperty::ExistsOnController()
{
    // A held copy answers without a new listing. Loading, deleting the copy or changing the path
    // clears the flag.
    if (m_downloaded)
        return true;
    if (m_localPath.isEmpty() || !MainFormProtocol)
        return false;
    TFileList list(true);
    try {
        if (!MainFormProtocol->GetFileList(remoteFolder(), list, false))
            return false;
    } catch (const EVX730AbortUserExcetion&) {
        // Handlers are tried in order, so this rethrow has to stand before the broader one that
        // answers false.
        throw;
    } catch (const EVX730Excetion&) {
        return false;
    }
    return list.FindByName(fileName()) != nullptr;
}

bool TV730FileProperty::Upload()
{
    // Looks at the disk and not at m_downloaded, so a file newly written at the path can be sent
    // too.
    if (m_localPath.isEmpty() || !QFileInfo::exists(m_localPath))
        return false;
    return MainFormProtocol->SendFile(QFileInfo(m_localPath).path() + u'/', remoteFolder(), fileName(), false);
}

void TV730FileProperty::DeleteLocalFile()
{
    if (!m_localPath.isEmpty() && QFileInfo::exists(m_localPath))
        QFile::remove(m_localPath);
    m_downloaded = false;
}

void TV730FileProperty::SetText(const QString& text)
{
    if (text.isEmpty())
        return;
    TV730StringProperty::SetText(text);
    updateLocalPath();
}

void TV730FileProperty::SetInitialText(const QString& text)
{
    TV730StringProperty::SetInitialText(text);
    updateLocalPath();
}

QString TV730FileProperty::GetText() const
{
    if (m_autoName && Text().isEmpty())
        return formatWithId(m_nameFormat, m_nodeId);
    return Text();
}

TV730CustomProperty* TV730FileProperty::Clone(TV730PropertyList& list) const
{
    // The fields are copied directly because AssignNodeId could store a generated name in the
    // clone and report a change. Path and flag go together, so the clone uses the copy already
    // held. Both then refer to one file, which goes when either property is destroyed.
    auto* clone = static_cast<TV730FileProperty*>(CloneAs<TV730FileProperty>(list));
    clone->m_nodeId = m_nodeId;
    clone->m_nameFormat = m_nameFormat;
    clone->m_autoName = m_autoName;
    clone->m_localPath = m_localPath;
    clone->m_downloaded = m_downloaded;
    return clone;
}

void TV730FileProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    TV730StringProperty::LoadFromIni(ini, section);
    // Here the name starts after the last "/", so "/cfg/rim.xml" is cleared too, unlike in the
    // topology property. With AutoName on, the name then comes from the pattern.
    if (isSharedRimName(Text().mid(Text().lastIndexOf(u'/') + 1)))
        TV730StringProperty::SetInitialText(QString());
    // A load reads the file anew: the copy is fetched again at the next use.
    updateLocalPath();
    // Needed even after the update above, which returns early and leaves the flag set when the
    // path has not changed.
    m_downloaded = false;
}

QString TV730FileProperty::remoteFolder() const
{
    // "cfg/net/a.xml" has its last "/" at index 7 and gives "cfg/net/"; a text without "/" gives
    // an empty folder.
    const QString text = GetText();
    return text.left(text.lastIndexOf(u'/') + 1);
}

QString TV730FileProperty::fileName() const
{
    // Taken from the mirror path, so listing, fetch and upload use the same name as the copy on
    // disk.
    return QFileInfo(m_localPath).fileName();
}

void TV730FileProperty::updateLocalPath()
{
    // The text comes from the controller: a path that would leave the mirror
    // gets no local copy at all, nor does one that names a folder.
    QString path;
    const QString text = GetText();
    const QString name = text.mid(std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\')) + 1);
    // A name that is empty or made up of "$" alone counts as none: "cfg/" and "cfg/$" get no path,
    // while "cfg/$a.xml" goes on to the join. The check works on a copy because remove changes the
    // string in place.
    if (!QString(name).remove(u'$').isEmpty()) {
        // The error is swallowed so that setting or loading a text does not fail; GetLocalFile
        // repeats the join to raise it when the file is wanted.
        try {
            path = SafeJoinControllerPath(DeviceFolder(), text);
        } catch (const EVX730Excetion&) {
            path.clear();
        }
    }
    if (path == m_localPath)
        return;
    // Has to run before the new path is stored, since it removes whatever m_localPath names at
    // that moment.
    DeleteLocalFile();
    m_localPath = path;
}
