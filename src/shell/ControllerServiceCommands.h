#pragma once

#include <QString>

#include <functional>

class QWidget;
class TMainMenuModel;
class TV730Config;
class TWQDataList;

// The main window's commands that act on the connected controller itself:
// hot restart, power-off behind a typed word, switching the tunnel off and
// the exchange statistics of the controller's devices. They work on
// CurrentConfig and MainFormProtocol and show their own failures.
class TControllerServiceCommands
{
public:
    // What the user types to power the controller off. It guards against a
    // slip of the hand, not against an intruder: whoever reaches the item may
    // send the command.
    static inline const QString kPowerOffWord = QStringLiteral("halvorst");

    using TCloseChannel = std::function<void()>;

    // owner: the main window, whose caption the boxes carry (none: the
    // program's name).
    TControllerServiceCommands(QWidget* owner, TCloseChannel closeChannel);

    // "Отключить туннель", "Горячий перезапуск контроллера", "Выключить
    // контроллер" and "Статистика обмена с устройствами".
    void Bind(TMainMenuModel& model);

    void RestartController();
    void PowerOffController();
    void BreakTunnel();
    void ShowExchangeStatistics();

    // The answer of the power-off input, blanks and control codes around it
    // ignored; the letters' case counts.
    static bool IsPowerOffWord(const QString& answer);
    // The statistics box's text over the configuration's devices and the
    // controller's current values.
    static QString ExchangeStatisticsText(TV730Config& config, TWQDataList& values);

private:
    QString caption() const;
    // Sent: the channel closes; not sent or failed: the context is shown.
    void sendCommand(bool (TV730Config::*command)(), const QString& context);

    QWidget* m_owner;
    TCloseChannel m_closeChannel;
};
