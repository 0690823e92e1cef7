#include "CustomLinkObject.h"

// The handlers run on copies: an owner may rebind them from inside.

void TCustomLinkObject::ReportLinkState(bool active, int key) const
{
    if (const TLinkStateHandler handler = m_linkStateHandler)
        handler(active, key);
}

void TCustomLinkObject::ReportReceived(const QByteArray& asdu, int key) const
{
    if (const TReceiveHandler handler = m_receiveHandler)
        handler(asdu, key);
}
