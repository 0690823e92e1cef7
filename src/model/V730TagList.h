#pragma once

#include "V730CustomObject.h"

// The controller's signal list (tags.ini of the configuration folder). The
// root creates it on first use, saves it after the top-level lists and frees
// it on reset; the signals themselves and their reconciliation with the
// nodes' signal sets join it with the signal layer.
class TV730TagList : public TV730CustomObject
{
    V730_OBJECT_CLASS(TV730TagList, TV730CustomObject)

public:
    using TV730CustomObject::TV730CustomObject;

    QString GetCaption() const override { return QStringLiteral("списка сигналов"); }
};
