#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class TframeTags;
class TWQTagInfoList;
struct TWQTagInfo;

// The signals of one or several devices in one tag tree: each signal once
// (by slot path, value name and type), with every description the devices
// give it, and a tick that reaches all of them. The device lists it shows
// are the callers'.
class TframeTagsEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit TframeTagsEdit(QWidget* owner);
    ~TframeTagsEdit() override;

    // Between them additions only mark a rebuild; EndUpdate rebuilds once.
    void BeginUpdate();
    void EndUpdate();
    void AddTagList(TWQTagInfoList* list);
    void Clear();

    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    TframeTags* Tags() const { return m_tags; }
    TWQTagInfoList* MergedList() const { return m_merged.get(); }

    // The records of the sources merged: a signal several sources have gets
    // no tick state when their ticks differ and their descriptions joined.
    static std::unique_ptr<TWQTagInfoList> Merge(const std::vector<TWQTagInfoList*>& sources);
    // Ticks or unticks the signal in every source that has it.
    static void SpreadTick(const std::vector<TWQTagInfoList*>& sources, const TWQTagInfo& record, bool ticked);

private:
    void rebuild();

    TframeTags* m_tags;
    std::vector<TWQTagInfoList*> m_sources;
    std::unique_ptr<TWQTagInfoList> m_merged;
    bool m_updating = false;
    bool m_rebuildPending = false;
    bool m_modified = false;
};
