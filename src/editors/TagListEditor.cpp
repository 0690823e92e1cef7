/*
 * Backs one editor window that shows controller signals as a tree with extra columns, in one of
 * two modes fixed at construction: calculation rules, or signal ticks and conversions between
 * single and double signals. LoadFromConfig fills the shared record list, builds the tree and then
 * translates the configuration's rules into cell texts. Edits pass through the hooks placed on the
 * model, which keep dependent cells in step and raise the modified flag. WriteToConfig first
 * refuses incomplete rows, then stores new and deleted signals, then rules, and finally saves.
 * Rules name signals by full name while hidden cells hold signal numbers, so loading and writing
 * convert between the two through the records.
 */
#include "TagListEditor.h"

#include "FloatFormat.h"
#include "OtherUtils.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Rules.h"
#include "V730SubSystems.h"
#include "V730TagList.h"
#include "WQTagInfoCache.h"
#include "WQTagValues.h"

#include <QDateTime>

#include <algorithm>
#include <map>

namespace {

// These names find the rule subsystems in the configuration and also appear in the messages that
// refuse a row.
const QString kCalcSubSystem = QStringLiteral("raroze");
const QString kLogicSubSystem = QStringLiteral("zirured");
// Splits function codes into two families. Codes from 0 to 1000 belong to the calculation
// subsystem; a code above 1000 is a logic rule whose stored Type is the code minus this base, so
// code 1004 is written as Type 4 and read back as 1004.
constexpr int kLogicBase = 1000;

// One entry of the function combo. Code is the decimal text kept in the cell, Text is what the
// user sees, and Pattern shapes the formula column.
struct TFunction
{
    const char* Code;
    const char* Text;
    // Placeholders take the operand texts. UpdateFormula applies this to codes above kLogicBase;
    // for code 0 it carries its own copy of the pattern, so a change to that entry has to be made
    // there too.
    const char* Pattern;
};

// In the order the combo offers them.
const TFunction kFunctions[] = {
    {"", "", ""},
    {"0", "AX + B", "= %1[%2]%3"},
    {"1001", "X ИЛИ Y", "= [%1] ИЛИ [%2]"},
    {"1004", "НЕ(X ИЛИ Y)", "= НЕ([%1] ИЛИ [%2])"},
    {"1002", "X И Y", "= [%1] И [%2]"},
    {"1005", "НЕ(X И Y)", "= НЕ([%1] И [%2])"},
    {"1003", "X <> Y", "= [%1] <> [%2]"},
    {"1006", "Двойной ДВ", "= {[%1]\u2022[%2]}"},
};

// One kind of conversion between two single signals and one double signal. Each entry ties the
// code in a cell to the subsystem that keeps such rules and to the names of the rule's values.
struct TConversion
{
    const char* Code;
    const char* Text;
    const char* SubSystem;
    // The double signal's type, and the prefix of its rule's signal names.
    quint8 RowType;
    // Builds the value names of a rule: "DO" gives "DOOn" and "DOOff" for the single signals and
    // "DDO" for the double one.
    const char* Kind;
    // Tells whether the rule carries a Delay value. CanEdit names the same codes, 2001 and 2003,
    // as literals, so the two must be changed together.
    bool HasDelay;
};

// storePairConversions compares entries by address, so code that looks up a conversion has to
// return a pointer into this table and not a copy.
const TConversion kConversions[] = {
    {"2001", "2xDO->1xDDO", "do2ddo", kTagTypeDDO, "DO", true},
    {"2002", "1xDDO->2xDO ", "ddo2do", kTagTypeDDO, "DO", false},
    {"2003", "2xDI->1xDDI", "di2ddi", kTagTypeDDI, "DI", true},
    {"2004", "1xDDI->2xDI ", "ddi2di", kTagTypeDDI, "DI", false},
};

// The tables hold plain char literals with Cyrillic text, which must be decoded as UTF-8 and not
// as Latin-1.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Looks a function up by number. The result points into the static table, and null means the code
// is not in it.
const TFunction* findFunction(int code)
{
    for (const TFunction& function : kFunctions) {
        // The blank entry is skipped because its empty code converts to 0 and, standing first,
        // would be returned for code 0 in place of "AX + B".
        if (*function.Code && QString::fromLatin1(function.Code).toInt() == code)
            return &function;
    }
    return nullptr;
}

// Accepts null and answers false for it, so callers can pass the result of a failed name lookup
// directly.
bool isDouble(const TWQTagInfo* record)
{
    return record && (record->TypeIndex == kTagTypeDDI || record->TypeIndex == kTagTypeDDO);
}

// The first line of the caption that differs from the other caption's line
// at the same place; empty when every line agrees.
QString firstDifferingLine(const QString& caption, const QString& other)
{
    const QStringList lines = caption.split(u'\n');
    const QStringList otherLines = other.split(u'\n');
    // Comparing "A\n3" with "A\n5" gives "3". A line beyond the end of the other caption counts as
    // different, while extra lines in the other caption are ignored.
    for (int i = 0; i < lines.size(); ++i) {
        if (i >= otherLines.size() || lines[i] != otherLines[i])
            return lines[i];
    }
    return {};
}

// Gives null both when the configuration's list is of another type and when the name is not found.
// Callers cast the result further, so a subsystem of an unexpected type is treated as absent too.
TV730CustomSubSystem* findSubSystem(TV730Config& config, const QString& name)
{
    auto* list = dynamic_cast<TV730SubSystemList*>(config.GetSubSystems());
    return list ? list->FindByName(name) : nullptr;
}

// The conversion a row's cell stores: its code, on a double signal of the
// type the code converts; null for none.
const TConversion* storedConversion(const QString& code, const TWQTagInfo& record)
{
    // Codes are unique in the table, so the first match decides. Code 2003 on a DDO signal gives
    // null, and such a row is then neither checked for a subsystem nor written as a rule.
    for (const TConversion& conversion : kConversions) {
        if (code == QLatin1String(conversion.Code))
            return record.TypeIndex == conversion.RowType ? &conversion : nullptr;
    }
    return nullptr;
}

} // namespace

// Any nonzero mode selects the calculation window. Columns are added before the hooks because the
// hooks compare against the column indexes that addColumns assigns. Nothing is loaded here; the
// tree stays without rows from this editor until LoadFromConfig runs.
TTagListEditor::TTagListEditor(TV730Config& config, TTagTreeModel& model, int mode)
    : m_config(config), m_model(model), m_mode(mode ? kCalcMode : kTagListMode),
      m_records(std::make_unique<TWQTagInfoList>())
{
    addColumns();
    hookModel();
}

TTagListEditor::~TTagListEditor()
{
    // The tree may outlive the editor: it keeps neither its records nor
    // hooks that reach back here.
    m_model.BuildTree(nullptr);
    m_model.OnTagChecked = nullptr;
    m_model.OnFilterTag = nullptr;
    m_model.CanEdit = nullptr;
    m_model.ValidateEdit = nullptr;
    m_model.OnCustomDrawTag = nullptr;
}

QString TTagListEditor::Caption() const
{
    return CalcMode() ? QStringLiteral("Параметры расчета") : QStringLiteral("Список тегов");
}

// The codes come in table order, starting with the empty one, which lets the user take a function
// off a row.
QStringList TTagListEditor::FunctionCodes()
{
    QStringList codes;
    for (const TFunction& function : kFunctions)
        codes << QString::fromLatin1(function.Code);
    return codes;
}

QString TTagListEditor::FunctionText(const QString& code)
{
    for (const TFunction& function : kFunctions) {
        if (code == QLatin1String(function.Code))
            return text(function.Text);
    }
    return {};
}

QStringList TTagListEditor::ConversionCodes()
{
    // The conversion table has no blank entry, so the choice of no conversion is put in front
    // here.
    QStringList codes{QString()};
    for (const TConversion& conversion : kConversions)
        codes << QString::fromLatin1(conversion.Code);
    return codes;
}

QString TTagListEditor::ConversionText(const QString& code)
{
    for (const TConversion& conversion : kConversions) {
        if (code == QLatin1String(conversion.Code))
            return text(conversion.Text);
    }
    return {};
}

// ---- Columns ---------------------------------------------------------------------

void TTagListEditor::addColumn(int& column, const QString& caption, int width, bool editable, bool hidden)
{
    // The index the model returns goes into the caller's member through the reference; the rest of
    // the class addresses cells by that index. The layout details are kept apart in m_columns.
    column = m_model.AddColumn(caption, editable);
    m_columns.push_back({column, caption, width, hidden});
}

// Hidden columns hold signal numbers and the visible ones beside them hold text made from those
// numbers. The number is what gets written, so both cells must be set together.
void TTagListEditor::addColumns()
{
    if (CalcMode()) {
        addColumn(colFunction, QStringLiteral("Функция"), 50, true);
        addColumn(colOperands, QString(), 0, false, true);
        addColumn(colFormula, QStringLiteral("Операнды"), -1, true);
        addColumn(colA, QStringLiteral("A"), 30, true);
        addColumn(colB, QStringLiteral("B"), 30, true);
    } else {
        addColumn(colConversion, QStringLiteral("Тип преобразования"), 100, true);
        addColumn(colOnId, QString(), 0, false, true);
        addColumn(colOn, QStringLiteral("On - связанный сигнал"), 0, true);
        addColumn(colOffId, QString(), 0, false, true);
        addColumn(colOff, QStringLiteral("Off - связанный сигнал"), 0, true);
        addColumn(colDelay, QStringLiteral("Задержка, сек"), 0, true);
    }
}

// Wraps the callbacks already on the model instead of replacing them: each lambda captures the
// previous handler and calls it as well. A second call on the same model would therefore nest the
// editor's own hooks.
void TTagListEditor::hookModel()
{
    m_model.SetEditable(true);
    m_model.SetCheckBoxes(!CalcMode());

    auto checked = m_model.OnTagChecked;
    m_model.OnTagChecked = [this, checked](TWQTagInfo& record, bool on) {
        m_modified = true;
        if (checked)
            checked(record, on);
    };
    auto filter = m_model.OnFilterTag;
    m_model.OnFilterTag = [this, filter](TWQTagInfo& record) {
        // Ownership is tested first, so an earlier filter is not asked about rows this window
        // would not show anyway.
        return ownsRow(record) && (!filter || filter(record));
    };
    auto canEdit = m_model.CanEdit;
    m_model.CanEdit = [this, canEdit](const TTagTreeNode& node, int column) {
        // Both sides have to agree: an earlier handler can forbid an edit but cannot allow one
        // that CanEdit refuses.
        return (!canEdit || canEdit(node, column)) && CanEdit(node, column);
    };
    auto validate = m_model.ValidateEdit;
    m_model.ValidateEdit = [this, validate](TTagTreeNode& node, int column, const QVariant& value) {
        // An earlier validator can veto the edit before the modified flag or a cell is touched.
        if (validate && !validate(node, column, value))
            return false;
        m_modified = true;
        if (column == colFunction)
            normaliseRow(node, value.toString());
        else if (column == colA || column == colB || column == colOperands) {
            // The new value is stored at once because UpdateFormula reads its inputs from the
            // cells; without this the formula would be built from the old coefficient or operand.
            m_model.SetValue(node, column, value);
            UpdateFormula(node);
        }
        return true;
    };
    auto draw = m_model.OnCustomDrawTag;
    m_model.OnCustomDrawTag = [this, draw](const TTagTreeNode& node, int column, TTagCellStyle& style) {
        if (draw)
            draw(node, column, style);
        if (node.Kind != TTagNodeKind::Signal)
            return;
        // Marks cells that still need input. In calculation mode the sign is a question mark in
        // the formula, which SignalRefText puts there for a missing operand; in list mode it is an
        // empty conversion cell on a double signal.
        bool unset = false;
        if (CalcMode())
            unset = column == colFormula && style.Text.contains(u'?');
        else
            unset = isDouble(node.Record)
                    && (column == colConversion || column == colOn || column == colOff || column == colDelay)
                    && style.Text.isEmpty();
        if (unset) {
            const TRGBColor colour = TagStateColors[0];
            style.Background = QColor(colour.Red, colour.Green, colour.Blue);
        }
    };
}

// Decides which records belong to this window. The tree filter, rule loading and writing all rely
// on it, so a change here alters what is shown and also which stored rules are kept or replaced.
bool TTagListEditor::ownsRow(const TWQTagInfo& record) const
{
    // A user signal deleted before the write stays a record until then.
    if (record.EditState == 2)
        return false;
    // List mode owns switched-off signals too, since their ticks are edited there; calculation
    // mode leaves them out.
    return !CalcMode() || record.CheckState == kTagChecked || record.CheckState == 2;
}

// Gives loading and writing one way to reach a record's cells whether or not the tree shows it.
// Callers must not keep the reference past the next clearing of m_hiddenRows.
TTagTreeNode& TTagListEditor::rowOf(TWQTagInfo& record)
{
    if (record.Node)
        return *record.Node;
    // A record the word or ticked-only filter hides: its cells live in the
    // record, reached through a node outside the tree.
    auto row = std::make_unique<TTagTreeNode>();
    // The record's own Node stays null. refuseRow depends on that to tell such a stand-alone node
    // from one the view can focus.
    row->Kind = TTagNodeKind::Signal;
    row->Record = &record;
    m_hiddenRows.push_back(std::move(row));
    return *m_hiddenRows.back();
}

QString TTagListEditor::cell(const TTagTreeNode& node, int column) const
{
    return m_model.Value(node, column).toString();
}

void TTagListEditor::setCell(TTagTreeNode& node, int column, const QString& text)
{
    m_model.SetValue(node, column, text);
}

// ---- Load --------------------------------------------------------------------------

bool TTagListEditor::LoadFromConfig(bool reload)
{
    bool done = false;
    try {
        // These nodes point at records that the next step reloads, so they go first.
        m_hiddenRows.clear();
        LoadSharedTagInfo(*m_records, m_config, false);
        // The tree has to exist before rules are shown, because rowOf takes the node from the
        // record and would otherwise make a detached one for each row.
        if (ShowList)
            ShowList(m_records.get());
        else
            m_model.BuildTree(m_records.get());
        if (CalcMode() && !reload && ExpandAll)
            ExpandAll();
        m_headerName = m_config.GetControllerName() + QStringLiteral(" - ") + m_config.GetSelfDescription();
        m_headerTime = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        if (CalcMode()) {
            showCalcRules();
            showLogicRules();
        } else {
            showPairConversions();
        }
        // Cleared last, so a load that throws leaves the flag as it was. The same line is why
        // WriteToConfig must raise the flag again when it reloads after a failed save.
        m_modified = false;
        done = true;
    } catch (std::exception& error) {
        // The error goes to the callback and the caller gets false; with no callback set, the
        // return value is the sole sign of failure.
        if (ShowLoadError)
            ShowLoadError(error, QStringLiteral("Не удалось выполнить загрузку конфигурации."));
    }
    return done;
}

// Drops the configuration's state and loads anew. Passing true marks this as a reload, so the tree
// is not expanded again as on a first load.
void TTagListEditor::Refresh()
{
    m_config.Reset();
    LoadFromConfig(true);
}

// Turns stored calculation rules into cells. Rules whose target is unknown or not owned by the
// window are passed over here, and storeCalcRules decides later whether they stay.
void TTagListEditor::showCalcRules()
{
    auto* calc = dynamic_cast<TV730CalcSubSystem*>(findSubSystem(m_config, kCalcSubSystem));
    if (!calc)
        return;
    TV730CalcList* rules = calc->GetCalcList();
    for (int i = 0; i < rules->GetCount(); ++i) {
        TV730Calc* rule = rules->GetItem(i);
        TWQTagInfo* target = m_records->FindByName(rule->GetValue("DstTag").toString());
        if (!target || !ownsRow(*target))
            continue;
        TTagTreeNode& node = rowOf(*target);
        setCell(node, colFunction, rule->GetValue("Type").toString());
        // When the source signal is not found the operand cell is not set, so the formula shows
        // "?X?" and the write is refused until an operand is picked.
        if (TWQTagInfo* source = m_records->FindByName(rule->GetValue("SrcTag").toString()))
            setCell(node, colOperands, QString::number(source->TagID));
        setCell(node, colA, FloatToDisplayText(rule->GetValue("Koef").toDouble()));
        setCell(node, colB, FloatToDisplayText(rule->GetValue("Koef_b").toDouble()));
        UpdateFormula(node);
    }
}

void TTagListEditor::showLogicRules()
{
    auto* logic = dynamic_cast<TV730LogicSubSystem*>(findSubSystem(m_config, kLogicSubSystem));
    if (!logic)
        return;
    TV730LogicList* rules = logic->GetLogicList();
    for (int i = 0; i < rules->GetCount(); ++i) {
        TV730Logic* rule = rules->GetItem(i);
        TWQTagInfo* target = m_records->FindByName(rule->GetValue("DstTag").toString());
        if (!target || !ownsRow(*target))
            continue;
        TTagTreeNode& node = rowOf(*target);
        TWQTagInfo* first = m_records->FindByName(rule->GetValue("SrcTag1").toString());
        QString operands = first ? QString::number(first->TagID) : QString();
        // The separator goes in front of the second number even when the first is missing. That
        // keeps the second at index 1, so the gap shows up as "?X?" and the operands do not change
        // places.
        if (TWQTagInfo* second = m_records->FindByName(rule->GetValue("SrcTag2").toString()))
            operands += QChar(kOperandSeparator) + QString::number(second->TagID);
        setCell(node, colOperands, operands);
        setCell(node, colFunction, QString::number(kLogicBase + rule->GetValue("Type").toInt()));
        UpdateFormula(node);
    }
}

// Goes through the conversion table and, for each subsystem that exists, copies its rules onto the
// rows of the double signals they name. Rules that name no double signal are passed over.
void TTagListEditor::showPairConversions()
{
    for (const TConversion& conversion : kConversions) {
        auto* subsystem =
            dynamic_cast<TV730DoubleTagConvertSubSystem*>(findSubSystem(m_config, text(conversion.SubSystem)));
        if (!subsystem)
            continue;
        const QString kind = text(conversion.Kind);
        TV730DoubleTagConvertList* rules = subsystem->GetRules();
        for (int i = 0; i < rules->GetCount(); ++i) {
            TV730DoubleTagConvert* rule = rules->GetItem(i);
            TWQTagInfo* row = m_records->FindByName(rule->GetValue("D" + kind).toString());
            if (!isDouble(row))
                continue;
            TTagTreeNode& node = rowOf(*row);
            TWQTagInfo* on = m_records->FindByName(rule->GetValue(kind + "On").toString());
            TWQTagInfo* off = m_records->FindByName(rule->GetValue(kind + "Off").toString());
            if (on && off && (on->TypeIndex == kTagTypeDO || off->TypeIndex == kTagTypeDI)) {
                setCell(node, colOnId, QString::number(on->TagID));
                // The shown text is made relative to the row's own signal, so it is built per row
                // and cannot be shared between rows that refer to the same signal.
                setCell(node, colOn, SignalRefText(node, on->TagID));
                setCell(node, colOffId, QString::number(off->TagID));
                setCell(node, colOff, SignalRefText(node, off->TagID));
                setCell(node, colConversion, QString::fromLatin1(conversion.Code));
            }
            if (conversion.HasDelay)
                setCell(node, colDelay, FloatToDisplayText(rule->GetValue("Delay").toDouble()));
        }
    }
}

// ---- Texts -------------------------------------------------------------------------

QString TTagListEditor::SignalRefText(const TTagTreeNode& node, int tagId, QChar letter)
{
    // Produces the readable name of another signal as seen from this row, with as much of the
    // device path as is needed to tell them apart. Numbers of zero or less count as no signal.
    TWQTagInfo* referenced = tagId > 0 ? m_records->FindByID(tagId) : nullptr;
    // With a letter the gap becomes a visible mark such as "?X?", which the drawing hook and
    // WriteToConfig look for. Without a letter the cell simply stays empty.
    if (!referenced)
        return letter.isNull() ? QString() : QStringLiteral("?") + letter + u'?';
    const TWQTagInfo* own = node.Record;
    QString prefix;
    // For a signal on another device the whole caption is the prefix: lines "A" and "3" give
    // "A/3." before the description. On the same device part, just the first differing line is
    // used, and nothing when the captions agree.
    if (!own || referenced->DevicePart() != own->DevicePart()) {
        // A caption's lines (device, slots) read as one path.
        prefix = QString(referenced->DeviceCaption()).replace(u'\n', u'/') + u'.';
    } else {
        const QString line = firstDifferingLine(referenced->DeviceCaption(), own->DeviceCaption());
        if (!line.isEmpty())
            prefix = line + u'.';
    }
    return prefix + TagInfoDescription(*referenced);
}

// Returns -1 for an empty or non-numeric cell, because 0 is a real function and cannot stand for
// "none".
int TTagListEditor::FunctionCode(const TTagTreeNode& node) const
{
    const QString function = cell(node, colFunction);
    if (function.isEmpty())
        return -1;
    bool ok = false;
    const int code = function.toInt(&ok);
    return ok ? code : -1;
}

// Rebuilds the visible formula from the function, operand and coefficient cells. It must run after
// a change to one of them. A row without a known function gets an empty formula, so it is not
// taken for an incomplete one.
void TTagListEditor::UpdateFormula(TTagTreeNode& node)
{
    // Splitting an empty text gives one empty part, and value() gives an empty string past the
    // end. Missing operands therefore become 0, which SignalRefText treats as no signal.
    const QStringList parts = cell(node, colOperands).split(QChar(kOperandSeparator));
    const int x = parts.value(0).trimmed().toInt();
    const int y = parts.value(1).trimmed().toInt();
    const int code = FunctionCode(node);
    const QString xText = SignalRefText(node, x, u'X');
    QString formula;
    if (code == 0) {
        const QString a = cell(node, colA).trimmed();
        const QString aPart = a.isEmpty() || a == u"1" ? QString() : a + QStringLiteral(" * ");
        QString b = cell(node, colB).trimmed();
        QString bPart;
        if (b.isEmpty() || b == u"0")
            bPart.clear();
        else if (b.startsWith(u'-'))
            bPart = b.insert(0, u' ').insert(2, u' ');
        else
            bPart = QStringLiteral(" + ") + b;
        // The arguments go in through a single arg call, which fills the placeholders in one pass.
        // Chained calls would also replace a "%2" that happens to occur inside a signal's name.
        formula = QStringLiteral("= %1[%2]%3").arg(aPart, xText, bPart);
    } else if (const TFunction* function = code > kLogicBase ? findFunction(code) : nullptr) {
        formula = text(function->Pattern).arg(xText, SignalRefText(node, y, u'Y'));
    }
    setCell(node, colFormula, formula);
}

// ---- Editing -----------------------------------------------------------------------

bool TTagListEditor::CanEdit(const TTagTreeNode& node, int column) const
{
    if (node.Kind != TTagNodeKind::Signal || !node.Record)
        return false;
    if (CalcMode()) {
        // A and B have meaning in "AX + B" alone, and normaliseRow empties them for logic
        // functions.
        if (column == colA || column == colB)
            return cell(node, colFunction) == u"0";
        // Operands can be chosen once a function is set, since the function decides how many there
        // are.
        if (column == colFormula)
            return FunctionCode(node) >= 0;
        return true;
    }
    if (column == colConversion || column == colOn || column == colOff)
        return isDouble(node.Record);
    if (column == colDelay) {
        const QString conversion = cell(node, colConversion);
        return isDouble(node.Record) && (conversion == u"2001" || conversion == u"2003");
    }
    return true;
}

// Makes the other cells fit a newly chosen function, so that no operand or coefficient of the
// previous one is left behind to be written with the rule.
void TTagListEditor::normaliseRow(TTagTreeNode& node, const QString& function)
{
    // The validation hook runs this before it returns, so the new code is stored here for
    // UpdateFormula to find in the cell.
    m_model.SetValue(node, colFunction, function);
    bool ok = false;
    const int code = function.toInt(&ok);
    if (function.isEmpty() || !ok) {
        setCell(node, colOperands, {});
        setCell(node, colA, {});
        setCell(node, colB, {});
    } else if (code == 0) {
        // A linear function has one operand. Going from a logic function keeps the first and drops
        // the second, and empty coefficients get the neutral values 1 and 0.
        setCell(node, colOperands, cell(node, colOperands).split(QChar(kOperandSeparator)).value(0));
        if (cell(node, colA).isEmpty())
            setCell(node, colA, QStringLiteral("1"));
        if (cell(node, colB).isEmpty())
            setCell(node, colB, QStringLiteral("0"));
    } else if (code > kLogicBase) {
        setCell(node, colA, {});
        setCell(node, colB, {});
    }
    UpdateFormula(node);
}

// Lists the default values a signal type can take, as value text paired with its caption. The
// captions come from the same kind of formatter that takes a data item, so a temporary item is
// filled for each value. Types outside the switch give an empty list.
std::vector<TTagListEditor::TPickItem> TTagListEditor::DefaultValueChoices(int typeIndex)
{
    TTagItemFormatter formatter = nullptr;
    std::vector<int> values;
    switch (typeIndex) {
    case kTagTypeDI:
    case kTagTypeDO:
        formatter = FormatOnOffValue;
        values = {0, 1};
        break;
    case kTagTypeDDI:
        formatter = FormatOnOffCommandValue;
        values = {0, 1, 2};
        break;
    case kTagTypeDDO:
        formatter = FormatTuStateValue;
        values = {1, 2};
        break;
    default:
        return {};
    }
    std::vector<TPickItem> items;
    for (int value : values) {
        TWQDataItem item;
        item.Value = value;
        int state = 0;
        QString shown;
        formatter(item, state, shown);
        items.push_back({QString::number(value), shown});
    }
    return items;
}

bool TTagListEditor::AcceptsDefaultValueKey(int key, const QString& typed)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    // Both decimal separators are let through. This filters single keystrokes and does not check
    // that the finished text is a number.
    return typed.size() == 1 && (typed[0].isDigit() || typed[0] == u',' || typed[0] == u'.');
}

// Lets the user pick one operand, with button 0 for X and 1 for Y. It returns false and leaves the
// cells alone when the function has no such operand, the dialog is cancelled or the choice is
// refused.
bool TTagListEditor::ChooseOperand(TTagTreeNode& node, int button)
{
    const int code = FunctionCode(node);
    if (!(code == 0 && button == 0) && !(code > kLogicBase && (button == 0 || button == 1)))
        return false;
    if (!ChooseTag || !node.Record)
        return false;
    QStringList parts = cell(node, colOperands).split(QChar(kOperandSeparator));
    // The button number doubles as the index into the parts, so a two-operand function needs both
    // parts present before parts[button] is used.
    while (code > kLogicBase && parts.size() < 2)
        parts << QString();
    TWQTagInfo chosen;
    // The dialog receives the current operand's number, or 0 when there is none, and its choice is
    // read back from the same record.
    chosen.TagID = parts[button].trimmed().toInt();
    // The dialog's records are its own, all unticked: the window's record
    // of the same signal tells whether it is switched on, and whether the
    // user deleted it here (it goes at the write, and its operand with it).
    const auto switchedOn = [this](TWQTagInfo& record) {
        const TWQTagInfo* own = record.TagID > 0 ? m_records->FindByID(record.TagID) : nullptr;
        return own != nullptr && own->CheckState != kTagUnchecked && own->EditState != 2;
    };
    if (!ChooseTag(chosen, switchedOn))
        return false;
    // A signal may not be computed from itself, so picking the row's own signal is reported and
    // the old operand stays.
    if (chosen.TagID == node.Record->TagID) {
        if (ShowError)
            ShowError(QStringLiteral("Недопустимый операнд"));
        return false;
    }
    parts[button] = QString::number(chosen.TagID);
    if (EndEdit)
        EndEdit();
    setCell(node, colOperands, parts.join(QChar(kOperandSeparator)).trimmed());
    m_modified = true;
    UpdateFormula(node);
    return true;
}

// Picks the single signal for the On or Off side of a double one. The filter offers the matching
// single type, DO for a DDO row and DI for a DDI row.
bool TTagListEditor::ChooseOnOff(TTagTreeNode& node, bool on)
{
    if (!ChooseTag || !isDouble(node.Record))
        return false;
    const int idColumn = on ? colOnId : colOffId;
    const quint8 single = node.Record->TypeIndex == kTagTypeDDO ? kTagTypeDO : kTagTypeDI;
    TWQTagInfo chosen;
    chosen.TagID = cell(node, idColumn).toInt();
    if (!ChooseTag(chosen, [single](TWQTagInfo& record) { return record.TypeIndex == single; }))
        return false;
    // The number is what storePairConversions writes, and the text beside it is for display, so
    // they are updated as a pair.
    setCell(node, idColumn, QString::number(chosen.TagID));
    setCell(node, on ? colOn : colOff, SignalRefText(node, chosen.TagID));
    if (EndEdit)
        EndEdit();
    m_modified = true;
    return true;
}

// ---- User signals ------------------------------------------------------------------

bool TTagListEditor::CanAdd(const TTagTreeNode* focused) const
{
    // A new signal needs a place under some device, so an empty tree and its very first row are
    // ruled out.
    return focused && m_model.TopCount() > 0 && m_model.IndexOf(focused) != m_model.index(0, 0);
}

bool TTagListEditor::CanDelete(const TTagTreeNode* focused) const
{
    // RemovalMark is what separates signals that may be deleted: AddUserSignal sets it, and
    // WriteToConfig examines marked records alone.
    return focused && focused->Kind == TTagNodeKind::Signal && focused->Record && focused->Record->RemovalMark;
}

// Creates a signal under the focused device, adding the type group if needed. Nothing reaches the
// configuration yet: the record waits with EditState 1 until WriteToConfig asks for a real tag.
// Null means no suitable device row was found.
TTagTreeNode* TTagListEditor::AddUserSignal(TTagTreeNode* focused, int typeIndex)
{
    TTagTreeNode* anchor = focused;
    // Signal and group ids contain a backslash and device ids do not, so climbing until the id has
    // none reaches the device row. A row without a parent cannot take signals.
    while (anchor && anchor->Parent && anchor->NodeId.contains(u'\\'))
        anchor = anchor->Parent;
    if (!anchor || !anchor->Parent || anchor->NodeId.contains(u'\\'))
        return nullptr;
    const quint8 group = TagTypeGroup(typeIndex);
    // A device id "a/b" becomes the device part "a\\b", and the id of its group 3 is then
    // "a\\b\\G3".
    const QString devicePart = QString(anchor->NodeId).replace(u'/', u'\\');
    const QString groupId = devicePart + QStringLiteral("\\G") + QString::number(group);

    TTagTreeNode* groupNode = nullptr;
    int row = int(anchor->Children().size());
    for (const auto& child : anchor->Children()) {
        // Children are taken to be ordered by id as text, so the first one not below the wanted id
        // is either the group itself or the place to insert it. If there is none, the group goes
        // at the end.
        if (child->NodeId >= groupId) {
            if (child->NodeId == groupId)
                groupNode = child.get();
            row = child->Row;
            break;
        }
    }
    if (!groupNode) {
        groupNode = m_model.InsertNode(anchor, row, TTagNodeKind::Group, GroupCaption(group),
                                       GroupImageIndex(group), groupId);
        groupNode->Check = kNodeChecked;
    }

    auto record = std::make_unique<TWQTagInfo>();
    record->SetNameParts({.DevicePart = devicePart,
                          .DeviceCaption = anchor->Text(),
                          .ValueName = devicePart + QStringLiteral("\\user$%d\\") + TagTypeCode(typeIndex),
                          .TypeCode = TagTypeCode(typeIndex)});
    record->TypeIndex = quint8(typeIndex);
    record->GroupIndex = group;
    // The counter keeps new records in creation order in the sorted list.
    record->Description = QStringLiteral("Пользовательский сигнал\t")
                          + QStringLiteral("%1").arg(m_addedCount, 16, 16, QLatin1Char('0')).toUpper();
    ++m_addedCount;
    record->RemovalMark = 1;
    record->EditState = 1;
    record->CheckState = kTagChecked;
    TWQTagInfo* added = record.release();
    // The list takes over the record from here, so the raw pointer stays usable for the node below
    // but must not be deleted here.
    m_records->Add(added);
    // The counter after the tab has done its work once Add has placed the record, so it is cut off
    // before the description is shown.
    added->Description = added->Description.section(u'\t', 0, 0);

    TTagTreeNode* node = m_model.InsertNode(groupNode, -1, TTagNodeKind::Signal, QString(),
                                            TagTypeImageIndex(typeIndex), added->ValueName(), added);
    node->Check = kNodeChecked;
    // Links the record back to its node. Without this rowOf would make a detached node for a
    // signal that is in the tree.
    added->Node = node;
    m_modified = true;
    if (FocusCell)
        FocusCell(node, TTagTreeModel::colSignal);
    if (EditDescription)
        EditDescription(node);
    return node;
}

// Takes the signal out of the tree and marks its record for WriteToConfig to remove. Returns the
// node to focus next, the same node if it may not be deleted, or null when no fitting row remains.
TTagTreeNode* TTagListEditor::DeleteUserSignal(TTagTreeNode* node)
{
    if (!CanDelete(node))
        return node;
    node->Record->EditState = 2;
    // The record outlives its node until the write, so the link is cut before the node goes away.
    node->Record->Node = nullptr;
    TTagTreeNode* parent = node->Parent;
    const int row = node->Row;
    TTagTreeNode* next = row + 1 < int(parent->Children().size()) ? parent->Children()[size_t(row + 1)].get() : nullptr;
    // The choice is made while the row is still in place: the next signal, else the previous row,
    // else the parent. Of three signals, deleting the last one focuses the second.
    TTagTreeNode* focus = next && next->Kind == TTagNodeKind::Signal
                              ? next
                              : (row > 0 ? parent->Children()[size_t(row - 1)].get() : parent);
    m_model.RemoveNode(node);
    if (parent->Children().empty() && parent->Kind == TTagNodeKind::Group) {
        // The group is about to go as well, so focus moves up to the device, but not onto a host
        // row.
        if (focus == parent)
            focus = parent->Parent && parent->Parent->Kind != TTagNodeKind::Host ? parent->Parent : nullptr;
        m_model.RemoveNode(parent);
    }
    m_modified = true;
    return focus;
}

// ---- Write -------------------------------------------------------------------------

std::vector<TTagTreeNode*> TTagListEditor::signalRows()
{
    // Every row the window owns, shown or hidden by a filter: a write must
    // not drop what the filter merely hides.
    m_hiddenRows.clear();
    // The returned pointers hold until the next call, which clears the detached nodes. Cell values
    // survive that because they live in the records.
    std::vector<TTagTreeNode*> rows;
    for (int i = 0; i < m_records->Count(); ++i) {
        TWQTagInfo& record = *m_records->GetItem(i);
        if (ownsRow(record))
            rows.push_back(&rowOf(record));
    }
    return rows;
}

// Turns a number from a hidden cell into the full name that rules store. Zero, a negative or an
// unknown number gives an empty name.
QString TTagListEditor::nameOfId(int tagId)
{
    const TWQTagInfo* record = tagId > 0 ? m_records->FindByID(tagId) : nullptr;
    return record ? record->FullName : QString();
}

// Stores everything the window holds, in a fixed order: checks, signals, then rules, then the
// save. Rules come after signals because they need the final names that new signals receive here.
// Throws when a row is refused or the save fails.
void TTagListEditor::WriteToConfig()
{
    if (EndEdit)
        EndEdit();
    if (CalcMode()) {
        // Both checks run before tags or rules are changed, so a refused row leaves them as they
        // were.
        for (TTagTreeNode* row : signalRows()) {
            if (cell(*row, colFormula).contains(u'?'))
                refuseRow(*row, colFormula, QStringLiteral("Заданы не все операнды"));
        }
    }
    checkRuleSubSystems();
    m_model.SaveEdits();
    TV730TagList* tags = m_config.GetTagList();

    bool created = false;
    // Marked records are gathered first because the next loop removes from and adds to the list,
    // which would upset an index running over it.
    std::vector<TWQTagInfo*> marked;
    for (int i = 0; i < m_records->Count(); ++i) {
        if (m_records->GetItem(i)->RemovalMark)
            marked.push_back(m_records->GetItem(i));
    }
    for (TWQTagInfo* record : marked) {
        if (record->EditState == 1) {
            TV730Tag* tag = tags->AddNew(record->ValueName());
            // The record is taken in under its final name and number, so
            // that a later write does not create it again.
            auto copy = std::make_unique<TWQTagInfo>(*record);
            copy->TagID = tag->Number();
            copy->FullName = tag->Name();
            copy->EditState = 0;
            // The tree node is pointed at the copy before the old record leaves the list, so it
            // does not keep a pointer to a removed record.
            if (copy->Node)
                copy->Node->Record = copy.get();
            m_records->Remove(record);
            m_records->Add(copy.release());
            created = true;
        } else if (record->EditState == 2) {
            // A signal added and deleted between two writes has no tag number, so just its record
            // has to go.
            if (record->TagID > 0)
                tags->RemoveMarkedByNumber(record->TagID);
            m_records->Remove(record);
        }
    }

    TV730TagExtInfoList* extInfo = tags->GetExtInfo();
    const int tagCount = tags->GetCount();
    // Walks two sequences in step, which relies on both rising by number. With tags 3, 5, 7 and
    // records 3, 7 the first pair matches, tag 5 is skipped as the smaller, and 7 matches again.
    for (int t = 0, r = 0; t < tagCount && r < m_records->Count();) {
        TV730Tag* tag = tags->GetTag(t);
        TWQTagInfo* record = m_records->GetItemByID(r);
        if (tag->Number() < record->TagID) {
            ++t;
        } else if (tag->Number() > record->TagID) {
            ++r;
        } else {
            const bool on = record->CheckState != kTagUnchecked;
            // The state is set on a real change alone, so an unchanged tag does not get a needless
            // SetEnabled call.
            if (tag->GetEnabled() != on)
                tag->SetEnabled(on);
            extInfo->SetName(tag->Number(), record->UserDescription);
            extInfo->SetVal(tag->Number(), record->DefaultValue);
            ++t;
            ++r;
        }
    }

    if (CalcMode())
        storeCalcRules();
    else
        storePairConversions();

    const QString failed = QStringLiteral("Не удалось записать изменения");
    bool saved = false;
    // The exception is held back so that the reload below still happens, and is thrown again
    // afterwards.
    std::exception_ptr failure;
    try {
        saved = m_config.SaveAll();
    } catch (EVX730Excetion& e) {
        // The context is added before the exception is captured, because current_exception may
        // return a copy that would miss a later change.
        AddErrorContext(e, failed);
        failure = std::current_exception();
    }
    // The new signals are in the model whatever the save did: show them under
    // their final names.
    if (created)
        LoadFromConfig(true);
    if (failure || !saved) {
        // A successful reload has cleared the flag, yet the changes are still unsaved, so it is
        // raised again.
        m_modified = true;
        if (failure)
            std::rethrow_exception(failure);
        throw EVX730Excetion(failed);
    }
    m_modified = false;
}

// Ends the write by throwing, after moving focus to the offending cell. A row hidden by a filter
// has a node outside the tree and nothing to focus, which the comparison with the record's Node
// detects.
void TTagListEditor::refuseRow(TTagTreeNode& row, int column, const QString& text)
{
    if (FocusCell && row.Record->Node == &row)
        FocusCell(&row, column);
    throw EVX730Excetion(text);
}

// Makes sure each rule about to be written has a subsystem to receive it. The store functions skip
// an absent subsystem without a word, so the user's input would otherwise be lost silently.
void TTagListEditor::checkRuleSubSystems()
{
    if (CalcMode()) {
        const bool calc = dynamic_cast<TV730CalcSubSystem*>(findSubSystem(m_config, kCalcSubSystem)) != nullptr;
        const bool logic = dynamic_cast<TV730LogicSubSystem*>(findSubSystem(m_config, kLogicSubSystem)) != nullptr;
        for (TTagTreeNode* row : signalRows()) {
            const int code = FunctionCode(*row);
            // A missing subsystem matters just when some row uses it: with no logic subsystem, a
            // window holding nothing but "AX + B" rows still passes.
            if (code < 0 || (code <= kLogicBase ? calc : logic))
                continue;
            const QString function = FunctionText(cell(*row, colFunction));
            refuseRow(*row, colFunction,
                      code <= kLogicBase
                          ? QStringLiteral("Нет подсистемы расчета сигналов \"%1\": функция \"%2\" не может быть "
                                           "записана")
                                .arg(kCalcSubSystem, function)
                          : QStringLiteral("Нет подсистемы логического вывода \"%1\": функция \"%2\" не может "
                                           "быть записана")
                                .arg(kLogicSubSystem, function));
        }
        return;
    }
    for (TTagTreeNode* row : signalRows()) {
        const TConversion* conversion = storedConversion(cell(*row, colConversion), *row->Record);
        if (!conversion
            || dynamic_cast<TV730DoubleTagConvertSubSystem*>(findSubSystem(m_config, text(conversion->SubSystem))))
            continue;
        refuseRow(*row, colConversion,
                  QStringLiteral("Нет подсистемы преобразования \"%1\": преобразование \"%2\" не может быть "
                                 "записано")
                      .arg(text(conversion->SubSystem), text(conversion->Text).trimmed()));
    }
}

// Brings the stored calculation and logic rules in line with the rows. The rows are split by
// function code into two maps, and each map is then merged into its own list.
void TTagListEditor::storeCalcRules()
{
    // Target names are matched without regard to case, so a rule whose DstTag differs from the
    // signal's full name in case alone is updated and not replaced.
    const auto lessText = [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    };
    using TRowSet = std::map<QString, TTagTreeNode*, decltype(lessText)>;
    TRowSet calcRows(lessText);
    TRowSet logicRows(lessText);
    for (TTagTreeNode* row : signalRows()) {
        const int code = FunctionCode(*row);
        if (code >= 0 && code <= kLogicBase)
            calcRows.emplace(row->Record->FullName, row);
        else if (code > kLogicBase)
            logicRows.emplace(row->Record->FullName, row);
    }
    const auto operand = [this](TTagTreeNode& row, int index) {
        return nameOfId(cell(row, colOperands).split(QChar(kOperandSeparator)).value(index).trimmed().toInt());
    };
    const auto writeCalc = [&](TV730Node& rule, TTagTreeNode& row) {
        rule.SetValue("DstTag", row.Record->FullName);
        rule.SetValue("SrcTag", operand(row, 0));
        rule.SetValue("Type", FunctionCode(row));
        // An empty or unreadable coefficient falls back to the neutral value, 1 for the factor and
        // 0 for the offset.
        rule.SetValue("Koef", StrToFloatDefAnySeparator(cell(row, colA), 1));
        rule.SetValue("Koef_b", StrToFloatDefAnySeparator(cell(row, colB), 0));
    };
    const auto writeLogic = [&](TV730Node& rule, TTagTreeNode& row) {
        rule.SetValue("DstTag", row.Record->FullName);
        rule.SetValue("Type", FunctionCode(row) - kLogicBase);
        rule.SetValue("SrcTag1", operand(row, 0));
        rule.SetValue("SrcTag2", operand(row, 1));
    };
    // A rule whose signal the window does not show, because it is switched
    // off, is kept as it stands.
    const auto keptUnshown = [this](const QString& target) {
        const TWQTagInfo* record = m_records->FindByName(target);
        return record != nullptr && !ownsRow(*record) && record->EditState != 2;
    };
    // Existing rules are rewritten or deleted; rows left over become new
    // rules in key order.
    const auto store = [&keptUnshown](auto* list, TRowSet& rows, const auto& write) {
        // The index moves on just when a rule stays; after a deletion the next rule has taken the
        // same position, and the count is read afresh each time.
        for (int i = 0; i < list->GetCount();) {
            auto* rule = list->GetItem(i);
            const QString target = rule->GetValue("DstTag").toString();
            auto found = rows.find(target);
            if (found == rows.end()) {
                // A row changed from a calculation to a logic function is absent from the
                // calculation map but still owned, so its old rule is deleted here and a new one
                // is added to the logic list.
                if (keptUnshown(target))
                    ++i;
                else
                    list->Delete(rule);
                continue;
            }
            write(*rule, *found->second);
            // A matched row is taken out so that it is not added again below. A second rule for
            // the same target then finds no row and is deleted, which leaves one rule per target.
            rows.erase(found);
            ++i;
        }
        for (auto& [name, row] : rows)
            write(*list->Add(), *row);
    };
    if (auto* calc = dynamic_cast<TV730CalcSubSystem*>(findSubSystem(m_config, kCalcSubSystem)))
        store(calc->GetCalcList(), calcRows, writeCalc);
    if (auto* logic = dynamic_cast<TV730LogicSubSystem*>(findSubSystem(m_config, kLogicSubSystem)))
        store(logic->GetLogicList(), logicRows, writeLogic);
}

// Rebuilds the conversion rules from the rows instead of merging them: each subsystem present is
// emptied and filled again. Rules therefore survive just as far as the cells describe them.
void TTagListEditor::storePairConversions()
{
    // Keyed by the signal's number as text: "10" comes before "9".
    std::map<QString, TTagTreeNode*> rows;
    for (TTagTreeNode* row : signalRows()) {
        // New signals have received their tag numbers by now. That matters because emplace keeps
        // the first row for a key, so rows sharing a number would be lost.
        if (isDouble(row->Record))
            rows.emplace(QString::number(row->Record->TagID), row);
    }
    for (const TConversion& conversion : kConversions) {
        auto* subsystem =
            dynamic_cast<TV730DoubleTagConvertSubSystem*>(findSubSystem(m_config, text(conversion.SubSystem)));
        if (!subsystem)
            continue;
        subsystem->ClearRules();
        const QString kind = text(conversion.Kind);
        for (auto& [key, row] : rows) {
            // The address comparison selects the rows meant for this subsystem and also leaves out
            // those whose code does not fit their signal type.
            if (storedConversion(cell(*row, colConversion), *row->Record) != &conversion)
                continue;
            TV730DoubleTagConvert* rule = subsystem->AddRule();
            rule->SetValue(kind + "On", nameOfId(cell(*row, colOnId).toInt()));
            rule->SetValue(kind + "Off", nameOfId(cell(*row, colOffId).toInt()));
            rule->SetValue("D" + kind, row->Record->FullName);
            // An empty or unreadable delay is written as 0.1. Conversions without a delay get no
            // such value at all.
            if (conversion.HasDelay)
                rule->SetValue("Delay", StrToFloatDefAnySeparator(cell(*row, colDelay), 0.1));
        }
    }
}
