/*
 * Adapts a caller's property bag for editing the current connection and decides which of its rows
 * are visible. The constructor renames groups, notes the rows that are already hidden, installs a
 * change handler and applies the visibility rules once. After that, each change of an access field
 * rebuilds the short access text and applies the rules again. Edits go straight into the caller's
 * bag, so Accept only checks the address and has nothing to copy back.
 */
#include "CurrentControllerSettings.h"

#include "DialogService.h"
#include "FtpNames.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730CfgRegistry.h"
#include "V730Global.h"
#include "V730PropertyList.h"

#include <vector>

namespace {

const QString kDefaultAccess = QStringLiteral("Доступ по умолчанию");

// The fields whose change rebuilds the short access text.
bool isAccessField(const QString& name)
{
    // Includes AccessProtocol, because the handler also reapplies the visibility rules, and these
    // depend on it.
    static const QStringList names = {
        QStringLiteral("AccessInterface"), QStringLiteral("AccessProtocol"), QStringLiteral("SerialPort"),
        QStringLiteral("SerialSpeed"),     QStringLiteral("SerialDatabits"), QStringLiteral("SerialParity"),
        QStringLiteral("SerialStopbits"),  QStringLiteral("PhoneNumber"),    QStringLiteral("CommPort"),
        QStringLiteral("IP"),              QStringLiteral("MBTCPIPPort")};
    return names.contains(name, Qt::CaseInsensitive);
}

int integerOf(const TV730PropertyList& list, const QString& name)
{
    const TV730CustomProperty* property = list.Find(name);
    // An absent property gives -1, which equals none of the values the rules test for. Without
    // AccessInterface all three connection groups are therefore hidden.
    return property ? VarToInt(property->GetValue()) : -1;
}

void setHidden(TV730PropertyList& list, const QString& name, bool hidden)
{
    if (TV730CustomProperty* property = list.Find(name))
        property->SetHidden(hidden);
}

} // namespace

TCurrentControllerSettings::TCurrentControllerSettings(TV730PropertyList& properties)
    : m_properties(properties)
{
    // Groups are changed in a second pass, so that SetGroup does not touch the bag while it is
    // being walked by index.
    std::vector<TV730CustomProperty*> renamed;
    for (int i = 0; i < m_properties.GetCount(); ++i) {
        TV730CustomProperty* property = m_properties.GetItem(i);
        if (property->Group().contains(kDefaultAccess))
            renamed.push_back(property);
        // Recorded before this class hides anything itself, so the set holds only rows that
        // arrived hidden.
        if (property->Hidden())
            m_neverShown.insert(property->Name());
    }
    for (TV730CustomProperty* property : renamed) {
        const QString group = property->Group();
        // Keeps the text before the match and drops everything from it on: "A Доступ по умолчанию
        // B" becomes "A Текущий доступ".
        m_properties.SetGroup(*property, group.left(group.indexOf(kDefaultAccess)) + QStringLiteral("Текущий доступ"));
    }
    for (const char* name : {"AccessCaption", "Name", "SerialId"})
        setHidden(m_properties, QString::fromLatin1(name), !ExclusiveMode);
    m_properties.SetOnChange([this](TV730CustomProperty& property) { onChange(property); });
    ApplyVisibility();
}

TCurrentControllerSettings::~TCurrentControllerSettings()
{
    // The bag belongs to the caller and can outlive this object, so a handler left in it would
    // call into freed memory.
    m_properties.SetOnChange({});
}

void TCurrentControllerSettings::onChange(TV730CustomProperty& property)
{
    if (!isAccessField(property.Name()))
        return;
    // Setting the short text may call this handler again, but its name is not an access field, so
    // that call returns at once and no guard flag is needed.
    if (TV730CustomProperty* caption = m_properties.Find(QStringLiteral("AccessCaption")))
        caption->SetValue(BuildAccessCaption(property));
    RefreshPropertyRow(property);
    ApplyVisibility();
}

// Works from the current values alone, so it can be called again at any time. With interface 2 and
// protocol 2 the TCP/IP and FTP groups are shown, and the dial-up, serial and Modbus groups are
// hidden.
void TCurrentControllerSettings::ApplyVisibility()
{
    const int accessInterface = integerOf(m_properties, QStringLiteral("AccessInterface"));
    const int accessProtocol = integerOf(m_properties, QStringLiteral("AccessProtocol"));
    // The first rule whose group text matches decides.
    const struct
    {
        const char* Group;
        bool Hidden;
    } rules[] = {
        {"Коммутируемое соединение", accessInterface != 1},
        {"Последовательный порт", accessInterface != 0},
        {"TCP/IP", accessInterface != 2},
        {"FTP", accessProtocol != 2},
        {"Modbus", accessProtocol == 2},
    };
    for (int i = 0; i < m_properties.GetCount(); ++i) {
        TV730CustomProperty* property = m_properties.GetItem(i);
        for (const auto& rule : rules) {
            if (property->Group().contains(QString::fromUtf8(rule.Group))) {
                property->SetHidden(rule.Hidden || m_neverShown.contains(property->Name()));
                break;
            }
        }
    }
    // These single rows are set after the loop, so they override what their group's rule decided.
    setHidden(m_properties, QStringLiteral("CommGetTimeout"), accessInterface == 2);
    setHidden(m_properties, QStringLiteral("CommBlockSize"), accessInterface == 2);
    // The Modbus group's block rows serve the QV exchange over TCP/IP; FTP
    // has its own time-out and no blocks, so they go with the rest of the
    // group.
    const bool modbusBlocksHidden = accessInterface != 2 || accessProtocol == 2;
    // Shown only for interface 2 with a protocol other than 2: 2 and 1 shows them, 0 and 1 hides
    // them.
    setHidden(m_properties, QStringLiteral("ModbusGetTimeout"), modbusBlocksHidden);
    setHidden(m_properties, QStringLiteral("ModbusBlockSize"), modbusBlocksHidden);
}

bool TCurrentControllerSettings::Accept()
{
    const TV730CustomProperty* ip = m_properties.Find(QStringLiteral("IP"));
    // The displayed text is checked whichever interface is chosen, and a bag without an IP
    // property is refused as well.
    if (ip && IsValidIPv4Address(ip->GetDisplayText()))
        return true;
    MessageBoxText(m_owner, ApplicationTitle(), QStringLiteral("Внимание! Введено неверное значение IP Адреса!"),
                   MB_OK | MB_ICONWARNING);
    return false;
}
