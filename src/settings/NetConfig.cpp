/*
 * Edits the address settings of eth0 and eth1 in the controller's interfaces file through a set of
 * properties. Create builds the interface records and their properties and has to run before Load,
 * which downloads the file, parses it into the records and shows them as initial values. Save
 * reads the properties back, merges the changed interfaces into the local copy of the file,
 * uploads it and makes the new values the baseline. m_busy keeps Refresh and Save from running
 * inside one another, and m_loaded bars saving until a load has succeeded.
 */
#include "NetConfig.h"

#include "DialogService.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "ProgramSettings.h"
#include "V730CfgChangeItem.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730Info.h"
#include "V730ScalarProperties.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kSysFolder = QStringLiteral("/sys/class/net/");
const QString kAddressFile = QStringLiteral("address");

struct TValueRow
{
    const char* Suffix;
    const char* Caption;
};

// The row order is tied to valueOf: 0 is the address, 1 the netmask, 2 the gateway. show and rows
// loop over exactly three rows, so a new row needs changes there and in valueOf too.
const TValueRow kValueRows[] = {
    {"ip", "2|IP-адрес"},
    {"netmask", "3|Маска подсети"},
    {"gateway", "4|Адрес шлюза"},
};

// Returns a pointer into the given record, so one mapping serves both reading in show and writing
// in rows. It is valid only while that record lives, and any row above 1 means the gateway.
QString* valueOf(TNetIF& netIf, int row)
{
    switch (row) {
    case 0:
        return &netIf.Address;
    case 1:
        return &netIf.Netmask;
    default:
        return &netIf.Gateway;
    }
}

} // namespace

const QString TNetConfig::kRemoteFolder = QStringLiteral("/etc/network/");
const QString TNetConfig::kFileName = QStringLiteral("interfaces");
const QString TNetConfig::kAllOffQuestion = QStringLiteral(
    "Внимание, выключение всех сетевых устройств может привести к потере связи с контроллером. Продолжить?");
const QString TNetConfig::kSavedText = QStringLiteral("Настройки успешно сохранены.");

TNetConfig::TNetConfig(TV730Config& config) : m_config(config)
{
}

QString TNetConfig::LocalFolder()
{
    return ExeFolder() + QStringLiteral("V730/network/");
}

// The configured list of two-port models is consulted first, as it needs no exchange with the
// controller. For an empty or unlisted model the port counts as present when the controller yields
// a MAC address for eth1.
bool TNetConfig::hasSecondPort()
{
    const QString model = m_config.GetInfo()->GetValue(QStringLiteral("HardwareModel")).toString();
    if (!model.isEmpty() && ProgramSettings.TwoEthernetHardwareModels.contains(model))
        return true;
    return !readMac(QStringLiteral("eth1")).isEmpty();
}

void TNetConfig::Create()
{
    const bool secondPort = hasSecondPort();
    for (const char* name : {"eth0", "eth1"}) {
        // Starting from an empty vector, eth0 is added unconditionally; the size is 1 only on the
        // second pass, where eth1 is dropped if there is no second port.
        if (m_interfaces.size() == 1 && !secondPort)
            break;
        TNetIF netIf;
        netIf.Name = QString::fromLatin1(name);
        m_interfaces.push_back(netIf);
    }
    for (size_t i = 0; i < m_interfaces.size(); ++i)
        addProperties(int(i), m_interfaces[i]);
}

// The suffixes used here form the names by which show and rows look the properties up, so they
// must stay the same in all three places.
void TNetConfig::addProperties(int index, const TNetIF& netIf)
{
    const QString group = QString::number(index) + u'|' + netIf.Name;
    m_properties.AddNew<TV730BoolProperty>(propertyName(netIf, "active"), group,
                                           QStringLiteral("1|Использовать данное устройство"), false);
    for (const TValueRow& row : kValueRows)
        m_properties.AddNew<TV730StringProperty>(propertyName(netIf, row.Suffix), group,
                                                 QString::fromUtf8(row.Caption), nullptr, QString());
    // The MAC address is for display only: rows never reads it back, and it stays hidden until
    // show has a value for it.
    auto* mac = m_properties.AddNew<TV730StringProperty>(propertyName(netIf, "mac"), group,
                                                         QStringLiteral("5|MAC-адрес"), nullptr, QString());
    mac->SetReadOnly(true);
    mac->SetLocked(true);
    mac->SetHidden(true);
}

// An empty result means that no address is available, whether the folder, the transfer, the file
// or its reading failed. Callers treat that as an ordinary case: hasSecondPort sees no port and
// show hides the row.
QString TNetConfig::readMac(const QString& name)
{
    Q_ASSERT(MainFormProtocol);
    const QString folder = LocalFolder();
    // Both interfaces use the same local file name, so a copy left from eth0 must not be there to
    // be read as that of eth1.
    QFile::remove(folder + kAddressFile);
    try {
        if (!CreateFolderPath(folder) ||
            !MainFormProtocol->GetFile(folder, kSysFolder + name + u'/', kAddressFile, true))
            return {};
    } catch (const EVX730FileNotExistsExcetion&) {
        return {};
    }
    QString text;
    if (!LoadTextFromFile(folder + kAddressFile, text))
        return {};
    return MacFromAddressFile(text);
}

void TNetConfig::Load()
{
    Q_ASSERT(MainFormProtocol);
    m_loadTime = TDateTime::Now();
    const QString folder = LocalFolder();
    if (!CreateFolderPath(folder))
        throw EVX730Excetion(QStringLiteral("Не удалось создать директорию: %1.").arg(folder));
    // Cleared before the local copy is removed and the records are overwritten: if the download
    // raises, Save refuses to work until a later load succeeds.
    m_loaded = false;
    QFile::remove(folder + kFileName);
    const QStringList lines = SplitInterfacesText(download());
    for (TNetIF& netIf : m_interfaces) {
        ReadNetIF(lines, netIf);
        netIf.Mac = readMac(netIf.Name);
    }
    m_loaded = true;
    show();
}

// Besides returning the text, this leaves the file in the local folder, where Save later picks it
// up as the old text.
QString TNetConfig::download()
{
    const QString folder = LocalFolder();
    QString text;
    // A file that did not arrive is no empty file: saving over it would drop
    // every other line of the controller's file.
    if (!MainFormProtocol->GetFile(folder, kRemoteFolder, kFileName, false) ||
        !LoadTextFromFile(folder + kFileName, text))
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: %1.").arg(kRemoteFolder + kFileName));
    return text;
}

void TNetConfig::show()
{
    for (const TNetIF& netIf : m_interfaces) {
        TV730CustomProperty& active = m_properties.Get(propertyName(netIf, "active"));
        active.SetInitialValue(netIf.Active);
        // valueOf needs a record it may modify, so a copy is passed instead of the constant one.
        TNetIF values = netIf;
        for (int row = 0; row < 3; ++row)
            m_properties.Get(propertyName(netIf, kValueRows[row].Suffix)).SetInitialValue(*valueOf(values, row));
        TV730CustomProperty& mac = m_properties.Get(propertyName(netIf, "mac"));
        mac.SetInitialValue(netIf.Mac);
        mac.SetHidden(netIf.Mac.isEmpty());
    }
    if (OnShow)
        OnShow();
}

void TNetConfig::Refresh()
{
    if (m_busy)
        return;
    // Load does not look at the flag itself, so it has to be set here for the whole load.
    const TScopedGlobal<bool> busy(m_busy, true);
    Load();
}

// Works on a copy of the records, so names and MAC addresses carry over and m_interfaces stays as
// the baseline that Save compares with. Values are trimmed and may be empty; one that is not a
// dotted quad raises, and since Save calls this first, nothing has been written by then.
std::vector<TNetIF> TNetConfig::rows() const
{
    std::vector<TNetIF> result = m_interfaces;
    for (TNetIF& netIf : result) {
        netIf.Active = m_properties.Get(propertyName(netIf, "active")).GetValue().toBool();
        for (int row = 0; row < 3; ++row) {
            TV730CustomProperty& property = m_properties.Get(propertyName(netIf, kValueRows[row].Suffix));
            const QString value = property.GetValue().toString().trimmed();
            // The value becomes part of a line of the file: anything but an
            // address would change other lines or options.
            if (!value.isEmpty() && !IsDottedQuad(value))
                throw EVX730Excetion(QStringLiteral("Неверное значение \"%1\" устройства %2: %3")
                                         .arg(property.GetDisplayCaption(), netIf.Name, value));
            *valueOf(netIf, row) = value;
        }
    }
    return result;
}

bool TNetConfig::Save()
{
    if (m_busy)
        return false;
    if (!m_loaded)
        throw EVX730Excetion(QStringLiteral("Сетевые параметры не прочитаны с контроллера: запись невозможна."));
    const TScopedGlobal<bool> busy(m_busy, true);
    const std::vector<TNetIF> wanted = rows();
    const auto inUse = [](const std::vector<TNetIF>& interfaces) {
        return std::any_of(interfaces.begin(), interfaces.end(), [](const TNetIF& netIf) { return netIf.Active; });
    };
    // Asks only when the save would turn off the last interface in use. If all were already off,
    // or one stays on, no question appears. Any answer but OK ends the save before a file is
    // touched.
    if (!inUse(wanted) && inUse(m_interfaces) &&
        MessageBoxText(m_owner, ApplicationTitle(), kAllOffQuestion, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return false;

    Q_ASSERT(MainFormProtocol);
    const QString folder = LocalFolder();
    const QString local = folder + kFileName;
    QString oldText;
    // The copy left by the last load or save serves as the old text; the controller is asked again
    // only when that copy is gone.
    if (!QFile::exists(local)) {
        if (!CreateFolderPath(folder))
            throw EVX730Excetion(QStringLiteral("Не удалось создать директорию: %1.").arg(folder));
        oldText = download();
    } else if (!LoadTextFromFile(local, oldText)) {
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: %1.").arg(local));
    }
    QStringList lines = SplitInterfacesText(oldText);
    // Only what the user changed is written: an interface the window cannot
    // show as it stands (one set up by DHCP reads as not in use) keeps its
    // lines, or the controller would lose it at the next boot.
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!wanted[i].SameSettings(m_interfaces[i]))
            WriteNetIF(lines, wanted[i]);
    const QString newText = JoinInterfacesLines(lines);
    // The new text has to be in the local folder before the upload, because SendFile is given the
    // folder and file name, not the text.
    if (!SaveTextToFile(local, newText, false, false))
        throw EVX730Excetion(QStringLiteral("Не удалось сохранить файл %1!").arg(local));
    upload(oldText, newText);
    // Reached only when the upload did not raise. Until then the records keep the former settings,
    // so after a failed upload the user's changes still differ from them and are written again on
    // the next save.
    for (size_t i = 0; i < m_interfaces.size(); ++i) {
        const QString mac = m_interfaces[i].Mac;
        m_interfaces[i] = wanted[i];
        m_interfaces[i].Mac = mac;
    }
    // Makes the saved values the initial values of the properties.
    show();
    MessageBoxText(m_owner, ApplicationTitle(), kSavedText, MB_OK | MB_ICONINFORMATION);
    return true;
}

void TNetConfig::upload(const QString& oldText, const QString& newText)
{
    const bool sent = MainFormProtocol->SendFile(LocalFolder(), kRemoteFolder, kFileName, false);
    // The series is committed only if the file was sent, and a failure of either step raises
    // before the journal is touched.
    const bool committed = sent && MainFormProtocol->Commit() == 0;
    if (!committed)
        throw EVX730Excetion(QStringLiteral("Не удалось записать изменения"));
    // An unchanged text has still been sent and committed, but leaves no journal entry.
    if (oldText == newText)
        return;
    const QString path = kRemoteFolder + kFileName;
    m_config.AddChange(TV730CfgChangeItem::CreateWithValues(path, QStringLiteral("Сетевые параметры контроллера"),
                                                            QStringLiteral("M"), TV730CustomProperty::kStringValue,
                                                            newText, oldText, path));
    m_config.WriteChangeJournal();
}
