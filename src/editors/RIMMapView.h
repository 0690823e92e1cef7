#pragma once

#include <QGraphicsView>
#include <QImage>
#include <QWidget>

#include <functional>

class QGraphicsLineItem;
class TRIMMapModel;

// The picture of a device node on the map (TRIMMapImage); null outside.
QPixmap RIMMapImage(int image);

// The map drawing of the RIM topology window: draws what TRIMMapModel holds
// and hands the user's clicks, drags, drops, keys and wheel back to it.
class TRIMMapView final : public QGraphicsView
{
public:
    // The drag of device list rows: their unit_ids, one a line.
    static QString DevicesMimeType() { return QStringLiteral("application/x-ovx-rim-devices"); }

    TRIMMapView(TRIMMapModel& map, QWidget* parent = nullptr);
    ~TRIMMapView() override;

    // Redraws the scene from the model.
    void Rebuild();
    // The whole drawing as an image.
    QImage RenderDrawing();
    void ScrollToNode(int id);
    // The visible part as fractions of the drawing (x, y, width, height).
    QRectF VisibleFraction() const;
    void ScrollToFraction(QPointF topLeft);

    bool ReadOnly = false;
    // A context menu at a global position, on an object or on the drawing.
    std::function<void(const QPoint& global, bool onObject)> OnContextMenu;
    std::function<void()> OnSelectionChanged;
    // Drawing, zooming or scrolling changed what the overview shows.
    std::function<void()> OnViewChanged;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The model node under a view point; -1 for none or the background.
    int nodeAt(const QPoint& position) const;
    void selectionChanged();
    void storeMoves();
    void updateRubber(const QPointF& scenePoint);
    void viewChanged();

    TRIMMapModel& m_map;
    QGraphicsScene* m_scene;
    QGraphicsLineItem* m_rubber = nullptr;
    QPointF m_rubberEnd;
    bool m_rebuilding = false;
    bool m_linkCancelled = false;
};

// The overview of the whole drawing with the red frame of its visible part;
// dragging the frame scrolls the drawing.
class TRIMMapPreview final : public QWidget
{
public:
    explicit TRIMMapPreview(QWidget* parent = nullptr);

    void SetPicture(const QImage& image, const QRectF& visibleFraction);
    // The frame's new top left, as fractions of the drawing.
    std::function<void(QPointF topLeft)> OnFrameMoved;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF frameRect() const;
    void moveFrame(const QPointF& centre);

    QImage m_image;
    QRectF m_fraction;
};
