#pragma once

#include "DateUtils.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class TV730Config;

// The plug-in query tool: a request text sent as it stands to a numbered
// plug-in function of the controller, its answer, and the statistics of the
// exchange; the request templates of the archive and load-control functions
// and the saved answer's file.
class TFilePluginQuery
{
public:
    enum class TArchiveTemplate
    {
        Current,
        Yesterday,
        Today,
        All,
    };
    enum class TRelayTemplate
    {
        OnBySerial,
        OffBySerial,
        OnBySignal,
        OffBySignal,
    };
    // How the last sending ended.
    enum class TOutcome
    {
        NotSent,   // no function number
        Failed,    // the call raised
        Answered,  // the call came back (its result aside)
    };
    using TErrorReporter = std::function<void(const QString& context, std::exception& error)>;

    explicit TFilePluginQuery(TV730Config& config);

    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }

    // The number before the first blank of the function's text (the whole
    // text when a blank leads or there is none), trimmed; -1 for no number.
    static int GetFunctionNumber(const QString& text);
    // The whole request of an archive template, its days from the clock.
    static QString ArchiveTemplate(TArchiveTemplate which, TDateTime now);
    static QString RelayTemplate(TRelayTemplate which);
    // The request with a lifetime line of 300 seconds added.
    static QString AppendTtl(const QString& request);
    // The statistics of one exchange: its two times and the lengths.
    static QStringList StatisticsLines(TDateTime sent, TDateTime answered, qsizetype requestLength,
                                       qsizetype answerLength);
    // "YYYY-MM-DD--hh-nn-ss--plugin<function>.txt".
    static QString SaveName(TDateTime now, int function);
    // Writes the answer's lines in Windows-1251 with CR LF, replacing the
    // file atomically; raises the system's message on a failure.
    static void SaveAnswer(const QString& path, const QString& answer);

    // Sends the request to the function the text names and takes the
    // answer; false (after the statistics tell why, and a failed call's
    // report) when nothing came back.
    bool SendRequest(const QString& functionText, const QString& request);
    TOutcome Outcome() const { return m_outcome; }
    const QString& Answer() const { return m_answer; }
    const QStringList& Statistics() const { return m_statistics; }
    // While a request runs.
    bool Busy() const { return m_busy; }

private:
    TV730Config& m_config;
    TErrorReporter m_errorReporter;
    QString m_answer;
    QStringList m_statistics;
    TOutcome m_outcome = TOutcome::NotSent;
    bool m_busy = false;
};
