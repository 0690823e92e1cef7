/*
 * Records requests made to the main window and passes packets between test and code.
 */
#include "FakeMainFormUI.h"

#include "V730Exception.h"

bool FakeMainFormUI::Deliver(const QByteArray& bytes)
{
    if (!m_handler)
        return false;
    m_handler(TChannelPacket {bytes});
    return true;
}

void FakeMainFormUI::RequestAbort(bool flag)
{
    AbortRequests.append(flag);
    // Passing false is logged but does not withdraw a pending request.
    if (flag)
        AbortRequested = true;
}

bool FakeMainFormUI::CheckAbort()
{
    if (!AbortRequested)
        return false;
    // Cleared before the throw, so the next check returns false.
    AbortRequested = false;
    throw EVX730AbortUserExcetion();
}

bool FakeMainFormUI::LoginPrompt(bool)
{
    ++LoginPrompts;
    return LoginAccepted;
}

bool FakeMainFormUI::SendRaw(const TChannelPacket& packet)
{
    SentPackets.append(packet.Bytes);
    return Transmit ? Transmit(packet.Bytes) : SendResult;
}
