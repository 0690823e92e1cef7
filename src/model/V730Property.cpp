/*
 * Converts variants to and from plain values and keeps the state shared by the property kinds:
 * flags, choice list, key and events. The converters test the stored type first, then try to read
 * a text, and raise EConvertError when neither fits. A user's change passes CheckWritable before
 * the field is written and ends in NotifyChanged, while loaded and default values go through
 * MarkInitial and fire no event. Choice lists may fill themselves when read, so counting or
 * reading them can change their contents.
 */
#include "V730Property.h"

#include "FloatFormat.h"
#include "Globalv.h"
#include "OtherUtils.h"
#include "V730ModelText.h"
#include "V730PropertyList.h"

#include <cmath>
#include <limits>

namespace {

// Boolean is not listed, so the converters below handle it in a branch of their own.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool textToDouble(const QString& text, double& result)
{
    // "3,5" and "3.5" both read as 3.5, because the comma becomes a dot before parsing.
    return TryParseFloat(CommaToDot(text.trimmed()), u'.', result);
}

EConvertError conversionError(const QVariant& value, const QString& target)
{
    return EConvertError(QStringLiteral("Не удалось преобразовать значение \"%1\" в %2").arg(VarToStr(value), target));
}

} // namespace

double VarToDouble(const QVariant& value)
{
    double result = 0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isText(value) && textToDouble(value.toString(), result))
        return result;
    // An invalid variant matches none of the branches and ends here, so null is an error and not
    // 0.
    throw conversionError(value, QStringLiteral("число"));
}

int VarToInt(const QVariant& value)
{
    const QString target = QStringLiteral("целое число");
    int n = 0;
    // Whole-number texts are read directly; others take the route through double, where "2,5"
    // rounds to 2 and "3,5" to 4. A text that is no number at all is reported by VarToDouble, so
    // the target named above serves the range error alone.
    if (isText(value) && TryTextToInt(value.toString().trimmed(), n))
        return n;
    const double d = VarToDouble(value);
    const double rounded = std::nearbyint(d);
    // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
    // The test must precede the cast, since converting an out-of-range double to int is undefined.
    // 2147483647.4 rounds down to the maximum and passes.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        throw conversionError(value, target);
    return int(rounded);
}

bool VarToBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0;
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return false;
        double number = 0;
        if (textToDouble(text, number))
            return number != 0;
    }
    throw conversionError(value, QStringLiteral("логическое значение"));
}

QString VarToStr(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToDisplayText(value.toDouble());
    case QMetaType::Bool:
        // VarToBool ignores case, so these texts convert back.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

// ---- TV730ValueList ----------------------------------------------------------

void TV730ValueList::Add(const QVariant& value, const QString& caption)
{
    m_items.push_back({value, caption});
}

void TV730ValueList::Delete(int index)
{
    if (index >= 0 && index < int(m_items.size()))
        m_items.erase(m_items.begin() + index);
}

void TV730ValueList::Clear()
{
    m_items.clear();
}

void TV730ValueList::fill()
{
    // The filler gets this same list and runs again at the next read, so it has to clear the list
    // or check IsEmpty, or the entries double. It must not call GetValue or GetCount on the list,
    // which would start it again without end.
    if (m_onFill)
        m_onFill(*this);
}

void TV730ValueList::GetValue(int index, QVariant& value)
{
    fill();
    // Checked after filling, so the index refers to the refreshed contents.
    if (index >= 0 && index < int(m_items.size()))
        value = m_items[size_t(index)].Value;
}

void TV730ValueList::GetCaption(int index, QString& caption) const
{
    if (index >= 0 && index < int(m_items.size()))
        caption = m_items[size_t(index)].Caption;
}

int TV730ValueList::GetCount()
{
    fill();
    return int(m_items.size());
}

// ---- TV730CustomProperty -----------------------------------------------------

TV730CustomProperty::TV730CustomProperty(const QString& name, const QString& group, const QString& caption,
                                         TV730ValueList* valueList)
    : m_name(name), m_key(NameToKey(name)), m_group(group), m_caption(caption), m_valueList(valueList)
{
}

QString TV730CustomProperty::NameToKey(const QString& name)
{
    if (!name.startsWith(u'_'))
        return name;
    const qsizetype second = name.indexOf(u'_', 1);
    // For "_Net_Port" the second "_" is at index 4 and the key is "Port". "_Port" has no second
    // one and "_Net_" has nothing after it, so both stay whole.
    if (second < 1 || second > name.size() - 2)
        return name;
    return name.mid(second + 1);
}

void TV730CustomProperty::SetDependent(const QString& dependentName)
{
    m_dependentName = dependentName;
    m_hasDependent = !dependentName.isEmpty();
}

void TV730CustomProperty::SetHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    // Stored before the event, so the listener already sees the new state.
    m_hidden = hidden;
    if (m_onLayoutChange)
        m_onLayoutChange(*this);
}

bool TV730CustomProperty::GetReadOnly() const
{
    return m_locked || (m_readOnly && !ExclusiveMode);
}

QString TV730CustomProperty::GetDisplayCaption() const
{
    // A caption that ends at its bar has no text to show but its prefix.
    const QString text = GetTextAfterBar(m_caption);
    return text.isEmpty() ? m_caption : text;
}

QString TV730CustomProperty::GetSection(const QString& objectSection) const
{
    return m_subSection.isEmpty() ? objectSection : objectSection + u'/' + m_subSection;
}

TV730CustomProperty* TV730CustomProperty::CloneTo(TV730PropertyList& list) const
{
    TV730CustomProperty* clone = Clone(list);
    // Copied after Clone, because setting the clone's value changes HasValue and Modified. Writing
    // the fields directly also keeps SetHidden from firing a layout event.
    clone->m_readOnly = m_readOnly;
    clone->m_locked = m_locked;
    clone->m_hasValue = m_hasValue;
    clone->m_modified = m_modified;
    clone->m_required = m_required;
    clone->m_hidden = m_hidden;
    clone->m_affectsTags = m_affectsTags;
    clone->m_node = m_node;
    clone->m_stored = m_stored;
    return clone;
}

void TV730CustomProperty::RemoveChoice(const QString& text)
{
    if (ValueKind() != kStringValue || !m_valueList)
        return;
    // Runs backwards so that a deletion does not shift entries still to be checked. GetCount and
    // GetValue run the filler again, so a removal lasts only if the filler leaves a filled list
    // alone. The list is held by pointer: the choice also goes for other properties that use it.
    for (int i = m_valueList->GetCount() - 1; i >= 0; --i) {
        QVariant value;
        m_valueList->GetValue(i, value);
        if (VarToStr(value) == text)
            m_valueList->Delete(i);
    }
}

bool TV730CustomProperty::HasError()
{
    if (!m_required) {
        m_errorText.clear();
        return false;
    }
    // Judged by the shown text, so a Boolean False, shown as "False", counts as a value.
    if (!GetDisplayText().isEmpty())
        return false;
    m_errorText = QStringLiteral("Не задано значение обязательного параметра");
    return true;
}

QString TV730CustomProperty::GetDisplayText() const
{
    return VarToStr(GetValue());
}

void TV730CustomProperty::CheckWritable() const
{
    if (GetReadOnly())
        throw EInvalidOperation(QStringLiteral("Свойство %1 только для чтения!").arg(GetTextAfterBar(m_caption)));
}

void TV730CustomProperty::NotifyChanged()
{
    // The flags are set before the event so that a listener sees the property as modified;
    // AssignValue has already written the new value by then.
    m_hasValue = true;
    m_modified = true;
    if (m_onChange)
        m_onChange(*this);
}

void TV730CustomProperty::MarkLoadedAsChanged()
{
    m_hasValue = true;
    m_modified = true;
}

void TV730CustomProperty::MarkInitial()
{
    m_hasValue = true;
    m_modified = false;
}
