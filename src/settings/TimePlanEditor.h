#pragma once

#include "ColumnFillers.h"
#include "TimePlanText.h"
#include "V730IniFile.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The schedule editor's state and commands: one time plan text held in an
// in-memory INI (PlanText), the day plan on view as rows of intervals, the
// composed day of that plan as runs of equal seconds, and the calendar
// check. The dialog only shows what this class holds and forwards the
// user's actions; boxes go through the dialog service over the owner.
class TTimePlanEditor
{
public:
    enum class TPage
    {
        General,
        Dictionary,
        Intervals,
        Check,
        Unknown,
    };
    enum TIntervalColumn
    {
        StartColumn,
        EndColumn,
        ValueColumn,
    };
    // What a refused confirmation wants focused.
    enum class TField
    {
        None,
        Name,
        FileName,
    };
    // Times as "hh:mm:ss"; an empty time is drawn as 00:00:00 and written as
    // six zeros (as an end: the end of the day).
    struct TIntervalRow
    {
        QString Start;
        QString End;
        QString Value;
    };
    struct TResultRow
    {
        QString Start;
        QString End;
        QString Value;
        QString Source;
        bool Red = false;
    };
    // Tells the views what changed; each is optional.
    struct TEvents
    {
        std::function<void()> BeforeIntervalsReset;
        std::function<void()> AfterIntervalsReset;
        std::function<void(int row, int column)> IntervalChanged;
        std::function<void()> BeforeResultReset;
        std::function<void()> AfterResultReset;
        // Page, information line, groups, buttons, caption, general fields.
        std::function<void()> StateChanged;
        std::function<void()> FindingsChanged;
        std::function<void(int value, int maximum)> ProgressChanged;
    };

    TTimePlanEditor();

    void SetOwner(QWidget* owner) { m_owner = owner; }
    TEvents& Events() { return m_events; }

    // Loading, in the schedule list's order: the text (with "@Type" and
    // "@Description" written over it), the file name, the other schedules'
    // file names, the types, then Show.
    void LoadPlanText(const QStringList& lines);
    TV730IniFile& PlanText() { return m_plan; }
    const TV730IniFile& PlanText() const { return m_plan; }
    QStringList PlanLines() const;
    void SetFileName(const QString& fileName);
    QString GetFileName() const { return m_fileName; }
    QStringList& OtherFileNames() { return m_otherFileNames; }
    void ClearPlanTypes();
    // Only the types 1, 2 and 3 are taken.
    void AddPlanType(const QString& value, const QString& description);
    const TImageColumnItems& PlanTypes() const { return m_types; }
    void Show();
    // After a confirmation: "@Type" (default "1") and "@Description".
    QString PlanTypeText() const;
    QString PlanDescription() const;

    // Letters transliterated, blanks, control characters and * / < > ? \ |
    // made "-".
    static QString SanitiseFileName(const QString& text);

    // State on view.
    bool Editable() const { return m_editable; }
    bool LeftPaneVisible() const { return m_editable; }
    bool MonthGroupVisible() const { return m_monthGroup; }
    bool DayGroupVisible() const { return m_dayGroup; }
    TPage Page() const { return m_page; }
    const QString& InfoLine() const { return m_infoLine; }
    const QString& Caption() const { return m_caption; }
    bool OkEnabled() const { return m_okEnabled; }
    bool UndoEnabled() const { return !m_undo.isEmpty(); }
    int CurrentMonth() const { return m_month; }
    int CurrentDay() const { return m_day; }
    // -1 while the plan has changed since the last check.
    int CheckCount() const { return m_checkCount; }
    TField FocusField() const { return m_focusField; }

    // The general and dictionary pages.
    const QString& Name() const { return m_name; }
    const QString& TypeDescription() const { return m_typeDescription; }
    const QStringList& DescriptionLines() const { return m_descriptionLines; }
    const QString& ValueKind() const { return m_valueKind; }
    const QStringList& GuideLines() const { return m_guideLines; }
    void EditName(const QString& name);
    void EditFileName(const QString& fileName);
    // The type of the value from the drop-down; the same type changes nothing.
    void ChooseType(const QString& value);
    void EditDescription(const QStringList& lines);
    void EditValueKind(const QString& valueKind);
    void EditGuide(const QStringList& lines);

    // Navigation.
    void ShowSettings();
    void ShowDictionary();
    // Runs the check when it has not run since loading.
    void ShowCheckPage();
    void ShowDayPlan(int month, int day);
    // 29 February of the year, or 28 February in a year without it.
    static QDate Feb29(int year);

    // The interval list and its commands.
    const std::vector<TIntervalRow>& Intervals() const { return m_rows; }
    // An in-place edit; a time that does not read is refused.
    bool SetIntervalCell(int row, int column, const QString& text);
    // The new row after the focused one (or at the end): it starts where
    // the focused row ends, takes its value and gets no end.
    int AddInterval(int focusedRow);
    void DeleteInterval(int row);
    void ClearIntervals();
    void RememberIntervals();
    void PasteIntervals();
    void Undo();
    void SortIntervals(int column, bool descending);
    // The cell kept focused across day plans.
    int KeptRow() const { return m_keptRow; }
    int KeptColumn() const { return m_keptColumn; }
    void KeepFocus(int row, int column);
    static QString TimeText(const QString& time) { return time.isEmpty() ? QStringLiteral("00:00:00") : time; }

    // The composed day of the plan on view.
    const std::vector<TResultRow>& Result() const { return m_result; }
    QString ValueCaption() const;

    // The calendar check.
    void RunCheck();
    const QList<TPlanFinding>& Findings() const { return m_findings; }
    int Progress() const { return m_progress; }
    int ProgressMaximum() const { return m_progressMax; }
    // Shows the day plan of a finding that names one; the date to select in
    // a calendar showing the year, when the day exists there.
    std::optional<QDate> OpenFinding(int index, int calendarYear);

    // Whether the dialog may close with OK (true) or Cancel (false); on OK
    // the pages are stored into the text.
    bool MayClose(bool ok);

private:
    void applyType();
    void markChanged();
    void setPage(TPage page, const QString& info);
    void loadRows();
    void writeBack();
    void computeResult();
    void storePages();
    int box(const QString& text, int flags) const;
    void stateChanged() const;
    QString guideText(qint32 value) const;

    QWidget* m_owner = nullptr;
    TEvents m_events;
    TV730IniFile m_plan;
    QStringList m_otherFileNames;
    TImageColumnItems m_types;
    QString m_fileName;
    QString m_name;
    QString m_typeDescription;
    QStringList m_descriptionLines;
    QString m_valueKind;
    QStringList m_guideLines;
    QString m_caption = QStringLiteral("Редактор расписания");
    QString m_infoLine;
    TPage m_page = TPage::General;
    bool m_editable = false;
    bool m_monthGroup = false;
    bool m_dayGroup = false;
    bool m_okEnabled = false;
    int m_month = 0;
    int m_day = 0;
    int m_checkCount = -1;
    TField m_focusField = TField::None;
    std::vector<TIntervalRow> m_rows;
    std::vector<TIntervalRow> m_remembered;
    QStringList m_undo;
    int m_keptRow = -1;
    int m_keptColumn = 0;
    TComposedDay m_composed;
    std::vector<TResultRow> m_result;
    QList<TPlanFinding> m_findings;
    int m_progress = 0;
    int m_progressMax = 100;
};
