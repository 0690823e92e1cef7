#pragma once

#include "DateUtils.h"
#include "Global.h"

#include <QList>
#include <QString>
#include <QStringList>

class QXmlStreamAttributes;

// tags.xml, the controller's current values: one "tag" element per signal,
// written by the controller without a root element. The readers take it as
// outside input: Windows-1251 text, no DTD, no external entities.

// One "tag" element as read; an absent attribute leaves its field empty.
struct TXMLTag
{
    QString R;         // "DD.MM.YYYY hh:nn:ss,zzz"
    QString S;         // the same form
    TDateTime STime;   // S as a date-time
    QString N;         // the tag's name
    QString V;         // the value
    QString E;
    QString C;
};
using TXMLTagList = QList<TXMLTag>;

// Turns a file of bare tag elements into one document with the root "tags";
// a file that already begins with the declaration line is left alone.
void WrapTagsXmlFile(const QString& fileName);
// The bytes WrapTagsXmlFile would write for a file of these bytes; bytes that
// begin with the declaration line come back unchanged.
QByteArray WrapTagsXmlBytes(const QByteArray& bytes);
// The child elements of the root "tags" whose name contains a part, once for
// every part it contains. A missing or not well-formed file gives no tag.
TXMLTagList ReadTagsXml(const QString& fileName, const QStringList& parts);
// The same over the bytes of a file, wrapped in memory first: for files that
// others share and that must stay as fetched (the day archives).
TXMLTagList ReadTagsXmlBytes(const QByteArray& bytes, const QStringList& parts);
TXMLTag ParseTagsXmlElement(const QXmlStreamAttributes& attributes);
// A 20-character stamp (YYYYMMDDhhnnss and six digits of microseconds) as
// "DD.MM.YYYY hh:nn:ss,zzz".
QString StampToText(const QString& stamp);

// The controller's clock from its SrvTSCurrentTime tag; 0 when the file or the
// tag is missing. Raises EConvertError when the digits form no valid date.
TDateTime ReadControllerTime(const QString& fileName);
// The remaining time correction in microseconds from the mirrored tags.xml;
// found tells whether exactly one tag with a number was there (0 otherwise).
int ReadTimeCorrectionRemain(bool* found = nullptr);
// The six discrete inputs from the mirrored tags.xml; registers without a tag
// keep their values.
void ReadTSState(TV730TSState& registers);
// SrvTsDateTime.txt in the current-values mirror: the controller's command to
// set its clock to t.
void WriteSetDateTimeFile(TDateTime t);
