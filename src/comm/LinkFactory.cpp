/*
 * Stores link-building callbacks and runs the one chosen by local mode first, then protocol.
 */
#include "LinkFactory.h"

void TLinkFactory::RegisterProtocolLink(quint8 accessProtocol, TLinkMaker maker)
{
    // An empty maker removes the entry, so Make never finds one that throws when called.
    if (maker)
        m_protocols[accessProtocol] = std::move(maker);
    else
        m_protocols.erase(accessProtocol);
}

std::shared_ptr<IProtocolInterface> TLinkFactory::Make(const TLinkChoice& choice) const
{
    if (choice.LocalMode)
        return m_local ? m_local(choice) : nullptr;
    const auto found = m_protocols.find(choice.AccessProtocol);
    if (found == m_protocols.end())
        return nullptr;
    return found->second(choice);
}

TLinkFactory& LinkFactory()
{
    // Constructed on first call, so even static initializers can register links.
    static TLinkFactory factory;
    return factory;
}
