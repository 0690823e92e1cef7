/*
 * Offers the branches a device can be connected through: all links first, then the modem pools
 * whose type its model allows. The fill callback builds the list only while it is empty. The
 * derived list differs just in where it looks up the allowed types.
 */
#include "V730LinksValueList.h"

#include "V730Config.h"
#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

#include <QScopeGuard>

namespace {

template <class TModelList>
const QStringList* poolTypesOf(TModelList* models, const QString& typeId)
{
    const auto* model = models ? models->FindModel(typeId) : nullptr;
    return model ? &model->ModemPoolTypes() : nullptr;
}

} // namespace

TV730LinksValueList::TV730LinksValueList(TV730Config& root, const QString& typeId) : m_root(root), m_typeId(typeId)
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
    // Resets the flag on every way out, exceptions included. While it is set, a nested call
    // returns at once instead of clearing the half-built list.
    const auto done = qScopeGuard([this] { m_filling = false; });
    Clear();
    if (TV730TypedDynList* links = m_root.GetLinks()) {
        for (int i = 0; i < links->GetCount(); ++i)
            Add(links->GetItem(i)->GetBranch(), links->GetItem(i)->Description());
    }
    // Null stands for an unknown model; the list then keeps the links alone.
    const QStringList* allowed = AllowedPoolTypes();
    TV730TypedDynList* pools = m_root.GetPlcIIs();
    if (!allowed || !pools)
        return;
    for (int i = 0; i < pools->GetCount(); ++i) {
        const TV730TypedDynListNode* pool = pools->GetItem(i);
        if (pool->Model() && allowed->contains(QString::number(pool->Model()->TypeCode())))
            Add(pool->GetBranch(), pool->Description());
    }
}

const QStringList* TV730LinksValueList::AllowedPoolTypes() const
{
    return poolTypesOf(m_root.GetDeviceModels(), m_typeId);
}

const QStringList* TV730MdmLinksValueList::AllowedPoolTypes() const
{
    return poolTypesOf(Root().GetPlcIIModels(), TypeId());
}
