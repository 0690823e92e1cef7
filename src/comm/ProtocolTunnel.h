#pragma once

#include "Global.h"
#include "TunnelLine.h"

#include <QDeadlineTimer>

class TV730IniFile;

// Erases section "a" and writes into it every attribute of the accepted
// answer line that the attribute set can hold.
void StoreTunnelAnswer(TV730IniFile& attributes, QByteArrayView line);

// The tunnel request of the QV link: one line built from section "r" of the
// attribute set, sent over the open channel outside the Modbus framing; the
// controller's answer line fills section "a". Uses the main window's raw
// channel and receive handler (MainFormUI). GUI thread only.
class TProtocolTunnel
{
public:
    // 0 when the request went out and, unless it asks for no answer, a valid
    // answer came; -1 when the main window is not there, the send failed, no
    // valid answer came in time or the program is closing. A user's abort
    // raises EVX730AbortUserExcetion.
    int Tunnel(TV730IniFile& attributes);

    // The receive handler while an answer is awaited.
    void OnReceive(const TChannelPacket& packet);

private:
    // Waits in the event loop until an answer is complete, the deadline passes
    // or the program closes; the wait result.
    int waitAnswer();

    TTunnelReceiveBuffer m_buffer;
    QDeadlineTimer m_deadline;
    double m_nextTimeOut = 0;  // ms granted after every arrival
    int m_waitResult = 0;      // AnswerComplete while an answer waits to be taken
};
