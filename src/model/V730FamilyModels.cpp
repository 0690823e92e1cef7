/*
 * Reads what the type descriptions of some families add to the generic ones, and makes the family
 * classes findable by name. A description's ReadListEntry lets the base read first and then
 * fetches the modem-pool codes, which pass through SplitCommaText and are cleaned and sorted.
 * Text-coded lists are loaded by walking the file's sections instead, one description for each
 * section below the list's own.
 */
#include "V730FamilyModels.h"

#include "V730IniFile.h"
#include "V730ModelText.h"

// One pass with a single index; every round takes an item or a comma, so it ends. The text a, "b
// ""c""",,d gives a, then b "c", then an empty item, then d. A comma at the very end adds no empty
// item.
QStringList SplitCommaText(const QString& text)
{
    QStringList items;
    qsizetype at = 0;
    // Tabs and other control characters count as blanks too, as their codes are below that of the
    // space.
    const auto isBlank = [&text](qsizetype i) { return text[i].unicode() <= u' '; };
    while (at < text.size()) {
        while (at < text.size() && isBlank(at))
            ++at;
        if (at >= text.size())
            break;
        QString item;
        if (text[at] == u'"') {
            ++at;
            while (at < text.size()) {
                if (text[at] == u'"') {
                    // Two quotes in a row stand for one and do not close the item. An item whose
                    // closing quote is missing runs to the end of the text.
                    if (at + 1 < text.size() && text[at + 1] == u'"') {
                        item += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                item += text[at++];
            }
            // Text directly after the closing quote still belongs to the item: "a"b gives ab.
            while (at < text.size() && text[at] != u',' && !isBlank(at))
                item += text[at++];
        } else {
            while (at < text.size() && text[at] != u',' && !isBlank(at))
                item += text[at++];
        }
        items.append(item);
        while (at < text.size() && isBlank(at))
            ++at;
        // Takes one comma at most, so "a b" and "a , b" both give two items, while a second comma
        // yields an empty one.
        if (at < text.size() && text[at] == u',')
            ++at;
    }
    return items;
}

QStringList ReadModemPoolTypes(const TV730IniFile& ini, const QString& section)
{
    QStringList codes;
    for (const QString& code : SplitCommaText(ini.ReadString(section, QStringLiteral("mdmpooltypes"), QString()))) {
        // Empty items are possible output of SplitCommaText and are dropped here.
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    // Text order, not numeric: "10" comes before "9".
    codes.sort();
    return codes;
}

bool TV730DeviceModel::ReadListEntry(const TV730IniFile& ini, const QString& section)
{
    TV730CustomModel::ReadListEntry(ini, section);
    m_modemPoolTypes = ReadModemPoolTypes(ini, section);
    return true;
}

bool TV730PlcIIModel::ReadListEntry(const TV730IniFile& ini, const QString& section)
{
    TV730CustomModel::ReadListEntry(ini, section);
    m_modemPoolTypes = ReadModemPoolTypes(ini, section);
    // Assigned for the other types as well, so a "fwpath" key in their section is ignored.
    m_firmwarePath = TypeCode() == kLumorRFType
                         ? ini.ReadString(section, QStringLiteral("fwpath"), DefaultFirmwarePath())
                         : QString();
    return true;
}

bool TV730TextCodeModelList::LoadFromIniFile(TV730IniFile& ini)
{
    const QString prefix = Section();
    const QStringList sections = ini.ReadSections();
    // Counted by index because the position doubles as the fallback for "order". It counts all
    // sections of the file, so descriptions without that key keep file order, though with gaps:
    // one at position 4 gets 4.
    for (qsizetype position = 0; position < sections.size(); ++position) {
        const QString& section = sections[position];
        QString code;
        // The rest after the prefix is the type code; the list's own section leaves none and is
        // skipped.
        if (!StartsWithRest(section, prefix, code) || code.isEmpty())
            continue;
        std::unique_ptr<TV730CustomModel> model = newModel(code);
        model->ReadTypeKeys(ini, section);
        model->SetOrder(ini.ReadInteger(section, QStringLiteral("order"), int(position)));
        const QString cfgName = ini.ReadString(section, QStringLiteral("cfgmodel"), QString());
        if (!cfgName.isEmpty())
            model->SetCfgModel(cfgModelNamed(cfgName));
        // The list takes ownership, so the description must be filled in before this and not
        // touched after.
        Insert(std::move(model));
    }
    return true;
}

void RegisterTypeModelClasses()
{
    // Pointers, as an array cannot hold references; each StaticClass object is static, so its
    // address stays valid.
    const TV730ClassInfo* const classes[] = {
        &TV730DeviceModel::StaticClass(),    &TV730DeviceCfgModel::StaticClass(),
        &TV730DeviceModelList::StaticClass(),    &TV730LinkModel::StaticClass(),
        &TV730LinkCfgModel::StaticClass(),       &TV730LinkModelList::StaticClass(),
        &TV730SubSystemModel::StaticClass(),     &TV730SubSystemCfgModel::StaticClass(),
        &TV730SubSystemModelList::StaticClass(), &TV730SrvModel::StaticClass(),
        &TV730SrvCfgModel::StaticClass(),        &TV730SrvModelList::StaticClass(),
        &TV730ExportModel::StaticClass(),        &TV730ExportCfgModel::StaticClass(),
        &TV730ExportModelList::StaticClass(),    &TV730SyncModel::StaticClass(),
        &TV730SyncCfgModel::StaticClass(),       &TV730SyncModelList::StaticClass(),
        &TV730AccountModel::StaticClass(),       &TV730AccountCfgModel::StaticClass(),
        &TV730AccountModelList::StaticClass(),   &TV730PlcIIModel::StaticClass(),
        &TV730PlcIICfgModel::StaticClass(),      &TV730PlcIIModelList::StaticClass(),
        &TV730TimePlanModel::StaticClass(),      &TV730TimePlanCfgModel::StaticClass(),
        &TV730TimePlanModelList::StaticClass(),  &TV730TagModel::StaticClass(),
    };
    for (const TV730ClassInfo* info : classes)
        RegisterV730Class(*info);
}
