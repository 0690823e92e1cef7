/*
 * Connects a link's events to the end point: state reports pass through LinkStateChanged, which
 * remembers the last state of each key and forwards changes alone, while received bytes go
 * straight to the derived class's ProcessASDU.
 */
#include "CustomIECEndPoint.h"

#include <algorithm>

TCustomIECEndPoint::~TCustomIECEndPoint() = default;

void TCustomIECEndPoint::SetLink(std::unique_ptr<TCustomLinkObject> link)
{
    m_link = std::move(link);
    m_link->SetLinkStateHandler([this](bool active, int key) { LinkStateChanged(active, key); });
    m_link->SetReceiveHandler([this](const QByteArray& asdu, int key) { ProcessASDU(asdu, key); });
}

void TCustomIECEndPoint::FreeLink()
{
    m_link.reset();
}

void TCustomIECEndPoint::LinkStateChanged(bool active, int key)
{
    const auto it = std::find_if(m_linkStates.begin(), m_linkStates.end(),
                                 [key](const std::pair<int, bool>& s) { return s.first == key; });
    if (it == m_linkStates.end())
        m_linkStates.emplace_back(key, active);
    else if (it->second == active)
        return;
    else
        it->second = active;
    // Called through a copy, so the handler may replace OnLinkStateChange while it runs.
    if (const auto handler = OnLinkStateChange)
        handler(active, key);
}

void TCustomIECEndPoint::MarkLinksInactive()
{
    for (auto& state : m_linkStates)
        state.second = false;
}
