#include "TimePlanEditor.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "OtherUtils.h"
#include "V730Exception.h"
#include "V730MemIni.h"

#include <QTime>

#include <algorithm>

namespace {

const QString kTypeSection = QStringLiteral("@");
const QString kTypeKey = QStringLiteral("@Type");
const QString kDescriptionKey = QStringLiteral("@Description");
const QString kDescriptionSection = QStringLiteral("/description");
const QString kGuideSection = QStringLiteral("/guide");
const QString kGuidePrefixKey = QStringLiteral("guideprefix");

QString clockText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// "hh:mm:ss" (or "h:mm:ss") of a valid time of day; nullopt for any other
// text, the empty text aside.
std::optional<QString> normalisedTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    for (const char* format : {"H:mm:ss", "HH:mm:ss", "H:mm", "HH:mm"}) {
        const QTime time = QTime::fromString(trimmed, QLatin1String(format));
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm:ss"));
    }
    return std::nullopt;
}

QString sixDigits(const QString& time)
{
    return time.isEmpty() ? QStringLiteral("000000") : QString(time).remove(u':');
}

// The part of a line after its first "=".
QString valueOf(const QString& line)
{
    return line.mid(line.indexOf(u'=') + 1);
}

} // namespace

TTimePlanEditor::TTimePlanEditor() : m_plan(QString()) {}

// ---- Loading -----------------------------------------------------------------

void TTimePlanEditor::LoadPlanText(const QStringList& lines)
{
    LoadMemIniFromText(lines.join(QStringLiteral("\r\n")), &m_plan, false);
}

QStringList TTimePlanEditor::PlanLines() const
{
    return TextToLines(MemIniToText(&m_plan));
}

QString TTimePlanEditor::SanitiseFileName(const QString& text)
{
    QString name = TransliterateToLatin(text);
    for (QChar& c : name) {
        if (c.unicode() <= 32 || QStringLiteral("*/<>?\\|").contains(c))
            c = u'-';
    }
    return name;
}

void TTimePlanEditor::SetFileName(const QString& fileName)
{
    m_fileName = SanitiseFileName(fileName);
    stateChanged();
}

void TTimePlanEditor::ClearPlanTypes()
{
    m_types.Clear();
}

void TTimePlanEditor::AddPlanType(const QString& value, const QString& description)
{
    bool ok = false;
    const int type = value.toInt(&ok);
    if (ok && type >= 1 && type <= 3)
        m_types.Add(type, value, description);
}

QString TTimePlanEditor::PlanTypeText() const
{
    return m_plan.ReadString(kTypeSection, kTypeKey, QStringLiteral("1"));
}

QString TTimePlanEditor::PlanDescription() const
{
    return m_plan.ReadString(kTypeSection, kDescriptionKey, QString());
}

void TTimePlanEditor::Show()
{
    m_checkCount = -1;
    m_keptRow = -1;
    m_keptColumn = 0;
    m_remembered.clear();
    m_undo.clear();
    m_page = TPage::General;
    applyType();
    if (m_editable) {
        const QString type = QString::number(ReadPlanType(m_plan));
        m_typeDescription = m_types.Values.contains(type) ? m_types.DescriptionOf(type)
                                                          : m_types.Descriptions.value(0);
        m_progress = 0;
        m_findings.clear();
        if (m_events.FindingsChanged)
            m_events.FindingsChanged();
        if (m_events.ProgressChanged)
            m_events.ProgressChanged(m_progress, m_progressMax);
        m_name = PlanDescription();
        m_descriptionLines.clear();
        for (const QString& line : m_plan.ReadSectionValues(kDescriptionSection))
            m_descriptionLines.append(valueOf(line));
        m_caption = m_name;
        m_valueKind = m_plan.ReadString(QString(), kGuidePrefixKey, QString());
        m_guideLines = m_plan.ReadSectionValues(kGuideSection);
        setPage(TPage::General, QStringLiteral("Настройки"));
        m_okEnabled = false;
    }
    stateChanged();
}

void TTimePlanEditor::applyType()
{
    const int type = ReadPlanType(m_plan);
    m_editable = type >= 1 && type <= 3;
    m_monthGroup = type == 1 || type == 3;
    m_dayGroup = type == 1;
    if (!m_editable) {
        m_infoLine = QStringLiteral("Редактирование не возможно!");
        m_page = TPage::Unknown;
        m_okEnabled = false;
    }
}

// ---- General pages -----------------------------------------------------------

void TTimePlanEditor::markChanged()
{
    m_checkCount = -1;
    m_okEnabled = true;
}

void TTimePlanEditor::EditName(const QString& name)
{
    m_name = name;
    EditFileName(m_fileName);
}

void TTimePlanEditor::EditFileName(const QString& fileName)
{
    m_caption = m_name;
    m_fileName = SanitiseFileName(fileName.isEmpty() ? m_name : fileName);
    markChanged();
    stateChanged();
}

void TTimePlanEditor::ChooseType(const QString& value)
{
    if (value == QString::number(ReadPlanType(m_plan)) || !m_types.Values.contains(value))
        return;
    m_typeDescription = m_types.DescriptionOf(value);
    markChanged();
    m_plan.WriteString(kTypeSection, kTypeKey, value);
    applyType();
    stateChanged();
}

void TTimePlanEditor::EditDescription(const QStringList& lines)
{
    m_descriptionLines = lines;
    markChanged();
    stateChanged();
}

void TTimePlanEditor::EditValueKind(const QString& valueKind)
{
    m_valueKind = valueKind;
    markChanged();
    stateChanged();
    if (m_events.BeforeResultReset)
        m_events.BeforeResultReset();
    if (m_events.AfterResultReset)
        m_events.AfterResultReset();
}

void TTimePlanEditor::EditGuide(const QStringList& lines)
{
    m_guideLines = lines;
    markChanged();
    stateChanged();
}

// ---- Navigation --------------------------------------------------------------

void TTimePlanEditor::setPage(TPage page, const QString& info)
{
    m_page = page;
    m_infoLine = u' ' + info;
}

void TTimePlanEditor::ShowSettings()
{
    setPage(TPage::General, QStringLiteral("Настройки"));
    stateChanged();
}

void TTimePlanEditor::ShowDictionary()
{
    setPage(TPage::Dictionary, QStringLiteral("Справочник"));
    stateChanged();
}

void TTimePlanEditor::ShowCheckPage()
{
    setPage(TPage::Check, QStringLiteral("Проверка"));
    if (m_progress == 0)
        RunCheck();
    stateChanged();
}

QDate TTimePlanEditor::Feb29(int year)
{
    return QDate::isLeapYear(year) ? QDate(year, 2, 29) : QDate(year, 2, 28);
}

void TTimePlanEditor::ShowDayPlan(int month, int day)
{
    m_month = month;
    m_day = day;
    setPage(TPage::Intervals, DayPlanName(month, day));
    loadRows();
    computeResult();
    m_undo.clear();
    if (m_keptRow >= int(m_rows.size()))
        m_keptRow = int(m_rows.size()) - 1;
    stateChanged();
}

void TTimePlanEditor::loadRows()
{
    if (m_events.BeforeIntervalsReset)
        m_events.BeforeIntervalsReset();
    m_rows.clear();
    for (const QString& line : DayPlanLines(m_plan, m_month, m_day)) {
        const TPlanIntervalTexts texts = SplitPlanInterval(line);
        m_rows.push_back({clockText(ReadPlanTime(texts.Start)), clockText(ReadPlanTime(texts.End)), texts.Value});
    }
    if (m_events.AfterIntervalsReset)
        m_events.AfterIntervalsReset();
}

// ---- Intervals ---------------------------------------------------------------

void TTimePlanEditor::writeBack()
{
    const QString section = DayPlanSection(m_month, m_day);
    if (!m_plan.ReadString(section, QStringLiteral("1"), QString()).isEmpty()) {
        m_undo.clear();
        for (const QString& line : DayPlanLines(m_plan, m_month, m_day))
            m_undo.append(line);
    }
    while (m_plan.SectionExists(section))
        m_plan.EraseSection(section);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const TIntervalRow& row = m_rows[i];
        m_plan.WriteString(section, QString::number(i + 1),
                           u'.' + sixDigits(row.Start) + u'.' + sixDigits(row.End) + u'.' + row.Value);
    }
    markChanged();
    computeResult();
    stateChanged();
}

bool TTimePlanEditor::SetIntervalCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    TIntervalRow& r = m_rows[size_t(row)];
    switch (column) {
    case StartColumn:
    case EndColumn: {
        const std::optional<QString> time = normalisedTime(text);
        if (!time)
            return false;
        (column == StartColumn ? r.Start : r.End) = *time;
        break;
    }
    case ValueColumn:
        r.Value = text.trimmed();
        break;
    default:
        return false;
    }
    if (m_events.IntervalChanged)
        m_events.IntervalChanged(row, column);
    writeBack();
    return true;
}

int TTimePlanEditor::AddInterval(int focusedRow)
{
    const bool focused = focusedRow >= 0 && focusedRow < int(m_rows.size());
    TIntervalRow row;
    if (focused) {
        row.Start = m_rows[size_t(focusedRow)].End;
        row.Value = m_rows[size_t(focusedRow)].Value;
    }
    const int at = focused ? focusedRow + 1 : int(m_rows.size());
    if (m_events.BeforeIntervalsReset)
        m_events.BeforeIntervalsReset();
    m_rows.insert(m_rows.begin() + at, row);
    if (m_events.AfterIntervalsReset)
        m_events.AfterIntervalsReset();
    KeepFocus(at, EndColumn);
    return at;
}

void TTimePlanEditor::DeleteInterval(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (m_events.BeforeIntervalsReset)
        m_events.BeforeIntervalsReset();
    m_rows.erase(m_rows.begin() + row);
    if (m_events.AfterIntervalsReset)
        m_events.AfterIntervalsReset();
    writeBack();
}

void TTimePlanEditor::ClearIntervals()
{
    if (m_events.BeforeIntervalsReset)
        m_events.BeforeIntervalsReset();
    m_rows.clear();
    if (m_events.AfterIntervalsReset)
        m_events.AfterIntervalsReset();
    writeBack();
    m_keptRow = -1;
    m_keptColumn = 0;
}

void TTimePlanEditor::RememberIntervals()
{
    m_remembered.clear();
    for (const TIntervalRow& row : m_rows)
        m_remembered.push_back({TimeText(row.Start), TimeText(row.End), row.Value});
}

void TTimePlanEditor::PasteIntervals()
{
    std::vector<TIntervalRow> added;
    for (const TIntervalRow& remembered : m_remembered) {
        const bool clash = std::any_of(m_rows.begin(), m_rows.end(), [&remembered](const TIntervalRow& row) {
            return TimeText(row.Start) == remembered.Start || TimeText(row.End) == remembered.End;
        });
        if (!clash)
            added.push_back(remembered);
    }
    if (added.empty())
        return;
    if (m_events.BeforeIntervalsReset)
        m_events.BeforeIntervalsReset();
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    if (m_events.AfterIntervalsReset)
        m_events.AfterIntervalsReset();
    writeBack();
}

void TTimePlanEditor::Undo()
{
    if (m_undo.isEmpty())
        return;
    const QString section = DayPlanSection(m_month, m_day);
    while (m_plan.SectionExists(section))
        m_plan.EraseSection(section);
    for (qsizetype i = 0; i < m_undo.size(); ++i)
        m_plan.WriteString(section, QString::number(i + 1), m_undo[i]);
    // The checked plan is no longer the one in the text.
    markChanged();
    ShowDayPlan(m_month, m_day);
}

void TTimePlanEditor::SortIntervals(int column, bool descending)
{
    const auto key = [column](const TIntervalRow& row) {
        return column == StartColumn ? TimeText(row.Start) : column == EndColumn ? TimeText(row.End) : row.Value;
    };
    const auto less = [&](const TIntervalRow& a, const TIntervalRow& b) {
        if (column == ValueColumn) {
            bool okA = false;
            bool okB = false;
            const qint64 x = a.Value.toLongLong(&okA);
            const qint64 y = b.Value.toLongLong(&okB);
            if (okA && okB)
                return descending ? y < x : x < y;
        }
        return descending ? key(b) < key(a) : key(a) < key(b);
    };
    if (m_events.BeforeIntervalsReset)
        m_events.BeforeIntervalsReset();
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
    if (m_events.AfterIntervalsReset)
        m_events.AfterIntervalsReset();
}

void TTimePlanEditor::KeepFocus(int row, int column)
{
    m_keptRow = row;
    m_keptColumn = column;
}

// ---- Result ------------------------------------------------------------------

QString TTimePlanEditor::guideText(qint32 value) const
{
    const QString number = QString::number(value);
    for (const QString& line : m_guideLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed() == number) {
            const QString explanation = line.mid(eq + 1).trimmed();
            return explanation.isEmpty() ? number : number + QStringLiteral(", ") + explanation;
        }
    }
    return number;
}

void TTimePlanEditor::computeResult()
{
    if (m_events.BeforeResultReset)
        m_events.BeforeResultReset();
    m_result.clear();
    m_composed.Compose(m_plan, m_month, m_day);
    int start = 0;
    for (int second = 1; second <= kSecondsPerDay; ++second) {
        const TComposedSecond& first = m_composed.At(start);
        if (second < kSecondsPerDay) {
            const TComposedSecond& s = m_composed.At(second);
            if (s.Value == first.Value && s.Month == first.Month && s.Day == first.Day && s.Covered == first.Covered)
                continue;
        }
        TResultRow row;
        row.Start = clockText(start);
        row.End = clockText(second % kSecondsPerDay);
        row.Value = guideText(first.Value);
        row.Source = first.Covered ? DayPlanName(first.Month, first.Day) : DayPlanName(-1, 0);
        row.Red = row.Source.contains(QStringLiteral("не на"));
        m_result.push_back(row);
        start = second;
    }
    if (m_events.AfterResultReset)
        m_events.AfterResultReset();
}

QString TTimePlanEditor::ValueCaption() const
{
    return m_valueKind.isEmpty() ? QStringLiteral("Значение") : m_valueKind;
}

// ---- Check -------------------------------------------------------------------

void TTimePlanEditor::RunCheck()
{
    m_progressMax = PlanCheckSteps(ReadPlanType(m_plan));
    m_progress = 0;
    if (m_events.ProgressChanged)
        m_events.ProgressChanged(m_progress, m_progressMax);
    const TPlanCheckResult result = CheckTimePlanCalendar(m_plan, [this](int step) {
        m_progress = step;
        if (m_events.ProgressChanged)
            m_events.ProgressChanged(m_progress, m_progressMax);
    });
    m_findings = result.Findings;
    m_checkCount = result.Problems;
    m_month = 0;
    m_day = 0;
    m_composed.Clear();
    if (m_events.FindingsChanged)
        m_events.FindingsChanged();
}

std::optional<QDate> TTimePlanEditor::OpenFinding(int index, int calendarYear)
{
    if (index < 0 || index >= m_findings.size() || m_findings[index].Day < 0)
        return std::nullopt;
    const int month = m_findings[index].Day / 100;
    const int day = m_findings[index].Day % 100;
    ShowDayPlan(month, day);
    if (month == 2 && day == 29)
        return Feb29(calendarYear);
    const QDate date(calendarYear, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// ---- Closing -----------------------------------------------------------------

int TTimePlanEditor::box(const QString& text, int flags) const
{
    return MessageBoxText(m_owner, m_caption, text, flags);
}

void TTimePlanEditor::stateChanged() const
{
    if (m_events.StateChanged)
        m_events.StateChanged();
}

bool TTimePlanEditor::MayClose(bool ok)
{
    m_focusField = TField::None;
    if (!ok)
        return !m_okEnabled || box(QStringLiteral("Закрыть редактор без сохранения изменений?\r\n\r\nУверены?"),
                                   MB_YESNO | MB_ICONWARNING) == IDYES;
    m_fileName = SanitiseFileName(m_fileName);
    stateChanged();
    const auto refuse = [this](TField field, const QString& text) {
        m_focusField = field;
        ShowSettings();
        box(text, MB_OK | MB_ICONERROR);
        return false;
    };
    if (m_name.isEmpty())
        return refuse(TField::Name, QStringLiteral("Ошибка! Необходимо заполнить название расписания!"));
    // "." and ".." would name no file of the schedule.
    if (m_fileName.isEmpty() || m_fileName == QLatin1String(".") || m_fileName == QLatin1String(".."))
        return refuse(TField::FileName, QStringLiteral("Ошибка! Необходимо заполнить имя файла (по-английски)!"));
    if (m_otherFileNames.contains(m_fileName, Qt::CaseInsensitive))
        return refuse(TField::FileName, QStringLiteral("Ошибка! Такое имя файла \"") + m_fileName +
                                            QStringLiteral("\" уже есть, придумайте другое!"));
    if (m_checkCount == -1) {
        setPage(TPage::Check, QStringLiteral("Проверка"));
        RunCheck();
        stateChanged();
        if (m_checkCount > 0 &&
            box(QStringLiteral("Расписание содержит ошибки!\r\n\r\nПрименить с ошибками?"), MB_YESNO | MB_ICONWARNING) !=
                IDYES)
            return false;
    }
    try {
        storePages();
    } catch (const EVX730Excetion& error) {
        box(error.Message(), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void TTimePlanEditor::storePages()
{
    // Checked first, so that a refused line leaves the text as it was.
    TV730IniFile plan;
    plan.SetText(m_plan.GetText());
    const qsizetype at = m_types.Descriptions.indexOf(m_typeDescription);
    if (at >= 0)
        plan.WriteString(kTypeSection, kTypeKey, m_types.Values[at]);
    plan.WriteString(kTypeSection, kDescriptionKey, m_name);
    while (plan.SectionExists(kDescriptionSection))
        plan.EraseSection(kDescriptionSection);
    for (qsizetype i = 0; i < m_descriptionLines.size(); ++i)
        plan.WriteString(kDescriptionSection, QString::number(i + 1), m_descriptionLines[i]);
    plan.WriteString(QString(), kGuidePrefixKey, m_valueKind);
    while (plan.SectionExists(kGuideSection))
        plan.EraseSection(kGuideSection);
    for (const QString& line : m_guideLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && eq < line.size() - 1)
            plan.WriteString(kGuideSection, line.left(eq), line.mid(eq + 1));
    }
    m_plan.SetText(plan.GetText());
}
