/*
 * Carries one concentrator's topology from the controller's file into the model, brings it in line
 * with the configured meters, shows it in the lists and writes it back. LoadTopology finds the
 * file through the concentrator's entry, parses it, synchronises and only then redraws.
 * SaveTopology compares the model's XML with the text last read or written to decide whether the
 * file needs writing, then stores the attention flags, the map and the configuration. The lists,
 * commands and link checks work on the same model, which they reach through callbacks to
 * GetRIMConfig.
 */
#include "RIMTopologyEditor.h"

#include "RIMWorkbookImport.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730PlcProperties.h"
#include "V730Property.h"
#include "V730RIMTopology.h"
#include "V730TypeModels.h"
#include "V730TypedNodes.h"

#include <QSet>

#include <map>

namespace {

// "/plc/cfg/5" and "/plc/cfg/5/" both give "5". Without a slash lastIndexOf returns -1, so the
// whole text is taken from position 0. A path of slashes alone gives an empty name, for which
// FindEntry returns null.
QString nameAfterLastSlash(const QString& path)
{
    QString trimmed = path;
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// The value of the node's property as text; the default without one.
QString propertyText(TV730TypedDynListNode& node, const QString& name, const QString& defaultText = {})
{
    TV730CustomProperty* property = node.FindProperty(name);
    return property ? VarToStr(property->GetValue()) : defaultText;
}

} // namespace

QString TRIMTopologyEditor::EmptyDocument()
{
    // Line feed before carriage return: the text the controller's tools
    // expect of a topology nobody wrote yet.
    return QStringLiteral("<configurator_state version=\"1.0\" encoding=\"utf-8\">\n\r</configurator_state>");
}

// The member order in the class matters here: m_model and m_objectName are declared before the
// lists, commands and link checks, so they are already constructed when those members receive the
// callbacks and the name.
TRIMTopologyEditor::TRIMTopologyEditor(TV730Config& config, bool readOnly, const QString& propertyKey,
                                       const QString& objectPath)
    : m_config(config),
      m_readOnly(readOnly),
      m_propertyKey(propertyKey),
      m_objectPath(objectPath),
      m_objectName(nameAfterLastSlash(objectPath)),
      m_lists([this]() -> TRIMConfig& { return GetRIMConfig(); }),
      m_commands([this]() -> TRIMConfig& { return GetRIMConfig(); }, m_lists),
      m_linkChecks(config, [this]() -> TRIMConfig& { return GetRIMConfig(); }, m_lists, m_objectName)
{
    m_lists.Devices().SetPreviewShown(readOnly);
    m_linkChecks.OnError = [this](std::exception& error) { reportError(error); };
}

// Defined here because the header only forward-declares TRIMConfig, and unique_ptr needs the
// complete type to delete it.
TRIMTopologyEditor::~TRIMTopologyEditor() = default;

TRIMConfig& TRIMTopologyEditor::GetRIMConfig()
{
    // Later loads and clears change the contents of this object and do not replace it, so the
    // returned reference stays good as long as the editor lives.
    if (!m_model)
        m_model = std::make_unique<TRIMConfig>();
    return *m_model;
}

void TRIMTopologyEditor::SetCommandContext(int context)
{
    m_commandContext = context;
    // Only ccMap counts as the map context; while a link is being drawn (ccMapLink) the lists are
    // told false.
    m_lists.MapContext = context == ccMap;
}

void TRIMTopologyEditor::reportError(std::exception& error) const
{
    if (OnError)
        OnError(error);
}

void TRIMTopologyEditor::reportError(const QString& text) const
{
    // Plain texts are wrapped in an exception so that OnError has a single form to handle. The
    // object lives only for this call, so a handler must not keep the reference.
    EVX730Excetion error(text);
    reportError(error);
}

TV730TypedDynListNode* TRIMTopologyEditor::FindEntry() const
{
    TV730TypedDynList* pools = m_config.GetPlcIIs();
    if (pools == nullptr || m_objectName.isEmpty())
        return nullptr;
    // The first entry with the id decides: if it cannot be loaded the result is null, and the
    // search does not go on.
    for (int i = 0; i < pools->GetCount(); ++i) {
        TV730TypedDynListNode* entry = pools->GetItem(i);
        if (entry && entry->Id() == m_objectName)
            return entry->EnsureLoaded() ? entry : nullptr;
    }
    return nullptr;
}

TV730CustomProperty* TRIMTopologyEditor::findTopologyProperty() const
{
    TV730TypedDynListNode* entry = FindEntry();
    return entry ? entry->FindProperty(m_propertyKey) : nullptr;
}

QString TRIMTopologyEditor::topologyFile() const
{
    TV730CustomProperty* property = findTopologyProperty();
    if (property == nullptr)
        return {};
    if (auto* topology = dynamic_cast<TV730PlcTopologyProperty*>(property))
        return topology->GetText();
    return VarToStr(property->GetValue());
}

void TRIMTopologyEditor::ClearView()
{
    // The model itself is left alone, which is what lets Refresh show the old topology again after
    // a failed read. Both saved flags become true because a cleared map has nothing left to store.
    m_lists.Clear();
    MapLoaded = false;
    MapObjectsSaved = true;
    MapPictureSaved = true;
    if (OnClearMap)
        OnClearMap();
    // An exception is reported and ends the loop, so a failure on the first file also skips the
    // second. The lists are already cleared by then.
    try {
        if (TV730TypedDynListNode* entry = FindEntry()) {
            for (const char* name : {"sgpfile", "jpgfile"}) {
                if (auto* file = dynamic_cast<TV730FileProperty*>(entry->FindProperty(QString::fromLatin1(name))))
                    file->DeleteLocalFile();
            }
        }
    } catch (std::exception& error) {
        reportError(error);
    }
}

TRIMTopologyEditor::TLoadResult TRIMTopologyEditor::LoadTopology()
{
    QString file;
    try {
        // When this raises, the error is reported and the name stays empty, so the load ends as
        // NoFile.
        file = topologyFile();
    } catch (std::exception& error) {
        reportError(error);
    }
    if (file.isEmpty()) {
        m_lists.UpdateDeviceListHeader();
        return TLoadResult::NoFile;
    }
    QString text;
    try {
        // A false result and a general exception both return before m_loadedXML and the model are
        // touched.
        if (!m_config.ReadRemoteFile(file, text)) {
            reportError(QStringLiteral("Не удалось прочитать файл топологии %1.").arg(file));
            return TLoadResult::ReadFailed;
        }
    } catch (const EVX730FileNotExistsExcetion&) {
        // Only a file that is not there starts an empty topology: a failed
        // read must never turn into an empty topology that the next write
        // stores.
        text = EmptyDocument();
    } catch (std::exception& error) {
        reportError(error);
        return TLoadResult::ReadFailed;
    }
    // Kept as read, before synchronisation: meters that SyncWithConfiguration adds or removes then
    // make the model's XML differ from it, and the next SaveTopology writes them.
    m_loadedXML = text;
    QString xmlError;
    // A parse error does not stop the load; synchronisation and redrawing go on with what the
    // model holds.
    if (!GetRIMConfig().LoadFromXML(text, &xmlError))
        reportError(xmlError);
    try {
        SyncWithConfiguration();
    } catch (std::exception& error) {
        reportError(error);
    }
    m_lists.RefreshLists(false);
    if (OnLoadMap)
        OnLoadMap();
    m_lists.UpdateDeviceListHeader();
    return TLoadResult::Loaded;
}

// Works in two passes: it first collects the configured meters linked to this concentrator, then
// deletes the model's meters whose serial number is not among them and hands the rest to
// SyncDevice. When no linked meter has a serial number, the whole model is emptied, nodes and
// routes included.
bool TRIMTopologyEditor::SyncWithConfiguration()
{
    std::map<QString, TRIMParam> params;
    QSet<qint64> serials;
    TV730TypedDynList* devices = m_config.GetDevices();
    const int count = devices ? devices->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        TV730TypedDynListNode* device = devices->GetItem(i);
        // The link is compared as exact text with the full object path, not with the id alone.
        if (device == nullptr || device->FindProperty(QStringLiteral("linkname")) == nullptr
            || propertyText(*device, QStringLiteral("linkname")) != m_objectPath)
            continue;
        const QString serial = propertyText(*device, QStringLiteral("serialnumber"));
        if (serial.isEmpty())
            continue;
        TRIMParam param;
        param.NetAddress = propertyText(*device, QStringLiteral("netaddress"), QStringLiteral("0"));
        param.Phase = propertyText(*device, QStringLiteral("phase"));
        param.TypeDescription = propertyText(*device, QStringLiteral("TypeDescription"));
        if (TV730CustomProperty* attention = device->FindProperty(QStringLiteral("Attention")))
            param.Attention = VarToBool(attention->GetValue());
        param.Description = device->Description();
        param.Id = device->Id();
        const int kind = RIMDeviceTypeToMeterKind(device->Model() ? device->Model()->TypeCode() : -1);
        // The key joins serial text and meter kind: serial "0123" of kind 2 gives "0123-2". Of two
        // devices with the same key the later one wins.
        params[serial + u'-' + QString::number(kind)] = param;
        // As the model compares serial numbers: "0123" is meter 123.
        serials.insert(RIMTextToNumber(serial, 0));
    }
    TRIMConfig& model = GetRIMConfig();
    bool changed = false;
    if (!params.empty()) {
        // The ids are collected first because deleting while walking the model's own meter list
        // would change it under the loop. Only the serial number counts here, not the kind.
        QStringList gone;
        for (const TPlmNet* meter : model.PlmNets().Items()) {
            if (!serials.contains(meter->SerialValue()))
                gone.append(meter->unit_id());
        }
        // The call stands left of "||" on purpose: the other way round, the first change would
        // short-circuit the remaining deletions. The same holds for SyncDevice below.
        for (const QString& unit : gone)
            changed = model.DeleteDevice(unit) || changed;
        for (const auto& [key, param] : params) {
            changed = model.SyncDevice(key, param.NetAddress, param.TypeDescription, param.Phase, param.Attention,
                                       param.Id, param.Description)
                || changed;
        }
    } else {
        // Has to be worked out before Clear, after which the counts no longer tell whether there
        // was anything to remove.
        changed = model.PlmNets().GetCount() + model.Nodes().GetCount() + model.Repitors().GetCount()
                + model.Routes().GetCount() + model.ListRoutes().GetCount()
            > 0;
        model.Clear();
    }
    // Answers still on the controller give the fresh meters their states.
    m_linkChecks.RefreshStates();
    return changed;
}

// Copies the attention flags from the model back to the configuration's devices, writing only
// those that differ. An error on one meter is reported and the others are still handled. The
// values reach storage only through the later SaveAll.
void TRIMTopologyEditor::storeAttention()
{
    TV730TypedDynList* devices = m_config.GetDevices();
    if (devices == nullptr)
        return;
    for (const TPlmNet* meter : GetRIMConfig().PlmNets().Items()) {
        if (meter->DeviceId().isEmpty())
            continue;
        try {
            auto* device = dynamic_cast<TV730TypedDynListNode*>(devices->FindById(meter->DeviceId()));
            TV730CustomProperty* attention = device ? device->FindProperty(QStringLiteral("Attention")) : nullptr;
            if (attention && VarToBool(attention->GetValue()) != meter->Attention())
                attention->SetValue(meter->Attention());
        } catch (std::exception& error) {
            reportError(error);
        }
    }
}

bool TRIMTopologyEditor::SaveTopology()
{
    bool fileWritten = true;
    const QString xml = GetRIMConfig().SaveToXML();
    // A read-only window (the controller's own network state outside the
    // extended mode) never writes its file, whatever synchronisation added.
    if (!m_readOnly && xml != m_loadedXML) {
        // Stays false on every path except a successful write. A missing file name leaves the
        // edited model in place, while a refused or raising write loads the controller's file
        // again.
        fileWritten = false;
        bool reload = false;
        try {
            const QString file = topologyFile();
            if (file.isEmpty()) {
                reportError(QStringLiteral("Не найден файл топологии концентратора %1.").arg(m_objectName));
            } else if (m_config.WriteRemoteFile(file, xml)) {
                // The written text becomes the new basis of comparison, so saving again without
                // edits does not write the file.
                m_loadedXML = xml;
                fileWritten = true;
            } else {
                reportError(QStringLiteral("Не удалось записать файл топологии %1.").arg(file));
                reload = true;
            }
        } catch (std::exception& error) {
            reportError(error);
            reload = true;
        }
        // What the controller holds is what the window shows from now on.
        if (reload)
            LoadTopology();
    }
    // Runs even after a failed file write; the map and the configuration, however, are saved only
    // once the file is in order.
    storeAttention();
    if (!fileWritten)
        return false;
    // An unset hook counts as saved. A failed map does not hold back the configuration; it only
    // makes the final result false.
    const bool mapSaved = !OnSaveMap || OnSaveMap();
    try {
        if (!m_config.SaveAll()) {
            reportError(QStringLiteral("Не удалось сохранить конфигурацию."));
            return false;
        }
    } catch (std::exception& error) {
        reportError(error);
        return false;
    }
    return mapSaved;
}

bool TRIMTopologyEditor::Refresh()
{
    ClearView();
    switch (LoadTopology()) {
    case TLoadResult::Loaded:
        return true;
    case TLoadResult::ReadFailed:
        // The model stays as it was: show it again.
        m_lists.RefreshLists(false);
        return true;
    case TLoadResult::NoFile:
        break;
    }
    return false;
}

void TRIMTopologyEditor::LoadFromFile(const QString& fileName)
{
    // m_loadedXML keeps the controller's text, so a later SaveTopology sees the file from disk as
    // a change. If this call raises, neither the lists nor the status text are updated.
    GetRIMConfig().LoadFromXMLFile(fileName);
    m_lists.RefreshLists(false);
    m_statusText = fileName;
}

bool TRIMTopologyEditor::ImportWorkbooks(const QStringList& fileNames)
{
    bool imported = true;
    try {
        RIMWorkbookImport::Import(GetRIMConfig(), fileNames);
    } catch (const std::exception&) {
        // The error is not passed to OnError; the caller learns of it only through the false
        // result.
        imported = false;
    }
    m_lists.RefreshLists(false);
    return imported;
}

void TRIMTopologyEditor::SaveToFile(const QString& fileName) const
{
    // A const method cannot create the model, so without one an empty temporary topology is saved.
    if (m_model)
        m_model->SaveToXMLFile(fileName);
    else
        TRIMConfig().SaveToXMLFile(fileName);
}
