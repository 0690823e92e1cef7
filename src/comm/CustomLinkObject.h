#pragma once

#include <QByteArray>

#include <functional>

// The link under an IEC 60870-5-101/104 end point: it carries whole ASDUs and
// reports link state and received ASDUs through the two handlers its owner
// binds. Keys name the stations of links that serve several; a link with one
// station reports everything under key 0.
class TCustomLinkObject
{
public:
    using TLinkStateHandler = std::function<void(bool active, int key)>;
    using TReceiveHandler = std::function<void(const QByteArray& asdu, int key)>;

    TCustomLinkObject() = default;
    virtual ~TCustomLinkObject() = default;

    TCustomLinkObject(const TCustomLinkObject&) = delete;
    TCustomLinkObject& operator=(const TCustomLinkObject&) = delete;

    void SetLinkStateHandler(TLinkStateHandler handler) { m_linkStateHandler = std::move(handler); }
    void SetReceiveHandler(TReceiveHandler handler) { m_receiveHandler = std::move(handler); }

    // Drops the ASDUs accepted but not sent yet.
    virtual void ResetOutputBuffer() = 0;
    // True when the link took the ASDU; a refused one stays with the caller.
    virtual bool SendData(const QByteArray& bytes, int key) = 0;
    // Direction 0: bad frames received; 1: ASDUs refused as unsendable.
    virtual int GetBadPacketsCount(int direction) const = 0;

protected:
    void ReportLinkState(bool active, int key) const;
    void ReportReceived(const QByteArray& asdu, int key) const;

private:
    TLinkStateHandler m_linkStateHandler;
    TReceiveHandler m_receiveHandler;
};
