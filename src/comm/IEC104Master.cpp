/*
 * Installs a TIEC104LinkPoint and opens or closes it on SetLinkActive, ignoring a request for the
 * state it already has.
 */
#include "IEC104Master.h"

TIEC104Master::TIEC104Master()
{
    SetLink(std::make_unique<TIEC104LinkPoint>());
}

TIEC104Master::~TIEC104Master()
{
    SetActive(false);
    FreeLink();
}

TIEC104LinkPoint* TIEC104Master::GetLinkPoint() const
{
    // The cast relies on the constructor having installed this type.
    return static_cast<TIEC104LinkPoint*>(Link());
}

bool TIEC104Master::SetLinkActive(bool active)
{
    if (active == m_linkOpen)
        return true;
    if (active) {
        if (!GetLinkPoint()->Open(0, m_host))
            return false;
    } else {
        GetLinkPoint()->Close();
    }
    // Not reached when Open fails, so a later activation tries again.
    m_linkOpen = active;
    return true;
}

bool TIEC104Master::IsConnected(int) const
{
    return GetLinkPoint()->IsConnected();
}
