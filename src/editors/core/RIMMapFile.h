#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

// One rectangular node of the RIM map as its objects file keeps it: no
// picture and no links (route links are rebuilt from the topology).
struct TRIMMapNodeData
{
    QString Text;
    int Tag = 0;
    QRect Bounds;
    // 0xRRGGBB.
    quint32 Pen = 0x000000;
    quint32 Brush = 0xFFFFFF;
    bool Movable = true;
    bool Resizable = true;
    bool Selectable = true;
    bool CaptionShown = true;

    bool operator==(const TRIMMapNodeData&) const = default;
};

// The map objects file: UTF-8 XML, root "rim_map" of version "1" with one
// "node" element per node. Reading refuses anything else (another format,
// a DTD, more than MaxNodes nodes, coordinates beyond ±MaxCoordinate) with
// EVX730Excetion.
namespace RIMMapFile {

constexpr int MaxNodes = 100000;
constexpr int MaxCoordinate = 1000000;

QByteArray Save(const QList<TRIMMapNodeData>& nodes);
QList<TRIMMapNodeData> Load(const QByteArray& bytes);

} // namespace RIMMapFile
