#pragma once

#include "GprsParams.h"

#include <QDialog>

class QTableWidget;

// "Стандартные точки доступа": the preset access points of mobile operators
// to choose one from; a double click on a row confirms it.
class TfrmAccessPointSelector final : public QDialog
{
    Q_OBJECT

public:
    TfrmAccessPointSelector(QWidget* owner, const QList<TAccessPoint>& points);

    QTableWidget* Grid() const { return m_grid; }
    // The row's point; false with no row chosen.
    bool Chosen(TAccessPoint& point) const;

private:
    QList<TAccessPoint> m_points;
    QTableWidget* m_grid;
};

// Offers the installed presets; true with the chosen point on OK.
bool SelectAccessPoint(QWidget* owner, TAccessPoint& point);
// The editor of TV730APNProperty with the model host.
void RegisterAccessPointSelector();
