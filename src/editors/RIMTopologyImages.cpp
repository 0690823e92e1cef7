/*
 * Paints the pictures of the topology lists at 16 by 16 pixels and hands them out by index. The
 * small painters each start from a transparent pixmap, makeIcons puts their results at the
 * TRIMImage positions, and RIMTopologyIcon serves them from one array.
 */
#include "RIMTopologyImages.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace {

constexpr int kSize = 16;

QPixmap blank()
{
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap has undefined contents, so it must be filled before anything is painted on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap meter(bool repeater)
{
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(repeater ? QColor(0, 150, 0) : QColor(200, 200, 200));
    painter.drawRect(2, 3, 11, 10);
    if (repeater) {
        // Two waves going out: the meter passes frames on.
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawLine(5, 8, 10, 8);
        painter.drawLine(8, 6, 10, 8);
        painter.drawLine(8, 10, 10, 8);
    }
    return pixmap;
}

QPixmap level(const QColor& fill, bool hollow)
{
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is a darker shade of the fill colour, so a hollow circle still shows its colour.
    painter.setPen(QPen(fill.darker(150), 2));
    painter.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(fill));
    painter.drawEllipse(2, 2, 11, 11);
    return pixmap;
}

// A node: four quarters, the used slots filled.
QPixmap node(int mask)
{
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(0, 0, 128), 1));
    for (int slot = 0; slot < 4; ++slot) {
        // Slots run left to right, then down: slot 2, counted from 0, lands at x 1, y 8. Mask 5
        // has bits 0 and 2 set and fills the two left quarters.
        const int x = 1 + (slot % 2) * 7;
        const int y = 1 + (slot / 2) * 7;
        painter.setBrush((mask & (1 << slot)) ? QColor(0, 90, 200) : QColor(Qt::white));
        painter.drawRect(x, y, 6, 6);
    }
    return pixmap;
}

std::array<QIcon, imgRIMImageCount> makeIcons()
{
    std::array<QIcon, imgRIMImageCount> icons;
    icons[imgRIMMeter] = QIcon(meter(false));
    icons[imgRIMRepeater] = QIcon(meter(true));
    icons[imgRIMRoute] = QIcon(level(QColor(30, 90, 220), false));
    icons[imgRIMLevelNoRepeater] = QIcon(level(QColor(230, 140, 0), false));
    icons[imgRIMLevelNoNode] = QIcon(level(QColor(120, 120, 120), true));
    // The sixteen masks take positions 5 to 20, the last ones of the array.
    for (int mask = 0; mask < 16; ++mask)
        icons[RIMNodeMaskImage(mask)] = QIcon(node(mask));
    return icons;
}

} // namespace

QIcon RIMTopologyIcon(int image)
{
    // Built on the first call and kept until the program ends. QPixmap needs a running
    // QGuiApplication, so that call must not come earlier.
    static const std::array<QIcon, imgRIMImageCount> icons = makeIcons();
    if (image < 0 || image >= imgRIMImageCount)
        return {};
    return icons[static_cast<size_t>(image)];
}
