#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamAttributes>

#include <functional>

#include <vector>

class TV730Config;

// The controller's report files (current values, day archives, journals):
// Windows-1251 text, one element per line, no declaration and no root
// element; the last line may be cut off mid-element by a file still being
// written. The element names mean nothing; each element is a record of
// attributes. The text is outside input: read without DTD, and with no
// entity beyond the predefined ones.

// The attribute sets of the records in file order, up to the first node that
// is not an element (text, comment). Raises EVX730Excetion "Ошибка при
// разборе отчета: c.<line> п.<column> <reason>" for text that is not
// well-formed once the cut last line is dropped and a root is put around it.
std::vector<QXmlStreamAttributes> ReadReportRecords(const QByteArray& bytes);

// ReadReportRecords of a report open for reading (a file), handing each
// record over as it is read, so that a large report is never held whole, as
// bytes, text or attribute sets. The error is raised after the records
// before it were handed over: a reader that must add nothing from a broken
// file keeps what it takes aside until the end. A file that cannot be read
// raises "Не удалось прочитать файл <name>.".
using TReportRecordTaker = std::function<void(const QXmlStreamAttributes& record)>;
void ForEachReportRecord(QIODevice& report, const TReportRecordTaker& take);

// The bytes of a report open for reading, for the readers of its lines.
// Raises "Не удалось прочитать файл <name>." when they cannot be read.
QByteArray ReadWholeReport(QIODevice& report);

// Whether a line of a report (its bytes, trimmed) may hold a record that a
// reader wants.
using TReportLineFilter = std::function<bool(QByteArrayView line)>;

// ReadReportRecords for a reader that wants few records of many: only the
// lines the filter lets through are parsed, so text that is not well-formed
// on the other lines goes unnoticed. The cut last line and the end of the
// records (a line of text, a comment or a declaration) are as there; a line
// let through that is not well-formed raises the same error, at its line.
std::vector<QXmlStreamAttributes> ReadReportRecordsOfLines(const QByteArray& bytes, const TReportLineFilter& mayHold);

// The text a record shows after its value: the sentence of a configuration
// change (code 1004), the user of a login (codes 1021, 1028), else TXT.
QString ReportRecordText(TV730Config& config, qint32 code, const QXmlStreamAttributes& record);

// The sentence of a configuration change record: what was done to which
// object, and by whom; empty for an action it does not know.
QString ChangeLogSentence(TV730Config& config, const QXmlStreamAttributes& record);
