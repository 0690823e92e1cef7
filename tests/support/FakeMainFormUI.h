#pragma once

#include "Global.h"

#include <QList>
#include <QStringList>

// The main window's user-interface services for tests: records what the code
// under test asks of the main window, and keeps the abort request as the main
// window does (CheckAbort raises EVX730AbortUserExcetion once per request).
// The link-activity handler is kept, so a test plays arriving bytes with
// Deliver; SendRaw records the packets and answers SendResult.
//
// Typical use:
//   FakeMainFormUI mainForm;
//   TScopedGlobal<IMainFormUI*> guard(MainFormUI, &mainForm);
class FakeMainFormUI final : public IMainFormUI
{
public:
    QStringList StatusTexts;
    QStringList LogLines;
    QList<bool> EnableUICalls;    // the argument of every EnableUI call
    QList<bool> AbortRequests;    // the argument of every RequestAbort call
    QList<int> LinkActivity;      // the argument of every SetLinkActivity call
    QList<QByteArray> SentPackets;
    bool AbortRequested = false;
    bool OperationRunning = false;
    bool Closing = false;
    bool SendResult = true;
    int LoginPrompts = 0;
    bool LoginAccepted = false;
    TProtocolSettings ProtocolSettings;
    TModemSettings ModemSettings;
    TSelectedState SharedState;
    // When set, SendRaw hands the bytes on (to a real channel) and answers
    // what it returns instead of SendResult.
    std::function<bool(const QByteArray& bytes)> Transmit;

    // Hands the bytes to the stored link-activity handler; false without one.
    bool Deliver(const QByteArray& bytes);
    bool HasLinkActivityHandler() const { return bool(m_handler); }

    TSelectedState& GetSharedState() override { return SharedState; }
    bool IsOperationRunning() const override { return OperationRunning; }
    void SetOperationRunning(bool running) override { OperationRunning = running; }
    void ShowStatus(const QString& text) override { StatusTexts.append(text); }
    void AddLogLine(const QString& text) override { LogLines.append(text); }
    QString GetControllerErrorText(quint16 code) const override { return UnknownErrorCodeText(code); }
    void SetLinkActivity(int state) override { LinkActivity.append(state); }
    bool CheckAbort() override;
    void RequestAbort(bool flag) override;
    bool IsClosing() const override { return Closing; }
    TProtocolSettings GetProtocolSettings() const override { return ProtocolSettings; }
    bool LoginPrompt(bool) override;
    TPathCollection GetPathCollection() const override { return {}; }
    void EnableUI(bool enabled) override { EnableUICalls.append(enabled); }
    TModemSettings& GetModemSettings() override { return ModemSettings; }
    void SetLinkActivityHandler(TLinkActivityHandler handler) override { m_handler = std::move(handler); }
    bool SendRaw(const TChannelPacket& packet) override;
    QWidget* GetMainForm() override { return nullptr; }

private:
    TLinkActivityHandler m_handler;
};
