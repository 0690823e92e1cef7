#pragma once

#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MassUpdateModel.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"

#include <QTemporaryDir>

#include <functional>

#include <map>
#include <memory>

// A main window for the mass update: a registry written from the given
// controllers (id, name), one FakeController each, installed as
// MainFormProtocol when the run selects it.
class TMassUpdateTestHost final : public IMassUpdateHost
{
public:
    explicit TMassUpdateTestHost(const std::vector<std::pair<QString, QString>>& controllers)
    {
        QString root = QStringLiteral("[Root]\r\nType=0\r\nName=Все\r\n");
        QString sections;
        int n = 0;
        for (const auto& [id, name] : controllers) {
            root += id + u'=' + QString::number(n++) + QStringLiteral("\r\n");
            sections += QStringLiteral("\r\n[%1]\r\nType=1\r\nName=%2\r\nAccessCaption=IP - %3\r\n").arg(id, name, id);
            Controllers[id] = std::make_unique<FakeController>();
        }
        WriteFileBytes(m_dir.filePath(QStringLiteral("VX730Controllers.ini")), Encode1251(root + sections));
        m_registry = std::make_unique<TControllerList>(m_dir.filePath(QStringLiteral("VX730Controllers.ini")));
    }

    TControllerList* Registry() override { return m_registry.get(); }
    bool SelectControllerById(const QString& id) override
    {
        Selected.append(id);
        if (OnSelect)
            OnSelect(id);
        const auto it = Controllers.find(id);
        if (it == Controllers.end())
            return false;
        MainFormProtocol = it->second.get();
        return true;
    }
    bool ReadDeviceList(const QString& path) override
    {
        Exports.append(QStringLiteral("devices ") + path);
        return true;
    }
    bool ReadDataView(const QString& path) override
    {
        Exports.append(QStringLiteral("data ") + path);
        return false;
    }

    std::map<QString, std::unique_ptr<FakeController>> Controllers;
    QStringList Selected;
    // Told of each selection, so a test can act once a row's run has begun.
    std::function<void(const QString& id)> OnSelect;
    QStringList Exports;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TControllerList> m_registry;
    TScopedGlobal<IMainFormProtocol*> m_protocol {MainFormProtocol, nullptr};
};
