/*
 * Edits the settings of one controller entry through a cloned property bag, and keeps a sorted
 * list of that entry's stored configuration files beside it. Bag edits come back through onChange,
 * which keeps the short access text and the separate access fields in step; they reach the entry
 * only in Apply. The file commands work differently: they change the disk or the entry at once and
 * then call refill, which reads the list again and takes the focused row from the copy's File
 * value. Commands that can throw do their work inside run, which turns an exception into an error
 * box.
 */
#include "ControllerProperties.h"

#include "CfgRegistryModel.h"
#include "DialogService.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "MainFormChannel.h"
#include "MessageBoxes.h"
#include "V730CfgRegistry.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730PropertyList.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kUseRegistry = QStringLiteral("UseRegistry");
const QString kFile = QStringLiteral("File");
const QString kAccessCaption = QStringLiteral("AccessCaption");
const QString kConfirm = QStringLiteral("Подтверждение");

// The access fields the short access text is made of.
bool isAccessField(const QString& name)
{
    // Matching ignores case. The short text itself is not in this list, so onChange has to test
    // for it separately.
    static const QStringList names = {
        QStringLiteral("AccessInterface"), QStringLiteral("SerialPort"),     QStringLiteral("SerialSpeed"),
        QStringLiteral("SerialDatabits"),  QStringLiteral("SerialParity"),   QStringLiteral("SerialStopbits"),
        QStringLiteral("PhoneNumber"),     QStringLiteral("CommPort"),       QStringLiteral("IP"),
        QStringLiteral("MBTCPIPPort")};
    return names.contains(name, Qt::CaseInsensitive);
}

// Any answer other than IDOK counts as a refusal.
bool confirmed(QWidget* owner, const QString& caption, const QString& text)
{
    return MessageBoxText(owner, caption, text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// Creates the missing folders above a chosen file and throws when that fails, so callers use it
// inside run.
void makeFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !CreateFolderPath(folder))
        throw EVX730Excetion(QStringLiteral("Ошибка создания каталога ") + folder);
}

// A path that is missing or is a folder gives a null time, which SetRows sorts before the real
// dates.
QDateTime modificationTime(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() ? file.lastModified() : QDateTime();
}

// Sets a value of the copy; the copy's properties are never read-only.
void setValue(TV730PropertyList& list, const QString& name, const QVariant& value)
{
    if (TV730CustomProperty* property = list.Find(name))
        property->SetValue(value);
}

} // namespace

// ---- TConfigFileListModel -----------------------------------------------------------

int TConfigFileListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent must report zero; columnCount follows the same
    // rule.
    return parent.isValid() ? 0 : Count();
}

int TConfigFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TConfigFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || role != Qt::DisplayRole)
        return {};
    const TRow& row = Row(index.row());
    return index.column() == colFile ? row.Name : TCfgRegistryModel::DateText(row.Date);
}

QVariant TConfigFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == colFile ? QStringLiteral("Конфигурация") : QStringLiteral("Дата изменений");
}

void TConfigFileListModel::SetRows(std::vector<TRow> rows)
{
    // Qt orders an invalid time before valid ones, so entries whose file is gone come first. The
    // stable sort keeps the entry's own order among equal times: A (no file), B (10:00), C (no
    // file) becomes A, C, B.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Date < b.Date; });
    // The swap must stay between the two reset calls, because attached views drop their old
    // indexes there. Row numbers held from before, such as the focused one, are meaningless
    // afterwards, and refill looks that one up again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Returns the first row whose name matches exactly, case included, or -1. The result can go
// straight into the focused row, where -1 means none.
int TConfigFileListModel::Find(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Row(i).Name == name)
            return i;
    }
    return -1;
}

// ---- TControllerProperties ----------------------------------------------------------

TControllerProperties::TControllerProperties(TController& controller)
    : m_controller(controller), m_copy(controller.Properties().Clone())
{
    // The handler captures this object, which is why the class cannot be copied and why the
    // destructor takes the handler off again.
    m_copy->SetOnChange([this](TV730CustomProperty& property) { onChange(property); });
    // If the bag has no such property, the flag keeps its initial true.
    if (const TV730CustomProperty* useRegistry = m_copy->Find(kUseRegistry))
        m_doRegistry = useRegistry->GetValue().toBool();
    // OnFilesChanged is still empty here, so this first fill notifies nobody; the window has to
    // read the initial state itself.
    refill();
}

TControllerProperties::~TControllerProperties()
{
    // Members are destroyed in reverse order, so m_files goes before m_copy. With the handler
    // removed, nothing the bag reports while it is destroyed can reach a half-destroyed object.
    m_copy->SetOnChange({});
}

// Handles a change of one property in the copy. A change of VXType rereads the file list, a change
// of the short text is parsed into the fields, and a change of an access field rebuilds the short
// text. Other properties need no follow-up.
void TControllerProperties::onChange(TV730CustomProperty& property)
{
    if (property.Name().compare(QStringLiteral("VXType"), Qt::CaseInsensitive) == 0) {
        refill();
        return;
    }
    const bool caption = property.Name().compare(kAccessCaption, Qt::CaseInsensitive) == 0;
    // Writing the short text below reports a change of its own, which without m_updating would be
    // parsed back into the fields and start the cycle again.
    if (m_updating || (!caption && !isAccessField(property.Name())))
        return;
    // Scoped, so the flag returns to its old value even if parsing or building throws; a flag left
    // at true would stop the synchronisation for good.
    const TScopedGlobal<bool> updating(m_updating, true);
    if (caption) {
        ParseAccessCaption(property);
    } else {
        setValue(*m_copy, kAccessCaption, BuildAccessCaption(property));
        RefreshPropertyRow(property);
    }
}

// Rebuilds the rows from the entry, not from the copy, so files added or deleted by a command show
// up before Apply. The focus then follows the copy's File value, and a row the user had merely
// focused is forgotten.
void TControllerProperties::refill()
{
    std::vector<TConfigFileListModel::TRow> rows;
    for (const auto& [name, path] : m_controller.ConfigFiles())
        rows.push_back({name, path, modificationTime(path)});
    m_files.SetRows(std::move(rows));
    const TV730CustomProperty* file = m_copy->Find(kFile);
    // A File value that names no listed row leaves nothing focused, which also disables choosing
    // and exporting.
    m_focused = file ? m_files.Find(file->GetDisplayText()) : -1;
    if (OnFilesChanged)
        OnFilesChanged();
}

// The extension carries no dot. Both %1 marks take it, so "abc" gives "(*.abc)|*.abc" followed by
// the entry for all files.
QString TControllerProperties::filter() const
{
    const QString ext = m_controller.GetConfigExt();
    return QStringLiteral("Файл конфигурации (*.%1)|*.%1|Все файлы(*.*)|*.*").arg(ext);
}

// Runs a command and shows a std::exception with the given context instead of letting it reach the
// window. Steps done before the throw are not undone.
void TControllerProperties::run(const QString& context, const std::function<void()>& command)
{
    try {
        command();
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e, context);
    }
}

void TControllerProperties::SetFocused(int row)
{
    // Out-of-range rows become -1, so the other methods can index m_files after testing only for a
    // negative value. OnFilesChanged is not called here.
    m_focused = row >= 0 && row < m_files.Count() ? row : -1;
}

TControllerProperties::TEnables TControllerProperties::Enables() const
{
    return {m_doRegistry, m_doRegistry && m_focused >= 0};
}

// Only the flag and the copy change here; the stored files stay until Apply deletes them. With no
// files listed there is nothing to lose and no question is asked.
bool TControllerProperties::SetDoRegistry(bool on)
{
    if (!on && m_files.Count() > 0
        && !confirmed(m_owner, QStringLiteral("Вопрос"),
                      QStringLiteral("Данная операция удалит существующие файлы конфигурации в реестре.\r\n"
                                     "Вы уверены, что хотите продолжить?")))
        on = true;
    // After a refusal this stores true again, and the returned value lets the check box go back to
    // its tick.
    m_doRegistry = on;
    setValue(*m_copy, kUseRegistry, on);
    if (OnFilesChanged)
        OnFilesChanged();
    return on;
}

// The rows are the entry's own list of stored files, so the list needs no
// rebuilding from the names (which would lose a file whose extension is
// written in another case).
void TControllerProperties::Apply()
{
    // The focused row becomes the chosen file. Without a focused row the copy keeps the File value
    // it already had.
    if (m_focused >= 0)
        setValue(*m_copy, kFile, m_files.Row(m_focused).Name);
    // This must follow the assignment above, since it overrides it: an entry without registry
    // storage or without files must not name one.
    if (!m_doRegistry || m_files.Count() == 0)
        setValue(*m_copy, kFile, QString());
    if (!m_doRegistry) {
        // The names are gathered first because DeleteConfigFile works on the same entry, and its
        // list should not change under a running loop.
        std::vector<QString> names;
        for (const auto& [name, path] : m_controller.ConfigFiles())
            names.push_back(name);
        for (const QString& name : names)
            m_controller.DeleteConfigFile(name);
        const QString folder = RegistryDirOf(m_controller.Id);
        if (QFileInfo(folder).isDir())
            DeleteFolderTree(folder);
    }
    // Comes last, so the entry receives the File value as settled above.
    m_controller.Properties().AssignValues(m_copy.get());
}

void TControllerProperties::Defaults()
{
    // A temporary controller without an owner supplies the default values. They go into the copy
    // only, so the entry keeps its settings until Apply.
    TController defaults(nullptr);
    defaults.Load(nullptr, {});
    m_copy->AssignValues(&defaults.Properties());
    if (OnCopyReplaced)
        OnCopyReplaced();
}

void TControllerProperties::CreateNew()
{
    run(QStringLiteral("Ошибка создания нового файла"), [this] {
        const QString path = m_controller.NextConfigFileName();
        TMainFormChannel::CreateLocalConfig(path);
        m_controller.AddConfigFile(path);
        // File is set before refill, because refill focuses the row it names; in the other order
        // the new configuration would not be focused.
        setValue(*m_copy, kFile, ConfigBaseName(path));
        refill();
    });
}

void TControllerProperties::ImportFromDisk()
{
    const QString ext = m_controller.GetConfigExt();
    TFileDialogOptions options;
    options.Title = QStringLiteral("Импорт конфигурации");
    options.Filter = filter();
    options.InitialFolder = ExeFolder();
    options.Open = true;
    // A name that does not exist yet is allowed, since the command can create that file from the
    // template.
    options.MustExist = false;
    QString path;
    if (!ExecuteFileDialog(m_owner, options, path))
        return;
    run(QStringLiteral("Не удалось завершить открытие конфигурации. Пожалуйста повторите попытку."), [&] {
        makeFolderOf(path);
        if (!QFileInfo::exists(path)
            && confirmed(m_owner, kConfirm,
                         QStringLiteral("Выбранный файл не существует. Создать конфигурацию по умолчанию?"))) {
            const QString templateFile = InstallConfigFolder() + QStringLiteral("empty.") + ext;
            if (!QFileInfo(templateFile).isFile())
                throw EVX730Excetion(QStringLiteral("Файл шаблона не найден"));
            // The template is picked by extension: for "abc" it is empty.abc in the install
            // configuration folder.
            if (!ReplaceFileWithCopy(templateFile, path))
                throw EVX730Excetion(QStringLiteral("Ошибка создания нового файла конфигурации"));
        }
        // Tested again because the user may have declined the creation, in which case nothing is
        // added. The list is reread only if the entry accepted the path.
        if (QFileInfo::exists(path) && m_controller.AddConfigFile(path))
            refill();
    });
}

void TControllerProperties::ExportToDisk()
{
    if (m_focused < 0)
        return;
    // The path is copied out of the row before the dialog opens, so the later copy does not depend
    // on the list staying the same.
    const QString source = m_files.Row(m_focused).Path;
    TFileDialogOptions options;
    options.Title = QStringLiteral("Экспорт конфигурации");
    options.Filter = filter();
    options.InitialFolder = ExeFolder();
    options.DefaultExt = m_controller.GetConfigExt();
    options.Open = false;
    QString path;
    if (!ExecuteFileDialog(m_owner, options, path))
        return;
    run(QStringLiteral("Не удалось завершить копирование конфигурации. Пожалуйста повторите попытку."), [&] {
        makeFolderOf(path);
        if (!ReplaceFileWithCopy(source, path))
            throw EVX730Excetion(QStringLiteral("Ошибка копирования файла конфигурации"));
    });
}

// Adds a file stored under another controller of the same registry. An entry without an owner
// list, an unset chooser, a cancelled choice or a file that no longer exists ends the command
// silently.
void TControllerProperties::Import()
{
    TControllerList* registry = m_controller.Owner;
    QString id;
    QString name;
    if (!registry || !ChooseStoredFile || !ChooseStoredFile(*registry, m_controller.GetConfigExt(), id, name))
        return;
    const TController* other = registry->FindController(id);
    QString path;
    if (!other || !other->GetConfigFilePath(name, path) || !QFileInfo::exists(path))
        return;
    run(QStringLiteral("Не удалось завершить открытие конфигурации. Пожалуйста повторите попытку."), [&] {
        if (m_controller.AddConfigFile(path))
            refill();
    });
}

void TControllerProperties::ShowInFolder()
{
    if (m_focused < 0)
        return;
    // A file that exists only has its folder opened; for a missing one the user may remove the
    // stale record.
    const TConfigFileListModel::TRow row = m_files.Row(m_focused);
    if (QFileInfo::exists(row.Path)) {
        if (OpenFolder)
            OpenFolder(QFileInfo(row.Path).absolutePath());
        return;
    }
    if (!confirmed(m_owner, kConfirm,
                   QStringLiteral("Файл ") + row.Path + QStringLiteral(" не существует. Удалить запись из реестра?")))
        return;
    m_controller.DeleteConfigFile(row.Name);
    refill();
}

void TControllerProperties::DeleteFile()
{
    if (m_focused < 0)
        return;
    // A copy and not a reference: refill replaces the rows, and the failure message still needs
    // the path afterwards.
    const TConfigFileListModel::TRow row = m_files.Row(m_focused);
    if (!confirmed(m_owner, kConfirm, QStringLiteral("Вы действительно хотите удалить файл конфигурации?")))
        return;
    const bool deleted = m_controller.DeleteConfigFile(row.Name);
    // Runs after a failure too, so the list shows what the entry really holds before the message
    // appears.
    refill();
    if (!deleted)
        MessageBoxText(m_owner, QStringLiteral("Ошибка"), QStringLiteral("Не удалось удалить файл ") + row.Path,
                       MB_OK | MB_ICONERROR);
}
