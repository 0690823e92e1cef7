/*
 * Keeps the concentrator's map as a list of nodes and a list of links between them. The nodes come
 * from the stored map objects and from devices dropped on the map; the links are derived from the
 * route tables and rebuilt by each DrawRoutes. Drawing loads the map first if needed, then refills
 * the choices, picks the images and applies the filters. Edits clear the editor's saved flags,
 * which SaveMap reads to decide what to upload. The selected nodes and the route choice are turned
 * into command arguments, and a link can also be drawn by StartLink followed by ClickNode.
 */
#include "RIMMapModel.h"

#include "RIMTopologyEditor.h"

#include "Globalv.h"
#include "V730Exception.h"
#include "V730PlcProperties.h"
#include "V730RIMTopology.h"
#include "V730TypedNodes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

const QString kAll = QStringLiteral("Все");
const QString kHide = QStringLiteral("Скрыть");
const QString kLoadContext = QStringLiteral("Не удалось выполнить загрузку карты.");
const QString kSaveContext = QStringLiteral("Не удалось сохранить карту");
constexpr quint32 kPanelColour = 0xF0F0F0;
constexpr quint32 kControllerBrush = 0x00FF00;
// The largest map objects file or picture read into memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EVX730Excetion(QStringLiteral("Не удалось открыть файл %1").arg(path));
    // The size is tested before reading, so an oversized file never has to fit in memory.
    if (file.size() > kMaxFileSize)
        throw EVX730Excetion(QStringLiteral("Слишком большой файл %1").arg(path));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        throw EVX730Excetion(QStringLiteral("Ошибка создания каталога ") + QFileInfo(path).path());
    QFile file(path);
    // A short write or a failed flush counts as a failure, so a full disk is reported rather than
    // leaving a cut file unnoticed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw EVX730Excetion(QStringLiteral("Не удалось сохранить файл %1!").arg(path));
}

// Halving toward zero or doubling.
int scaled(int value, bool in)
{
    return in ? value * 2 : value / 2;
}

} // namespace

// The lowest bit is the first character, so the text can be indexed by slot: mask "6" gives
// "0110", slots 1 and 2. Anything that is not a number from 1 to 15 opens no slot.
QString TRIMMapModel::MaskToSlots(const QString& mask)
{
    bool ok = false;
    const int value = mask.toInt(&ok);
    if (!ok || value < 1 || value > 15)
        return QStringLiteral("0000");
    QString slotChars;
    for (int bit = 0; bit < 4; ++bit)
        slotChars += (value & (1 << bit)) ? u'1' : u'0';
    return slotChars;
}

quint32 TRIMMapModel::LevelColour(int level)
{
    // Red, orange, yellow, green, aqua, blue, purple.
    static constexpr quint32 colours[] = {0xFF0000, 0xFF8000, 0xFFFF00, 0x008000, 0x00FFFF, 0x0000FF, 0x800080};
    // The second addition and remainder keep negative levels in the table: -1 % 7 is -1, which
    // becomes index 6, while level 8 becomes index 1.
    return colours[((level % 7) + 7) % 7];
}

QString TRIMMapModel::LinkKey(const QString& unit, const QString& route, const QString& level)
{
    // The separator keeps different triples apart; without it, unit "1" on route "12" and unit
    // "11" on route "2" would share a key.
    return unit + u'|' + route + u'|' + level;
}

// The hooks capture this object, so the editor and its lists must outlive the model, whose
// destructor takes them down again. It also means that a second model on the same editor would
// replace the hooks of the first.
TRIMMapModel::TRIMMapModel(TRIMTopologyEditor& editor) : m_editor(editor)
{
    m_editor.OnClearMap = [this] { ClearDrawing(); };
    m_editor.OnLoadMap = [this] {
        // While the command context is ccMap this hook leaves the drawing alone; Run redraws after
        // the commands that it handles itself.
        if (MapActive && m_editor.CommandContext() != ccMap) {
            ClearDrawing();
            DrawRoutes();
        }
    };
    m_editor.OnSaveMap = [this] { return SaveMap(); };
    m_editor.Lists().OnDrawRoutes = [this] { DrawRoutes(); };
    m_editor.Lists().OnAttentionChanged = [this] {
        UpdateMapDeviceImages();
        changed();
    };
}

TRIMMapModel::~TRIMMapModel()
{
    m_editor.OnClearMap = nullptr;
    m_editor.OnLoadMap = nullptr;
    m_editor.OnSaveMap = nullptr;
    m_editor.Lists().OnDrawRoutes = nullptr;
    m_editor.Lists().OnAttentionChanged = nullptr;
}

TRIMConfig& TRIMMapModel::model()
{
    return m_editor.GetRIMConfig();
}

TPlmNet* TRIMMapModel::meterOf(const QString& unit)
{
    if (unit.isEmpty())
        return nullptr;
    TPlmNet* meter = model().PlmNets().FindBySerial(unit);
    // Demanding the full unit id ties a node only to the meter it names, even if the search by
    // serial number returns a meter with another id.
    return meter && meter->unit_id() == unit ? meter : nullptr;
}

const TRIMMapNode* TRIMMapModel::Node(int id) const
{
    const auto found = std::find_if(m_nodes.begin(), m_nodes.end(), [id](const TRIMMapNode& n) { return n.Id == id; });
    return found == m_nodes.end() ? nullptr : &*found;
}

TRIMMapNode* TRIMMapModel::node(int id)
{
    return const_cast<TRIMMapNode*>(Node(id));
}

// Returns the id rather than a pointer because a later push_back may move the nodes. Ids only
// count up, also across ClearDrawing, so an id kept from a removed node finds nothing instead of a
// newer node.
int TRIMMapModel::addNode(const TRIMMapNodeData& data)
{
    TRIMMapNode node;
    static_cast<TRIMMapNodeData&>(node) = data;
    node.Id = m_nextId++;
    m_nodes.push_back(node);
    return node.Id;
}

// Takes everything that refers to the node with it: its links, its entry in the device index and a
// link being drawn from it. Leaving any of these would keep an id that Node no longer finds.
void TRIMMapModel::removeNode(int id)
{
    std::erase_if(m_links, [id](const TRIMMapLink& link) { return link.From == id || link.To == id; });
    std::erase_if(m_nodes, [id](const TRIMMapNode& n) { return n.Id == id; });
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it.value() == id)
            it = m_devices.erase(it);
        else
            ++it;
    }
    if (m_rubberSource == id)
        m_rubberSource = -1;
}

void TRIMMapModel::changed()
{
    if (OnChanged)
        OnChanged();
}

void TRIMMapModel::reportError(const QString& context, std::exception& error)
{
    if (OnError)
        OnError(context, error);
}

// Null when the editor has no entry, when the entry lacks the property or when the property is not
// a file, so callers must test it.
TV730FileProperty* TRIMMapModel::fileProperty(const QString& name)
{
    TV730TypedDynListNode* entry = m_editor.FindEntry();
    return entry ? dynamic_cast<TV730FileProperty*>(entry->FindProperty(name)) : nullptr;
}

bool TRIMMapModel::ShowDescriptions()
{
    return ExclusiveMode && model().PlmNets().GetCount() < 50;
}

QString TRIMMapModel::Description(int nodeId)
{
    const TRIMMapNode* found = Node(nodeId);
    const TPlmNet* meter = found && found->HasMeter ? meterOf(found->Text) : nullptr;
    return meter ? meter->Description() : QString();
}

// With forLoad the load flags are left to LoadMap, which sets them according to how far it gets.
// Without it MapLoaded is dropped, so the next DrawRoutes reads the map from storage again.
void TRIMMapModel::ClearDrawing(bool forLoad)
{
    m_nodes.clear();
    m_links.clear();
    m_devices.clear();
    m_controller = -1;
    m_background = -1;
    m_rubberSource = -1;
    m_picture = QImage();
    m_pictureBytes.clear();
    if (!forLoad) {
        m_editor.MapLoaded = false;
        m_objectsUnread = false;
    }
    changed();
}

// Makes sure that the background and the controller exist and have their fixed look, whether they
// came from a file or the map is new. It runs after each load and each new picture, since the
// background takes the size of the picture.
void TRIMMapModel::applySpecialSettings()
{
    if (node(m_background) == nullptr) {
        TRIMMapNodeData data;
        data.Tag = BackgroundTag;
        m_background = addNode(data);
    }
    if (node(m_controller) == nullptr) {
        TRIMMapNodeData data;
        data.Text = ControllerText();
        m_controller = addNode(data);
    }
    // The reference is taken only after both nodes exist, because addNode can move the storage.
    TRIMMapNode& background = *node(m_background);
    background.Tag = BackgroundTag;
    const QSize size = m_picture.isNull() ? DrawingSize : m_picture.size();
    background.Bounds = QRect(QPoint(0, 0), size);
    background.Pen = kPanelColour;
    background.Brush = kPanelColour;
    background.Selectable = false;
    background.CaptionShown = false;
    background.Movable = false;
    // Sent to the back.
    const auto at = std::find_if(m_nodes.begin(), m_nodes.end(), [this](const TRIMMapNode& n) {
        return n.Id == m_background;
    });
    // Rotating brings the background to the front of the list and shifts the nodes before it by
    // one, keeping their order. From here on the reference above names a different node, so the
    // controller is looked up afresh.
    std::rotate(m_nodes.begin(), at, at + 1);
    TRIMMapNode& controller = *node(m_controller);
    controller.Text = ControllerText();
    controller.Brush = kControllerBrush;
    controller.Bounds = QRect(0, 0, NodeSize, NodeSize);
    controller.CaptionShown = false;
    controller.Resizable = false;
}

void TRIMMapModel::linkToMeter(TRIMMapNode& node)
{
    const TPlmNet* meter = meterOf(node.Text);
    node.HasMeter = meter != nullptr;
    node.Hint = meter ? meter->Description() + QStringLiteral("\r\n") + meter->unit_id() : QString();
}

// Returns false only when stored objects exist and could not be loaded in full. A concentrator
// with no stored map counts as loaded, with its objects marked unsaved so that the next SaveMap
// uploads them.
bool TRIMMapModel::LoadMap()
{
    // A drawing requested while SaveMap runs must not clear the nodes that are being written.
    if (m_saving)
        return true;
    bool objectsExist = false;
    bool objectsRead = false;
    bool result = true;
    try {
        TV730FileProperty* objects = fileProperty(QStringLiteral("sgpfile"));
        TV730FileProperty* picture = fileProperty(QStringLiteral("jpgfile"));
        objectsExist = objects && objects->ExistsOnController();
        const bool pictureExists = LoadPicture && picture && picture->ExistsOnController();
        if (!objectsExist) {
            m_editor.MapLoaded = true;
            m_editor.MapObjectsSaved = false;
        } else {
            // Stored nodes carry no ids, so the old ones go first and each gets a new id from
            // addNode; IndexMapObjects then finds the special nodes by text and tag.
            ClearDrawing(true);
            const QList<TRIMMapNodeData> stored = RIMMapFile::Load(readFile(objects->GetLocalFile()));
            for (const TRIMMapNodeData& data : stored)
                addNode(data);
            IndexMapObjects();
            objectsRead = true;
            if (pictureExists) {
                SetPicture(readFile(picture->GetLocalFile()));
                m_editor.MapPictureSaved = true;
            } else {
                m_editor.MapPictureSaved = false;
                m_editor.MapObjectsSaved = false;
            }
            m_editor.MapLoaded = true;
            m_objectsUnread = false;
        }
    } catch (std::exception& error) {
        reportError(kLoadContext, error);
        if (objectsExist) {
            // The next drawing tries again; until the stored objects are
            // read, nothing may replace them.
            m_editor.MapLoaded = false;
            // When only the picture fails, the objects have already been read and this stays
            // false, although the load as a whole is still repeated.
            m_objectsUnread = !objectsRead;
            result = false;
        } else {
            m_editor.MapLoaded = true;
        }
    }
    // Runs on the failure path too, so even an unread map has a controller and a background to
    // draw.
    applySpecialSettings();
    changed();
    return result;
}

// Rebuilds the ids that the model holds after a load. The controller is known by its text and the
// background by its tag; the remaining nodes are taken as devices under their text. Links are
// dropped because they point at the former ids.
void TRIMMapModel::IndexMapObjects()
{
    m_devices.clear();
    m_links.clear();
    m_controller = -1;
    m_background = -1;
    for (TRIMMapNode& n : m_nodes) {
        if (n.Text == ControllerText()) {
            m_controller = n.Id;
        } else if (n.Tag == BackgroundTag) {
            m_background = n.Id;
        } else {
            m_devices.insert(n.Text, n.Id);
            linkToMeter(n);
        }
    }
}

// Does nothing when both flags say saved. Otherwise the local objects file is rewritten, and only
// the parts whose flag is down are uploaded.
bool TRIMMapModel::SaveMap()
{
    if (m_editor.MapObjectsSaved && m_editor.MapPictureSaved)
        return true;
    m_saving = true;
    bool result = true;
    try {
        TV730FileProperty* objects = fileProperty(QStringLiteral("sgpfile"));
        TV730FileProperty* picture = fileProperty(QStringLiteral("jpgfile"));
        if (objects == nullptr || picture == nullptr)
            throw EVX730Excetion(QStringLiteral("Не найдены файлы карты концентратора %1.").arg(m_editor.ObjectName()));
        // An empty picture means that none was loaded, and the local picture file is then left as
        // it is.
        if (!m_pictureBytes.isEmpty())
            writeFile(picture->LocalPath(), m_pictureBytes);
        QList<TRIMMapNodeData> stored;
        // Appending copies only the TRIMMapNodeData part of each node, so ids do not reach the
        // file.
        for (const TRIMMapNode& n : m_nodes)
            stored.append(n);
        objects->DeleteLocalFile();
        writeFile(objects->LocalPath(), RIMMapFile::Save(stored));
        if (!m_editor.MapObjectsSaved) {
            if (!objects->Upload())
                throw EVX730Excetion(QStringLiteral("Не удалось записать файл %1.").arg(objects->GetText()));
            // Each flag is raised right after its own upload, so a retry after a failed picture
            // does not send the objects again.
            m_editor.MapObjectsSaved = true;
        }
        if (!m_editor.MapPictureSaved) {
            if (!m_pictureBytes.isEmpty() && !picture->Upload())
                throw EVX730Excetion(QStringLiteral("Не удалось записать файл %1.").arg(picture->GetText()));
            m_editor.MapPictureSaved = true;
        }
    } catch (std::exception& error) {
        reportError(kSaveContext, error);
        result = false;
    }
    // Reached after a failure as well; if this flag stayed up, LoadMap would return without
    // loading from then on.
    m_saving = false;
    return result;
}

// Rebuilds the links from the route tables. A device at level 0 is joined to the controller, one
// at a higher level to the repeaters that lead to it. Devices that have no node on the map get no
// link.
void TRIMMapModel::DrawRoutes()
{
    if (!m_editor.MapLoaded)
        LoadMap();
    m_links.clear();
    TRIMConfig& config = model();
    for (const TListRoute* record : config.ListRoutes().Items()) {
        const auto from = m_devices.constFind(record->unit_id());
        if (from == m_devices.cend())
            continue;
        const qint64 level = record->GetLevel();
        QList<int> upstream;
        if (level == 0) {
            upstream.append(m_controller);
        } else if (level >= 1) {
            // The repeaters feeding a level stand in the row one level below, and the mask that
            // opens their slots in the row below that. For level 2 the relay comes from row 1 and
            // the mask from row 0; for level 1 there is no mask row, so all slots are open.
            const TRoute* row = config.Routes().FindLevel(record->route(), level - 1);
            const TRoute* maskRow = config.Routes().FindLevel(record->route(), level - 2);
            const QString slotChars = maskRow ? MaskToSlots(maskRow->mask()) : QStringLiteral("1111");
            const TNode* relay = row ? config.Nodes().FindById(row->node_id()) : nullptr;
            for (int slot = 0; relay && slot < TNode::SlotCount; ++slot) {
                const auto to = m_devices.constFind(relay->GetRepeater(slot));
                // The slot text has four characters, so this indexing needs TNode::SlotCount to be
                // no more than 4.
                if (slotChars[slot] == u'1' && to != m_devices.cend())
                    upstream.append(to.value());
            }
        }
        for (int to : upstream) {
            if (Node(to) == nullptr)
                continue;
            TRIMMapLink link;
            link.From = from.value();
            link.To = to;
            link.Level = static_cast<int>(level);
            link.Hint = QStringLiteral("Маршрут %1(%2)").arg(record->route(), record->ind_relaying());
            link.UnitId = record->unit_id();
            link.Route = record->route();
            link.LevelText = record->ind_relaying();
            m_links.push_back(link);
        }
    }
    for (TRIMMapNode& n : m_nodes) {
        // Meters may have changed since the nodes were loaded, so the hints and HasMeter are
        // renewed with each drawing.
        if (n.Id != m_controller && n.Id != m_background)
            linkToMeter(n);
    }
    FillRouteChoice();
    UpdateMapDeviceImages();
    // The filters of the choices as FillRouteChoice restored them.
    ApplyFilters();
}

void TRIMMapModel::UpdateMapDeviceImages()
{
    TRIMConfig& config = model();
    for (TRIMMapNode& n : m_nodes) {
        if (n.Id == m_controller || n.Id == m_background)
            continue;
        const TPlmNet* meter = meterOf(n.Text);
        const bool repeater = config.Nodes().FindByRepeater(n.Text) != nullptr;
        const bool attention = meter && meter->Attention() && ExclusiveMode;
        // The image combines two facts: whether the device is a repeater in some node, and whether
        // its meter wants attention. Attention is shown in ExclusiveMode only.
        n.Image = repeater ? (attention ? mapNodeSmallAtt : mapNodeSmall)
                           : (attention ? mapNoNodeSmallAtt : mapNoNodeSmall);
    }
}

QStringList TRIMMapModel::routeIds()
{
    // A route made of level 0 alone has members but no level row yet.
    QSet<QString> ids;
    for (const TRoute* row : model().Routes().Items())
        ids.insert(row->route_id());
    for (const TListRoute* member : model().ListRoutes().Items())
        ids.insert(member->route());
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        // Numeric order puts route 9 before route 10. Texts that are no number count as -1 and
        // come first, and equal numbers such as "1" and "01" fall back to text order.
        const qint64 left = RIMTextToNumber(a, -1);
        const qint64 right = RIMTextToNumber(b, -1);
        return left != right ? left < right : a < b;
    });
    return sorted;
}

// Keeps the chosen route and level by their text, because positions shift when routes come or go.
// A route that is gone falls back to "Все" at index 1. Index 0 does not count as found either, so
// a hidden map shows its routes again after a refill.
void TRIMMapModel::FillRouteChoice()
{
    const QString route = m_routeChoices.value(m_routeIndex);
    // Read before FillLevelChoice, which replaces the level list and resets its index.
    const QString level = m_levelChoices.value(m_levelIndex);
    m_routeChoices = QStringList {kHide, kAll} + routeIds();
    const qsizetype found = m_routeChoices.indexOf(route);
    m_routeIndex = found > 0 ? static_cast<int>(found) : 1;
    FillLevelChoice();
    if (found > 0) {
        const qsizetype levelFound = m_levelChoices.indexOf(level);
        m_levelIndex = levelFound > 0 ? static_cast<int>(levelFound) : 0;
    }
    if (OnChoicesChanged)
        OnChoicesChanged();
}

void TRIMMapModel::FillLevelChoice()
{
    m_levelChoices = QStringList {kAll};
    const QString route = m_routeIndex > 1 ? m_routeChoices.value(m_routeIndex) : QString();
    // The search ends at the first level without members, so a route with levels 0, 1 and 3 offers
    // only 0 and 1. Without one chosen route, only "Все" is offered.
    for (int level = 0; !route.isEmpty() && model().ListRoutes().FindFirstByLevel(route, QString::number(level)); ++level)
        m_levelChoices.append(QString::number(level));
    m_levelIndex = 0;
}

void TRIMMapModel::SetRouteIndex(int index)
{
    m_routeIndex = std::clamp(index, 0, std::max<int>(0, static_cast<int>(m_routeChoices.size()) - 1));
    FillLevelChoice();
    if (OnChoicesChanged)
        OnChoicesChanged();
    ApplyFilters();
}

// The level narrows the command arguments and GetMapRouteFilter, not the visible links, so no
// filter has to run again.
void TRIMMapModel::SetLevelIndex(int index)
{
    m_levelIndex = std::clamp(index, 0, std::max<int>(0, static_cast<int>(m_levelChoices.size()) - 1));
}

void TRIMMapModel::SetPhaseIndex(int index)
{
    m_phaseIndex = index;
    ApplyFilters();
}

void TRIMMapModel::ApplyFilters()
{
    // The order matters: the route filter sets the visibility of each link anew, and the phase
    // filter can only take it away. Swapped, the route filter would bring back links to hidden
    // nodes.
    cmbMapSetVisibleRoute({m_routeChoices.value(m_routeIndex)});
    cmbMapSetVisiblePhase(m_phaseIndex);
    changed();
}

void TRIMMapModel::cmbMapSetVisibleRoute(const QStringList& routes)
{
    // The choice "Все" is recognised by not being a number, as is an empty list.
    const bool allRoutes = routes.isEmpty() || !RIMParseNumber(routes.first());
    const bool hidden = m_routeChoices.value(m_routeIndex) == kHide;
    TRIMTopologyLists& lists = m_editor.Lists();
    const QStringList ticked = lists.GetCheckedDevices();
    // With all devices ticked there is nothing to filter, and the walk over the routes is skipped.
    // With none ticked in a list that has devices, the allowed set is empty and no link shows.
    const bool deviceFilter = ticked.size() != lists.Devices().TopCount();
    const QSet<QString> allowed = deviceFilter ? GetRouteLinksOfDevices(ticked) : QSet<QString>();
    for (TRIMMapLink& link : m_links) {
        link.Visible = !hidden && (allRoutes || routes.contains(link.Route))
            && (!deviceFilter || allowed.contains(LinkKey(link.UnitId, link.Route, link.LevelText)));
    }
}

void TRIMMapModel::cmbMapSetVisiblePhase(int phase)
{
    // Phase 0 shows all meters, and an index outside 0 to 3 is treated the same way.
    if (phase < 0 || phase > 3)
        phase = 0;
    for (TRIMMapNode& n : m_nodes) {
        if (n.Id == m_background)
            continue;
        const TPlmNet* meter = n.HasMeter ? meterOf(n.Text) : nullptr;
        // Nodes without a meter, the controller among them, stay visible in each phase.
        n.Visible = meter == nullptr || phase == 0 || meter->phase() == QString::number(phase);
    }
    for (TRIMMapLink& link : m_links) {
        const TRIMMapNode* from = Node(link.From);
        const TRIMMapNode* to = Node(link.To);
        link.Visible = link.Visible && from && to && from->Visible && to->Visible;
    }
}

// Collects the keys of the links that the given devices need: their own and those of the repeaters
// on the way back to the controller. The rows and masks are chosen as in DrawRoutes, so the two
// must be changed together.
QSet<QString> TRIMMapModel::GetRouteLinksOfDevices(const QStringList& units)
{
    TRIMConfig& config = model();
    QSet<QString> allowed;
    QSet<QString> walked;
    for (const QString& unit : units) {
        for (const TListRoute* record : config.ListRoutes().CollectByUnit(unit)) {
            allowed.insert(LinkKey(unit, record->route(), record->ind_relaying()));
            const QString route = record->route();
            // The way back to the controller: the repeaters of each level
            // that lead on to the next one.
            for (qint64 level = record->GetLevel() - 1; level >= 0; --level) {
                // Whoever walked this level of the route went on below it as well, so the rest of
                // the way is already in the set and the walk can stop.
                if (walked.contains(route + u'|' + QString::number(level)))
                    break;
                walked.insert(route + u'|' + QString::number(level));
                const TRoute* row = config.Routes().FindLevel(route, level);
                const TRoute* maskRow = config.Routes().FindLevel(route, level - 1);
                const TNode* relay = row ? config.Nodes().FindById(row->node_id()) : nullptr;
                if (relay == nullptr)
                    break;
                const QString slotChars = maskRow ? MaskToSlots(maskRow->mask()) : QStringLiteral("1111");
                for (int slot = 0; slot < TNode::SlotCount; ++slot) {
                    const QString repeater = relay->GetRepeater(slot);
                    if (slotChars[slot] != u'1')
                        continue;
                    if (const TListRoute* member = config.ListRoutes().FindMember(route, QString::number(level), repeater))
                        allowed.insert(LinkKey(repeater, route, member->ind_relaying()));
                }
            }
        }
    }
    return allowed;
}

// Refuses a device that is already on the map, so a unit gets one node. It does not announce the
// change; DropDevices does so through DrawRoutes.
bool TRIMMapModel::AddMapDevice(const QString& unit, QPoint position)
{
    if (!editable() || unit.isEmpty() || m_devices.contains(unit))
        return false;
    TRIMMapNodeData data;
    data.Text = unit;
    data.Bounds = QRect(position, QSize(NodeSize, NodeSize));
    data.Resizable = false;
    data.CaptionShown = false;
    TRIMMapNode* added = node(addNode(data));
    m_devices.insert(unit, added->Id);
    linkToMeter(*added);
    m_editor.MapObjectsSaved = false;
    return true;
}

void TRIMMapModel::DropDevices(const QStringList& units, QPoint position)
{
    // The load has to come before the devices are added: a load of stored objects clears the nodes
    // and would take the new ones with it.
    if (!m_editor.MapLoaded)
        LoadMap();
    // Each device is set off by 10 in both directions so that they do not cover each other: the
    // third lands 20 to the right and 20 down.
    for (int i = 0; i < units.size(); ++i)
        AddMapDevice(units.at(i), position + QPoint(10 * i, 10 * i));
    DrawRoutes();
}

bool TRIMMapModel::MoveNode(int id, QPoint topLeft)
{
    TRIMMapNode* moved = node(id);
    if (!editable() || moved == nullptr || id == m_background || !moved->Movable)
        return false;
    // Dropping a node where it was succeeds without marking the map as unsaved.
    if (moved->Bounds.topLeft() == topLeft)
        return true;
    moved->Bounds.moveTopLeft(topLeft);
    m_editor.MapObjectsSaved = false;
    changed();
    return true;
}

bool TRIMMapModel::DeleteSelected()
{
    if (!editable())
        return false;
    // The ids are gathered first because removeNode erases from the list being walked.
    QList<int> gone;
    for (const TRIMMapNode& n : m_nodes) {
        if (n.Selected && n.Id != m_controller && n.Id != m_background)
            gone.append(n.Id);
    }
    if (gone.isEmpty())
        return false;
    for (int id : gone)
        removeNode(id);
    m_editor.MapObjectsSaved = false;
    changed();
    return true;
}

bool TRIMMapModel::Zoom(bool in)
{
    if (!editable())
        return false;
    for (TRIMMapNode& n : m_nodes) {
        if (n.Id == m_background) {
            n.Bounds.setSize(QSize(scaled(n.Bounds.width(), in), scaled(n.Bounds.height(), in)));
        } else {
            // Only positions scale, while node size stays fixed. Halving drops the remainder, so a
            // node at 15 goes to 7 and returns to 14 on the way back.
            n.Bounds = QRect(scaled(n.Bounds.left(), in), scaled(n.Bounds.top(), in), NodeSize, NodeSize);
        }
    }
    m_editor.MapObjectsSaved = false;
    changed();
    return true;
}

// Throws when the bytes are not a readable picture, and does so before the members change, so the
// former picture survives. The saved flags are the caller's to set, because a picture read from
// the controller needs no upload.
bool TRIMMapModel::SetPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Read by content, within the reader's allocation limit.
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage image;
    if ((format != "jpeg" && format != "bmp") || !reader.read(&image))
        throw EVX730Excetion(QStringLiteral("Файл не является рисунком JPEG или BMP."));
    m_picture = image;
    m_pictureBytes = bytes;
    applySpecialSettings();
    changed();
    return true;
}

bool TRIMMapModel::LoadPictureFile(const QString& fileName)
{
    if (!editable())
        return false;
    // Loading later would clear the new picture along with the nodes, so it is done first.
    if (!m_editor.MapLoaded)
        LoadMap();
    SetPicture(readFile(fileName));
    // The background node is stored with the objects and has just taken the picture's size, so
    // both files need saving.
    m_editor.MapObjectsSaved = false;
    m_editor.MapPictureSaved = false;
    return true;
}

void TRIMMapModel::LoadControllerPicture()
{
    try {
        TV730FileProperty* picture = fileProperty(QStringLiteral("jpgfile"));
        if (picture == nullptr || !picture->ExistsOnController()) {
            if (OnMessage)
                OnMessage(QStringLiteral("Карта не найдена!"));
            return;
        }
        SetPicture(readFile(picture->GetLocalFile()));
    } catch (std::exception& error) {
        reportError(kLoadContext, error);
    }
}

// Nodes that are not selectable stay unselected even when named. Unlike SelectDevices, it does not
// call changed().
void TRIMMapModel::SetSelection(const QList<int>& nodeIds)
{
    for (TRIMMapNode& n : m_nodes)
        n.Selected = n.Selectable && nodeIds.contains(n.Id);
}

QList<int> TRIMMapModel::SelectedNodes() const
{
    QList<int> ids;
    for (const TRIMMapNode& n : m_nodes) {
        if (n.Selected)
            ids.append(n.Id);
    }
    return ids;
}

// The controller and the background are returned as empty texts, which keeps one entry per
// selected node; callers that want devices drop the empty ones.
QStringList TRIMMapModel::GetSelectedMapDevices() const
{
    QStringList units;
    for (const TRIMMapNode& n : m_nodes) {
        if (n.Selected)
            units.append(n.Id == m_controller || n.Id == m_background ? QString() : n.Text);
    }
    return units;
}

// Works out the route and level shared by the selected devices. No value means that there are no
// devices or that they do not agree on a route; an empty Level means that the route is known but
// the level is not.
std::optional<TRIMMapModel::TSelection> TRIMMapModel::GetMapSelection()
{
    TSelection selection;
    for (const QString& unit : GetSelectedMapDevices()) {
        if (!unit.isEmpty())
            selection.Devices.append(unit);
    }
    if (selection.Devices.isEmpty())
        return std::nullopt;
    TListRouteList& members = model().ListRoutes();
    const QStringList ids = routeIds();
    const QString chosen = m_routeChoices.value(m_routeIndex);
    if (ids.size() == 1) {
        selection.Route = ids.first();
    } else if (m_routeIndex <= 1) {
        QSet<QString> levels;
        for (const QString& unit : selection.Devices) {
            const QList<TListRoute*> records = members.CollectByUnit(unit);
            // Without a chosen route, each device must belong to exactly one route and to the same
            // one as the others.
            if (records.size() != 1 || (!selection.Route.isEmpty() && records.first()->route() != selection.Route))
                return std::nullopt;
            selection.Route = records.first()->route();
            levels.insert(records.first()->ind_relaying());
        }
        if (levels.size() == 1)
            selection.Level = *levels.begin();
    } else {
        selection.Route = chosen;
        if (m_levelIndex > 0) {
            selection.Level = m_levelChoices.value(m_levelIndex);
        } else {
            QSet<QString> levels;
            bool common = true;
            for (const QString& unit : selection.Devices) {
                const QList<TListRoute*> records = members.CollectByUnit(unit);
                for (const TListRoute* record : records) {
                    // A chosen route leaves the level open as soon as one device also belongs to
                    // another route or to none at all.
                    if (record->route() != chosen)
                        common = false;
                    else
                        levels.insert(record->ind_relaying());
                }
                if (records.isEmpty())
                    common = false;
            }
            if (common && levels.size() == 1)
                selection.Level = *levels.begin();
        }
    }
    // Serves the case of a single route, where no level was worked out above.
    if (selection.Level.isEmpty() && m_levelIndex > 0)
        selection.Level = m_levelChoices.value(m_levelIndex);
    return selection;
}

std::pair<QString, QString> TRIMMapModel::GetMapRouteFilter() const
{
    return {m_routeIndex > 1 ? m_routeChoices.value(m_routeIndex) : QString(),
            m_levelIndex > 0 ? m_levelChoices.value(m_levelIndex) : QString()};
}

QString TRIMMapModel::SelectionText()
{
    const QList<int> selected = SelectedNodes();
    if (selected.isEmpty())
        return QStringLiteral("Нет выбранных объектов");
    const std::optional<TSelection> selection = GetMapSelection();
    const QString na = QStringLiteral("n/a");
    const QString route = selection && !selection->Route.isEmpty() ? selection->Route : na;
    const QString level = selection && !selection->Level.isEmpty() ? selection->Level : na;
    return QStringLiteral("Маршрут: %1(%2), Устройств: %3").arg(route, level).arg(selected.size());
}

int TRIMMapModel::SelectDevices(const QStringList& units)
{
    int first = -1;
    for (TRIMMapNode& n : m_nodes) {
        // Devices hidden by the phase filter are not selected. The id of the first match is
        // returned, or -1 when nothing matched.
        n.Selected = n.Visible && n.Selectable && n.Id != m_controller && n.Id != m_background
            && units.contains(n.Text);
        if (n.Selected && first < 0)
            first = n.Id;
    }
    changed();
    return first;
}

// Turns the map selection into the arguments that a command expects, without changing the
// configuration. The route and level are filled in first; commands that do not work on the chosen
// route start again from empty arguments.
TRIMCommandArgs TRIMMapModel::MapArguments(TRIMCommand command)
{
    TRIMCommandArgs args;
    TRIMConfig& config = model();
    QStringList devices;
    for (const QString& unit : GetSelectedMapDevices()) {
        if (!unit.isEmpty())
            devices.append(unit);
    }
    const std::optional<TSelection> selection = GetMapSelection();
    if (selection) {
        args.Route = selection->Route;
        args.Level = selection->Level;
    }
    switch (command) {
    case TRIMCommand::NewRoute:
        args = TRIMCommandArgs();
        args.Devices = devices;
        break;
    case TRIMCommand::AddToRoute:
    case TRIMCommand::DeleteFromRoute:
    case TRIMCommand::DeleteRoute:
        args.Devices = selection ? selection->Devices : QStringList();
        break;
    case TRIMCommand::ContinueRoute:
        args.Devices = selection ? selection->Devices : QStringList();
        // A route that has no level 1 yet can only be continued from level 0, so the level need
        // not be chosen.
        if (args.Level.isEmpty() && !args.Route.isEmpty()
            && config.ListRoutes().FindFirstByLevel(args.Route, QStringLiteral("1")) == nullptr)
            args.Level = QStringLiteral("0");
        break;
    case TRIMCommand::NewNode:
        args.Devices = selection ? selection->Devices : QStringList();
        if (!args.Level.isEmpty() && args.Level != QLatin1String("0")) {
            // The node that feeds a level stands in the route row below it: for level 3, row 2
            // gives the node and its slots in use.
            const TRoute* previous = config.Routes().FindLevel(args.Route, RIMTextToNumber(args.Level, 0) - 1);
            if (previous != nullptr) {
                args.Node = previous->node_id();
                if (const TNode* node = config.Nodes().FindById(previous->node_id()))
                    args.SlotMask = node->UsedMask();
            }
        }
        break;
    case TRIMCommand::AddToNode:
        args.Devices = selection ? selection->Devices : QStringList();
        if (const TRoute* row = config.Routes().FindLevel(args.Route, args.Level); row && !args.Level.isEmpty())
            args.Node = row->node_id();
        break;
    case TRIMCommand::AddNodeToRoute:
        if (const TNode* node = config.Nodes().CommonNode(selection ? selection->Devices : QStringList()))
            args.Node = node->node_id();
        break;
    case TRIMCommand::DeleteNode:
    case TRIMCommand::DeleteRptFromNode:
        args = TRIMCommandArgs();
        if (const TNode* node = config.Nodes().CommonNode(devices))
            args.Node = node->node_id();
        if (command == TRIMCommand::DeleteRptFromNode)
            args.Devices = devices;
        break;
    }
    return args;
}

bool TRIMMapModel::CanRun(TRIMCommand command)
{
    return m_editor.Commands().Run(command, MapArguments(command), true);
}

bool TRIMMapModel::Run(TRIMCommand command)
{
    // Both the arguments and the list of routes are taken before the command runs, since it may
    // change the tables they are read from.
    const TRIMCommandArgs args = MapArguments(command);
    const QStringList before = routeIds();
    const bool done = m_editor.Commands().Run(command, args, false);
    if (command == TRIMCommand::NewRoute && done) {
        DrawRoutes();
        // A map that shows one route goes on showing the new one.
        if (m_routeIndex > 1) {
            // The new route is found by comparison with the list taken before. It can be chosen
            // only after DrawRoutes, which puts it among the choices.
            for (const QString& route : routeIds()) {
                if (!before.contains(route))
                    chooseRoute(route);
            }
        }
    }
    if (command == TRIMCommand::AddNodeToRoute && done)
        DrawRoutes();
    return done;
}

void TRIMMapModel::chooseRoute(const QString& route)
{
    const qsizetype found = m_routeChoices.indexOf(route);
    // Positions 0 and 1 are "Скрыть" and "Все", so only later ones are routes.
    if (found > 1)
        SetRouteIndex(static_cast<int>(found));
}

// Takes the chosen route, else the only route there is, else the only one the device belongs to.
// Empty means that the route is ambiguous or that there is none.
QString TRIMMapModel::routeForDevice(const QString& unit)
{
    if (m_routeIndex > 1)
        return m_routeChoices.value(m_routeIndex);
    TListRouteList& members = model().ListRoutes();
    if (members.AllOneRoute())
        return members.GetItem(0)->route();
    const QList<TListRoute*> records = members.CollectByUnit(unit);
    return records.size() == 1 ? records.first()->route() : QString();
}

bool TRIMMapModel::StartLink(int nodeId)
{
    m_rubberSource = -1;
    const TRIMMapNode* start = Node(nodeId);
    bool possible = false;
    if (start && nodeId == m_controller) {
        // The linked meter goes one level above the source, so -1 for the controller leads to
        // level 0.
        m_rubberLevel = -1;
        possible = true;
    } else if (start && start->HasMeter && nodeId != m_background) {
        const QString route = routeForDevice(start->Text);
        QString level;
        // The call with true only asks; ClickNode makes the same call with false when it goes on
        // to change the route.
        possible = !route.isEmpty() && model().MakeDeviceRelay(route, level, true, start->Text);
        m_rubberLevel = static_cast<int>(RIMTextToNumber(level, 0));
    }
    if (possible) {
        m_rubberSource = nodeId;
        m_editor.SetCommandContext(ccMapLink);
    }
    changed();
    return possible;
}

// Links the clicked meter to the source set by StartLink and returns whether the configuration
// changed. The source is not reset here, so further clicks can link more meters to it.
bool TRIMMapModel::ClickNode(int nodeId)
{
    const TRIMMapNode* source = Node(m_rubberSource);
    const TRIMMapNode* target = Node(nodeId);
    if (source == nullptr || target == nullptr || !target->HasMeter || nodeId == m_rubberSource
        || nodeId == m_controller || nodeId == m_background)
        return false;
    TRIMConfig& config = model();
    const QString clicked = target->Text;
    bool done = false;
    QString newRoute;
    if (m_rubberSource == m_controller) {
        if (m_routeIndex > 1)
            done = config.AddToRouteWithDevice(m_routeChoices.value(m_routeIndex), QStringLiteral("0"), false, clicked);
        else
            done = config.NewRouteForDevice(clicked, newRoute, false);
    } else {
        const QString from = source->Text;
        const QString route = routeForDevice(from);
        QString level;
        if (route.isEmpty() || !config.MakeDeviceRelay(route, level, true, from))
            return false;
        const QString next = QString::number(RIMTextToNumber(level, 0) + 1);
        if (config.ListRoutes().FindFirstByLevel(route, next) != nullptr) {
            // The addition is tried with true before the source is made a relay; otherwise a
            // refused meter would leave the source changed for nothing.
            if (config.AddToRouteWithDevice(route, next, true, clicked)) {
                config.MakeDeviceRelay(route, level, false, from);
                done = config.AddToRouteWithDevice(route, next, false, clicked);
            }
        } else if (config.CanAddToRouteLevel(route, level, clicked)) {
            const TPlmNet* sourceMeter = meterOf(from);
            const TPlmNet* targetMeter = meterOf(clicked);
            const QString sourceGroup = sourceMeter ? sourceMeter->l_group() : QString();
            // A new level is opened only for a meter in the source's group, unless the source is
            // in group "0", which accepts one from another group.
            if (targetMeter && targetMeter->l_group() != sourceGroup && sourceGroup != QLatin1String("0"))
                return false;
            config.MakeDeviceRelay(route, level, false, from);
            done = config.ContinueRouteWithDevice(route, level, false, clicked);
        }
    }
    if (done) {
        DrawRoutes();
        if (!newRoute.isEmpty())
            chooseRoute(newRoute);
    }
    return done;
}

void TRIMMapModel::CancelLink()
{
    // Without a link in progress there is nothing to undo, and the lists are not refreshed.
    if (m_rubberSource < 0)
        return;
    m_rubberSource = -1;
    changed();
    m_editor.Lists().RefreshLists(true);
}
