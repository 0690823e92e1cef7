#pragma once

#include "WQTagInfoList.h"

#include <functional>
#include <memory>

class TV730Config;
class TV730PropertyList;
class TV730TagsSet;

// Sets a "changetime" property of the bag, when it has one, to today
// (whole days): a device gets a new type today.
void SetChangeTimeToday(TV730PropertyList& properties);

// The working copy of one device that a row of the device list (or the
// add-devices dialog) edits until it is written: its property bag, its
// signal set and the readable records of those signals, whose ticks are the
// user's. The set and the records are made only when asked for: most rows
// are never shown nor edited, and until then the device holds the ticks.
class TDeviceInfo
{
public:
    explicit TDeviceInfo(TV730Config* config);
    ~TDeviceInfo();
    TDeviceInfo(const TDeviceInfo&) = delete;
    TDeviceInfo& operator=(const TDeviceInfo&) = delete;

    TV730PropertyList* Properties() const { return m_properties.get(); }
    // A new bag takes the values of the bag it replaces.
    void SetProperties(std::unique_ptr<TV730PropertyList> properties);

    // In place of a set given now (the set and records held are dropped):
    // the source makes the set when it is first needed, with the states it
    // gives it.
    using TTagsSetSource = std::function<std::unique_ptr<TV730TagsSet>()>;
    void SetTagsSource(TTagsSetSource source);
    bool HasTagsSet() const { return m_tagsSet != nullptr; }
    // A new set takes the ticks of the set it replaces (the user's ticks
    // included); a signal the old set lacks is on. Records already made are
    // made again from the new set.
    void SetTagsSet(std::unique_ptr<TV730TagsSet> set);
    // The set with the records' ticks written back; null without a set.
    TV730TagsSet* GetTagsSet();
    // As GetTagsSet, handing the set over; the records are cleared.
    std::unique_ptr<TV730TagsSet> TakeTagsSet();

    // The records, made from the set on the first call; the list stays at
    // its address until ReleaseTagInfo.
    TWQTagInfoList& TagInfo();
    bool HasTagInfo() const { return m_tagInfo != nullptr; }
    // Keeps the records' ticks in the set and frees the records: nobody may
    // hold the list any more.
    void ReleaseTagInfo();

private:
    void writeTicksBack();
    void makeTagsSet();

    TV730Config* m_config;
    std::unique_ptr<TV730PropertyList> m_properties;
    std::unique_ptr<TV730TagsSet> m_tagsSet;
    TTagsSetSource m_tagsSource;
    std::unique_ptr<TWQTagInfoList> m_tagInfo;
};
