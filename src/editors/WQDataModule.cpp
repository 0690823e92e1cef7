#include "WQDataModule.h"

#include <QPainter>

#include <array>

namespace {

struct TPicture
{
    QColor fill;
    const char* letters;
    bool round;
};

// Our own small pictures: a coloured tile with a letter or two, so that the
// kinds of nodes read apart at a glance.
QPixmap drawPicture(const TPicture& picture)
{
    QPixmap pixmap(TdmWQ::kImageSize, TdmWQ::kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(picture.fill.darker(160));
    painter.setBrush(picture.fill);
    const QRectF tile(0.5, 0.5, TdmWQ::kImageSize - 1, TdmWQ::kImageSize - 1);
    if (picture.round)
        painter.drawEllipse(tile);
    else
        painter.drawRoundedRect(tile, 3, 3);
    QFont font = painter.font();
    font.setPixelSize(qstrlen(picture.letters) > 1 ? 8 : 11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(tile, Qt::AlignCenter, QString::fromUtf8(picture.letters));
    return pixmap;
}

const std::array<TPicture, TdmWQ::kTagImageCount> kTagPictures = {{
    {QColor(40, 90, 160), "С", false},   // the system root
    {QColor(60, 120, 60), "У", false},   // a device
    {QColor(120, 120, 120), "#", false}, // a slot
    {QColor(30, 130, 190), "И", true},   // measures and analogue outputs
    {QColor(200, 120, 20), "Д", true},   // discrete inputs and outputs
    {QColor(170, 50, 150), "С", true},   // events
    {QColor(100, 100, 100), "S", true},  // system signals
    {QColor(30, 130, 190), "A", false},  // AI, AO
    {QColor(200, 120, 20), "D", false},  // DI, DO
    {QColor(200, 90, 20), "DD", false},  // DDI, DDO
    {QColor(170, 50, 150), "EV", false}, // EV, EVD
    {QColor(100, 100, 100), "C", false}, // CNT, CMD
    {QColor(20, 140, 140), "Э", false},  // an export task
    {QColor(150, 150, 150), "", false},
    {QColor(150, 150, 150), "", false},
    {QColor(140, 100, 40), "P", false},  // a modem pool
    {QColor(180, 40, 40), "T", true},    // a time source
}};

const std::array<TPicture, TdmWQ::kIECImageCount> kIECPictures = {{
    {QColor(30, 110, 170), "E", false},
    {QColor(30, 110, 170), "G", true},
}};

} // namespace

TdmWQ::TdmWQ()
{
    for (const TPicture& picture : kTagPictures)
        m_tags << drawPicture(picture);
    for (const TPicture& picture : kIECPictures)
        m_iecElements << drawPicture(picture);
}

QIcon TdmWQ::TagIcon(int index) const
{
    return index >= 0 && index < m_tags.size() ? QIcon(m_tags.at(index)) : QIcon();
}

TdmWQ& dmWQ()
{
    static TdmWQ module;
    return module;
}
