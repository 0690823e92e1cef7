#pragma once

#include "ControllerViewsEnvironment.h"
#include "Cp1251.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "V730Global.h"

#include <gtest/gtest.h>

// A controller whose own device is "УСПД", with its clock and the PC's clock
// both set by the test.
class DateAndTimeFixture : public ::testing::Test, public TControllerViewsEnvironment
{
public:
    // The PC's clock: 15.03.2024 10:20:30.000.
    static inline const TDateTime kPc = *TDateTime::FromDateTime(QDate(2024, 3, 15), QTime(10, 20, 30));

protected:
    DateAndTimeFixture()
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n", false, false));
        Controller.PutFile("/usr/moravel/primary.ini",
                           Encode1251(u"[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                      "Configuration=/usr/moravel/cfg\r\nStorage=/usr/moravel/store\r\n"
                                      "[Version]\r\nVersion=2.0.2.4\r\n"));
        Controller.PutFile("/usr/moravel/cfg/devices/list.ini",
                           Encode1251(u"[devices/list]\r\nnextid=2\r\n[devices/list/self]\r\ntype=1\r\n"
                                      "description=УСПД\r\n"));
        Controller.SetClock(Pc);
    }

    // A time relative to the PC's.
    static TDateTime At(qint64 msFromPc) { return TDateTime(kPc.Value() + double(msFromPc) / kMsPerDay); }

    TDateTime Pc = kPc;
    TScopedNowSource Now {[this] { return Pc; }};
};
