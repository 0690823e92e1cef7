#pragma once

#include "CustomIECMaster.h"
#include "HexBytes.h"

#include <memory>
#include <string>
#include <vector>

// A link under an IEC master that keeps every ASDU it takes (as hex text) and
// refuses them on request; the test plays the station through the master's
// ProcessASDU and the link's reports.
class TFakeIECLink final : public TCustomLinkObject
{
public:
    bool accept = true;
    std::vector<std::string> sent;
    std::vector<int> keys;

    void ResetOutputBuffer() override {}
    bool SendData(const QByteArray& bytes, int key) override
    {
        if (!accept)
            return false;
        sent.push_back(HexText(bytes));
        keys.push_back(key);
        return true;
    }
    int GetBadPacketsCount(int) const override { return 0; }

    void Report(bool active, int key) const { ReportLinkState(active, key); }
};

// A master over TFakeIECLink whose link opens, connects and takes several
// stations as the test says.
class TFakeIECMaster final : public TCustomIECMaster
{
public:
    explicit TFakeIECMaster(bool manyStations = true) : m_manyStations(manyStations)
    {
        SetLink(std::make_unique<TFakeIECLink>());
    }
    ~TFakeIECMaster() override { SetActive(false); }

    TFakeIECLink& FakeLink() const { return static_cast<TFakeIECLink&>(*Link()); }

    bool linkOpens = true;
    bool connected = true;
    std::vector<bool> linkCalls;

protected:
    bool AllowsManyStations() const override { return m_manyStations; }
    bool SetLinkActive(bool active) override
    {
        linkCalls.push_back(active);
        return linkOpens;
    }
    bool IsConnected(int) const override { return connected; }

private:
    bool m_manyStations;
};
