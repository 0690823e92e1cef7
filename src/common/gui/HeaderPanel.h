#pragma once

#include "DateUtils.h"

#include <QWidget>

class QLabel;

// The header of the controller's windows: two grey panels with white bold
// text, the controller and its own device on the left (filling), the time of
// the window's last load on the right.
class THeaderPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit THeaderPanel(QWidget* parent = nullptr);

    QLabel* pnlDevName() const { return m_devName; }
    QLabel* pnlUpdateTime() const { return m_updateTime; }

    // "<controller> - <own device>", the way every window names its
    // controller.
    void SetDevName(const QString& controllerName, const QString& selfDescription);
    void SetDevNameText(const QString& text);
    // Shown as "dd.mm.yyyy hh:nn:ss".
    void SetUpdateTime(TDateTime time);
    void ShowUpdateTimeNow() { SetUpdateTime(TDateTime::Now()); }
    void ClearUpdateTime();

    static QString UpdateTimeText(TDateTime time);

private:
    QLabel* m_devName;
    QLabel* m_updateTime;
};
