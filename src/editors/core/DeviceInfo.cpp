/*
 * Keeps a device's signal set and its tick records in step while either may not exist yet. A
 * stored source makes the set on first need, the records are loaded from the set, and from then on
 * the user's ticks live in the records until writeTicksBack copies them into the set. Handing out
 * the set or freeing the records writes the ticks back first, whereas installing a new source
 * drops both without doing so.
 */
#include "DeviceInfo.h"

#include "DateUtils.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"
#include "V730TagList.h"

#include <cmath>

void SetChangeTimeToday(TV730PropertyList& properties)
{
    // The cast gives null for a missing property and for one of another type, and both are left
    // alone. The floor cuts off the time of day: 45000.75 becomes 45000.
    if (auto* changeTime = dynamic_cast<TV730DateTimeProperty*>(properties.Find(QStringLiteral("changetime"))))
        changeTime->SetAsDateTime(TDateTime(std::floor(TDateTime::Now().Value())));
}

TDeviceInfo::TDeviceInfo(TV730Config* config) : m_config(config)
{
}

TDeviceInfo::~TDeviceInfo() = default;

void TDeviceInfo::SetProperties(std::unique_ptr<TV730PropertyList> properties)
{
    if (properties.get() == m_properties.get())
        return;
    // The values are copied before the move below, which destroys the old bag.
    if (properties && m_properties)
        properties->AssignValues(m_properties.get());
    m_properties = std::move(properties);
}

void TDeviceInfo::SetTagsSource(TTagsSetSource source)
{
    m_tagInfo.reset();
    m_tagsSet.reset();
    m_tagsSource = std::move(source);
}

void TDeviceInfo::makeTagsSet()
{
    if (!m_tagsSource)
        return;
    // A source that fails stays, so that the next use meets the error too.
    m_tagsSet = m_tagsSource();
    // A source that returned null is dropped too, so the device then simply has no set.
    m_tagsSource = nullptr;
}

void TDeviceInfo::SetTagsSet(std::unique_ptr<TV730TagsSet> set)
{
    // The replaced set's ticks are carried over; without a new set there is
    // nothing to carry them to.
    if (set)
        makeTagsSet();
    m_tagsSource = nullptr;
    if (set.get() != m_tagsSet.get()) {
        // Without a previous set the new one keeps its own states: a first
        // set carries the device's (or the type's) ticks.
        if (set && m_tagsSet) {
            // The old set must hold the user's latest ticks before its states are read by name
            // below.
            writeTicksBack();
            for (int i = 0; i < set->GetCount(); ++i) {
                TV730SimpleTag* tag = set->GetItem(i);
                const TV730SimpleTag* old = m_tagsSet->FindByName(tag->Name());
                tag->SetState(old ? old->State() : quint8(kTagOn));
            }
        }
        m_tagsSet = std::move(set);
    }
    // The list object is refilled, not replaced, so a reference given out by TagInfo stays valid.
    if (m_tagInfo) {
        m_tagInfo->Clear();
        if (m_tagsSet)
            m_tagInfo->LoadFromTagsSet(m_config, *m_tagsSet);
    }
}

TV730TagsSet* TDeviceInfo::GetTagsSet()
{
    makeTagsSet();
    writeTicksBack();
    return m_tagsSet.get();
}

std::unique_ptr<TV730TagsSet> TDeviceInfo::TakeTagsSet()
{
    makeTagsSet();
    writeTicksBack();
    if (m_tagInfo)
        m_tagInfo->Clear();
    return std::move(m_tagsSet);
}

TWQTagInfoList& TDeviceInfo::TagInfo()
{
    if (!m_tagInfo) {
        makeTagsSet();
        m_tagInfo = std::make_unique<TWQTagInfoList>();
        if (m_tagsSet)
            m_tagInfo->LoadFromTagsSet(m_config, *m_tagsSet);
    }
    return *m_tagInfo;
}

void TDeviceInfo::ReleaseTagInfo()
{
    writeTicksBack();
    m_tagInfo.reset();
}

void TDeviceInfo::writeTicksBack()
{
    if (!m_tagsSet || !m_tagInfo)
        return;
    for (int i = 0; i < m_tagInfo->Count(); ++i) {
        // Records without a signal of their name are skipped, and signals without a record keep
        // their state.
        const TWQTagInfo* record = m_tagInfo->GetItem(i);
        if (TV730SimpleTag* tag = m_tagsSet->FindByName(record->FullName))
            tag->SetState(record->CheckState);
    }
}
