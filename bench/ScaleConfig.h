#pragma once

#include "FakeController.h"
#include "FileUtils.h"
#include "V730Global.h"

#include <QString>

// What the generated configurations of the scale benches share: the
// installation's meter types and the controller's descriptor. Each bench adds
// its own devices, links and exports.

// Four meter types of the installation's device classes.
constexpr int kScaleMeterCodes[] = {13, 16, 24, 27};

// Writes an installation file under Local/cfg.
inline bool PutInstallationFile(const QString& relative, const QString& text)
{
    return SaveTextToFile(ConfigFolder() + QStringLiteral("Local/cfg/") + relative, text, false, false);
}

// The device types 1 to 4 of devices/types.ini, each a meter of signal model "m50".
inline QString ScaleMeterTypesText()
{
    QString types;
    for (int i = 0; i < 4; ++i)
        types += QStringLiteral("[/devices/types/%1]\r\ntype=%2\r\nroottype=%2\r\ndeftype=%2\r\ndescription=Счётчик %1\r\n"
                                "program=meter%1\r\norder=%1\r\ntagmodel=m50\r\n")
                     .arg(i + 1)
                     .arg(kScaleMeterCodes[i]);
    return types;
}

inline void PutScaleControllerDescriptor(FakeController& controller)
{
    controller.PutFile(QStringLiteral("/usr/moravel/primary.ini"),
                       "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                       "Userware=/usr/moravel/bin\r\n[Version]\r\nVersion=2.0.2.4\r\n");
}
