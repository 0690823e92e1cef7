/*
 * Lets the user pick one day from a calendar in a small dialog. The outcome is the usual accept or
 * reject of a dialog, and Date() gives the day marked in the calendar, which is today until the
 * user moves it.
 */
#include "FormSelectDate.h"

#include "DateUtils.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TForm14::TForm14(QWidget* parent) : QDialog(parent), MonthCalendar1(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Выбор даты"));
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setLocale(QLocale(QLocale::Russian));
    MonthCalendar1->setFirstDayOfWeek(Qt::Monday);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setSelectedDate(TDateTime::Now().Date());

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a day, by a double click or Enter, accepts the dialog just as the Ok button does.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MonthCalendar1);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so it can't be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QDate TForm14::Date() const
{
    return MonthCalendar1->selectedDate();
}
