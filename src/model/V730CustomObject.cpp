/*
 * Binds a configuration object to its INI file and carries it through resolving, loading, changing
 * and saving. Completion after construction works out the paths from the sources table; the first
 * access that needs values then downloads and parses the file through EnsureLoaded. A property
 * change is journalled and raises two flags, one for the local store and one for the upload, which
 * Save works off in that order. An object without a file counts as loaded from the start, and
 * saving it merely clears the flags.
 */
#include "V730CustomObject.h"

#include "Cp1251.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "SafePath.h"
#include "V730ConfigSources.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730Info.h"
#include "V730LocalCopy.h"
#include "V730ModelHost.h"
#include "V730ModelText.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The failures that Load and Save raise themselves: they go on without the
// context line that other failures get.
class EOwnFileFailure : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// Ends in a slash, as "/a/b/c.ini" gives "/a/b/".
QString folderOf(const QString& path)
{
    return QFileInfo(path).path() + u'/';
}

} // namespace

TV730ProgressScope::TV730ProgressScope(IV730ConfigRoot* root, const QString& text) : m_root(root)
{
    if (m_root)
        m_root->ShowProgress(text);
}

TV730ProgressScope::~TV730ProgressScope()
{
    // Clears the text outright and does not bring back an earlier one, so when scopes are nested
    // the inner one also ends the display of the outer.
    if (m_root)
        m_root->ShowProgress(QString());
}

TV730CustomObject::TV730CustomObject(const TV730Construction& construction)
    : m_root(construction.Params().Root), m_properties(std::make_unique<TV730PropertyList>(false))
{
    // The object owns the list, so the captured pointer is valid as long as the handler can be
    // called. Sources are not resolved here, because virtual calls would not yet reach the derived
    // class.
    m_properties->SetOnChange([this](TV730CustomProperty& property) { OnPropertyChange(property); });
}

TV730CustomObject::~TV730CustomObject()
{
    // The local copy of a controller file does not outlive its object.
    if (!m_localFile.isEmpty() && !m_remoteFolder.isEmpty())
        RemoveLocalCopy(m_localFile);
}

const TV730ClassInfo& TV730CustomObject::StaticClass()
{
    // Built on the first call, so that class infos can refer to each other during start-up
    // whatever the order of initialisation.
    static const TV730ClassInfo info(QStringLiteral("TV730CustomObject"), nullptr, nullptr);
    return info;
}

void TV730CustomObject::AfterConstruction()
{
    ResolveSources();
    // Without a file there is nothing to fetch, so the object is ready at once; otherwise loading
    // waits for the first access.
    m_loaded = m_localFile.isEmpty();
}

void TV730CustomObject::ResolveSources()
{
    // Before the table is built, or when no class up the ancestry has a row, the object keeps
    // empty paths and works without a file.
    const TV730SourcesListItem* row = ConfigSources ? ConfigSources->FindForClass(ClassType()) : nullptr;
    if (!row)
        return;
    // A node Id comes from outside (a section name of a list file) and ends up
    // in paths: an object whose Id is not a plain name gets no file at all.
    QString refused = NodeId();
    // The variable holds the offending name, and empty means accepted. An object that is not a
    // node has an empty Id and passes either way.
    if (IsSafeFileName(refused))
        refused.clear();
    // The three expansions share the variable: each may set it but does not clear it, so a single
    // check afterwards covers the Id and all three texts.
    const QString remoteFolder = ExpandSource(row->RemoteFolder, &refused);
    const QString localFile = ExpandSource(row->LocalFile, &refused);
    const QString section = ExpandSource(row->Section, &refused);
    if (!refused.isEmpty()) {
        ModelHost().Log(QStringLiteral("Недопустимый идентификатор объекта \"%1\" (%2): объект оставлен без файла")
                            .arg(PrintableText(refused), ClassName()));
        // A node renamed to such an Id must not go on writing its old file.
        m_localFile.clear();
        m_remoteFolder.clear();
        return;
    }
    m_remoteFolder = EnsureSlashes(remoteFolder);
    // Rows starting with "Local/" live below the installation's configuration folder, the others
    // below the current one. An empty cell must stay empty, since joining it would turn the base
    // folder itself into the object's file.
    const QString base = localFile.startsWith(QStringLiteral("Local/")) ? InstallConfigFolder() : ConfigFolder();
    m_localFile = localFile.isEmpty() ? QString() : SafeJoinPath(base, localFile);
    m_section = section;
    // This object may write the copy of a file a freed configuration left.
    if (!m_localFile.isEmpty() && !m_remoteFolder.isEmpty())
        AwaitLocalCopyRemovals();
}

// Copies plain text and replaces each "<...>" in one pass from left to right; inserted values are
// not expanded again. With configuration "main" and Id "7", "sub/<%cfg%>/<Id>.ini" becomes
// "sub/main/7.ini".
QString TV730CustomObject::ExpandSource(const QString& text, QString* refused)
{
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'>', open + 1);
        // No further macro, or a "<" without its ">": the rest is taken over literally.
        if (close < 0) {
            result += text.mid(at);
            break;
        }
        result += text.mid(at, open - at);
        const QString name = text.mid(open + 1, close - open - 1);
        at = close + 1;
        if (name == QStringLiteral("%cfg%") || name == QStringLiteral("%preset%")) {
            // Without a root or a descriptor the macro yields nothing and the rest of the text is
            // kept, unlike an empty object value, which empties the whole result.
            if (TV730Info* info = m_root ? m_root->GetInfo() : nullptr)
                result += name == QStringLiteral("%cfg%") ? info->GetConfiguration() : info->GetPreset();
            continue;
        }
        if (name.isEmpty())
            continue;
        const QString value = VarToStr(GetValue(name));
        // Giving up altogether avoids a path with a hole in it, such as "dev/.ini", that objects
        // without the value would share.
        if (value.isEmpty())
            return {};
        if (!IsSafeFileName(value)) {
            if (refused)
                *refused = value;
            return {};
        }
        result += value;
    }
    return result;
}

QString TV730CustomObject::FileMessage(const QString& message) const
{
    const QString file = m_remoteFolder.isEmpty() ? m_localFile : m_remoteFolder + FileNameOfPath(m_localFile);
    return message + file + u'.';
}

bool TV730CustomObject::LoadFromFile()
{
    if (m_localFile.isEmpty())
        return true;
    TV730IniFile ini(m_localFile, true);
    return LoadFromIniFile(ini);
}

bool TV730CustomObject::StoreToFile()
{
    TV730IniFile ini(m_localFile, true);
    // The flag returned is not an error of writing: the file is written in either case, and false
    // makes Save keep the object marked for storing.
    const bool stored = StoreToIniFile(ini);
    // A file without a controller folder is written by the INI class itself. One with such a
    // folder is a local copy, and its text is encoded here and handed to StoreLocalCopy.
    if (m_remoteFolder.isEmpty()) {
        ini.UpdateFile();
        return stored;
    }
    const QString text = ini.GetText();
    if (!IsEncodable1251(text))
        ini.UpdateFile();  // raises, naming what Windows-1251 cannot hold
    if (!StoreLocalCopy(m_localFile, Encode1251(text)))
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл: ") + m_localFile + u'.');
    return stored;
}

bool TV730CustomObject::LoadFromIniFile(TV730IniFile& /*ini*/)
{
    // A class that has a file must override this or LoadFromFile; otherwise its first load ends
    // here.
    throw EVX730Excetion(QStringLiteral("LoadFromIniFile не реализован для %1!").arg(ClassName()));
}

bool TV730CustomObject::StoreToIniFile(TV730IniFile& /*ini*/)
{
    throw EVX730Excetion(QStringLiteral("StoreToIniFile не реализован для %1!").arg(ClassName()));
}

bool TV730CustomObject::Load()
{
    try {
        if (!m_localFile.isEmpty()) {
            const QString folder = folderOf(m_localFile);
            // The folder has to exist before the download, which places the file in it.
            if (!CreateFolderPath(folder))
                throw EOwnFileFailure(QStringLiteral("Не удалось создать директорию: %1.").arg(folder));
            if (!m_remoteFolder.isEmpty()
                && !DownloadFile(folder, m_remoteFolder, FileNameOfPath(m_localFile)))
                throw EOwnFileFailure(FileMessage(QStringLiteral("Не удалось загрузить файл: ")));
            // Covers objects without a controller folder, for which nothing was downloaded, and a
            // download that reported success but left no file.
            if (!QFileInfo::exists(m_localFile))
                throw EOwnFileFailure(FileMessage(QStringLiteral("Не удалось загрузить файл: ")));
        }
        if (!LoadFromFile())
            throw EOwnFileFailure(QStringLiteral("Не удалось загрузить файл: %1.").arg(m_localFile));
        m_isMissing = false;
    } catch (const EVX730FileNotExistsExcetion&) {
        // The controller has no such file: the object is there, empty, and the
        // next save after a change creates the file.
        if (!SaveTextToFile(m_localFile, QString(), false, false))
            throw;
        m_isMissing = true;
    } catch (const EVX730AccessDenied&) {
        // The specific handlers come first so that these failures leave unchanged; the general one
        // below would add a context line to them.
        throw;
    } catch (const EOwnFileFailure&) {
        throw;
    } catch (EVX730Excetion& e) {
        // Caught by non-const reference because the context is added to the exception in flight,
        // and the bare throw then passes on that same object.
        AddErrorContext(e, FileMessage(QStringLiteral("Не удалось загрузить файл: ")));
        throw;
    }
    // Reached only on success or for a missing controller file. After a failure an object not yet
    // loaded stays so, and the next access tries again.
    m_loaded = true;
    // Values now match the file, so changes still waiting to be saved, or flags raised while
    // reading, no longer count.
    ClearFileFlags();
    return true;
}

bool TV730CustomObject::EnsureLoaded()
{
    if (m_loaded)
        return true;
    // Load sets the loaded state before AfterLoad runs, so AfterLoad may use the loading accessors
    // without starting another load. Failures arrive as exceptions, and the return value is true
    // in every other case.
    Load();
    AfterLoad();
    for (int i = 0; i < m_properties->GetCount(); ++i) {
        TV730CustomProperty* property = m_properties->GetItem(i);
        // A property whose key was absent from the file is marked as well: its default is now its
        // value. External properties are left out.
        if (!property->External())
            property->SetHasValue(true);
    }
    return true;
}

bool TV730CustomObject::Save()
{
    if (m_localFile.isEmpty()) {
        ClearFileFlags();
        return true;
    }
    try {
        if (m_needsStore) {
            // If storing raises, the assignment does not happen and the flag stays set. If it
            // returns false, the upload is skipped, so the controller does not receive an
            // incomplete file.
            m_needsStore = !StoreToFile();
            if (m_needsStore)
                return false;
        }
        if (!m_needsUpload)
            return true;
        // When only the upload fails, the store flag is already down, so the next Save sends the
        // stored file again without rewriting it.
        if (!UploadFile(folderOf(m_localFile), m_remoteFolder, FileNameOfPath(m_localFile)))
            throw EOwnFileFailure(FileMessage(QStringLiteral("Не удалось записать файл: ")));
    } catch (const EOwnFileFailure&) {
        throw;
    } catch (EVX730Excetion& e) {
        AddErrorContext(e, FileMessage(QStringLiteral("Не удалось загрузить файл: ")));
        throw;
    }
    m_needsUpload = false;
    return true;
}

void TV730CustomObject::Modified(TV730CustomProperty* source)
{
    m_needsStore = true;
    m_needsUpload = true;
    FireChange(this, source);
}

QString TV730CustomObject::GetCaption() const
{
    return QStringLiteral("конфигурации контроллера");
}

std::unique_ptr<TV730PropertyList> TV730CustomObject::CloneProperties()
{
    return GetProperties().Clone();
}

void TV730CustomObject::AssignProperties(const TV730PropertyList& properties)
{
    // Loading first matters: a load after the assignment would overwrite the new values with those
    // of the file.
    EnsureLoaded();
    m_properties->AssignValues(&properties);
}

TV730PropertyList& TV730CustomObject::GetProperties()
{
    EnsureLoaded();
    return *m_properties;
}

TV730CustomProperty& TV730CustomObject::GetProperty(const QString& name)
{
    EnsureLoaded();
    return m_properties->Get(name);
}

TV730CustomProperty* TV730CustomObject::FindProperty(const QString& name)
{
    // Looked up before any load, so a property that already has its value is served without
    // touching the controller.
    TV730CustomProperty* property = m_properties->Find(name);
    if (property) {
        if (!property->HasValue())
            EnsureLoaded();
        return property;
    }
    if (m_loaded)
        return nullptr;
    // Loading may itself create properties, so a name unknown before it is looked up a second
    // time.
    EnsureLoaded();
    return m_properties->Find(name);
}

QVariant TV730CustomObject::GetValue(const QString& name)
{
    QVariant value;
    // Published values come first and need no load here: "Changed" can be asked of an object whose
    // file was never fetched.
    if (GetPublished(name, value))
        return value;
    if (TV730CustomProperty* property = FindProperty(name))
        return property->GetValue();
    return {};
}

void TV730CustomObject::SetValue(const QString& name, const QVariant& value)
{
    if (TV730CustomProperty* property = FindProperty(name))
        property->SetValue(value);
    else
        SetPublished(name, value);
}

bool TV730CustomObject::GetPublished(const QString& name, QVariant& value)
{
    // Letter case does not matter for the name. The answer comes from the virtual GetChanged, so a
    // class that widens the meaning of changed is reported accordingly.
    if (name.compare(QStringLiteral("Changed"), Qt::CaseInsensitive) != 0)
        return false;
    value = GetChanged();
    return true;
}

bool TV730CustomObject::SetPublished(const QString& /*name*/, const QVariant& /*value*/)
{
    return false;
}

bool TV730CustomObject::DownloadFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName)
{
    Q_ASSERT(MainFormProtocol);
    // An object made before a freeing of the same file (another configuration
    // over the same folder, or one freed while this one loads) fetches into a
    // copy still on the freeing's list: the removal must come first, whatever
    // protocol does the fetch, or it takes the fresh copy.
    AwaitLocalCopyRemovals();
    TV730ProgressScope progress(m_root, QStringLiteral("Чтение ") + GetCaption());
    return MainFormProtocol->GetFile(localFolder, remoteFolder, fileName, false);
}

bool TV730CustomObject::UploadFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName)
{
    Q_ASSERT(MainFormProtocol);
    // Held until the transfer returns or raises, so the status text is cleared in both cases.
    TV730ProgressScope progress(m_root, QStringLiteral("Запись ") + GetCaption());
    return MainFormProtocol->SendFile(localFolder, remoteFolder, fileName, false);
}

void TV730CustomObject::OnPropertyChange(TV730CustomProperty& property)
{
    m_isMissing = false;
    if (!m_section.isEmpty() && m_root) {
        // The parts are joined without a separator, so the section must end in "/". With Id "5",
        // "/sub/cfg/" gives "/sub/cfg/5", and "/dev/" gives "/dev/cfg/5".
        const QString path = m_section.contains(QStringLiteral("cfg")) || m_section.contains(QStringLiteral("list"))
                                 ? m_section + NodeId()
                                 : m_section + QStringLiteral("cfg/") + NodeId();
        m_root->AddPropertyChange(property, QStringLiteral("M"), path);
    }
    // Comes after the journal entry, so a listener told of the change finds it already recorded.
    // Objects without a section or a root skip the journal but are marked all the same.
    Modified(&property);
}
