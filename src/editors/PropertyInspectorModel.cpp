/*
 * Presents property lists as a two-level tree of categories and property rows, with a caption and
 * a value column. The list that finds the tree empty creates the rows; a further list removes rows
 * and choices it lacks and marks rows whose display text differs. Edits run from setData through
 * ApplyRowValue to applyValue, which sets the property in each list that has it. A needed rebuild
 * is only announced by RebuildRequested, and the receiver has to call Rebuild. The lists are held
 * by plain pointer and must stay alive until Clear or the destructor has unhooked them.
 */
#include "PropertyInspectorModel.h"

#include "Cp1251.h"
#include "DateUtils.h"
#include "OtherUtils.h"
#include "V730BlobProperties.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730ModelText.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"

#include <QColor>
#include <QFont>
#include <QScopeGuard>

#include <array>
#include <unordered_set>

namespace {

const QString kDateTimeError = QStringLiteral("Неверное значение даты или времени");
const QString kInvalidValue = QStringLiteral("Неверное значение");
const QString kChoicesUnreadable = QStringLiteral("Ошибка чтения. Обновите данные.");
// Rows of the indication mode of a telecontrol output carry a clear button
// before the editor's button.
const QString kIndicationMode = QStringLiteral("TuMode_indication");
const QString kClearButton = QStringLiteral("clear");
const QString kEditButton = QStringLiteral("edit");

const QColor kErrorBackground(255, 255, 128);
const QColor kDifferentText(128, 128, 128);

// Derives the name from the caption's Windows-1251 bytes in hex, so that a category can be looked
// up by IndexOfName although it has no property behind it.
QString CategoryName(const QString& caption)
{
    const QByteArray bytes = Encode1251(caption);
    return QLatin1Char('_') + BytesToHex(bytes.constData(), int(bytes.size()), QChar(0));
}

// The key of m_valueRows. Inserting, finding and removing must all go through it, or names that
// differ only in case would miss their row.
QString NameKey(const QString& name)
{
    return name.toCaseFolded();
}

// True for an empty string only; an invalid variant or a number does not count as empty.
bool IsEmptyText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

} // namespace

// Reads day, month, year, hour, minute and second in that order: "31.12.2024 23:59:58" gives the
// fields 31, 12, 2024, 23, 59, 58. A part that is no integer, or a date or time that does not
// exist, gives 0, which ApplyRowValue reports as an error.
double ParseDateTimeText(const QString& text)
{
    static const std::array<QChar, 6> delimiters = {QLatin1Char('.'), QLatin1Char('.'), QLatin1Char(' '),
                                                     QLatin1Char(':'), QLatin1Char(':'), QChar(0)};
    std::array<int, 6> fields{};
    // The position counts from 1, hence the pos - 1 when the last field is cut out with mid.
    int pos = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The last field runs to the end of the text.
        const QString token = delimiters[i].isNull() ? text.mid(pos - 1)
                                                     : ExtractNextToken(text, delimiters[i], pos, true);
        bool ok = false;
        fields[i] = token.toInt(&ok);
        if (!ok)
            return 0;
    }
    const auto date = TDateTime::FromDate(fields[2], fields[1], fields[0]);
    const auto time = TDateTime::FromTime(fields[3], fields[4], fields[5]);
    if (!date || !time)
        return 0;
    return date->Value() + time->Value();
}

// A category has no Parent and owns its property rows. Rows are held by unique_ptr so that their
// addresses stay the same while the vectors grow or shrink; m_valueRows and the model indexes keep
// plain pointers to them.
struct TPropertyInspectorModel::TRow
{
    TRow* Parent = nullptr;
    std::vector<std::unique_ptr<TRow>> Children;
    QString Name;
    QString Caption;
    TRowKind Kind = TRowKind::Category;
    // The text editing starts from: the raw value for drop-downs, numbers and strings, the display
    // text for checks, dates and buttons. A ticked check holds "1".
    QString Text;
    // The display text of the property in the list that made the row: the
    // further lists differ when theirs is another.
    QString FirstDisplay;
    std::vector<TChoice> Choices;
    QVariant Minimum;
    QVariant Maximum;
    QStringList Buttons;
    bool TextEditable = false;
    bool Password = false;
    bool ReadOnly = false;
    // The mark of one addRows pass: set to 0 before the pass and to 1 when the list has the
    // property. Rows still at 0 are removed.
    int Presence = 0;
    // Above 0 when the lists disagree on the value; data() then greys the row's text.
    int Difference = 0;
};

TPropertyInspectorModel::TPropertyInspectorModel(QObject* parent) : QAbstractItemModel(parent) {}

// The hooks capture this model, so they are taken off every list still held before it goes away.
TPropertyInspectorModel::~TPropertyInspectorModel()
{
    for (TV730PropertyList* list : m_lists)
        list->SetOnLayoutChange({});
}

bool TPropertyInspectorModel::Contains(const TV730PropertyList* list) const
{
    return std::find(m_lists.begin(), m_lists.end(), list) != m_lists.end();
}

// Refuses null and a list that is already shown; adding it twice would also apply each edit to it
// twice.
bool TPropertyInspectorModel::AddPropertyList(TV730PropertyList* list)
{
    if (list == nullptr || Contains(list))
        return false;
    m_lists.push_back(list);
    // The hook only raises a flag. Rebuilding here would free rows while a method of this model
    // may still be working on one of them, as the hook can run in the middle of setting a
    // property.
    list->SetOnLayoutChange([this](TV730CustomProperty&) { m_rebuildPending = true; });
    beginChange();
    // The guard closes the reset even when reading a property raises; otherwise the attached views
    // would stay locked in an open reset.
    const auto end = qScopeGuard([this] { endChange(); });
    addRows(*list);
    return true;
}

void TPropertyInspectorModel::Clear()
{
    beginChange();
    const auto end = qScopeGuard([this] { endChange(); });
    // A list left hooked would call into this model after it is gone.
    for (TV730PropertyList* list : m_lists)
        list->SetOnLayoutChange({});
    m_lists.clear();
    // The categories own the rows to which m_valueRows points, so the two containers have to be
    // emptied together.
    m_categories.clear();
    m_valueRows.clear();
}

// Calls nest, and only the outermost pair resets the model. BeginUpdate, two AddPropertyList calls
// and EndUpdate take the depth through 1, 2, 1, 2, 1, 0, so the views see one reset instead of
// two.
void TPropertyInspectorModel::BeginUpdate()
{
    if (m_updateDepth++ == 0 && !m_resetOpen) {
        beginResetModel();
        m_resetOpen = true;
    }
}

void TPropertyInspectorModel::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, which keeps the depth from going below
    // zero.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0 && m_resetOpen) {
        // Cleared before the signal goes out, so that code reacting to the reset can already get
        // dataChanged from rowChanged.
        m_resetOpen = false;
        endResetModel();
    }
}

void TPropertyInspectorModel::beginChange()
{
    BeginUpdate();
}

void TPropertyInspectorModel::endChange()
{
    EndUpdate();
}

// Frees every row and makes them anew from the lists held, in the order they were added. Row
// pointers and model indexes taken earlier are invalid afterwards.
void TPropertyInspectorModel::Rebuild()
{
    beginChange();
    const auto end = qScopeGuard([this] { endChange(); });
    m_categories.clear();
    m_valueRows.clear();
    m_rebuildPending = false;
    for (TV730PropertyList* list : m_lists)
        addRows(*list);
    // Cleared a second time because reading the properties may itself run the layout hook, which
    // would leave a request for the rebuild that has just been done.
    m_rebuildPending = false;
}

void TPropertyInspectorModel::addRows(TV730PropertyList& list)
{
    // With no categories yet this list creates the rows. Otherwise it adds none and is only
    // compared with those that exist.
    const bool build = m_categories.empty();
    for (TRow* row : std::as_const(m_valueRows))
        row->Presence = 0;

    TRow* category = nullptr;
    QString categoryCaption;
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730CustomProperty& property = *list.GetItem(i);
        if (property.Hidden())
            continue;
        TRow* row = nullptr;
        const QString display = property.GetDisplayText();
        if (build) {
            const QString caption = GetTextAfterBar(property.Group());
            // A category ends where the caption changes, so the list must keep a group's
            // properties together: groups A, A, B, A make three categories, two of them captioned
            // A.
            if (category == nullptr || caption != categoryCaption) {
                auto made = std::make_unique<TRow>();
                made->Caption = caption;
                made->Name = CategoryName(caption);
                category = made.get();
                categoryCaption = caption;
                m_categories.push_back(std::move(made));
            }
            auto made = std::make_unique<TRow>();
            row = made.get();
            row->Parent = category;
            category->Children.push_back(std::move(made));
            m_valueRows.insert(NameKey(property.Name()), row);
            buildRow(property, *row);
            row->FirstDisplay = display;
        } else {
            // A property without a row is missing from an earlier list, or was removed for one,
            // and is not shown.
            row = m_valueRows.value(NameKey(property.Name()));
            if (row == nullptr)
                continue;
            if (display != row->FirstDisplay)
                row->Difference = 1;
            // Narrows the choices only after the display texts were compared, so a changed row
            // text does not influence the difference mark.
            mergeChoices(property, *row);
        }
        row->Presence = 1;
    }
    // In the pass that creates the rows each one has just been marked present, so there is nothing
    // to remove.
    if (!build)
        removeAbsentRows();
}

// Decides how a property is shown and edited, and takes over the value, limits and buttons its
// editor needs. It expects a fresh row, as the fields a kind does not use keep their defaults.
void TPropertyInspectorModel::buildRow(TV730CustomProperty& property, TRow& row)
{
    row.Name = property.Name();
    row.Caption = property.GetDisplayCaption();
    row.Password = property.IsPassword();
    // A value list takes precedence over the value kind: an integer property with choices becomes
    // a drop-down, not a spin row.
    if (TV730ValueList* choices = property.ValueList()) {
        row.Kind = TRowKind::DropDown;
        row.Text = VarToStr(property.GetValue());
        // When reading fails halfway, the error is shown and the row keeps the choices read so
        // far, so the rest of the tree can still be built.
        try {
            const int count = choices->GetCount();
            for (int i = 0; i < count; ++i) {
                QVariant value;
                QString caption;
                choices->GetValue(i, value);
                choices->GetCaption(i, caption);
                row.Choices.push_back({VarToStr(value), caption});
            }
        } catch (std::exception& error) {
            ShowV730Error(nullptr, error, kChoicesUnreadable);
        }
    } else {
        const auto* number = dynamic_cast<const TV730FloatProperty*>(&property);
        // The mask drops the 0x80 bit, so that kinds 0x81 and 0x01 select the same case.
        switch (property.ValueKind() & 0x7F) {
        case TV730CustomProperty::kIntegerValue:
        case TV730CustomProperty::kFloatValue:
            row.Kind = (property.ValueKind() & 0x7F) == TV730CustomProperty::kIntegerValue ? TRowKind::IntegerSpin
                                                                                          : TRowKind::FloatSpin;
            // NaN stands for "no bound"; the variant then stays invalid, which tells a reader of
            // MinimumRole or MaximumRole that there is no limit.
            if (number != nullptr && !IsNanDouble(number->Minimum()))
                row.Minimum = number->Minimum();
            if (number != nullptr && !IsNanDouble(number->Maximum()))
                row.Maximum = number->Maximum();
            row.Text = VarToStr(property.GetValue());
            break;
        case TV730CustomProperty::kStringValue:
            row.Kind = TRowKind::Text;
            row.Text = VarToStr(property.GetValue());
            break;
        case TV730CustomProperty::kBooleanValue:
            row.Kind = TRowKind::Check;
            row.Text = property.GetDisplayText();
            break;
        case TV730CustomProperty::kDateTimeValue:
            row.Kind = TRowKind::DateTime;
            // A value of zero or below means that no date is set and shows as an empty cell
            // instead of a date.
            row.Text = number != nullptr && number->Value() > 0 ? property.GetDisplayText() : QString();
            break;
        case TV730CustomProperty::kBlobValue: {
            row.Kind = TRowKind::Button;
            const auto* blob = dynamic_cast<const TV730BlobProperty*>(&property);
            row.TextEditable = blob != nullptr && blob->TextEditable();
            // This locks only the typed text; flags() keeps the row editable so that its buttons
            // can still be reached.
            row.ReadOnly = !row.TextEditable;
            row.Buttons = property.Name().contains(kIndicationMode) ? QStringList{kClearButton, kEditButton}
                                                                     : QStringList{kEditButton};
            row.Text = property.GetDisplayText();
            break;
        }
        default:
            row.Kind = TRowKind::Other;
            break;
        }
    }
    // Combined with "or", so a button row locked above stays locked even when the property itself
    // is writable.
    row.ReadOnly = row.ReadOnly || property.GetReadOnly();
}

// Keeps the choices that this list offers too: 1, 2, 3 against 2, 3, 4 leaves 2 and 3. They are
// matched by value, and the captions stay those of the list that made the row.
void TPropertyInspectorModel::mergeChoices(TV730CustomProperty& property, TRow& row)
{
    TV730ValueList* choices = property.ValueList();
    if (row.Kind != TRowKind::DropDown || choices == nullptr)
        return;
    std::unordered_set<QString> offered;
    // All values are collected before anything is erased. If reading fails, the row keeps its
    // choices; erasing against a half-read list would drop valid ones.
    try {
        const int count = choices->GetCount();
        for (int i = 0; i < count; ++i) {
            QVariant value;
            choices->GetValue(i, value);
            offered.insert(VarToStr(value));
        }
    } catch (std::exception& error) {
        ShowV730Error(nullptr, error, kChoicesUnreadable);
        return;
    }
    std::erase_if(row.Choices, [&](const TChoice& choice) {
        if (offered.count(choice.Value) != 0)
            return false;
        // The row's current value is being removed from its choices, so the row takes this list's
        // value instead.
        if (row.Text == choice.Value)
            row.Text = VarToStr(property.GetValue());
        return true;
    });
}

// Drops the property rows that the last pass did not find, then the categories left without rows.
void TPropertyInspectorModel::removeAbsentRows()
{
    for (auto& category : m_categories) {
        std::erase_if(category->Children, [this](const std::unique_ptr<TRow>& row) {
            if (row->Presence != 0)
                return false;
            // Must happen before the row is freed: the key is made from its name, and the map
            // would otherwise keep a dangling pointer.
            m_valueRows.remove(NameKey(row->Name));
            return true;
        });
    }
    std::erase_if(m_categories, [](const std::unique_ptr<TRow>& category) { return category->Children.empty(); });
}

// Sets the properties without touching the row; a caller that shows it must refresh the text
// itself, as RowButtonClick does.
bool TPropertyInspectorModel::ApplyValue(const QString& name, const QVariant& value, QString& errorText)
{
    bool partly = false;
    return applyValue(name, value, errorText, partly);
}

// Sets the value in each list that has the property. A list without it is skipped and counts as no
// failure. The result is true when nothing was refused; partly is set when some but not all lists
// refused, for instance one of three.
bool TPropertyInspectorModel::applyValue(const QString& name, const QVariant& value, QString& errorText,
                                         bool& partly)
{
    errorText.clear();
    partly = false;
    int failures = 0;
    // The message shared by all refusals so far. Refusals "A", "A", "B" leave it empty, and
    // commonLost keeps later messages from being compared with the emptied text.
    QString common;
    bool commonLost = false;
    // A change handler of a host may change the lists shown.
    const std::vector<TV730PropertyList*> lists = m_lists;
    for (TV730PropertyList* list : lists) {
        TV730CustomProperty* property = list->Find(name);
        if (property == nullptr)
            continue;
        QVariant applied = value;
        // For kinds 0 and 1 an emptied cell stands for the minimum, or for 0 when there is none:
        // with a minimum of 5, clearing the cell stores 5.
        if ((property->ValueKind() & 0x7F) < 2 && IsEmptyText(value)) {
            const auto* number = dynamic_cast<const TV730FloatProperty*>(property);
            const double minimum = number != nullptr ? number->Minimum() : kNoBound;
            applied = IsNanDouble(minimum) ? QVariant(0) : QVariant(minimum);
        }
        try {
            property->SetValue(applied);
        } catch (const EVX730AbortUserExcetion&) {
            // An abort is not counted as a refusal. It leaves at once, so later lists are not
            // tried and those already set keep the new value.
            throw;
        } catch (const EVX730Excetion& error) {
            ++failures;
            if (lists.size() == 1 || failures == 1) {
                common = error.Message();
            } else if (!commonLost && error.Message() != common) {
                common.clear();
                commonLost = true;
            }
        }
    }
    if (failures == 0)
        return true;
    // Compared with the number of lists, not of properties found. With a refusal everywhere the
    // shared message is enough; otherwise the count comes first and the shared message, if any, on
    // a second line.
    if (failures == int(lists.size())) {
        errorText = common.isEmpty() ? kInvalidValue : common;
    } else {
        partly = true;
        errorText = QStringLiteral("Не удалось установить значение %1 элемента из %2.").arg(failures).arg(lists.size());
        if (!common.isEmpty())
            errorText += QStringLiteral("\r\n") + common;
    }
    return false;
}

// Converts the editor's value to what the row's kind needs, applies it to the lists, then brings
// the row in line with the result. Categories and button rows with locked text are refused with an
// empty error text.
bool TPropertyInspectorModel::ApplyRowValue(const QModelIndex& index, const QVariant& value, QString& errorText)
{
    const TRow* row = rowOf(index);
    errorText.clear();
    if (row == nullptr || row->Kind == TRowKind::Category)
        return false;
    if (row->Kind == TRowKind::Button && row->ReadOnly)
        return false;
    // A change handler of a host may show other lists meanwhile: the row is
    // found again by its name afterwards.
    const QString name = row->Name;
    bool accepted = false;
    bool partly = false;
    switch (row->Kind) {
    case TRowKind::Check:
        accepted = applyValue(name, value.toBool(), errorText, partly);
        break;
    case TRowKind::DateTime: {
        const double dateTime = ParseDateTimeText(value.toString());
        // Refused before any list is touched, so a mistyped date cannot be stored in part of them.
        if (dateTime <= 0) {
            errorText = kDateTimeError;
            return false;
        }
        accepted = applyValue(name, dateTime, errorText, partly);
        break;
    }
    default:
        accepted = applyValue(name, value.toString(), errorText, partly);
        break;
    }
    // Some lists took a refused value and some did not: the row no longer
    // stands for one value.
    if (accepted || partly)
        m_rebuildPending = true;
    // The text is read back after a refusal as well, so the cell returns to the stored value
    // instead of keeping the refused one.
    if (TRow* again = m_valueRows.value(NameKey(name))) {
        if (accepted)
            again->Difference = 0;
        else if (partly)
            again->Difference = 1;
        refreshText(*again);
        rowChanged(*again);
    }
    // Comes last because the receiver may rebuild during the signal, which frees the rows; no row
    // pointer may be used after it.
    if (m_rebuildPending)
        emit RebuildRequested();
    return accepted;
}

// Reads the value back from the first list, which stands for all of them when several are shown.
// The choice between display text and raw value must match that in buildRow, or the text would
// change its form after an edit.
void TPropertyInspectorModel::refreshText(TRow& row) const
{
    TV730CustomProperty* property = firstProperty(row);
    if (property == nullptr)
        return;
    switch (row.Kind) {
    case TRowKind::Check:
    case TRowKind::Button:
        row.Text = property->GetDisplayText();
        break;
    case TRowKind::DateTime:
        row.Text = VarToDouble(property->GetValue()) > 0 ? property->GetDisplayText() : QString();
        break;
    case TRowKind::Category:
    case TRowKind::Other:
        break;
    default:
        row.Text = VarToStr(property->GetValue());
        break;
    }
}

// Works only with a single list, as an editor dialog handles one property. An indication mode row
// has "clear" at index 0 and "edit" at 1; the other button rows have "edit" at 0, so the index
// alone does not tell the action.
void TPropertyInspectorModel::RowButtonClick(const QModelIndex& index, int button, QObject* owner)
{
    const TRow* row = rowOf(index);
    if (row == nullptr || row->Kind != TRowKind::Button || m_lists.size() != 1)
        return;
    const QString name = row->Name;
    TV730CustomProperty* property = m_lists.front()->Find(name);
    if (property == nullptr)
        return;
    if (name.contains(kIndicationMode) && button == 0) {
        QString errorText;
        // A refused clearing is raised to the caller here, whereas setData reports refusals
        // through EditRefused.
        if (!ApplyValue(name, QString(), errorText))
            throw EVX730Excetion(errorText);
    } else {
        auto* blob = dynamic_cast<TV730BlobProperty*>(property);
        if (blob == nullptr)
            return;
        // The editor may run a modal loop in which the host shows other
        // lists: the row is found again by its name afterwards.
        blob->Edit(owner);
    }
    if (TRow* again = m_valueRows.value(NameKey(name))) {
        refreshText(*again);
        rowChanged(*again);
    }
    if (m_rebuildPending)
        emit RebuildRequested();
}

// Looks among the properties first, so a property wins over a category of the same name. An
// unknown name gives an invalid index.
QModelIndex TPropertyInspectorModel::IndexOfName(const QString& name, int column) const
{
    if (const TRow* row = m_valueRows.value(NameKey(name)))
        return indexOf(*row, column);
    for (const auto& category : m_categories) {
        if (category->Name.compare(name, Qt::CaseInsensitive) == 0)
            return indexOf(*category, column);
    }
    return {};
}

QString TPropertyInspectorModel::RowText(const QModelIndex& index) const
{
    const TRow* row = rowOf(index);
    return row != nullptr ? row->Text : QString();
}

// The property's error text. It stays empty when several lists are shown, which also switches off
// the tooltip and the error background in data().
QString TPropertyInspectorModel::RowHint(const QModelIndex& index) const
{
    const TRow* row = rowOf(index);
    if (row == nullptr || row->Kind == TRowKind::Category || m_lists.size() != 1)
        return {};
    TV730CustomProperty* property = firstProperty(*row);
    return property != nullptr && property->HasError() ? property->ErrorText() : QString();
}

// Counts as if every category were expanded: two categories with 3 and 4 properties give 9.
int TPropertyInspectorModel::VisibleRowCount() const
{
    return int(m_categories.size() + size_t(m_valueRows.size()));
}

// An index stores a pointer to the row's parent category, not to the row itself, and null for a
// category. The row number then selects among the siblings, which is why indexes must not be kept
// across a rebuild.
TPropertyInspectorModel::TRow* TPropertyInspectorModel::rowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    auto* parent = static_cast<TRow*>(index.internalPointer());
    if (parent == nullptr)
        return m_categories.at(size_t(index.row())).get();
    return parent->Children.at(size_t(index.row())).get();
}

TV730CustomProperty* TPropertyInspectorModel::firstProperty(const TRow& row) const
{
    return m_lists.empty() ? nullptr : m_lists.front()->Find(row.Name);
}

// The value column's text. Most kinds ask the first list's property at the time of painting, and
// the row's stored text serves only when that property is not found.
QString TPropertyInspectorModel::shownText(const TRow& row) const
{
    switch (row.Kind) {
    case TRowKind::Category:
    case TRowKind::Check:
        return {};
    case TRowKind::DropDown:
        // A choice without a description shows its value, and a value outside the choices shows as
        // it is.
        for (const TChoice& choice : row.Choices) {
            if (choice.Value == row.Text)
                return choice.Description.isEmpty() ? choice.Value : choice.Description;
        }
        return row.Text;
    case TRowKind::DateTime: {
        TV730CustomProperty* property = firstProperty(row);
        if (property == nullptr)
            return row.Text;
        return VarToDouble(property->GetValue()) > 0 ? property->GetDisplayText() : QString();
    }
    default: {
        // Masked kinds (passwords) show their display form, not their value.
        TV730CustomProperty* property = firstProperty(row);
        return property != nullptr ? property->GetDisplayText() : row.Text;
    }
    }
}

void TPropertyInspectorModel::rowChanged(TRow& row)
{
    // Views read everything again when the reset ends, and signals about single cells do not
    // belong inside an open one.
    if (m_resetOpen)
        return;
    // One cell at a time, so that a view refreshes the editor open on it.
    for (int column = 0; column < 2; ++column) {
        const QModelIndex cell = indexOf(row, column);
        emit dataChanged(cell, cell);
    }
}

// Finds the position by searching the siblings, because rows do not store it and removing a
// neighbour would change it.
QModelIndex TPropertyInspectorModel::indexOf(const TRow& row, int column) const
{
    if (row.Parent == nullptr) {
        for (size_t i = 0; i < m_categories.size(); ++i) {
            if (m_categories[i].get() == &row)
                return createIndex(int(i), column, nullptr);
        }
        return {};
    }
    const auto& siblings = row.Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == &row)
            return createIndex(int(i), column, row.Parent);
    }
    return {};
}

QModelIndex TPropertyInspectorModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column > 1)
        return {};
    if (!parent.isValid())
        return row < int(m_categories.size()) ? createIndex(row, column, nullptr) : QModelIndex();
    // Only column 0 of a category has children, which matches the check in rowCount; the category
    // itself becomes the internal pointer that rowOf expects.
    TRow* category = rowOf(parent);
    if (category == nullptr || category->Kind != TRowKind::Category || parent.column() != 0
        || row >= int(category->Children.size()))
        return {};
    return createIndex(row, column, category);
}

QModelIndex TPropertyInspectorModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    auto* category = static_cast<TRow*>(child.internalPointer());
    if (category == nullptr)
        return {};
    // The parent index is in column 0, the only column under which index() hands out children.
    return indexOf(*category, 0);
}

int TPropertyInspectorModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_categories.size());
    if (parent.column() != 0)
        return 0;
    // A property row has no Children, so it answers 0 here without a check of its kind.
    const TRow* row = rowOf(parent);
    return row != nullptr ? int(row->Children.size()) : 0;
}

int TPropertyInspectorModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TPropertyInspectorModel::data(const QModelIndex& index, int role) const
{
    const TRow* row = rowOf(index);
    if (row == nullptr)
        return {};
    const bool value = index.column() == 1;
    switch (role) {
    case Qt::DisplayRole:
        return value ? QVariant(shownText(*row)) : QVariant(row->Caption);
    case Qt::EditRole:
        if (!value)
            return row->Caption;
        // A check row gives its editor a bool instead of the stored text.
        if (row->Kind == TRowKind::Check)
            return row->Text == QLatin1String("1");
        return row->Text;
    case Qt::CheckStateRole:
        if (value && row->Kind == TRowKind::Check)
            return row->Text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole: {
        const QString hint = RowHint(index);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case Qt::BackgroundRole:
        // Uses the same test as the tooltip, so a coloured cell is one whose tooltip explains the
        // error.
        if (!RowHint(index).isEmpty())
            return kErrorBackground;
        return {};
    case Qt::ForegroundRole:
        if (row->Difference > 0)
            return kDifferentText;
        return {};
    case Qt::FontRole:
        if (row->Kind == TRowKind::Category) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case NameRole:
        return row->Name;
    case RowKindRole:
        return int(row->Kind);
    case ChoicesRole: {
        QVariantList choices;
        // Each choice is a pair of value and description, in that order; the delegate has to read
        // them by position.
        for (const TChoice& choice : row->Choices)
            choices.push_back(QVariantList{choice.Value, choice.Description});
        return choices;
    }
    case MinimumRole:
        return row->Minimum;
    case MaximumRole:
        return row->Maximum;
    case ButtonsRole:
        return row->Buttons;
    case TextEditableRole:
        return row->TextEditable;
    case PasswordRole:
        return row->Password;
    case ReadOnlyRole:
        return row->ReadOnly;
    case DifferenceRole:
        return row->Difference;
    default:
        return {};
    }
}

bool TPropertyInspectorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const TRow* row = rowOf(index);
    // The flags decide what may be written: the caption column, category rows and read-only checks
    // carry neither flag and stop here.
    if (row == nullptr || index.column() != 1 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant applied = value;
    if (role == Qt::CheckStateRole) {
        if (row->Kind != TRowKind::Check)
            return false;
        // Only the fully checked state counts as true; a partial one stores false.
        applied = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    QString errorText;
    if (ApplyRowValue(index, applied, errorText))
        return true;
    // The view learns only true or false from setData, so the reason for the refusal goes out by
    // signal.
    emit EditRefused(errorText);
    return false;
}

Qt::ItemFlags TPropertyInspectorModel::flags(const QModelIndex& index) const
{
    const TRow* row = rowOf(index);
    if (row == nullptr)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row->Kind == TRowKind::Category)
        return flags;
    // Spares the views from asking a property row for children.
    flags |= Qt::ItemNeverHasChildren;
    if (index.column() != 1)
        return flags;
    // A check row is toggled in place and gets no editor, so it receives the checkable flag
    // instead of the editable one.
    if (row->Kind == TRowKind::Check) {
        if (!row->ReadOnly)
            flags |= Qt::ItemIsUserCheckable;
    } else if (row->Kind == TRowKind::Button || (row->Kind != TRowKind::Other && !row->ReadOnly)) {
        // A button row opens its editor's buttons also when its text is
        // read-only.
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}
