/*
 * Draws the model's nodes and links as a graphics scene and turns mouse, key, wheel and drop input
 * into calls on the model. The scene is a throwaway copy: Rebuild clears it and makes it anew from
 * the model, so a selection or a dragged position lasts once it is written back through
 * SetSelection or MoveNode. Node items carry their id as item data, which leads from a clicked
 * item back to the model. While a link is being drawn, presses choose its next node or cancel it.
 * The preview works in fractions of the drawing, the unit VisibleFraction gives and
 * ScrollToFraction takes.
 */
#include "RIMMapView.h"

#include "RIMMapModel.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Node items alone store a value under this key. Link lines, the rubber line and description texts
// leave it unset, so isValid() tells a node from the rest.
constexpr int kNodeIdKey = 0;
// Scroll bar single steps moved per wheel event, whatever the size of its delta.
constexpr int kWheelSteps = 5;

QColor rgb(quint32 value)
{
    // The top byte is forced to full, so 0x0000FF00 becomes 0xFF00FF00, an opaque green.
    return QColor::fromRgb(static_cast<QRgb>(value | 0xFF000000u));
}

// A meter as a small box with a mark of its kind: a repeater's box holds a
// relay arrow, one marked for attention has a red corner.
QPixmap paintMeter(bool repeater, bool attention)
{
    QPixmap pixmap(TRIMMapModel::NodeSize, TRIMMapModel::NodeSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(repeater ? QColor(0, 150, 0) : QColor(70, 110, 220));
    painter.drawEllipse(1, 1, 13, 13);
    if (repeater) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawLine(4, 8, 11, 8);
        painter.drawLine(8, 5, 11, 8);
        painter.drawLine(8, 11, 11, 8);
    }
    if (attention) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        painter.drawPolygon(QPolygon({QPoint(9, 0), QPoint(16, 0), QPoint(16, 7)}));
    }
    return pixmap;
}

// Has its origin at its own top left corner, so pos() compares directly with the model's
// Bounds.topLeft(), as storeMoves does. A picture wins over the meter image, and the image over
// the plain box of pen and brush.
class TNodeItem final : public QGraphicsRectItem
{
public:
    TNodeItem(const TRIMMapNode& node, bool background, const QImage* picture)
        : QGraphicsRectItem(0, 0, node.Bounds.width(), node.Bounds.height()), m_picture(picture)
    {
        setPos(node.Bounds.topLeft());
        setData(kNodeIdKey, node.Id);
        setPen(QPen(rgb(node.Pen), 1));
        setBrush(rgb(node.Brush));
        setToolTip(node.Hint);
        setVisible(node.Visible);
        setFlag(ItemIsSelectable, node.Selectable);
        // The background keeps a null pixmap, so without a picture it falls back to the plain box.
        if (!background)
            m_image = RIMMapImage(node.Image);
        // Stacking order of the scene: background at -1, links at 0, nodes at 1, rubber line at 2.
        setZValue(background ? -1 : 1);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        if (m_picture && !m_picture->isNull()) {
            painter->drawImage(rect(), *m_picture);
        } else if (!m_image.isNull()) {
            painter->drawPixmap(rect().toRect(), m_image);
        } else {
            painter->setPen(pen());
            painter->setBrush(brush());
            painter->drawRect(rect().adjusted(0, 0, -1, -1));
        }
        // This override replaces the base class painting, selection frame included, so the
        // selected state has to be drawn here.
        if (option->state & QStyle::State_Selected) {
            painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect().adjusted(-2, -2, 1, 1));
        }
    }

private:
    // Points at the model's own picture and does not own it, so the image must outlive the item.
    // Null for ordinary nodes.
    const QImage* m_picture;
    QPixmap m_image;
};

} // namespace

// Painted once, on the first call, because a QPixmap needs the running QGuiApplication. Even
// indexes are repeaters, and 2 and 3 add the red corner: 3 is an ordinary meter marked for
// attention.
QPixmap RIMMapImage(int image)
{
    static const std::array<QPixmap, 4> images {paintMeter(true, false), paintMeter(false, false),
                                                paintMeter(true, true), paintMeter(false, true)};
    return image >= 0 && image < 4 ? images[static_cast<size_t>(image)] : QPixmap();
}

// The scene is a child of the view and is deleted with it. The model is held by reference and must
// outlive the view.
TRIMMapView::TRIMMapView(TRIMMapModel& map, QWidget* parent)
    : QGraphicsView(parent), m_map(map), m_scene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("pnlMap"));
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without tracking, move events come only while a button is held, and the rubber line could
    // not follow the free cursor.
    setMouseTracking(true);
    setAcceptDrops(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] { selectionChanged(); });
}

TRIMMapView::~TRIMMapView()
{
    // The scene's signals must not reach a half-destroyed view.
    disconnect(m_scene, nullptr, this, nullptr);
}

void TRIMMapView::Rebuild()
{
    // Selecting the new items below emits selectionChanged while the scene is half filled. The
    // flag keeps that from overwriting the model's selection.
    m_rebuilding = true;
    m_scene->clear();
    // clear() has deleted this line with the other items, so the pointer must not outlive it.
    m_rubber = nullptr;
    // Links and the rubber line look up their end points here, so the nodes have to be built
    // first.
    QHash<int, QGraphicsItem*> items;
    const bool descriptions = m_map.ShowDescriptions();
    for (const TRIMMapNode& node : m_map.Nodes()) {
        // The tag and the id must both match, so a further node with the background tag is drawn
        // as an ordinary one.
        const bool background = node.Tag == TRIMMapModel::BackgroundTag && m_map.BackgroundNode()
            && node.Id == m_map.BackgroundNode()->Id;
        auto* item = new TNodeItem(node, background, background ? &m_map.Picture() : nullptr);
        // ReadOnly is read at this moment, so a later change of it reaches the items with the next
        // Rebuild.
        item->setFlag(QGraphicsItem::ItemIsMovable,
                      node.Movable && !background && !ReadOnly && !m_map.ObjectsUnread());
        m_scene->addItem(item);
        // Qt ignores this on a hidden or unselectable item, so the constructor has to set
        // visibility and flags first.
        item->setSelected(node.Selected);
        items.insert(node.Id, item);
        if (descriptions && node.HasMeter) {
            // As a child of the node item, the text moves, hides and is deleted with it.
            auto* text = new QGraphicsSimpleTextItem(m_map.Description(node.Id), item);
            text->setPos(0, node.Bounds.height() + 2);
        }
    }
    for (const TRIMMapLink& link : m_map.RouteLinks()) {
        const QGraphicsItem* from = items.value(link.From);
        const QGraphicsItem* to = items.value(link.To);
        if (!from || !to)
            continue;
        // Laid once between the two centres. The line does not follow a node being dragged; the
        // next Rebuild lays it anew.
        auto* line = m_scene->addLine(QLineF(from->sceneBoundingRect().center(), to->sceneBoundingRect().center()),
                                      QPen(rgb(TRIMMapModel::LevelColour(link.Level)), 2));
        line->setToolTip(link.Hint);
        line->setVisible(link.Visible);
        line->setZValue(0);
    }
    // The line ends at the stored m_rubberEnd, so a rebuild in the middle of linking keeps it near
    // the cursor. Its colour is one level further than RubberLevel(): level 1 gives
    // LevelColour(2). Without a source item m_rubber stays null.
    if (const QGraphicsItem* source = items.value(m_map.RubberSource())) {
        const QPen pen(rgb(TRIMMapModel::LevelColour(m_map.RubberLevel() + 1)), 2);
        m_rubber = m_scene->addLine(QLineF(source->sceneBoundingRect().center(), m_rubberEnd), pen);
        m_rubber->setZValue(2);
    }
    // The unit square at the origin gives even an empty scene an area, which the fractions are
    // divided by.
    m_scene->setSceneRect(m_scene->itemsBoundingRect().united(QRectF(0, 0, 1, 1)));
    m_rebuilding = false;
    viewChanged();
}

// Renders the scene and not the viewport, so the result does not depend on the scroll position.
// The size is at least 1x1, since a null image cannot be painted on.
QImage TRIMMapView::RenderDrawing()
{
    const QRectF area = m_scene->sceneRect();
    QImage image(area.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and the scene does not cover them all.
    image.fill(Qt::white);
    QPainter painter(&image);
    m_scene->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    return image;
}

void TRIMMapView::ScrollToNode(int id)
{
    for (QGraphicsItem* item : m_scene->items()) {
        // toInt() gives 0 for an unset value, so isValid() keeps a link line from passing for node
        // 0.
        if (item->data(kNodeIdKey).toInt() == id && item->data(kNodeIdKey).isValid()) {
            ensureVisible(item);
            return;
        }
    }
}

QRectF TRIMMapView::VisibleFraction() const
{
    const QRectF area = m_scene->sceneRect();
    // Clipped to the drawing, so no fraction exceeds 1. A 400 wide drawing seen from 100 to 300
    // gives x 0.25 and width 0.5.
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect().intersected(area);
    if (area.width() <= 0 || area.height() <= 0)
        return {0, 0, 1, 1};
    return {(visible.left() - area.left()) / area.width(), (visible.top() - area.top()) / area.height(),
            visible.width() / area.width(), visible.height() / area.height()};
}

void TRIMMapView::ScrollToFraction(QPointF topLeft)
{
    const QRectF area = m_scene->sceneRect();
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    // centerOn wants the middle, so half the viewport is added to the wanted corner: fraction 0.25
    // of a 400 wide drawing in a 200 wide viewport centres on 100 + 100 = 200.
    centerOn(area.left() + topLeft.x() * area.width() + visible.width() / 2,
             area.top() + topLeft.y() * area.height() + visible.height() / 2);
}

int TRIMMapView::nodeAt(const QPoint& position) const
{
    // Qt lists the topmost item first, so of two overlapping nodes the upper one is found. Lines
    // and texts are passed over and do not hide a node below them.
    for (QGraphicsItem* item : items(position)) {
        if (!item->data(kNodeIdKey).isValid())
            continue;
        const int id = item->data(kNodeIdKey).toInt();
        if (!m_map.BackgroundNode() || id != m_map.BackgroundNode()->Id)
            return id;
    }
    return -1;
}

// Sends the complete list of selected ids, not the difference, and runs the callback after the
// model has it.
void TRIMMapView::selectionChanged()
{
    if (m_rebuilding)
        return;
    QList<int> ids;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (item->data(kNodeIdKey).isValid())
            ids.append(item->data(kNodeIdKey).toInt());
    }
    m_map.SetSelection(ids);
    if (OnSelectionChanged)
        OnSelectionChanged();
}

// Collects the moves first and applies them from ids and points alone, so no scene item is touched
// once the model starts to change. Positions are rounded before comparing, (10.4, 20.6) to (10,
// 21), and a click without a drag stores nothing.
void TRIMMapView::storeMoves()
{
    QList<std::pair<int, QPoint>> moves;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        const TRIMMapNode* node = item->data(kNodeIdKey).isValid() ? m_map.Node(item->data(kNodeIdKey).toInt())
                                                                    : nullptr;
        if (node && node->Bounds.topLeft() != item->pos().toPoint())
            moves.append({node->Id, item->pos().toPoint()});
    }
    for (const auto& [id, position] : moves)
        m_map.MoveNode(id, position);
}

void TRIMMapView::updateRubber(const QPointF& scenePoint)
{
    // The end stays short of the cursor, so clicks reach the node below.
    m_rubberEnd = scenePoint - QPointF(5, 5);
    // The line may not exist yet; the end stored above then serves the next Rebuild.
    if (m_rubber)
        m_rubber->setLine(QLineF(m_rubber->line().p1(), m_rubberEnd));
}

void TRIMMapView::viewChanged()
{
    if (OnViewChanged)
        OnViewChanged();
}

void TRIMMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int id = nodeAt(event->position().toPoint());
    if (id >= 0 && !ReadOnly) {
        // Set before StartLink, so that a Rebuild that follows draws the line to this click and
        // not to an old point.
        m_rubberEnd = mapToScene(event->position().toPoint()) - QPointF(5, 5);
        m_map.StartLink(id);
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void TRIMMapView::mousePressEvent(QMouseEvent* event)
{
    if (m_map.Linking()) {
        if (event->button() == Qt::RightButton) {
            // The menu of this click does not open.
            m_linkCancelled = true;
            m_map.CancelLink();
            return;
        }
        const int id = nodeAt(event->position().toPoint());
        // A press on the source itself or on empty ground neither extends nor ends the link and
        // goes on as an ordinary press.
        if (event->button() == Qt::LeftButton && id >= 0 && id != m_map.RubberSource()) {
            m_map.ClickNode(id);
            return;
        }
    }
    QGraphicsView::mousePressEvent(event);
}

void TRIMMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_map.Linking())
        updateRubber(mapToScene(event->position().toPoint()));
    QGraphicsView::mouseMoveEvent(event);
}

void TRIMMapView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so the scene has finished the drag before the model is changed.
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !ReadOnly)
        storeMoves();
}

void TRIMMapView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && !ReadOnly) {
        m_map.DeleteSelected();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void TRIMMapView::wheelEvent(QWheelEvent* event)
{
    // Shift zooms, Ctrl scrolls sideways, and the plain wheel scrolls up and down. The direction
    // is subtracted from the bar value: turning up gives 1 and lowers it by five single steps.
    const int direction = event->angleDelta().y() > 0 ? 1 : -1;
    if (event->modifiers() & Qt::ShiftModifier) {
        const QPoint cursor = event->position().toPoint();
        if (m_map.Zoom(direction > 0))
            ensureVisible(QRectF(cursor, QSizeF(1, 1)));
    } else if (event->modifiers() & Qt::ControlModifier) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                        - direction * kWheelSteps * horizontalScrollBar()->singleStep());
    } else {
        verticalScrollBar()->setValue(verticalScrollBar()->value()
                                      - direction * kWheelSteps * verticalScrollBar()->singleStep());
    }
    event->accept();
    // A scroll also reports through scrollContentsBy, so one wheel event can run OnViewChanged
    // twice.
    viewChanged();
}

void TRIMMapView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(DevicesMimeType()) && !ReadOnly)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Needed besides dragEnterEvent: the base class would ask the scene's items, and none of them
// accepts drops.
void TRIMMapView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(DevicesMimeType()) && !ReadOnly)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt delivers a drop after an accepted move, so format and ReadOnly have been tested by then.
// Empty lines are skipped: "a\n\nb\n" gives a and b. The position is handed on in scene
// coordinates.
void TRIMMapView::dropEvent(QDropEvent* event)
{
    const QStringList units =
        QString::fromUtf8(event->mimeData()->data(DevicesMimeType())).split(u'\n', Qt::SkipEmptyParts);
    event->acceptProposedAction();
    m_map.DropDevices(units, mapToScene(event->position().toPoint()).toPoint());
}

void TRIMMapView::contextMenuEvent(QContextMenuEvent* event)
{
    // The press that cancels a link comes before its menu event, so Linking() alone would not hold
    // the menu back. The exchange clears the flag, and the next right click opens a menu again.
    if (m_map.Linking() || std::exchange(m_linkCancelled, false))
        return;
    if (OnContextMenu)
        OnContextMenu(event->globalPos(), nodeAt(event->pos()) >= 0);
}

// Qt calls this when a scroll bar value changes, be it by the wheel, ensureVisible or centerOn.
void TRIMMapView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    viewChanged();
}

TRIMMapPreview::TRIMMapPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgPreview"));
    setMinimumSize(120, 90);
}

void TRIMMapPreview::SetPicture(const QImage& image, const QRectF& visibleFraction)
{
    m_image = image;
    m_fraction = visibleFraction;
    update();
}

// Scales each axis on its own: the fraction (0.25, 0, 0.5, 1) in a 200x100 widget is a frame at x
// 50, 100 wide and 100 high.
QRectF TRIMMapPreview::frameRect() const
{
    return {m_fraction.x() * width(), m_fraction.y() * height(), m_fraction.width() * width(),
            m_fraction.height() * height()};
}

void TRIMMapPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Stretched to the whole widget without keeping proportions, which matches the scaling in
    // frameRect.
    if (!m_image.isNull())
        painter.drawImage(rect(), m_image);
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(Qt::NoBrush);
    // Pulled in by one pixel, so that the two pixel wide pen stays inside the widget.
    painter.drawRect(frameRect().adjusted(1, 1, -1, -1));
}

void TRIMMapPreview::moveFrame(const QPointF& centre)
{
    if (width() <= 0 || height() <= 0)
        return;
    // Kept inside the overview.
    const double x = std::max(0.0, std::min(centre.x() / width() - m_fraction.width() / 2, 1.0 - m_fraction.width()));
    const double y =
        std::max(0.0, std::min(centre.y() / height() - m_fraction.height() / 2, 1.0 - m_fraction.height()));
    m_fraction.moveTopLeft(QPointF(x, y));
    update();
    if (OnFrameMoved)
        OnFrameMoved(m_fraction.topLeft());
}

void TRIMMapPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        moveFrame(event->position());
}

void TRIMMapPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        moveFrame(event->position());
}
