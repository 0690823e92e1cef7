/*
 * Holds one typed value per INI key for numbers, dates, texts and Booleans, and moves it between
 * the file, the editor and copies of the property. Edits enter through SetValue, and values read
 * from the file through LoadFromIni or SetInitialValue, which end in the SetInitial functions. For
 * numbers the first path raises an error outside the bounds, while the second drops the value
 * silently. Each load passes the current value as the fallback, so a missing key changes nothing,
 * and each store does nothing unless Stored() holds. The integer and date kinds keep their value
 * in the float kind's double and convert it on the way out.
 */
#include "V730ScalarProperties.h"

#include "FloatFormat.h"
#include "OtherUtils.h"
#include "V730IniFile.h"
#include "V730ModelText.h"

#include <algorithm>
#include <cmath>

// ---- TV730FloatProperty ------------------------------------------------------

TV730FloatProperty::TV730FloatProperty(const QString& name, const QString& group, const QString& caption,
                                       double initialValue, double minimum, double maximum,
                                       TV730ValueList* valueList)
    : TV730CustomProperty(name, group, caption, valueList), m_minimum(minimum), m_maximum(maximum),
      m_value(initialValue)
{
}

// Both ends are inclusive, and a NaN bound switches its half of the test off. With minimum 0 and
// no maximum, 0 and 5 pass and -1 fails. A NaN value fails as soon as one bound is set, because
// comparisons with NaN are false.
bool TV730FloatProperty::IsWithinBounds(double value) const
{
    return (IsNanDouble(m_minimum) || value >= m_minimum) && (IsNanDouble(m_maximum) || value <= m_maximum);
}

// Strict, unlike the bounds test: with minimum 0 a value of 0 is allowed but does not count as
// set.
bool TV730FloatProperty::IsAboveMinimum() const
{
    return IsNanDouble(m_minimum) || m_value > m_minimum;
}

QString TV730FloatProperty::BoundsMessage() const
{
    // With bounds 0 and 10 the text ends in ">= 0, и  <= 10"; with only the maximum the joining
    // word is left out and it ends in "<= 10".
    QString message = QStringLiteral("Значение должно быть ");
    const bool hasMinimum = !IsNanDouble(m_minimum);
    if (hasMinimum)
        message += QStringLiteral(">= ") + FloatToDisplayText(m_minimum);
    if (!IsNanDouble(m_maximum))
        message += (hasMinimum ? QStringLiteral(", и  ") : QString()) + QStringLiteral("<= ")
                   + FloatToDisplayText(m_maximum);
    return message;
}

void TV730FloatProperty::SetAsFloat(double value)
{
    // Comes first, so a read-only property refuses even a number equal to the one it holds.
    CheckWritable();
    // Stands before the bounds test, so entering again a value that already lies outside the
    // bounds, such as an unchecked constructor value, raises nothing.
    if (!(value < m_value || value > m_value))
        return;  // unchanged, or NaN on either side
    if (!IsWithinBounds(value))
        throw ERangeError(BoundsMessage());
    // Reached only by a real change within the bounds, so listeners are not notified of a repeated
    // value and see the new one when they are.
    m_value = value;
    NotifyChanged();
}

void TV730FloatProperty::SetInitialFloat(double value)
{
    // Nothing is touched on rejection: an out-of-range number in the file leaves both the value
    // and the initial value as they were.
    if (!IsWithinBounds(value))
        return;
    InitValue(m_value, m_initialValue, value);
}

TV730CustomProperty* TV730FloatProperty::AddClone(std::unique_ptr<TV730FloatProperty> clone,
                                                  TV730PropertyList& list) const
{
    // The Clone overrides construct with 0 and kNoBound as placeholders, which are replaced here.
    // The fields are assigned directly, so a current value outside the bounds is copied too, where
    // SetInitialFloat would drop it.
    clone->m_minimum = m_minimum;
    clone->m_maximum = m_maximum;
    clone->SetValueList(ValueList());
    clone->m_value = m_value;
    // The copy starts from the value as it stands now, not from this property's own initial value,
    // so it begins with no difference between the two.
    clone->m_initialValue = m_value;
    // Ownership passes to the list; the returned pointer does not own the clone.
    return list.Add(std::move(clone));
}

TV730CustomProperty* TV730FloatProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(std::make_unique<TV730FloatProperty>(Name(), Group(), Caption(), 0, kNoBound, kNoBound, nullptr),
                    list);
}

void TV730FloatProperty::SetValue(const QVariant& value)
{
    SetAsFloat(VarToDouble(value));
}

void TV730FloatProperty::SetInitialValue(const QVariant& value)
{
    SetInitialFloat(VarToDouble(value));
}

void TV730FloatProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    const QString iniSection = GetSection(section);
    // Already in the property's unit, so the fallback must not be divided by the scale; only a
    // number parsed from the file is.
    double value = m_value;
    if (ini.ValueExists(iniSection, Key())) {
        double read = 0;
        // With scale 1000 the text "1500" gives 1.5, and StoreToIni multiplies it back to 1500.
        if (TryParseFloat(CommaToDot(ini.ReadString(iniSection, Key(), QString())), u'.', read))
            value = read / m_scale;
    }
    // Runs for a missing or unreadable key as well, so the current value then becomes the initial
    // value if it is within the bounds.
    SetInitialFloat(value);
}

void TV730FloatProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (Stored())
        ini.WriteFloat(GetSection(section), Key(), m_value * m_scale);
}

QString TV730FloatProperty::GetDisplayText() const
{
    return FloatToDisplayText(m_value);
}

// ---- Min-empty kinds ---------------------------------------------------------

template <class TBase>
void TV730MinEmptyKind<TBase>::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!this->Stored())
        return;
    // TBase picks the number format, float or integer. With minimum 0, a 5 is written and a 0
    // deletes the key, so that no earlier number stays behind in the file.
    if (this->IsAboveMinimum())
        TBase::StoreToIni(ini, section);
    else
        ini.DeleteKey(this->GetSection(section), this->Key());
}

// StoreToIni's body is visible only in this source file, and the header declares these two
// instantiations extern. Another base kind needs a line in both places, or its users will not
// link.
template class TV730MinEmptyKind<TV730FloatProperty>;
template class TV730MinEmptyKind<TV730IntegerProperty>;

// Each concrete kind overrides Clone to name its own type; an inherited Clone would produce the
// base kind and lose the overridden storing and display.
TV730CustomProperty* TV730FloatMinEmptyProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(
        std::make_unique<TV730FloatMinEmptyProperty>(Name(), Group(), Caption(), 0, kNoBound, kNoBound, nullptr), list);
}

// ---- TV730IntegerProperty ----------------------------------------------------

TV730IntegerProperty::TV730IntegerProperty(const QString& name, const QString& group, const QString& caption,
                                           int initialValue, double minimum, double maximum,
                                           TV730ValueList* valueList)
    : TV730FloatProperty(name, group, caption, initialValue, minimum, maximum, valueList)
{
}

// Converts in a fixed order: truncate, deal with NaN, clamp, cast. So -2.7 gives -2 and 3000000000
// gives 2147483647.
int TV730IntegerProperty::GetAsInteger() const
{
    const double truncated = std::trunc(Value());
    // std::clamp would let NaN through, and casting NaN to int is undefined behaviour.
    if (IsNanDouble(truncated))
        return 0;
    return int(std::clamp(truncated, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// Every int is exact in a double, so nothing is lost here; the bounds test of SetInitialFloat
// still applies.
void TV730IntegerProperty::SetInitialInteger(int value)
{
    SetInitialFloat(value);
}

TV730CustomProperty* TV730IntegerProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(std::make_unique<TV730IntegerProperty>(Name(), Group(), Caption(), 0, kNoBound, kNoBound, nullptr),
                    list);
}

// Ends in SetAsFloat, so an edit of an integer gets the same read-only, unchanged and bounds
// handling as a float.
void TV730IntegerProperty::SetValue(const QVariant& value)
{
    SetAsInteger(VarToInt(value));
}

void TV730IntegerProperty::SetInitialValue(const QVariant& value)
{
    SetInitialInteger(VarToInt(value));
}

// Scale plays no part here or in the integer StoreToIni: the file holds the plain integer.
void TV730IntegerProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    SetInitialInteger(ini.ReadInteger(GetSection(section), Key(), GetAsInteger()));
}

void TV730IntegerProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (Stored())
        ini.WriteInteger(GetSection(section), Key(), GetAsInteger());
}

QString TV730IntegerProperty::GetDisplayText() const
{
    return QString::number(GetAsInteger());
}

// ---- TV730Integer64Property --------------------------------------------------

TV730Integer64Property::TV730Integer64Property(const QString& name, const QString& group, const QString& caption,
                                               qint64 initialValue, double minimum, double maximum)
    : TV730IntegerProperty(name, group, caption, 0, minimum, maximum, nullptr)
{
    // The base's constructor takes only 32 bits. The declared value is no
    // value read: the owner still loads before the property is used.
    SetInitialFloat(double(initialValue));
    // If the declared value lay outside the bounds, SetInitialFloat has dropped it and the 0 given
    // to the base remains.
    SetHasValue(false);
}

// The value lives in a double, so integers are exact only up to 2^53: 9007199254740993 is held as
// 9007199254740992.
qint64 TV730Integer64Property::GetAsInt64() const
{
    const double truncated = std::trunc(Value());
    if (IsNanDouble(truncated))
        return 0;
    // 2^63 itself is out of range: the upper bound is the largest double
    // below it.
    constexpr double upper = 9223372036854774784.0;
    // The lower limit, -2^63, is exact as a double and needs no adjustment. A value of 1E19 comes
    // back as 9223372036854774784.
    return qint64(std::clamp(truncated, double(std::numeric_limits<qint64>::min()), upper));
}

TV730CustomProperty* TV730Integer64Property::Clone(TV730PropertyList& list) const
{
    return AddClone(std::make_unique<TV730Integer64Property>(Name(), Group(), Caption(), 0, kNoBound, kNoBound), list);
}

void TV730Integer64Property::SetValue(const QVariant& value)
{
    SetAsFloat(std::nearbyint(VarToDouble(value)));
}

void TV730Integer64Property::SetInitialValue(const QVariant& value)
{
    SetInitialFloat(std::nearbyint(VarToDouble(value)));
}

void TV730Integer64Property::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // Bypasses SetInitialInteger, whose int parameter could not carry the wider number.
    SetInitialFloat(double(ini.ReadInt64(GetSection(section), Key(), GetAsInt64())));
}

void TV730Integer64Property::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (Stored())
        ini.WriteInt64(GetSection(section), Key(), GetAsInt64());
}

QString TV730Integer64Property::GetDisplayText() const
{
    return QString::number(GetAsInt64());
}

TV730CustomProperty* TV730IntegerMinEmptyProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(
        std::make_unique<TV730IntegerMinEmptyProperty>(Name(), Group(), Caption(), 0, kNoBound, kNoBound, nullptr),
        list);
}

// ---- Pump periods ------------------------------------------------------------

TV730PumpPeriodProperty::TV730PumpPeriodProperty(const QString& name, const QString& group, const QString& caption,
                                                 int initialValue)
    : TV730IntegerMinEmptyProperty(name, group, caption, initialValue, 0, std::numeric_limits<int>::max(), nullptr)
{
}

// The constructor already fixes the bounds at 0 and the largest int; AddClone then copies the same
// bounds over them.
TV730CustomProperty* TV730PumpPeriodProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(std::make_unique<TV730PumpPeriodProperty>(Name(), Group(), Caption(), 0), list);
}

// Replaces the min-empty display, which would show 0 as an empty text. Storing is still inherited,
// and since the minimum is 0, a zero period deletes its key.
QString TV730PumpPeriodProperty::GetDisplayText() const
{
    return Value() != 0 ? QString::number(GetAsInteger()) : ZeroText();
}

QString TV730PumpPeriodProperty::ZeroText() const
{
    return QStringLiteral("Не выполнять");
}

TV730CustomProperty* TV730PumpPeriod2Property::Clone(TV730PropertyList& list) const
{
    return AddClone(std::make_unique<TV730PumpPeriod2Property>(Name(), Group(), Caption(), 0), list);
}

// Called through the inherited GetDisplayText, so this kind differs from its base in the wording
// for 0 but not in how it is stored.
QString TV730PumpPeriod2Property::ZeroText() const
{
    return QStringLiteral("Непрерывно");
}

// ---- TV730DateTimeProperty ---------------------------------------------------

TV730DateTimeProperty::TV730DateTimeProperty(const QString& name, const QString& group, const QString& caption)
    : TV730FloatProperty(name, group, caption, 0, 0, kNoBound, nullptr)
{
}

TV730CustomProperty* TV730DateTimeProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(std::make_unique<TV730DateTimeProperty>(Name(), Group(), Caption()), list);
}

void TV730DateTimeProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // The minimum of 0 set by the constructor applies here, so a date before 30.12.1899 is dropped
    // and the current one stays.
    SetInitialFloat(ini.ReadDateTime(GetSection(section), Key(), AsDateTime()).Value());
}

void TV730DateTimeProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    if (Value() != 0)
        ini.WriteDateTime(GetSection(section), Key(), AsDateTime());
    else
        ini.DeleteKey(GetSection(section), Key());
}

QString TV730DateTimeProperty::GetDisplayText() const
{
    // Without this test an unset date would appear as 30.12.1899 00:00:00.
    if (Value() == 0)
        return {};
    const QDate date = AsDateTime().Date();
    const QTime time = AsDateTime().Time();
    // Fields are padded with zeros: 5 March 2024, 7:08:09 becomes "05.03.2024 07:08:09".
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(time.hour(), 2, 10, QChar(u'0'))
        .arg(time.minute(), 2, 10, QChar(u'0'))
        .arg(time.second(), 2, 10, QChar(u'0'));
}

// ---- TV730StringProperty -----------------------------------------------------

TV730StringProperty::TV730StringProperty(const QString& name, const QString& group, const QString& caption,
                                         TV730ValueList* valueList, const QString& initialText)
    : TV730CustomProperty(name, group, caption, valueList), m_text(initialText)
{
}

void TV730StringProperty::SetText(const QString& text)
{
    ChangeValue(m_text, text);
}

void TV730StringProperty::SetInitialText(const QString& text)
{
    InitValue(m_text, m_initialText, text);
}

TV730CustomProperty* TV730StringProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730StringProperty>(list);
}

void TV730StringProperty::SetValue(const QVariant& value)
{
    SetText(VarToStr(value));
}

void TV730StringProperty::SetInitialValue(const QVariant& value)
{
    // SetInitialText is virtual, so a kind that translates the text it reads, such as the serial
    // number, does so here and in LoadFromIni alike.
    SetInitialText(VarToStr(value));
}

void TV730StringProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // The fallback is the raw m_text, not GetText(), so a missing key does not replace the held
    // text with a form altered for reading.
    SetInitialText(ini.ReadString(GetSection(section), Key(), m_text));
}

void TV730StringProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    if (m_text.isEmpty())
        ini.DeleteKey(GetSection(section), Key());
    else
        ini.WriteString(GetSection(section), Key(), m_text);
}

// Renews the error text on each call, so a message from an earlier check disappears once the text
// is filled in or no longer required.
bool TV730StringProperty::HasError()
{
    const bool missing = Required() && m_text.isEmpty();
    SetErrorText(missing ? QStringLiteral("Не задано значение обязательного параметра") : QString());
    return missing;
}

// ---- String variants ---------------------------------------------------------

TV730CustomProperty* TV730EmptyStringProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730EmptyStringProperty>(list);
}

void TV730EmptyStringProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    // There is no DeleteKey branch: clearing the text overwrites the old entry with an empty one.
    if (Stored())
        ini.WriteString(GetSection(section), Key(), Text());
}

TV730CustomProperty* TV730UnixPathProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730UnixPathProperty>(list);
}

// Affects GetText and, through it, GetValue. Storing, cloning and the empty check use the raw
// text, so the file keeps the path as it was entered.
QString TV730UnixPathProperty::GetText() const
{
    return EnsureSlashes(Text());
}

TV730CustomProperty* TV730SerialNumberProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730SerialNumberProperty>(list);
}

void TV730SerialNumberProperty::SetInitialText(const QString& text)
{
    // The match is exact and case-sensitive: "no" becomes empty, while "NO" stays as a text.
    TV730StringProperty::SetInitialText(text == QStringLiteral("no") ? QString() : text);
}

void TV730SerialNumberProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    // Only the written text is trimmed; the property keeps its own. " 123 " is stored as "123",
    // and a text of blanks alone as "no", which reads back as empty.
    const QString trimmed = TrimBlank(Text());
    ini.WriteString(GetSection(section), Key(), trimmed.isEmpty() ? QStringLiteral("no") : trimmed);
}

TV730CustomProperty* TV730LinkProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730LinkProperty>(list);
}

TV730CustomProperty* TV730NetAdapterProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730NetAdapterProperty>(list);
}

TV730ExportProperty::TV730ExportProperty(const QString& name, const QString& group, const QString& caption,
                                         TV730ValueList* valueList, const QString& initialText,
                                         const QString& dependentName)
    : TV730StringProperty(name, group, caption, valueList, initialText)
{
    SetDependent(dependentName);
}

TV730CustomProperty* TV730ExportProperty::Clone(TV730PropertyList& list) const
{
    // A copy edited in a window must still show and hide its dependent.
    TV730CustomProperty* clone = CloneAs<TV730ExportProperty>(list);
    // CloneAs passes five constructor arguments, so the sixth, the dependent's name, takes its
    // empty default and has to be copied separately.
    clone->SetDependent(DependentName());
    return clone;
}

void TV730ExportProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // Must run first, because the visibility below is decided from the text just loaded.
    TV730StringProperty::LoadFromIni(ini, section);
    // A property that is in no list has nowhere to look for its dependent; its text is loaded all
    // the same.
    if (!HasDependent() || !Owner())
        return;
    if (TV730CustomProperty* dependent = Owner()->Find(DependentName())) {
        const QString reference = GetText();
        // Set on every load in both directions, so a reload can show the dependent again. Loading
        // section "A", a reference "B" hides it, while "A" or an empty text shows it. The
        // comparison uses the section passed in, not the result of GetSection.
        dependent->SetHidden(!reference.isEmpty() && reference != section);
    }
}

// ---- TV730BoolProperty -------------------------------------------------------

TV730BoolProperty::TV730BoolProperty(const QString& name, const QString& group, const QString& caption,
                                     bool initialValue)
    : TV730CustomProperty(name, group, caption, nullptr), m_value(initialValue)
{
}

void TV730BoolProperty::SetAsBoolean(bool value)
{
    ChangeValue(m_value, value);
}

void TV730BoolProperty::SetInitialBoolean(bool value)
{
    InitValue(m_value, m_initialValue, value);
}

TV730CustomProperty* TV730BoolProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730BoolProperty>(list);
}

void TV730BoolProperty::SetValue(const QVariant& value)
{
    SetAsBoolean(VarToBool(value));
}

void TV730BoolProperty::SetInitialValue(const QVariant& value)
{
    SetInitialBoolean(VarToBool(value));
}

void TV730BoolProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // Reads m_value directly, whereas the GPRS kind needs its own override because its key holds a
    // signal name instead of a digit.
    SetInitialBoolean(ini.ReadBool(GetSection(section), Key(), m_value));
}

void TV730BoolProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (Stored())
        ini.WriteBool(GetSection(section), Key(), m_value);
}

QString TV730BoolProperty::GetDisplayText() const
{
    return BoolToDigitText(GetAsBoolean());
}

TV730CustomProperty* TV730GPRSTagProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730GPRSTagProperty>(list);
}

void TV730GPRSTagProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // The fallback encodes the current state as text: a missing key yields the signal name when
    // true and an empty text when false, so the state survives.
    const QString text = ini.ReadString(GetSection(section), Key(), GetAsBoolean() ? StateSignal() : QString());
    // Any non-empty text counts as true, even "0" or another signal's name. The text itself is not
    // kept, and storing a true value writes StateSignal().
    SetInitialBoolean(!text.isEmpty());
}

void TV730GPRSTagProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    // False is expressed by the absence of the key, since any text left in it would read back as
    // true.
    if (GetAsBoolean())
        ini.WriteString(GetSection(section), Key(), StateSignal());
    else
        ini.DeleteKey(GetSection(section), Key());
}
