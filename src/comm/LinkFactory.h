#pragma once

#include "Global.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

// What the facade knows when it chooses a link: the main window's mode and
// access protocol.
struct TLinkChoice
{
    bool LocalMode = false;
    QString LocalConfigFile;   // the file edited in local mode
    quint8 AccessProtocol = 0; // 0 Modbus RTU, 1 Modbus TCP, 2 FTP, 3 Modbus TCP with CRC
};

using TLinkMaker = std::function<std::shared_ptr<IProtocolInterface>(const TLinkChoice& choice)>;

// The links register here, so that the facade reaches them without including
// them: one maker for local mode and one per access protocol. With no maker for
// a choice there is no link, and every operation of the facade then gives 130.
class TLinkFactory
{
public:
    void RegisterLocalLink(TLinkMaker maker) { m_local = std::move(maker); }
    void RegisterProtocolLink(quint8 accessProtocol, TLinkMaker maker);

    // The link for the choice, or null when no maker is registered for it.
    // A maker's exception passes to the caller.
    std::shared_ptr<IProtocolInterface> Make(const TLinkChoice& choice) const;

private:
    TLinkMaker m_local;
    std::map<quint8, TLinkMaker> m_protocols;
};

// The program's factory, which the links fill in at start-up.
TLinkFactory& LinkFactory();
