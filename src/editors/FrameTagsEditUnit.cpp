/*
 * Shows the signals of several device lists as one tree and carries ticks back to the lists. Every
 * change of the sources ends in rebuild(), which merges them into fresh records and hands those to
 * the inner frame. A tick then travels from the tree through SpreadTick to the matching record of
 * each source. The source pointers are not owned and must stay valid while they are listed.
 */
#include "FrameTagsEditUnit.h"

#include "FrameTagsUnit.h"
#include "TagTreeModel.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

TframeTagsEdit::TframeTagsEdit(QWidget* owner)
    : QWidget(owner), m_tags(new TframeTags(this, false, false, true))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tags);
    m_tags->SetCheckBoxes(true);
    m_tags->tlTags()->header()->hide();
    // Invisible actions lose their shortcuts as well; the asterisk key still expands, as the inner
    // frame handles it itself.
    m_tags->mnuExpandSubtree()->setVisible(false);
    m_tags->mnuCollapseSubtree()->setVisible(false);
    m_tags->Model()->OnTagChecked = [this](TWQTagInfo& record, bool ticked) {
        SpreadTick(m_sources, record, ticked);
        m_modified = true;
    };
}

TframeTagsEdit::~TframeTagsEdit()
{
    // The tree lets go of the merged records before they are freed.
    m_tags->LoadTagList(nullptr);
}

void TframeTagsEdit::BeginUpdate()
{
    m_updating = true;
}

// One flag, not a counter: the first EndUpdate ends the update, however many BeginUpdate calls
// came before.
void TframeTagsEdit::EndUpdate()
{
    m_updating = false;
    if (m_rebuildPending)
        rebuild();
}

void TframeTagsEdit::AddTagList(TWQTagInfoList* list)
{
    if (list)
        m_sources.push_back(list);
    rebuild();
}

void TframeTagsEdit::Clear()
{
    m_sources.clear();
    rebuild();
}

void TframeTagsEdit::rebuild()
{
    if (m_updating) {
        m_rebuildPending = true;
        return;
    }
    m_rebuildPending = false;
    std::unique_ptr<TWQTagInfoList> merged = Merge(m_sources);
    // The tree moves to the new records first; the old ones are freed by the assignment to
    // m_merged, once the tree has let go of them.
    m_tags->LoadTagList(merged.get());
    m_tags->ExpandAll();
    m_merged = std::move(merged);
}

std::unique_ptr<TWQTagInfoList> TframeTagsEdit::Merge(const std::vector<TWQTagInfoList*>& sources)
{
    auto merged = std::make_unique<TWQTagInfoList>();
    for (TWQTagInfoList* source : sources) {
        for (int i = 0; i < source->Count(); ++i) {
            const TWQTagInfo* record = source->GetItem(i);
            TWQTagInfo* same = merged->FindByParts(record->Path(), record->ValueName(), record->TypeCode());
            if (same == nullptr) {
                auto copy = std::make_unique<TWQTagInfo>(*record);
                copy->TagID = 0;
                copy->Node = nullptr;
                // The first device's description is where the joined ones
                // start, also when it is only the generated one.
                copy->UserDescription = TagInfoDescription(*record);
                merged->Add(copy.release());
                continue;
            }
            // Ticked and unticked give no state, and a third ticked source still differs from
            // that, so the signal stays stateless.
            if (same->CheckState != record->CheckState)
                same->CheckState = kTagCheckNone;
            const QString description = TagInfoDescription(*record);
            if (same->UserDescription.isEmpty())
                same->UserDescription = description;
            else if (!same->UserDescription.contains(description))
                same->UserDescription += QStringLiteral(", ") + description;
        }
    }
    return merged;
}

void TframeTagsEdit::SpreadTick(const std::vector<TWQTagInfoList*>& sources, const TWQTagInfo& record, bool ticked)
{
    for (TWQTagInfoList* source : sources)
        if (TWQTagInfo* same = source->FindSimilar(record))
            same->CheckState = ticked ? kTagChecked : kTagUnchecked;
}
