/*
 * Lets a window edit a detached copy of one configuration node's properties and carries the values
 * back on request. The finder looks the node up anew for each load and each write, so no pointer
 * to it is held in between. LoadSettings has to succeed before Write has values to assign. An edit
 * of the copy sets the changed mark; a new load or a successful write clears it. The two factories
 * near the end supply the finder, texts and options for particular kinds of node.
 */
#include "NodeSettings.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730CustomObject.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730PropertyList.h"
#include "V730SubSystems.h"
#include "V730TypedNodes.h"

#include <algorithm>
#include <vector>

const QString TNodeSettings::kWriteFailure = QStringLiteral("Не удалось выполнить запись конфигурации.");
const QString TNodeSettings::kNotLoaded =
    QStringLiteral("Невозможно выполнить запись, т.к. загрузка параметров завершилась с ошибкой.");

TNodeSettings::TNodeSettings(TV730Config& config, TNodeFinder finder, TTexts texts)
    : m_config(config), m_finder(std::move(finder)), m_texts(std::move(texts))
{
}

TNodeSettings::~TNodeSettings()
{
    // This may still call BeforeCopyFreed, so whatever that callback uses must outlive this
    // object.
    freeCopy();
}

void TNodeSettings::freeCopy()
{
    if (!m_copy)
        return;
    // Called while the copy still exists, so that a view can let go of its properties first.
    // Without a copy there is no call.
    if (BeforeCopyFreed)
        BeforeCopyFreed();
    m_copy.reset();
}

TV730CustomObject& TNodeSettings::node()
{
    TV730CustomObject* found = m_finder(m_config);
    if (found == nullptr)
        throw EVX730Excetion(m_texts.Missing);
    return *found;
}

bool TNodeSettings::LoadSettings()
{
    // The old copy goes before the node is looked up: after a failed load Loaded() is false, and
    // Write refuses instead of sending stale values.
    freeCopy();
    m_modified = false;
    try {
        std::unique_ptr<TV730PropertyList> copy = node().CloneProperties();
        if (m_filter) {
            // Collected first and deleted afterwards, because deleting inside the loop would
            // change the count and the indexes it runs on.
            std::vector<TV730CustomProperty*> dropped;
            for (int i = 0; i < copy->GetCount(); ++i) {
                if (!m_filter(*copy->GetItem(i)))
                    dropped.push_back(copy->GetItem(i));
            }
            for (TV730CustomProperty* property : dropped)
                copy->Delete(property);
        }
        // Attached after the filter has run, so that dropping properties cannot count as an edit.
        copy->SetOnChange([this](TV730CustomProperty&) { m_modified = true; });
        m_copy = std::move(copy);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, m_texts.LoadFailure);
        return false;
    }
    return true;
}

bool TNodeSettings::Refresh()
{
    m_config.Reset();
    // LoadSettings frees the copy as well, but finds none by then, so BeforeCopyFreed runs once
    // for a refresh.
    freeCopy();
    return LoadSettings();
}

bool TNodeSettings::Write()
{
    // The scheme window tells a write without a load before it looks for the
    // node, the service windows name their missing node first.
    const auto refuseUnloaded = [this] {
        MessageBoxText(m_owner, m_caption, kNotLoaded, MB_OK | MB_ICONERROR);
        return false;
    };
    if (!m_copy && m_loadCheckedFirst)
        return refuseUnloaded();
    try {
        TV730CustomObject& target = node();
        if (!m_copy)
            return refuseUnloaded();
        // A failed save does not take this back: the node in memory keeps the new values, and the
        // copy stays for another Write.
        target.AssignProperties(*m_copy);
        // A save that reports failure keeps the mark: the edits are not on
        // the controller.
        if (!m_config.SaveAll())
            throw EVX730Excetion(kWriteFailure);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, kWriteFailure);
        return false;
    }
    m_modified = false;
    return true;
}

bool IsTUModeProperty(const QString& name)
{
    // "schema" has to be the whole name, while "TuMode" may stand anywhere in it: "TuMode1"
    // passes, "tumode1" and "schema2" do not.
    return name == QLatin1String("schema") || name.contains(QLatin1String("TuMode"), Qt::CaseSensitive);
}

std::unique_ptr<TNodeSettings> NewTUModeSettings(TV730Config& config)
{
    auto settings = std::make_unique<TNodeSettings>(
        config,
        [](TV730Config& root) -> TV730CustomObject* {
            // The cast gives null for a missing list as for one of another class; node() then
            // raises the Missing text.
            auto* subsystems = dynamic_cast<TV730SubSystemList*>(root.GetSubSystems());
            return subsystems ? subsystems->FindByName(QStringLiteral("controltu")) : nullptr;
        },
        TNodeSettings::TTexts{QStringLiteral("Конфигурация ТУ не найдена."),
                              QStringLiteral("Не удалось загрузить конфигурацию.")});
    settings->SetFilter([](const TV730CustomProperty& property) { return IsTUModeProperty(property.Name()); });
    settings->SetLoadCheckedFirst(true);
    return settings;
}

std::unique_ptr<TNodeSettings> NewServiceSettings(TV730Config& config, const QString& serviceId,
                                                  const QString& caption)
{
    return std::make_unique<TNodeSettings>(
        config,
        [serviceId](TV730Config& root) -> TV730CustomObject* {
            TV730TypedDynList* services = root.GetServices();
            TV730TypedDynListNode* node = services ? services->FindByName(serviceId) : nullptr;
            // The Id is compared exactly.
            return node && node->Id() == serviceId ? node : nullptr;
        },
        TNodeSettings::TTexts{caption + QStringLiteral(" - настройки в контроллере не найдены!"),
                              QStringLiteral("Не удалось прочитать настройки.")});
}

int ServiceWindowHeight(int rows, int rowHeight, int limit)
{
    // The limit is applied last and wins over the ten-row minimum. With rowHeight 20 and limit
    // 600, 3 rows give 10 * 21 = 210, and 40 rows give 840, cut to 600.
    return std::min(std::max(rows, 10) * (rowHeight + 1), limit);
}
