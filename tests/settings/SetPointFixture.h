#pragma once

// The set-point subsystem over the dispatcher's controller: two measures
// and a discrete input of device 3, a measure of device 10, and the
// subsystem's table set per test.

#include "ProcessListFixture.h"

#include "V730Property.h"
#include "V730SubSystems.h"

inline const QString kSetPointFile = QStringLiteral("/usr/moravel/cfg/sub/setpoint.ini");

class SetPointFixture : public ProcessListFixture
{
protected:
    SetPointFixture()
    {
        // Saving the configuration reconciles the signals with every list.
        for (const char* family : {"plc", "sync", "exports", "links", "mbox"})
            UseShippedTypes(QString::fromLatin1(family));
        putLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n");
        put("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=11\r\n"
                                                 "[devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n"
                                                 "[devices/list/3]\r\ntype=1\r\ndescription=Ввод 1\r\n"
                                                 "[devices/list/10]\r\ntype=1\r\ndescription=Ввод 2\r\n");
        put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\i$1\\AI\r\n2=dev$3\\i$2\\AI\r\n3=dev$3\\i$1\\DI\r\n"
                                         "4=dev$10\\i$1\\AI\r\n\r\n[/TagsOff]\r\n");
        put("/usr/moravel/cfg/tagsextinfo.ini", "[/Tags/ExtInfo/1]\r\nName=Ток\r\n[/Tags/ExtInfo/2]\r\nName=Напряжение\r\n"
                                                "[/Tags/ExtInfo/4]\r\nName=Давление\r\n");
        put(kSetPointFile, "");
    }

    TV730CustomSubSystem& setPoints()
    {
        return *dynamic_cast<TV730SubSystemList*>(config.GetSubSystems())->FindByName("setpoint");
    }
    void setList(const QString& text) { setPoints().SetValue("SetPointList", text); }
    QString list() { return VarToStr(setPoints().GetValue("SetPointList")); }
};
