/*
 * Sends hot restart, power-off and tunnel release to the connected controller and sums up the
 * state of its devices in a text box. Bind ties the four commands to menu items. Restart and
 * power-off ask the user first and then share sendCommand, which closes the channel only after the
 * command was accepted. The statistics load current values into a temporary list and pass it to
 * ExchangeStatisticsText, which builds the text without showing anything. CurrentConfig and
 * MainFormProtocol are read at the moment of the call, and either may be null.
 */
#include "ControllerServiceCommands.h"

#include "DialogService.h"
#include "Globalv.h"
#include "InputText.h"
#include "MainMenuModel.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730Property.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"
#include "WQDataList.h"
#include "WQTagValues.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

const QString kSelf = QStringLiteral("self");
const QString kSerialNumber = QStringLiteral("serialnumber");

// Blanks and control codes around the text go, as the user cannot see them.
QString trimmedOfControls(const QString& text)
{
    // Cuts characters up to U+0020 from both ends and leaves inner ones: "\t ab c\r\n" gives "ab
    // c". Text made of nothing else gives an empty string, since the second loop stops at begin.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString propertyText(TV730TypedDynListNode& node, const QString& name)
{
    // The property is looked up before its value is read, so a device without it gives an empty
    // text, the same as one whose value is empty.
    return node.FindProperty(name) != nullptr ? VarToStr(node.GetValue(name)) : QString();
}

// The value toward zero; NaN and values beyond the 32-bit codes, which no
// event has, are held at the nearest code.
qint32 wholeCode(double value)
{
    // NaN needs its own exit, because clamp would let it through and converting it to an integer
    // is undefined.
    if (std::isnan(value))
        return 0;
    // Clamping happens while the value is still a double, since converting an out-of-range double
    // is undefined too. So -2.7 gives -2 and 3e9 gives 2147483647.
    return qint32(std::clamp(std::trunc(value), double(std::numeric_limits<qint32>::min()),
                             double(std::numeric_limits<qint32>::max())));
}

// A failure without an exception is shown as the error box shows one.
void showFailure(QWidget* owner, const QString& context)
{
    // The exception object is only built to carry the text and is never thrown.
    EVX730Excetion failure(context);
    ShowV730Error(owner, failure);
}

} // namespace

TControllerServiceCommands::TControllerServiceCommands(QWidget* owner, TCloseChannel closeChannel)
    : m_owner(owner), m_closeChannel(std::move(closeChannel))
{
}

void TControllerServiceCommands::Bind(TMainMenuModel& model)
{
    // The handlers capture this object, so it must live as long as the model can call them.
    model.Bind(QStringLiteral("mnuBreakTunnel"), [this] { BreakTunnel(); });
    model.Bind(QStringLiteral("mnuRestartSoft"), [this] { RestartController(); });
    model.Bind(QStringLiteral("mnuPowerOff"), [this] { PowerOffController(); });
    model.Bind(QStringLiteral("mnuExchangeStatistic"), [this] { ShowExchangeStatistics(); });
}

QString TControllerServiceCommands::caption() const
{
    return m_owner != nullptr ? m_owner->windowTitle() : ApplicationTitle();
}

// Takes the command as a member pointer so that restart and power-off share one failure path. A
// missing configuration counts the same as a command that returned false; a thrown exception is
// shown together with the context.
void TControllerServiceCommands::sendCommand(bool (TV730Config::*command)(), const QString& context)
{
    try {
        if (CurrentConfig == nullptr || !(CurrentConfig->*command)()) {
            showFailure(m_owner, context);
            return;
        }
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e, context);
        return;
    }
    // Reached only on success, and outside the try block, so an exception from closing the channel
    // is not reported as a failed send. The callback may be empty.
    if (m_closeChannel)
        m_closeChannel();
}

void TControllerServiceCommands::RestartController()
{
    if (MessageBoxText(m_owner, QStringLiteral("Предупреждение!!!"),
                       QStringLiteral("Вы действительно хотите произвести горячий перезапуск контроллера?"),
                       MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;
    sendCommand(&TV730Config::RestartController,
                QStringLiteral("Не удалось передать команду на горячий перезапуск."));
}

bool TControllerServiceCommands::IsPowerOffWord(const QString& answer)
{
    // An exact comparison after trimming, so an empty answer or one with another letter case is
    // refused.
    return trimmedOfControls(answer) == kPowerOffWord;
}

// Three gates come before the command: a confirmation, a text input and the check of the typed
// word. Cancelling either of the first two ends quietly, while a wrong word gives an error box.
void TControllerServiceCommands::PowerOffController()
{
    if (MessageBoxText(m_owner, caption(),
                       QStringLiteral("Вы действительно хотите выключить контроллер?\r\n\r\n"
                                      "ВНИМАНИЕ: Связь с контроллером будет потеряна!\r\n"
                                      "Связь может быть восстановлена только после аппаратного перезапуска "
                                      "контроллера!"),
                       MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2)
        != IDOK)
        return;
    QString answer;
    if (!InputTextQuery(caption(), QStringLiteral("Введите команду выключения контроллера:"), answer))
        return;
    if (!IsPowerOffWord(answer)) {
        MessageBoxText(m_owner, ApplicationTitle(),
                       QStringLiteral("Указана неверная команда на выключение контроллера"), MB_OK | MB_ICONERROR);
        return;
    }
    sendCommand(&TV730Config::PowerOffController,
                QStringLiteral("Не удалось передать команду на выключение контроллера."));
}

void TControllerServiceCommands::BreakTunnel()
{
    // Nothing here catches this exception: unlike the other commands, it goes on to the caller.
    if (MainFormProtocol == nullptr)
        throw EVX730Excetion(QStringLiteral("Данная функция не поддерживается протоколом"));
    TV730IniFile request;
    request.WriteString(QStringLiteral("r"), QStringLiteral("type"), QStringLiteral("free"));
    // The facade shows the controller's answer itself.
    MainFormProtocol->Tunnel(request);
}

void TControllerServiceCommands::ShowExchangeStatistics()
{
    try {
        // Thrown inside the try block on purpose of the flow: a missing configuration ends in the
        // same error box as a failed load.
        if (CurrentConfig == nullptr)
            throw EVX730Excetion(QStringLiteral("Данная функция не поддерживается протоколом"));
        TWQDataList values;
        values.Load(*CurrentConfig, false, TDateTime());
        const QString text = ExchangeStatisticsText(*CurrentConfig, values);
        MessageBoxText(m_owner, caption(), text, MB_OK | MB_ICONINFORMATION);
    } catch (std::exception& e) {
        ShowV730Error(m_owner, e, QStringLiteral("Не удалось прочитать статистику обмена с устройствами!"));
    }
}

// Puts each device other than "self" into exactly one of three groups: OK, no information, or an
// event code. With 5 devices, 2 OK and 1 without information, the code rows add up to 2. The
// missing serial numbers are counted apart from this and overlap the groups.
QString TControllerServiceCommands::ExchangeStatisticsText(TV730Config& config, TWQDataList& values)
{
    QString header;
    int devices = 0;
    int ok = 0;
    int withoutInformation = 0;
    int withoutSerial = 0;
    // Keyed by the text of the event code (or the value), in text order.
    std::map<QString, int> byKey;
    TV730TypedDynList* list = config.GetDevices();
    TV730TagList* tags = config.GetTagList();
    // A missing device list counts as empty; the text then still has the total and the serial
    // number row, both zero.
    const int count = list != nullptr ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        TV730TypedDynListNode* device = list->GetItem(i);
        if (device == nullptr)
            continue;
        // The controller's own node supplies the heading and is left out of every count. Without
        // such a node the text starts at the total.
        if (device->Id() == kSelf) {
            header = device->Description() + QStringLiteral(" (з.н. ") + propertyText(*device, kSerialNumber)
                     + QStringLiteral("):\r\n\r\n");
            continue;
        }
        ++devices;
        // Counted before the value lookup, because the continue statements below would otherwise
        // skip devices that are OK or have no information.
        if (propertyText(*device, kSerialNumber).isEmpty())
            ++withoutSerial;
        // The tag name is built from the device id: "7" gives "dev$7\EV". A missing tag list, tag
        // or value all end up as no information.
        const TV730Tag* tag =
            tags != nullptr ? tags->FindTag(QStringLiteral("dev$") + device->Id() + QStringLiteral("\\EV")) : nullptr;
        int position = -1;
        const TWQDataItem* item = tag != nullptr ? values.FindItem(tag->Number(), position, kAnyStamp) : nullptr;
        if (item == nullptr) {
            ++withoutInformation;
            continue;
        }
        // Both must be zero for OK; a zero value with a code set is still an event.
        if (item->Value == 0 && item->Code == 0) {
            ++ok;
            continue;
        }
        // The code wins, and the value stands in only when the code is 0: value 12.9 with code 0
        // is counted under "12". Text keys sort as text, so "10" comes before "9".
        ++byKey[QString::number(item->Code != 0 ? item->Code : wholeCode(item->Value))];
    }

    QString text = header + QStringLiteral("Всего устройств: ") + QString::number(devices);
    if (ok > 0)
        text += QStringLiteral("\r\n ") + QString::number(ok) + QStringLiteral(" - ОК");
    for (const auto& [key, keyCount] : byKey) {
        int state = 0;
        QString description;
        // The number is recovered from the key to get its description; the state that comes back
        // with it is not used in the text.
        FormatEventCode(key.toInt(), state, description);
        text += QStringLiteral("\r\n ") + QString::number(keyCount) + QStringLiteral(" - ") + description;
    }
    if (withoutInformation > 0)
        text += QStringLiteral("\r\n ") + QString::number(withoutInformation) + QStringLiteral(" - Нет информации");
    // Shown even when it is zero, unlike the rows for OK and no information.
    text += QStringLiteral("\r\n ") + QString::number(withoutSerial) + QStringLiteral(" - Не задан серийный номер");
    return text;
}
