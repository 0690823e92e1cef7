#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The texts that the list property dialogs exchange with their properties:
// one entry a line, CR LF between lines.

// The rows of a stored list, one a line.
QStringList ListRowsOfText(const QString& text);
// The rows that are not empty, in order, one a line.
QString ListTextOfRows(const QStringList& rows);

// A date line read as day, month and year taken from the right by its "."
// separators; an invalid date for anything unreadable (there is no date 0
// to show).
QDate ReadListDate(const QString& text);
// The one form dates are shown and stored in: "dd.MM.yyyy".
QString ListDateText(const QDate& date);
// The stored text of the date cells: every cell that is not empty as a
// date line; a cell that is no date raises EVX730Excetion
// "'<text>' - недопустимая дата".
QString DateListTextOfCells(const QStringList& cells);
