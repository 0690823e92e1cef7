#include "V730LinksValueList.h"

#include "V730Config.h"
#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

#include <QScopeGuard>

TV730LinksValueList::TV730LinksValueList(TV730Config& root, const QString& deviceTypeId)
    : m_root(root), m_deviceTypeId(deviceTypeId)
{
    SetOnFill([this](TV730ValueList&) { FillIfEmpty(); });
}

void TV730LinksValueList::FillIfEmpty()
{
    if (IsEmpty())
        Fill();
}

void TV730LinksValueList::Fill()
{
    if (m_filling)
        return;
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    Clear();
    if (TV730TypedDynList* links = m_root.GetLinks()) {
        for (int i = 0; i < links->GetCount(); ++i)
            Add(links->GetItem(i)->GetBranch(), links->GetItem(i)->Description());
    }
    TV730DeviceModelList* deviceModels = m_root.GetDeviceModels();
    const TV730DeviceModel* deviceType = deviceModels ? deviceModels->FindModel(m_deviceTypeId) : nullptr;
    TV730TypedDynList* pools = m_root.GetPlcIIs();
    if (!deviceType || !pools)
        return;
    for (int i = 0; i < pools->GetCount(); ++i) {
        const TV730TypedDynListNode* pool = pools->GetItem(i);
        if (pool->Model() && deviceType->ModemPoolTypes().contains(QString::number(pool->Model()->TypeCode())))
            Add(pool->GetBranch(), pool->Description());
    }
}
