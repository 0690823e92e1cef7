#pragma once

#include "RIMMapFile.h"
#include "RIMTopologyCommands.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class TPlmNet;
class TRIMConfig;
class TRIMTopologyEditor;
class TV730FileProperty;

// The picture of a device node on the map.
enum TRIMMapImage : int
{
    mapNoImage = -1,
    mapNodeSmall,      // the meter is a repeater of some node
    mapNoNodeSmall,    // it is not
    mapNodeSmallAtt,   // the same, the meter marked for attention (extended mode)
    mapNoNodeSmallAtt,
};

// A rectangular node of the drawing: the controller, the background, or a
// device (its text the meter's unit_id).
struct TRIMMapNode : TRIMMapNodeData
{
    int Id = 0;
    bool Visible = true;
    bool Selected = false;
    // Linked to a meter of the model (hint and picture follow the meter).
    bool HasMeter = false;
    QString Hint;
    int Image = mapNoImage;
};

// A route link from a meter's node to one of its upstream nodes, made from
// one list_route record; never stored.
struct TRIMMapLink
{
    int From = 0;
    int To = 0;
    int Level = 0;
    QString Hint;
    // The list_route record: unit_id, route, level text.
    QString UnitId;
    QString Route;
    QString LevelText;
    bool Visible = true;
};

// The map of the RIM topology window without widgets: the nodes the user
// placed on a background picture beside the controller, the route links
// rebuilt from the topology, the route/level/phase/ticked-device filters, the
// map selection that the route and node commands take, route building by
// clicks, and the two controller files of the concentrator that hold the map
// (objects and picture). The view draws what it holds and reports the user's
// actions back.
class TRIMMapModel
{
public:
    static constexpr int BackgroundTag = 10;
    static constexpr int NodeSize = 16;
    static QString ControllerText() { return QStringLiteral("VX730"); }
    // The four slot characters of a route row's mask ("5" -> "1010"); "0000"
    // for anything but 1..15.
    static QString MaskToSlots(const QString& mask);
    // The link colour of a level (0xRRGGBB), by the level modulo 7.
    static quint32 LevelColour(int level);

    // Fills the editor's map hooks (clearing, drawing after a load, saving)
    // and the lists' redraw while commands come from the map.
    explicit TRIMMapModel(TRIMTopologyEditor& editor);
    ~TRIMMapModel();
    TRIMMapModel(const TRIMMapModel&) = delete;
    TRIMMapModel& operator=(const TRIMMapModel&) = delete;

    // The view redraws after a change of nodes, links or visibility.
    std::function<void()> OnChanged;
    // The view refills its route and level choices.
    std::function<void()> OnChoicesChanged;
    // Errors shown in the window's error box under a context text.
    std::function<void(const QString& context, std::exception& error)> OnError;
    // A plain message ("Карта не найдена!").
    std::function<void(const QString& text)> OnMessage;

    // Whether the "Карта" tab shows: a load then redraws the map.
    bool MapActive = false;
    // "Загрузка карты": the picture is fetched with the map.
    bool LoadPicture = false;
    // The size of the drawing area, for a background without a picture.
    QSize DrawingSize {800, 600};

    // ---- The drawing
    const std::vector<TRIMMapNode>& Nodes() const { return m_nodes; }
    const std::vector<TRIMMapLink>& RouteLinks() const { return m_links; }
    const QMap<QString, int>& MapDevices() const { return m_devices; }
    const TRIMMapNode* Node(int id) const;
    const TRIMMapNode* ControllerNode() const { return Node(m_controller); }
    const TRIMMapNode* BackgroundNode() const { return Node(m_background); }
    const QImage& Picture() const { return m_picture; }
    // True when a stored objects file could not be read: the map refuses
    // changes until it is read, so that a save cannot replace it.
    bool ObjectsUnread() const { return m_objectsUnread; }
    // Descriptions are written under the device nodes.
    bool ShowDescriptions();
    QString Description(int nodeId);

    // Forgets every object; outside a load the next DrawRoutes loads again.
    void ClearDrawing(bool forLoad = false);
    // False when a stored objects file failed to load.
    bool LoadMap();
    void IndexMapObjects();
    // Stores what changed; true on success (also when nothing changed).
    bool SaveMap();
    void DrawRoutes();
    void UpdateMapDeviceImages();

    // ---- Choices and filters
    const QStringList& RouteChoices() const { return m_routeChoices; }
    const QStringList& LevelChoices() const { return m_levelChoices; }
    int RouteIndex() const { return m_routeIndex; }
    int LevelIndex() const { return m_levelIndex; }
    int PhaseIndex() const { return m_phaseIndex; }
    void FillRouteChoice();
    void FillLevelChoice();
    // cmbMapRouteChange: the levels of the route and both filters.
    void SetRouteIndex(int index);
    void SetLevelIndex(int index);
    void SetPhaseIndex(int index);
    void cmbMapSetVisibleRoute(const QStringList& routes);
    void cmbMapSetVisiblePhase(int phase);
    // Reapplies the route filter (the ticks of the device list changed).
    void ApplyFilters();
    // The keys (UnitId|Route|LevelText) of the records whose links the ticked
    // devices allow.
    QSet<QString> GetRouteLinksOfDevices(const QStringList& units);
    static QString LinkKey(const QString& unit, const QString& route, const QString& level);

    // ---- Placing and editing nodes. False when refused (the stored map is
    // unread, or the node cannot take it).
    bool AddMapDevice(const QString& unit, QPoint position);
    // Drop of device list rows at a point of the drawing.
    void DropDevices(const QStringList& units, QPoint position);
    bool MoveNode(int id, QPoint topLeft);
    bool DeleteSelected();
    bool Zoom(bool in);
    // The picture's bytes as read (JPEG or BMP); raises EVX730Excetion for
    // bytes that are no picture.
    bool SetPicture(const QByteArray& bytes);
    bool LoadPictureFile(const QString& fileName);
    // "Загрузка карты" ticked: the controller's picture, or the message.
    void LoadControllerPicture();

    // ---- Selection
    void SetSelection(const QList<int>& nodeIds);
    QList<int> SelectedNodes() const;
    // One entry per selected node: a device node's text, else empty.
    QStringList GetSelectedMapDevices() const;
    struct TSelection
    {
        QString Route;
        QString Level;
        QStringList Devices;
    };
    // The route, level and devices of the selection; nullopt without a
    // route.
    std::optional<TSelection> GetMapSelection();
    // The route and level the choices name beyond "Все".
    std::pair<QString, QString> GetMapRouteFilter() const;
    QString SelectionText();
    // Selects the visible nodes of the devices; the first one, or -1.
    int SelectDevices(const QStringList& units);

    // ---- Commands from the map (CommandContext 1)
    TRIMCommandArgs MapArguments(TRIMCommand command);
    bool CanRun(TRIMCommand command);
    bool Run(TRIMCommand command);

    // ---- Building routes by clicks (CommandContext 2)
    // Double-click on a node; false when the node cannot lead on.
    bool StartLink(int nodeId);
    bool Linking() const { return m_rubberSource >= 0; }
    int RubberSource() const { return m_rubberSource; }
    int RubberLevel() const { return m_rubberLevel; }
    // A click on a device node while linking; true when the model changed.
    bool ClickNode(int nodeId);
    // The right button while linking.
    void CancelLink();

private:
    TRIMConfig& model();
    TPlmNet* meterOf(const QString& unit);
    TRIMMapNode* node(int id);
    int addNode(const TRIMMapNodeData& data);
    void removeNode(int id);
    void applySpecialSettings();
    void linkToMeter(TRIMMapNode& node);
    void changed();
    bool editable() const { return !m_objectsUnread; }
    TV730FileProperty* fileProperty(const QString& name);
    void reportError(const QString& context, std::exception& error);
    QStringList routeIds();
    // The route a device's click-building works on: the route choice, the
    // only route, or the meter's one route.
    QString routeForDevice(const QString& unit);
    void chooseRoute(const QString& route);

    TRIMTopologyEditor& m_editor;
    std::vector<TRIMMapNode> m_nodes;
    std::vector<TRIMMapLink> m_links;
    QMap<QString, int> m_devices;
    int m_nextId = 1;
    int m_controller = -1;
    int m_background = -1;
    QImage m_picture;
    QByteArray m_pictureBytes;
    bool m_objectsUnread = false;
    bool m_saving = false;
    QStringList m_routeChoices;
    QStringList m_levelChoices;
    int m_routeIndex = -1;
    int m_levelIndex = -1;
    int m_phaseIndex = 0;
    int m_rubberSource = -1;
    int m_rubberLevel = 0;
};
