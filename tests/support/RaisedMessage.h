#pragma once

#include "V730Exception.h"

#include <QString>

#include <functional>

// The text of the program's exception that the action raises; a marker text
// when it raises none, so that a comparison with the expected text fails.
inline QString RaisedMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EVX730Excetion& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}
