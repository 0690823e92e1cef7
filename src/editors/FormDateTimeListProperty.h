#pragma once

#include "ListPropertyDialog.h"

// A list of dates, one a row, edited with a calendar.
class TfrmDateTimeListProperty final : public TListPropertyDialog
{
    Q_OBJECT

public:
    TfrmDateTimeListProperty(QWidget* owner, TV730LineListProperty& property);

    // Appends an empty row and opens its editor.
    void mnuAddClick() override;

protected:
    QStringList RowsOfValue() const override;
    QString ValueOfRows() const override;
};

void EditDateTimeListProperty(TV730CustomProperty& property, QObject* owner);
