#pragma once

#include "DateUtils.h"
#include "SortedUtilsUnit.h"
#include "WQDataReport.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <limits>
#include <optional>

class QXmlStreamAttributes;
class TV730Config;

// One value of a controller report: a signal's value at a time, with what
// the controller wrote beside it.
struct TWQDataItem
{
    qint32 TagId = 0;
    // Microseconds since 01.01.1970 as written (no zone conversion); 0 when
    // the record has no usable time. -1 is only ever a search key.
    qint64 Stamp = 0;
    double Value = 0;
    double Value2 = std::numeric_limits<double>::quiet_NaN();
    qint32 Code = 0;
    qint32 Status = 0;
    // Whole day number of the archive the record came from; 0 for current
    // values.
    qint32 Day = 0;
    // 1-based position of the record's element in its file.
    qint32 Order = 0;
    QString Text;
};

// The stamp that matches every stamp of a signal in a look-up.
constexpr qint64 kAnyStamp = -1;

// By signal, then by stamp (kAnyStamp equals any), then, when both come from
// day archives, the latest day and the last written first.
int CompareDataItems(const TWQDataItem* a, const TWQDataItem* b);

// The values of one or more controller reports (the current values, day
// archives), sorted by signal and time.
class TWQDataList
{
public:
    TWQDataList();
    TWQDataList(const TWQDataList&) = delete;
    TWQDataList& operator=(const TWQDataList&) = delete;

    void Clear() { m_items.Clear(); }
    int Count() const { return m_items.GetCount(); }
    // In sort order.
    const TWQDataItem* GetItem(int position) const { return m_items.GetItem(position); }

    // The first item in sort order of the signal with the stamp, and its
    // position; null (position -1) when none. With kAnyStamp that is the
    // signal's earliest item; with a real stamp, of several equal ones the
    // one written last.
    const TWQDataItem* FindItem(qint32 tagId, int& position, qint64 stamp);
    // Adds one item in sort order (views that make their own values).
    void Add(const TWQDataItem& item);

    // Appends the records of one report: the day archive of the date, or the
    // current values ("/tmp/tags.xml") for date 0. Not strict, a report the
    // controller does not have gives true and adds nothing; strict, it
    // raises. Failures raise EVX730Excetion with Russian texts; the items
    // added before stay, sorted.
    bool Load(TV730Config& config, bool strict, TDateTime date);
    // Load of the current values for a reader that wants few of them: only
    // the report's lines that the filter lets through are read (see
    // ReadReportRecordsOfLines).
    bool LoadCurrentLines(TV730Config& config, bool strict, const TReportLineFilter& mayHold);

    // Reads one local report file; day is 0 for current values (whose
    // records then need R). The file missing is shown as an error box and
    // raised.
    bool ParseReport(TV730Config& config, const QString& localPath, qint32 day,
                     const TReportLineFilter& mayHold = {});

    // The signal number of a full signal name; none for a name the
    // configuration does not hold.
    using TTagResolver = std::function<std::optional<qint32>(const QString& fullName)>;
    // The text shown after the value of a record with the code.
    using TRecordTextMaker = std::function<QString(qint32 code, const QXmlStreamAttributes& record)>;
    // Appends the usable records of a report open for reading (see
    // ParseReport). With a filter, only the lines it lets through.
    void AddReport(QIODevice& report, qint32 day, const TTagResolver& resolveTag,
                   const TRecordTextMaker& makeText, const TReportLineFilter& mayHold = {});

private:
    bool loadCurrent(TV730Config& config, bool strict, const TReportLineFilter& mayHold);

    TSortedList<TWQDataItem> m_items;
};
