#pragma once

#include "Global.h"

#include <QList>
#include <QStringList>

// The main window's user-interface services for tests: records what the code
// under test asks of the main window, and keeps the abort request as the main
// window does (CheckAbort raises EVX730AbortUserExcetion once per request).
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
    bool AbortRequested = false;
    TProtocolSettings ProtocolSettings;

    void ShowStatus(const QString& text) override { StatusTexts.append(text); }
    void AddLogLine(const QString& text) override { LogLines.append(text); }
    void EnableUI(bool enabled) override { EnableUICalls.append(enabled); }
    void RequestAbort(bool flag) override;
    bool CheckAbort() override;
    TProtocolSettings GetProtocolSettings() const override { return ProtocolSettings; }
    bool LoginPrompt(bool) override { return false; }
    bool SendRaw(const TChannelPacket&) override { return false; }
    void SetLinkActivityHandler(TLinkActivityHandler) override {}
};
