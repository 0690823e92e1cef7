/*
 * Builds the model's global tables once and takes them down again, with one flag turning repeated
 * calls into no-ops. TScopedV730Model wraps the pair for a limited lifetime.
 */
#include "V730ModelInit.h"

#include "V730Accounts.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730ConfigSources.h"
#include "V730DeviceList.h"
#include "V730Devices.h"
#include "V730Exports.h"
#include "V730FamilyModels.h"
#include "V730Links.h"
#include "V730Meters.h"
#include "V730PlcII.h"
#include "V730ModuleDevices.h"
#include "V730ProtocolDevices.h"
#include "V730Services.h"
#include "V730SubSystems.h"
#include "V730Sync.h"
#include "V730TimePlans.h"
#include "V730ZRVDevices.h"

namespace {

bool initialised = false;

} // namespace

void InitV730Model()
{
    if (initialised)
        return;
    InitGlobalChoiceLists();
    InitClassRegistries();
    // The registries must exist by now: RegisterModuleDeviceClasses, for one, adds its codes
    // through DeviceNodeClasses.
    RegisterTypeModelClasses();
    RegisterDeviceClasses();
    RegisterMeterClasses();
    RegisterZRVDeviceClasses();
    RegisterModuleDeviceClasses();
    RegisterProtocolDeviceClasses();
    RegisterDeviceListClass();
    RegisterLinkClasses();
    RegisterSubSystemClasses();
    RegisterServiceClasses();
    RegisterSyncClasses();
    RegisterExportClasses();
    RegisterAccountClasses();
    RegisterTimePlanClasses();
    RegisterPlcIIClasses();
    InitConfigSources();
    initialised = true;
}

void DoneV730Model()
{
    if (!initialised)
        return;
    // Undone in reverse, so the choice lists, built first, go last.
    DoneConfigSources();
    DoneClassRegistries();
    DoneGlobalChoiceLists();
    initialised = false;
}

// The flag is read before the body runs InitV730Model, so a nested scope gets false and leaves the
// teardown to the outer one.
TScopedV730Model::TScopedV730Model() : m_owns(!initialised)
{
    InitV730Model();
}

TScopedV730Model::~TScopedV730Model()
{
    if (m_owns)
        DoneV730Model();
}
