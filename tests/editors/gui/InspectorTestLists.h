#pragma once

#include "V730BlobProperties.h"
#include "V730PasswordProperties.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"

#include <vector>

// The property list of a meter as the inspector shows it: numbers with and
// without bounds, a choice, a Boolean, a date, a password and two blobs in
// three groups with sort prefixes.
struct TMeter
{
    explicit TMeter(double speedMaximum = 100, const std::vector<int>& modes = {1, 2, 3})
    {
        for (int mode : modes)
            Modes.Add(mode, QStringLiteral("Режим %1").arg(mode));
        Props.AddNew<TV730StringProperty>("Name", "1|Общие", "1|Название", nullptr, "Счётчик");
        Props.AddNew<TV730IntegerProperty>("Speed", "1|Общие", "2|Скорость", 9600, 1, speedMaximum, nullptr);
        Props.AddNew<TV730IntegerProperty>("Timeout", "1|Общие", "3|Тайм-аут", 5, kNoBound, kNoBound, nullptr);
        Props.AddNew<TV730IntegerProperty>("Mode", "1|Общие", "4|Режим", 1, kNoBound, kNoBound, &Modes);
        Props.AddNew<TV730BoolProperty>("Enabled", "1|Общие", "5|Включён", true);
        Props.AddNew<TV730PasswordProperty>("Password", "1|Общие", "6|Пароль", "secret");
        Props.AddNew<TV730DateTimeProperty>("Start", "2|Время", "Начало");
        Props.AddNew<TV730MemoProperty>(nullptr, "Notes", "3|Прочее", "Заметки", QString());
        Props.AddNew<TV730MemoProperty>(nullptr, "_TuMode_indication", "3|Прочее", "Индикация", QString());
        Props.Get("Speed").SetValue(50);
    }

    TV730ValueList Modes;
    TV730PropertyList Props;
};
