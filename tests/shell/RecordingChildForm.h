#pragma once

#include "Global.h"

#include <QStringList>
#include <QWidget>

#include <functional>

// A child window with the toolbar's commands: records each call as
// "<name>.refresh" or "<name>.write" and runs what the test hands it.
class TRecordingChildForm final : public QWidget, public IChildFormCommands
{
public:
    TRecordingChildForm(QString name, QStringList& calls) : m_name(std::move(name)), m_calls(calls) {}

    std::function<void()> OnRefresh;
    std::function<void()> OnWrite;

    void Refresh() override
    {
        m_calls << m_name + ".refresh";
        if (OnRefresh)
            OnRefresh();
    }
    void Write() override
    {
        m_calls << m_name + ".write";
        if (OnWrite)
            OnWrite();
    }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

private:
    QString m_name;
    QStringList& m_calls;
};
