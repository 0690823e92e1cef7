#pragma once

// TypedListFixture's controller with relay meters: devices 3 and 7 carry the
// relay signals, device 8 carries them but is disabled, device 9 is a meter
// without a relay; the signal list holds the relays of 3, 7 and 8 and the
// current values hold device 3's relay state and last control event.

#include "TypedListFixture.h"

class PowerControlFixture : public TypedListFixture
{
protected:
    PowerControlFixture()
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n"
                                   "[devices/types/50]\r\ntype=0\r\ndescription=Счётчик с реле\r\n"
                                   "tagmodel=relaymeter\r\n"
                                   "[devices/types/51]\r\ntype=0\r\ndescription=Счётчик\r\n",
                                   false, false));
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/relaymeter",
                                   "[/Tags]\r\ndev$%s\\relay\\DDI=1\r\ndev$%s\\relay\\DDO=1\r\n"
                                   "dev$%s\\relay\\CMD=1\r\ndev$%s\\relay\\EV=1\r\n",
                                   false, false));
        put("/usr/moravel/cfg/devices/list.ini", "[/devices/list]\r\nnextid=10\r\n"
                                                 "[/devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n"
                                                 "[/devices/list/3]\r\ntype=50\r\ndescription=Ввод 3\r\n"
                                                 "[/devices/list/7]\r\ntype=50\r\ndescription=Ввод 7\r\n"
                                                 "[/devices/list/8]\r\ntype=50\r\ndescription=Ввод 8\r\n"
                                                 "enabled=0\r\n"
                                                 "[/devices/list/9]\r\ntype=51\r\ndescription=Ввод 9\r\n");
        put("/usr/moravel/cfg/tags.ini",
            "[/Tags]\r\n1=dev$3\\relay\\DDI\r\n2=dev$3\\relay\\DDO\r\n3=dev$3\\relay\\CMD\r\n4=dev$3\\relay\\EV\r\n"
            "5=dev$7\\relay\\DDI\r\n6=dev$7\\relay\\DDO\r\n7=dev$7\\relay\\CMD\r\n8=dev$7\\relay\\EV\r\n\r\n"
            "[/TagsOff]\r\n");
        put("/tmp/tags.xml", "<tag N=\"dev$3\\relay\\DDI\" V=\"1\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n"
                             "<tag N=\"dev$3\\relay\\EV\" V=\"0\" C=\"1\" S=\"20261215120500\" "
                             "R=\"20261215120501\"/>\r\n");
    }
};
