#pragma once

#include "CustomLinkObject.h"
#include "IECAsduTypes.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An IEC 60870-5-101/104 end point over its link: the ASDU field sizes, and
// the state of each link key as the link reports it. A key's first report
// always counts as a change; a repeated state is no change and raises nothing.
class TCustomIECEndPoint
{
public:
    TCustomIECEndPoint() = default;
    virtual ~TCustomIECEndPoint();

    TCustomIECEndPoint(const TCustomIECEndPoint&) = delete;
    TCustomIECEndPoint& operator=(const TCustomIECEndPoint&) = delete;

    const TIECAsduSizes& Sizes() const { return m_sizes; }
    bool Active() const { return m_active; }
    TCustomLinkObject* Link() const { return m_link.get(); }

    // One received ASDU of the station the link knows by key.
    virtual void ProcessASDU(const QByteArray& bytes, int key) = 0;

    std::function<void(bool active, int key)> OnLinkStateChange;

protected:
    TIECAsduSizes& MutableSizes() { return m_sizes; }
    void SetActiveFlag(bool active) { m_active = active; }

    // Takes the link and binds its handlers to this end point.
    void SetLink(std::unique_ptr<TCustomLinkObject> link);
    // Frees the link before the derived parts of the end point go.
    void FreeLink();

    void LinkStateChanged(bool active, int key);
    // Every known key becomes inactive without a report, so that the next
    // link up counts as a change.
    void MarkLinksInactive();

private:
    TIECAsduSizes m_sizes;
    bool m_active = false;
    std::unique_ptr<TCustomLinkObject> m_link;
    std::vector<std::pair<int, bool>> m_linkStates;
};
