#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>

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

// The text a record shows after its value: the sentence of a configuration
// change (code 1004), the user of a login (codes 1021, 1028), else TXT.
QString ReportRecordText(TV730Config& config, qint32 code, const QXmlStreamAttributes& record);

// The sentence of a configuration change record: what was done to which
// object, and by whom; empty for an action it does not know.
QString ChangeLogSentence(TV730Config& config, const QXmlStreamAttributes& record);
