#pragma once

// The dispatcher's controller with the telecontrol subsystem's file and the
// services "srvtimesynchro" (time keeping) and "agcutter" (archives).

#include "ProcessListFixture.h"

inline const QString kTelecontrolFile = QStringLiteral("/usr/moravel/cfg/sub/controltu.ini");

class NodeSettingsFixture : public ProcessListFixture
{
protected:
    NodeSettingsFixture()
    {
        useShippedTypes(QStringLiteral("srv"));
        put(kTelecontrolFile, "[/sub/cfg/controltu]\r\nschema=2\r\nEnableControl=1\r\nDefaultMin=500\r\n"
                              "[/sub/cfg/controltu/schema/2/valon]\r\n1=1\r\n");
        put("/usr/moravel/cfg/srv/list.ini", "[/srv/list/srvtimesynchro]\r\ntype=2\r\ndescription=Время\r\n"
                                             "[/srv/list/agcutter]\r\ntype=3\r\ndescription=Архивы\r\n");
        put("/usr/moravel/cfg/srv/srvtimesynchro.ini", "[/srv/cfg/srvtimesynchro]\r\n");
        put("/usr/moravel/cfg/srv/agcutter.ini", "[/srv/cfg/agcutter]\r\n");
    }
};
