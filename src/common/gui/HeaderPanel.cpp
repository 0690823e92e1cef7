/*
 * Builds a row of two labels and writes their texts. Both get the same look from one helper, and
 * the text setters only replace what the labels show, so calls may come in any order.
 */
#include "HeaderPanel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

void makeGreyPanel(QLabel& panel)
{
    panel.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A label does not fill its own background by default, so without this the grey Window colour
    // would not show.
    panel.setAutoFillBackground(true);
    QPalette colours = panel.palette();
    colours.setColor(QPalette::Window, QColor(128, 128, 128));
    colours.setColor(QPalette::WindowText, Qt::white);
    panel.setPalette(colours);
    QFont font = panel.font();
    font.setBold(true);
    panel.setFont(font);
    panel.setContentsMargins(4, 2, 4, 2);
    // A long controller name must not widen the window.
    panel.setMinimumWidth(1);
}

} // namespace

THeaderPanel::THeaderPanel(QWidget* parent)
    : QWidget(parent), m_devName(new QLabel(this)), m_updateTime(new QLabel(this))
{
    setObjectName(QStringLiteral("pnlTop"));
    m_devName->setObjectName(QStringLiteral("pnlDevName"));
    m_updateTime->setObjectName(QStringLiteral("pnlUpdateTime"));
    makeGreyPanel(*m_devName);
    makeGreyPanel(*m_updateTime);
    m_updateTime->setAlignment(Qt::AlignCenter);
    // Room for "dd.mm.yyyy hh:nn:ss" whatever the time is.
    m_updateTime->setMinimumWidth(m_updateTime->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) +
                                  16);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The stretch of 1 gives all spare width to the name; the time keeps the width it asks for.
    layout->addWidget(m_devName, 1);
    layout->addWidget(m_updateTime);
}

void THeaderPanel::SetDevName(const QString& controllerName, const QString& selfDescription)
{
    SetDevNameText(controllerName + QStringLiteral(" - ") + selfDescription);
}

void THeaderPanel::SetDevNameText(const QString& text)
{
    m_devName->setText(text);
}

QString THeaderPanel::UpdateTimeText(TDateTime time)
{
    // In Qt "MM" is the month and "mm" the minutes: 5 March 2024, 14:07:09 gives "05.03.2024
    // 14:07:09".
    return time.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

void THeaderPanel::SetUpdateTime(TDateTime time)
{
    m_updateTime->setText(UpdateTimeText(time));
}

void THeaderPanel::ClearUpdateTime()
{
    // Only the text goes; the minimum width keeps the panel's room.
    m_updateTime->clear();
}
