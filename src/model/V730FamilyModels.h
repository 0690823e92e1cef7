#pragma once

#include "V730ClassRegistry.h"
#include "V730TypeModels.h"

#include <QStringList>

// The type descriptions, templates and type lists of the nine families. The
// classes of one family differ from the generic ones only by their class name
// (which selects their row of the sources table and of the model-list table)
// and by the registry their descriptions create nodes through; the device
// family's descriptions also know the modem-pool types a device may use.

// The class reference of a family class T named Name below TParent.
template <class T, const char* Name, class TParent>
const TV730ClassInfo& V730NamedClass()
{
    static const TV730ClassInfo info(QString::fromUtf8(Name), &TParent::StaticClass(), V730ClassFactory<T>());
    return info;
}

template <const char* Name, TV730NodeClassList** Registry>
class TV730FamilyModel : public TV730CustomModel
{
public:
    using TV730CustomModel::TV730CustomModel;

    static const TV730ClassInfo& StaticClass() { return V730NamedClass<TV730FamilyModel, Name, TV730CustomModel>(); }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
    TV730NodeClassList* NodeClasses() const override { return *Registry; }
};

template <const char* Name>
class TV730FamilyCfgModel : public TV730CfgModel
{
public:
    using TV730CfgModel::TV730CfgModel;

    static const TV730ClassInfo& StaticClass() { return V730NamedClass<TV730FamilyCfgModel, Name, TV730CfgModel>(); }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
};

// The type descriptions of the subsystem and service families. Their codes
// are texts ("control", "6"), and they name no program, tag model or
// placeholder type: every section below the list's section is a description,
// none is made up, and a description that cannot be read fails the whole
// list.
class TV730TextCodeModelList : public TV730CustomModelList
{
    V730_OBJECT_CLASS(TV730TextCodeModelList, TV730CustomModelList)

public:
    using TV730CustomModelList::TV730CustomModelList;

    bool LoadFromIniFile(TV730IniFile& ini) override;
};

template <const char* Name, class TModel, class TCfgModel, class TBase = TV730CustomModelList>
class TV730FamilyModelList : public TBase
{
public:
    using TBase::TBase;

    static const TV730ClassInfo& StaticClass() { return V730NamedClass<TV730FamilyModelList, Name, TBase>(); }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
    const TV730ClassInfo& ModelClass() const override { return TModel::StaticClass(); }
    const TV730ClassInfo& CfgModelClass() const override { return TCfgModel::StaticClass(); }

    // The list makes its descriptions through TModel only.
    TModel* FindModel(const QString& id) { return static_cast<TModel*>(TBase::FindModel(id)); }
    TModel* GetModel(int index) { return static_cast<TModel*>(TBase::GetModel(index)); }
};

// The modem-pool type codes of "mdmpooltypes" in a type's section: sorted as
// texts, without repeats or empty items.
QStringList ReadModemPoolTypes(const TV730IniFile& ini, const QString& section);

// A device type: also the modem-pool type codes ("mdmpooltypes") whose pools
// a device of the type may use as its channel.
class TV730DeviceModel : public TV730CustomModel
{
    V730_OBJECT_CLASS(TV730DeviceModel, TV730CustomModel)

public:
    using TV730CustomModel::TV730CustomModel;

    TV730NodeClassList* NodeClasses() const override { return DeviceNodeClasses; }
    // Sorted as texts, without repeats.
    const QStringList& ModemPoolTypes() const { return m_modemPoolTypes; }

    bool ReadListEntry(const TV730IniFile& ini, const QString& section) override;

private:
    QStringList m_modemPoolTypes;
};

// A modem-pool type: also the pool type codes ("mdmpooltypes") whose pools a
// pool of the type may chain to as its channels, and for the Lumor RF base
// modem the controller folder of the radio modules' firmware images.
class TV730PlcIIModel : public TV730CustomModel
{
    V730_OBJECT_CLASS(TV730PlcIIModel, TV730CustomModel)

public:
    using TV730CustomModel::TV730CustomModel;

    // The type code of the Lumor RF base modem, the one type with "fwpath".
    static constexpr int kLumorRFType = 19;
    static QString DefaultFirmwarePath() { return QStringLiteral("/media/flash/LumorRF"); }

    TV730NodeClassList* NodeClasses() const override { return PlcIINodeClasses; }
    // Sorted as texts, without repeats.
    const QStringList& ModemPoolTypes() const { return m_modemPoolTypes; }
    // "fwpath" of the Lumor RF type (its default when the key is missing);
    // empty for every other type.
    const QString& FirmwarePath() const { return m_firmwarePath; }

    bool ReadListEntry(const TV730IniFile& ini, const QString& section) override;

private:
    QStringList m_modemPoolTypes;
    QString m_firmwarePath;
};

// The items of a comma text: separated by commas or blanks, an item in double
// quotes may hold either (a doubled quote inside stands for one).
QStringList SplitCommaText(const QString& text);

inline constexpr char kV730DeviceCfgModel[] = "TV730DeviceCfgModel";
inline constexpr char kV730DeviceModelList[] = "TV730DeviceModelList";
inline constexpr char kV730LinkModel[] = "TV730LinkModel";
inline constexpr char kV730LinkCfgModel[] = "TV730LinkCfgModel";
inline constexpr char kV730LinkModelList[] = "TV730LinkModelList";
inline constexpr char kV730SubSystemModel[] = "TV730SubSystemModel";
inline constexpr char kV730SubSystemCfgModel[] = "TV730SubSystemCfgModel";
inline constexpr char kV730SubSystemModelList[] = "TV730SubSystemModelList";
inline constexpr char kV730SrvModel[] = "TV730SrvModel";
inline constexpr char kV730SrvCfgModel[] = "TV730SrvCfgModel";
inline constexpr char kV730SrvModelList[] = "TV730SrvModelList";
inline constexpr char kV730ExportModel[] = "TV730ExportModel";
inline constexpr char kV730ExportCfgModel[] = "TV730ExportCfgModel";
inline constexpr char kV730ExportModelList[] = "TV730ExportModelList";
inline constexpr char kV730SyncModel[] = "TV730SyncModel";
inline constexpr char kV730SyncCfgModel[] = "TV730SyncCfgModel";
inline constexpr char kV730SyncModelList[] = "TV730SyncModelList";
inline constexpr char kV730AccountModel[] = "TV730AccountModel";
inline constexpr char kV730AccountCfgModel[] = "TV730AccountCfgModel";
inline constexpr char kV730AccountModelList[] = "TV730AccountModelList";
inline constexpr char kV730PlcIICfgModel[] = "TV730PlcIICfgModel";
inline constexpr char kV730PlcIIModelList[] = "TV730PlcIIModelList";
inline constexpr char kV730TimePlanModel[] = "TV730TimePlanModel";
inline constexpr char kV730TimePlanCfgModel[] = "TV730TimePlanCfgModel";
inline constexpr char kV730TimePlanModelList[] = "TV730TimePlanModelList";

using TV730DeviceCfgModel = TV730FamilyCfgModel<kV730DeviceCfgModel>;
using TV730DeviceModelList = TV730FamilyModelList<kV730DeviceModelList, TV730DeviceModel, TV730DeviceCfgModel>;

using TV730LinkModel = TV730FamilyModel<kV730LinkModel, &LinkNodeClasses>;
using TV730LinkCfgModel = TV730FamilyCfgModel<kV730LinkCfgModel>;
using TV730LinkModelList = TV730FamilyModelList<kV730LinkModelList, TV730LinkModel, TV730LinkCfgModel>;

using TV730SubSystemModel = TV730FamilyModel<kV730SubSystemModel, &SubSystemNodeClasses>;
using TV730SubSystemCfgModel = TV730FamilyCfgModel<kV730SubSystemCfgModel>;
using TV730SubSystemModelList =
    TV730FamilyModelList<kV730SubSystemModelList, TV730SubSystemModel, TV730SubSystemCfgModel, TV730TextCodeModelList>;

using TV730SrvModel = TV730FamilyModel<kV730SrvModel, &SrvNodeClasses>;
using TV730SrvCfgModel = TV730FamilyCfgModel<kV730SrvCfgModel>;
using TV730SrvModelList =
    TV730FamilyModelList<kV730SrvModelList, TV730SrvModel, TV730SrvCfgModel, TV730TextCodeModelList>;

using TV730ExportModel = TV730FamilyModel<kV730ExportModel, &ExportNodeClasses>;
using TV730ExportCfgModel = TV730FamilyCfgModel<kV730ExportCfgModel>;
using TV730ExportModelList = TV730FamilyModelList<kV730ExportModelList, TV730ExportModel, TV730ExportCfgModel>;

using TV730SyncModel = TV730FamilyModel<kV730SyncModel, &SyncNodeClasses>;
using TV730SyncCfgModel = TV730FamilyCfgModel<kV730SyncCfgModel>;
using TV730SyncModelList = TV730FamilyModelList<kV730SyncModelList, TV730SyncModel, TV730SyncCfgModel>;

using TV730AccountModel = TV730FamilyModel<kV730AccountModel, &AccountNodeClasses>;
using TV730AccountCfgModel = TV730FamilyCfgModel<kV730AccountCfgModel>;
using TV730AccountModelList = TV730FamilyModelList<kV730AccountModelList, TV730AccountModel, TV730AccountCfgModel>;

using TV730PlcIICfgModel = TV730FamilyCfgModel<kV730PlcIICfgModel>;
using TV730PlcIIModelList = TV730FamilyModelList<kV730PlcIIModelList, TV730PlcIIModel, TV730PlcIICfgModel>;

using TV730TimePlanModel = TV730FamilyModel<kV730TimePlanModel, &TimePlanNodeClasses>;
using TV730TimePlanCfgModel = TV730FamilyCfgModel<kV730TimePlanCfgModel>;
using TV730TimePlanModelList =
    TV730FamilyModelList<kV730TimePlanModelList, TV730TimePlanModel, TV730TimePlanCfgModel>;

// Makes the classes above findable by name (RegisterV730Class); part of the
// model's start-up step.
void RegisterTypeModelClasses();
