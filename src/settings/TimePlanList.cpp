/*
 * Keeps a working copy of the configuration's schedules as rows and stores it on request. Load
 * fills the rows without their plan texts, and EnsurePlanText brings a text into a row's cache
 * when it is first needed. Editing, renaming, deleting and importing change the rows alone; Write
 * then carries the differences into the configuration and saves it. The row's Id ties it to its
 * plan, IsNew marks a row to be stored, and m_deletions remembers removals.
 */
#include "TimePlanList.h"

#include "DialogService.h"
#include "FileUtils.h"
#include "MessageBoxes.h"
#include "TimePlanEditor.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730MemIni.h"
#include "V730TimePlanPrefix.h"
#include "V730TimePlans.h"

#include <QFileInfo>
#include <QSet>

namespace {

const QString kPlan = QStringLiteral("plan");
const QString kExtension = QStringLiteral(".timeplan");

// Every line gets a line break, the last one too: "a" and "b" become "a\r\nb\r\n". An empty list
// gives an empty text, not a lone line break.
QString planValue(const QStringList& lines)
{
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

TTimePlanList::TTimePlanList(TV730Config& config) : m_config(config) {}

TTimePlanList::~TTimePlanList() = default;

void TTimePlanList::SetOwner(QWidget* owner, const QString& caption)
{
    m_owner = owner;
    m_caption = caption;
}

TV730TimePlanList& TTimePlanList::plans() const
{
    // The cast gives null both for a missing list and for one of another type. Load turns the
    // exception into a report, while Write lets it reach the caller.
    auto* list = dynamic_cast<TV730TimePlanList*>(m_config.GetTimePlans());
    if (list == nullptr)
        throw EVX730Excetion(QStringLiteral("Список расписаний отсутствует в конфигурации"));
    return *list;
}

// Compares ids exactly, case included, and returns null when no plan has the id.
TV730CustomTimePlan* TTimePlanList::findPlan(const QString& id) const
{
    TV730TimePlanList& list = plans();
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730CustomTimePlan* plan = list.GetItem(i);
        if (plan && plan->Id() == id)
            return plan;
    }
    return nullptr;
}

int TTimePlanList::box(const QString& text, int flags) const
{
    return MessageBoxText(m_owner, m_caption, text, flags);
}

void TTimePlanList::rowChanged(int row)
{
    if (m_events.RowChanged)
        m_events.RowChanged(row);
}

bool TTimePlanList::Modified() const
{
    // IsNew also covers edited, renamed and imported rows. A deleted row leaves nothing behind to
    // carry a mark, hence the separate flag.
    return m_deletions || std::any_of(m_rows.begin(), m_rows.end(), [](const auto& row) { return row->IsNew; });
}

// ---- Loading -----------------------------------------------------------------

void TTimePlanList::clearRows()
{
    m_rows.clear();
    m_typeItems.Clear();
}

bool TTimePlanList::Load()
{
    // BeforeReset and AfterReset enclose the failing path as well, so that views get a matched
    // pair.
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    clearRows();
    bool loaded = true;
    try {
        m_controllerName = m_config.GetControllerName();
        m_selfDescription = m_config.GetSelfDescription();
        m_loadTime = TDateTime::Now();
        fillRows();
    } catch (std::exception& error) {
        // The failure may come after some rows were added; dropping them leaves the list either
        // complete or empty.
        clearRows();
        loaded = false;
        if (m_reportError)
            m_reportError(QStringLiteral("Не удалось выполнить загрузку конфигурации."), error);
    }
    m_deletions = false;
    if (m_events.AfterReset)
        m_events.AfterReset();
    return loaded;
}

void TTimePlanList::fillRows()
{
    TV730TimePlanList& list = plans();
    FillDeviceModelColumn(m_typeItems, m_config, list);
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730CustomTimePlan* plan = list.GetItem(i);
        if (plan == nullptr)
            continue;
        auto row = std::make_unique<TRow>();
        row->Description = plan->Description();
        row->Id = plan->Id();
        // A plan without a model still shows its raw model code as the type.
        row->Type = plan->GetModel() ? plan->GetModel()->Id() : plan->ModelCode();
        m_rows.push_back(std::move(row));
    }
}

bool TTimePlanList::Refresh()
{
    // The rows are rebuilt from the configuration, so changes not yet written are lost.
    m_config.Reset();
    return Load();
}

// ---- Rows --------------------------------------------------------------------

bool TTimePlanList::EnsurePlanText(int row)
{
    if (row < 0 || row >= RowCount())
        return false;
    TRow& r = *m_rows[size_t(row)];
    // A cached text may hold edits and must not be replaced by the stored one. A cache with an
    // empty list counts as present too.
    if (r.Cache)
        return true;
    TV730CustomTimePlan* plan = findPlan(r.Id);
    if (plan == nullptr)
        return false;
    try {
        plan->EnsureLoaded();
    } catch (const std::exception&) {
        box(QStringLiteral("Расписание пустое!"), MB_OK | MB_ICONERROR);
        return false;
    }
    TV730CustomProperty* property = plan->FindProperty(kPlan);
    if (property == nullptr)
        return false;
    r.Cache = TextToLines(plan->GetValue(kPlan).toString());
    return true;
}

int TTimePlanList::appendRow(std::unique_ptr<TRow> row)
{
    // The new row's index equals the old row count, so it can be announced before the row is
    // there.
    const int at = RowCount();
    if (m_events.BeforeInsert)
        m_events.BeforeInsert(at);
    m_rows.push_back(std::move(row));
    if (m_events.AfterInsert)
        m_events.AfterInsert();
    return at;
}

void TTimePlanList::removeRow(int row)
{
    if (m_events.BeforeRemove)
        m_events.BeforeRemove(row);
    // There is no range check here, so callers pass a checked row. References to the row are
    // invalid afterwards.
    m_rows.erase(m_rows.begin() + row);
    if (m_events.AfterRemove)
        m_events.AfterRemove();
}

int TTimePlanList::Edit(int row)
{
    if (row < 0 || row >= RowCount())
        return -1;
    // A text that cannot be loaded is replaced by an empty one, so the editor still opens and the
    // cache read below is present.
    if (!EnsurePlanText(row))
        m_rows[size_t(row)]->Cache = QStringList();
    TRow& r = *m_rows[size_t(row)];

    TTimePlanEditor editor;
    editor.LoadPlanText(*r.Cache);
    // Rename changes only the row, so the cached text may still carry an older description. The
    // row's values therefore go over those in the text.
    editor.PlanText().WriteString(QStringLiteral("@"), QStringLiteral("@Type"), r.Type);
    editor.PlanText().WriteString(QStringLiteral("@"), QStringLiteral("@Description"), r.Description);
    editor.SetFileName(r.Id);
    for (const auto& other : m_rows) {
        if (other->Id != r.Id)
            editor.OtherFileNames().append(other->Id);
    }
    editor.ClearPlanTypes();
    for (int i = 0; i < m_typeItems.Count(); ++i)
        editor.AddPlanType(m_typeItems.Values[i], m_typeItems.Descriptions[i]);

    // Without an editor callback the result is the same as a cancel: the row keeps its values.
    if (m_runEditor && m_runEditor(editor)) {
        r.Cache = editor.PlanLines();
        r.Id = editor.GetFileName();
        r.Type = editor.PlanTypeText();
        r.Description = editor.PlanDescription();
        r.IsNew = true;
        rowChanged(row);
    }
    // A row made by Add has no Id until the editor is confirmed, so cancelling there removes it
    // again.
    if (r.Id.isEmpty()) {
        removeRow(row);
        return -1;
    }
    return row;
}

int TTimePlanList::Add()
{
    auto row = std::make_unique<TRow>();
    row->Type = QStringLiteral("1");
    row->IsNew = true;
    // The empty cache makes EnsurePlanText succeed at once instead of searching for a plan with an
    // empty id.
    row->Cache = QStringList();
    // Edit works by index, so the row must be in the list before the editor opens.
    return Edit(appendRow(std::move(row)));
}

bool TTimePlanList::Delete(int row)
{
    if (row < 0 || row >= RowCount())
        return false;
    const QString text = QStringLiteral("Расписание \"") + m_rows[size_t(row)]->Description +
                         QStringLiteral("\" будет удалено.") + QStringLiteral("\r\n\r\n") + QStringLiteral("Уверены?");
    if (box(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    removeRow(row);
    m_deletions = true;
    return true;
}

void TTimePlanList::Rename(int row, const QString& description)
{
    if (row < 0 || row >= RowCount())
        return;
    TRow& r = *m_rows[size_t(row)];
    // An unchanged description must not mark the row, or Modified would report a change that
    // nobody made.
    if (r.Description == description)
        return;
    r.Description = description;
    // The plan text need not be loaded for this: Write stores the description even when the row
    // has no cache.
    r.IsNew = true;
    rowChanged(row);
}

// ---- Writing -----------------------------------------------------------------

void TTimePlanList::Write()
{
    TV730TimePlanList& list = plans();
    // A plan whose id no row holds is deleted. If the editor changed a row's file name from "a" to
    // "b", plan "a" goes here and "b" is added further down.
    QSet<QString> ids;
    for (const auto& row : m_rows)
        ids.insert(row->Id);
    // Ids are collected first, because deleting inside the loop would shift the indexes still to
    // be visited.
    QStringList gone;
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730TypedDynListNode* node = static_cast<TV730TypedDynList&>(list).GetItem(i);
        if (node && !ids.contains(node->Id()))
            gone.append(node->Id());
    }
    for (const QString& id : std::as_const(gone))
        list.Delete(id);
    m_deletions = false;

    TV730TimePlanModelList* models = list.GetModels();
    for (const auto& row : m_rows) {
        if (!row->IsNew)
            continue;
        TV730TimePlanModel* model = models ? models->FindModel(row->Type) : nullptr;
        if (model == nullptr)
            continue;
        TV730CustomTimePlan* plan = findPlan(row->Id);
        // After a change of model the plan is looked up again by id instead of using the old
        // pointer. If it is no longer found, the next step adds a new one.
        if (plan && plan->GetModel() != model) {
            plan->SetModel(model);
            plan = findPlan(row->Id);
        }
        if (plan == nullptr)
            plan = list.Add(model);
        if (plan == nullptr)
            continue;
        plan->SetID(row->Id);
        plan->SetDescription(row->Description);
        plan->SetEnabled(true);
        // A row without a cache never had its text loaded or changed, so the stored text is left
        // alone.
        if (row->Cache) {
            // Sections are dropped from a copy, so the row's cache keeps them for further editing.
            QStringList lines = *row->Cache;
            DropUnusedPlanSections(lines);
            plan->SetValue(kPlan, planValue(lines));
        }
    }
    // A save that fails keeps the marks, so that the next write stores the
    // rows again.
    if (!m_config.SaveAll())
        throw EVX730Excetion(QStringLiteral("Конфигурация записана не полностью"));
    for (int i = 0; i < RowCount(); ++i) {
        if (m_rows[size_t(i)]->IsNew) {
            m_rows[size_t(i)]->IsNew = false;
            rowChanged(i);
        }
    }
}

// ---- Files -------------------------------------------------------------------

bool TTimePlanList::readImport(const QString& path, QStringList& lines)
{
    QString text;
    if (!LoadTextFromFile(path, text)) {
        box(QStringLiteral("Файл не прочитался с диска.\r\n\r\n\"") + path + u'"', MB_OK | MB_ICONERROR);
        return false;
    }
    lines = TextToLines(text);
    // The prefix goes before the emptiness test, so a file with nothing else in it is refused as
    // badly formed.
    StripTimePlanIdPrefix(lines);
    if (lines.isEmpty()) {
        box(QStringLiteral("Файл имеет не правильный формат.\r\n\r\n\"") + path + u'"', MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void TTimePlanList::takeImport(TRow& row, const QStringList& lines)
{
    TV730IniFile ini;
    LoadMemIniFromText(lines.join(QStringLiteral("\r\n")), &ini, false);
    bool ok = false;
    // A missing or non-numeric type falls back to 1, and a number is normalised: "02" becomes "2",
    // "abc" becomes "1".
    const int type = ini.ReadString(QStringLiteral("@"), QStringLiteral("@Type"), QString()).toInt(&ok);
    row.Type = QString::number(ok ? type : 1);
    row.Description = ini.ReadString(QStringLiteral("@"), QStringLiteral("@Description"), QString());
    row.IsNew = true;
    // The Id is left untouched, so ImportReplace changes a schedule's content but keeps its file
    // name.
    row.Cache = lines;
}

int TTimePlanList::ImportAdd(const QString& path)
{
    const QFileInfo file(path);
    // Only the last extension is cut off: "day.v2.timeplan" yields "day.v2" before the name is
    // sanitised.
    const QString id = TTimePlanEditor::SanitiseFileName(file.completeBaseName());
    // "." and ".." name directories and cannot serve as file names.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        box(QStringLiteral("Ошибка! Необходимо заполнить имя файла (по-английски)!"), MB_OK | MB_ICONERROR);
        return -1;
    }
    // Case is ignored here, unlike in findPlan, so "Day" is refused when "day" is already in the
    // list.
    const bool taken = std::any_of(m_rows.begin(), m_rows.end(), [&id](const auto& row) {
        return row->Id.compare(id, Qt::CaseInsensitive) == 0;
    });
    if (taken) {
        box(QStringLiteral("Добавление не возможно, такой файл уже существует в контроллере.\r\n\r\n\"") +
                file.fileName() + u'"',
            MB_OK | MB_ICONERROR);
        return -1;
    }
    QStringList lines;
    if (!readImport(path, lines))
        return -1;
    // The row is built only after the file has been read, so a failed import leaves the list
    // unchanged.
    auto row = std::make_unique<TRow>();
    row->Id = id;
    takeImport(*row, lines);
    return appendRow(std::move(row));
}

bool TTimePlanList::ImportReplace(int row, const QString& path)
{
    if (row < 0 || row >= RowCount())
        return false;
    QStringList lines;
    if (!readImport(path, lines))
        return false;
    takeImport(*m_rows[size_t(row)], lines);
    rowChanged(row);
    return true;
}

QString TTimePlanList::ExportFileName(int row) const
{
    return row >= 0 && row < RowCount() ? Row(row).Id + kExtension : QString();
}

void TTimePlanList::Export(int row, const QString& path)
{
    // The text is not loaded here: a row without a cache is skipped silently, so EnsurePlanText
    // has to succeed first.
    if (row < 0 || row >= RowCount() || !Row(row).Cache)
        return;
    QString target = path;
    // "a" becomes "a.timeplan", while a path already ending that way is kept.
    if (!target.endsWith(kExtension))
        target += kExtension;
    const QStringList& lines = *Row(row).Cache;
    // The cached lines are saved as they stand, with the sections that Write would drop.
    if (!SaveTextToFile(target, planValue(lines), false, false))
        throw EVX730Excetion(QStringLiteral("Не удалось сохранить файл %1!").arg(target));
}
