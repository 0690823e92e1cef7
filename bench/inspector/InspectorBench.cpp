// Property inspector benchmark: a dialog that edits many meters at once
// shows the clones of their property lists in one frame. Adding them must
// cost about what making them costs (the merge looks rows up by name, never
// scans), so the figure printed is the frame's time against the cloning's,
// measured in the same run.
//
// Usage: bench_inspector [lists]

#include "FrameV730PropertiesUnit.h"
#include "V730BlobProperties.h"
#include "V730PasswordProperties.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The settings of an electricity meter as its property list holds them:
// link and address, passwords, tariff and archive settings, limits and
// schedules in seven groups, some with choices.
std::unique_ptr<TV730PropertyList> MeterProperties(TV730ValueList& links, TV730ValueList& speeds)
{
    auto props = std::make_unique<TV730PropertyList>();
    props->AddNew<TV730StringProperty>("Description", "1|Общие", "1|Описание", nullptr, "Счётчик");
    props->AddNew<TV730StringProperty>("link", "1|Общие", "2|Порт", &links, "/links/cfg/1");
    props->AddNew<TV730IntegerProperty>("address", "1|Общие", "3|Адрес", 1, 0, 255, nullptr);
    props->AddNew<TV730IntegerProperty>("speed", "1|Общие", "4|Скорость", 9600, kNoBound, kNoBound, &speeds);
    props->AddNew<TV730StringProperty>("serial", "1|Общие", "5|Заводской номер", nullptr, "012345678");
    props->AddNew<TV730BoolProperty>("enabled", "1|Общие", "6|Опрашивать", true);
    props->AddNew<TV730PasswordProperty>("password", "2|Доступ", "1|Пароль", "111111");
    props->AddNew<TV730PasswordProperty>("password2", "2|Доступ", "2|Пароль администратора", "222222");
    props->AddNew<TV730IntegerProperty>("level", "2|Доступ", "3|Уровень", 1, 1, 2, nullptr);
    for (int i = 1; i <= 12; ++i) {
        props->AddNew<TV730IntegerProperty>(QStringLiteral("arch%1").arg(i), "3|Архивы",
                                            QStringLiteral("Глубина архива %1").arg(i), 30, 0, 1000, nullptr);
    }
    for (int i = 1; i <= 8; ++i) {
        props->AddNew<TV730FloatProperty>(QStringLiteral("limit%1").arg(i), "4|Пределы",
                                          QStringLiteral("Предел %1").arg(i), 1.5 * i, 0, 1e6, nullptr);
    }
    props->AddNew<TV730DateTimeProperty>("seal", "5|Пломбы", "Сброс пломбы");
    props->AddNew<TV730IntegerProperty>("timeout", "6|Опрос", "1|Тайм-аут", 500, 10, 60000, nullptr);
    props->AddNew<TV730IntegerProperty>("retries", "6|Опрос", "2|Повторы", 3, 0, 10, nullptr);
    props->AddNew<TV730PumpPeriodProperty>("period", "6|Опрос", "3|Период", 60);
    props->AddNew<TV730MemoProperty>(nullptr, "comment", "7|Прочее", "Примечание", QString());
    return props;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;

    TV730ValueList links;
    TV730ValueList speeds;
    for (int i = 1; i <= 8; ++i)
        links.Add(QStringLiteral("/links/cfg/%1").arg(i), QStringLiteral("Порт %1").arg(i));
    for (int speed : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        speeds.Add(speed, QString::number(speed));
    const auto meter = MeterProperties(links, speeds);

    std::vector<std::unique_ptr<TV730PropertyList>> clones;
    clones.reserve(size_t(count));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        clones.push_back(meter->Clone());
    const double cloneMs = double(timer.nsecsElapsed()) / 1e6;

    TframeProperties frame;
    frame.resize(480, 600);
    frame.show();
    timer.restart();
    for (const auto& clone : clones)
        frame.AddPropertyList(clone.get());
    const double frameMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("%d lists of %d properties: cloned in %.1f ms, added to the frame in %.1f ms (%.2fx), %d rows\n",
                count, meter->GetCount(), cloneMs, frameMs, frameMs / cloneMs, frame.RowCount());
    frame.Clear();
    return 0;
}
