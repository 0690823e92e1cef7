/*
 * Edits GPRS settings that are kept in two places: the properties of the service kServiceName and
 * the daemon files handled by m_files. Loading joins a copy of the service's properties and the
 * rows of each slot in one list, m_properties, which is what the user changes. Saving takes the
 * slot values out of that list, writes the changed files, then gives the list to the service and
 * stores the configuration. Load and Save turn exceptions into a report and false, and Save
 * refuses unless the latest load was completed. Preset access points come from an ini file and
 * reach the rows through TV730APNProperty::Choose.
 */
#include "GprsParams.h"

#include "V730CfgChangeItem.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730PasswordProperties.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"
#include "V730TypedNodes.h"
#include "ProgramSettings.h"
#include "QVFSAdapter.h"

#include <QRegularExpression>

namespace {

// The only service property kept in the list when the controller has a single slot.
const QString kSchedule = QStringLiteral("GPRSSchedule");

// Slots count from 0 in the code and from 1 in names: slot 0 with "APN" gives "Slot1APN".
// TV730APNProperty::Choose relies on this pattern.
QString slotName(int slot, const char* field)
{
    return QStringLiteral("Slot%1%2").arg(slot + 1).arg(QString::fromLatin1(field));
}

} // namespace

QString AccessPointsFile()
{
    return ConfigFolder() + QStringLiteral("Local/ppp/accesspoints.ini");
}

QList<TAccessPoint> LoadAccessPoints(const QString& fileName)
{
    QList<TAccessPoint> points;
    try {
        const TV730IniFile ini(fileName);
        for (const QString& section : ini.ReadSections()) {
            points.append({ini.ReadString(section, QStringLiteral("Name"), QString()),
                           ini.ReadString(section, QStringLiteral("APN"), QString()),
                           ini.ReadString(section, QStringLiteral("User"), QString()),
                           ini.ReadString(section, QStringLiteral("Password"), QString())});
        }
    } catch (const EVX730Excetion&) {
        // A failure halfway drops the sections already read, so the caller gets the whole list or
        // none.
        points.clear();
    }
    return points;
}

// ---- TV730APNProperty -----------------------------------------------------------

TV730APNProperty::TV730APNProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                   const QString& caption)
    : TV730BlobProperty(root, name, group, caption, QString())
{
    SetTextEditable(true);
}

TV730CustomProperty* TV730APNProperty::Clone(TV730PropertyList& list) const
{
    return CloneBlob<TV730APNProperty>(list);
}

void TV730APNProperty::Edit(QObject* owner)
{
    OpenEditor(QStringLiteral("TfrmAccessPointSelector"), owner);
}

void TV730APNProperty::Choose(const TAccessPoint& point)
{
    SetText(point.Apn);
    if (TV730PropertyList* list = Owner()) {
        // The sibling names are derived from this one: "Slot2APN" leads to "Slot2User" and
        // "Slot2Pswd", so a choice stays within its slot. Without an owning list only the access
        // point changes.
        QString user = Name();
        QString password = Name();
        user.replace(QStringLiteral("APN"), QStringLiteral("User"));
        password.replace(QStringLiteral("APN"), QStringLiteral("Pswd"));
        list->Get(user).SetValue(point.User);
        list->Get(password).SetValue(point.Password);
    }
    // Called last, when all three values are in place for the redraw.
    if (OnChosen)
        OnChosen();
}

// ---- TGprsParams ----------------------------------------------------------------

TGprsParams::TGprsParams(TV730Config& config) : m_config(config) {}

TGprsParams::~TGprsParams() = default;

QString TGprsParams::PeerName()
{
    // The whole name: "$" alone would also let a final line feed through.
    static const QRegularExpression letters(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]+")));
    const QString name = ProgramSettings.PppOperatorName;
    // The name becomes part of a path under /etc/ppp/peers/, so letters only keeps "/" and ".."
    // out of it. An empty name is refused too.
    if (!letters.match(name).hasMatch())
        throw EVX730Excetion(QStringLiteral("Неизвестный сценарий установки соединения."));
    return name;
}

// Null when there is no service list or the service is not in it; load and save each raise
// NoServiceText for that.
TV730TypedDynListNode* TGprsParams::findService()
{
    TV730TypedDynList* services = m_config.GetServices();
    return services ? services->FindByName(QString::fromLatin1(kServiceName)) : nullptr;
}

bool TGprsParams::Load()
{
    try {
        load();
        return true;
    } catch (std::exception& error) {
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось загрузить конфигурацию."), error);
        return false;
    }
}

bool TGprsParams::Refresh()
{
    // The reset has to come first, or Load could be given what was read earlier.
    m_config.Reset();
    return Load();
}

void TGprsParams::load()
{
    // Cleared before the first step that can throw, so that after a failed load Save refuses to
    // write.
    m_loaded = false;
    m_controllerName = m_config.GetControllerName();
    m_selfDescription = m_config.GetSelfDescription();
    m_loadTime = TDateTime::Now();
    const QString peer = PeerName();
    // A second peer file marks a controller with two slots: for the peer "abc" that is
    // /etc/ppp/peers/abc2.
    const bool twoSlots =
        m_config.GetFSAdapter().FileExists(QStringLiteral("/etc/ppp/peers/") + peer + u'2', true);

    TV730TypedDynListNode* service = findService();
    if (service == nullptr)
        throw EVX730Excetion(NoServiceText());
    // A copy, so that edits do not touch the service until save assigns them.
    std::unique_ptr<TV730PropertyList> copy = service->CloneProperties();
    if (!twoSlots) {
        // Runs backwards because a deletion moves the later items down.
        for (int i = copy->GetCount() - 1; i >= 0; --i) {
            TV730CustomProperty* property = copy->GetItem(i);
            if (property->Name().compare(kSchedule, Qt::CaseInsensitive) != 0)
                copy->Delete(property);
        }
    }
    // After the swap copy holds the previous list, which the catch below puts back; addSlotRows
    // works on m_properties and so needs the new list in place.
    m_properties.swap(copy);
    // A file that is missing or cannot be read counts as empty. For the secrets files this means
    // no password found, while an empty peer or chat file makes m_files.Load throw, as a line it
    // needs is not there.
    const auto readFile = [this](const QString& path) {
        QString text;
        try {
            if (!m_config.ReadRemoteFile(path, text))
                text.clear();
        } catch (const EVX730FileNotExistsExcetion&) {
            text.clear();
        }
        return text;
    };
    try {
        if (twoSlots) {
            addSlotRows(0, QStringLiteral("Параметры слота 1"));
            addSlotRows(1, QStringLiteral("Параметры слота 2"));
        } else {
            addSlotRows(0, QStringLiteral("Параметры соединения"));
        }
        // m_files is not put back on failure as the list is; m_loaded, still false, keeps Save
        // from using it.
        m_files.Load(peer, twoSlots, readFile);
    } catch (...) {
        // What was shown stays shown until a load succeeds.
        m_properties.swap(copy);
        throw;
    }
    for (int slot = 0; slot < (twoSlots ? 2 : 1); ++slot) {
        const TGprsPppFiles::TSlot& values = m_files.Slot(slot);
        m_properties->Get(slotName(slot, "APN")).SetInitialValue(values.Apn);
        m_properties->Get(slotName(slot, "User")).SetInitialValue(values.User);
        m_properties->Get(slotName(slot, "Pswd")).SetInitialValue(values.Password);
        m_properties->Get(slotName(slot, "SGAUTH")).SetInitialValue(values.RadioAuth);
    }
    // Attached after the slot rows are filled, so that loading does not count as a change by the
    // user.
    m_properties->SetOnChange([this](TV730CustomProperty&) { m_modified = true; });
    m_loaded = true;
    m_modified = false;
    if (OnShow)
        OnShow();
}

void TGprsParams::addSlotRows(int slot, const QString& group)
{
    TV730PropertyList& list = *m_properties;
    auto* apn = list.AddNew<TV730APNProperty>(&m_config, slotName(slot, "APN"), group,
                                              QStringLiteral("1|Точка доступа (APN)"));
    // Passes a choice on as OnShow, because it also changes the user and password rows.
    apn->OnChosen = [this] {
        if (OnShow)
            OnShow();
    };
    list.AddNew<TV730StringProperty>(slotName(slot, "User"), group, QStringLiteral("2|Имя пользователя"), nullptr,
                                     QString());
    list.AddNew<TV730PasswordProperty>(slotName(slot, "Pswd"), group, QStringLiteral("3|Пароль"), QString());
    list.AddNew<TV730BoolProperty>(slotName(slot, "SGAUTH"), group, QStringLiteral("4|Радио авторизация"), false);
}

TGprsPppFiles::TSlot TGprsParams::slotValues(int slot) const
{
    TGprsPppFiles::TSlot values;
    // With one slot there are no rows named "Slot2...", so empty values are returned before any
    // lookup.
    if (slot == 1 && !TwoSlots())
        return values;
    values.Apn = m_properties->Get(slotName(slot, "APN")).GetValue().toString();
    values.User = m_properties->Get(slotName(slot, "User")).GetValue().toString();
    values.Password = m_properties->Get(slotName(slot, "Pswd")).GetValue().toString();
    values.RadioAuth = m_properties->Get(slotName(slot, "SGAUTH")).GetValue().toBool();
    return values;
}

bool TGprsParams::Save()
{
    // Writing after a failed load would combine the list shown with file contents that do not
    // belong to it.
    if (!m_loaded) {
        if (OnRefusal)
            OnRefusal(QStringLiteral("Невозможно выполнить запись, т.к. загрузка параметров завершилась с ошибкой."));
        return false;
    }
    try {
        save();
        return true;
    } catch (std::exception& error) {
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось выполнить запись конфигурации."), error);
        return false;
    }
}

void TGprsParams::save()
{
    // Write checks the values and returns only the files whose text differs from what was last
    // read or written; it raises before anything is sent.
    const QList<TGprsPppFiles::TChange> changes = m_files.Write(slotValues(0), slotValues(1));
    TV730TypedDynListNode* service = findService();
    for (const TGprsPppFiles::TChange& change : changes) {
        if (!m_config.WriteRemoteFile(change.Path, change.Text))
            throw EVX730Excetion(QStringLiteral("Не удалось записать файл %1!").arg(change.Path));
        // Marked file by file: if the second of two uploads fails, the next Save sends only that
        // one again.
        m_files.MarkWritten(change.Path);
        if (service) {
            // The journal gets the masked texts, not those written to the file.
            m_config.AddChange(TV730CfgChangeItem::CreateWithValues(change.Path, QString(), QStringLiteral("M"),
                                                                    TV730CustomProperty::kStringValue,
                                                                    change.MaskedAfter, change.MaskedBefore,
                                                                    service->GetBranch()));
        }
    }
    if (service == nullptr)
        throw EVX730Excetion(NoServiceText());
    service->AssignProperties(*m_properties);
    if (!m_config.SaveAll())
        throw EVX730Excetion(QStringLiteral("Не удалось сохранить конфигурацию!"));
    // Reached only when everything is stored, so a failed save leaves the changes marked as
    // pending.
    m_modified = false;
}
