#pragma once

#include "DateUtils.h"

#include <QString>
#include <QXmlStreamAttributes>

#include <optional>
#include <vector>

class TV730Config;

// What the window "Диагностика GSM/GPRS" shows, without its widgets: the
// parameters of the controller's GSM modem and GPRS connection, from the
// modem report "/tmp/mdm_0.xml" when it holds the modem element, else from
// the current values of the matching signals of the configuration.
class TGPRSState
{
public:
    static const QString kReportFile;
    static const QString kNotSupported;
    static const QString kNoCurrentValue;

    struct TRow
    {
        // As the parameter table names it; DisplayName shows it.
        QString Name;
        QString Time;
        QString Value;
        int State = 0;
    };

    explicit TGPRSState(TV730Config& config);

    // Rebuilds the rows (and reads the header texts). Report failures are
    // never shown: they switch to the current values, whose failures pass on.
    void Refresh();

    const std::vector<TRow>& Rows() const { return m_rows; }
    bool ReportUsed() const { return m_reportUsed; }
    const QString& ControllerName() const { return m_controllerName; }
    const QString& SelfDescription() const { return m_selfDescription; }
    TDateTime UpdateTime() const { return m_updateTime; }

    // Every "_" as a blank.
    static QString DisplayName(const QString& name);
    // One line per row with a name: name, time and value, tab separated,
    // each line ended by CR LF.
    QString CopyAllText() const;
    // "Диагностика" and, when it makes a safe file name, a blank and the
    // serial number of "self".
    QString ExportFileName();

    // The modem element's attributes of a report text: a leading XML
    // declaration taken off, the text wrapped in one root element, parsed
    // without DTD; none when it does not parse, the root has no child or no
    // child has "N" = "mdm$0/EV".
    static std::optional<QXmlStreamAttributes> ModemElement(const QString& reportText);
    // The rows of a modem element, as the report case makes them.
    static std::vector<TRow> ReportRows(const QXmlStreamAttributes& modem);

private:
    void currentValueRows();

    TV730Config& m_config;
    std::vector<TRow> m_rows;
    bool m_reportUsed = false;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_updateTime;
};
