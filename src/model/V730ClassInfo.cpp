/*
 * Answers ancestry questions by walking a class reference's parent chain, and creates model
 * objects through its factory.
 */
#include "V730ClassInfo.h"

#include "V730CustomObject.h"

bool TV730ClassInfo::InheritsFrom(const TV730ClassInfo& ancestor) const
{
    for (const TV730ClassInfo* info = this; info; info = info->m_parent) {
        // Compares addresses, not names: StaticClass holds one instance per class, and copying is
        // deleted.
        if (info == &ancestor)
            return true;
    }
    return false;
}

std::unique_ptr<TV730CustomObject> TV730ClassInfo::Create(const TV730CreateParams& params) const
{
    return m_factory ? m_factory(params) : nullptr;
}
