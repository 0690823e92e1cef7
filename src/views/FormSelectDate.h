#pragma once

#include <QDialog>

class QCalendarWidget;

// "Выбор даты": the day of a day-archive journal, today to begin with.
class TForm14 final : public QDialog
{
    Q_OBJECT

public:
    explicit TForm14(QWidget* parent = nullptr);

    QDate Date() const;

    QCalendarWidget* MonthCalendar1;
};
