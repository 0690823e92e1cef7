#pragma once

#include "DateUtils.h"
#include "V730PropertyList.h"

#include <limits>

// The scalar property kinds: numbers (float, integer, date-time and their
// variants), texts and Booleans. Each keeps one INI key in the property's
// section (GetSection). Every number the user sees carries the program-wide
// display separator; the files hold "." and either separator is read.

// A bound that is not set.
inline constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();

// A double with optional bounds (NaN: no bound) and a scale: the INI holds
// the value multiplied by Scale (1000 shows seconds and stores milliseconds).
class TV730FloatProperty : public TV730CustomProperty
{
public:
    // The initial value is taken as it is, without a range test.
    TV730FloatProperty(const QString& name, const QString& group, const QString& caption, double initialValue,
                       double minimum, double maximum, TV730ValueList* valueList);

    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    double Value() const { return m_value; }
    double InitialFloat() const { return m_initialValue; }
    double Scale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }

    // The user's number: refused when read-only, passed over when unchanged
    // or NaN, raises ERangeError with the bounds message outside the bounds.
    virtual void SetAsFloat(double value);
    // The number as read: taken only within the bounds, otherwise dropped
    // without a message.
    virtual void SetInitialFloat(double value);

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    int ValueKind() const override { return kFloatValue; }
    void SetValue(const QVariant& value) override;
    void SetInitialValue(const QVariant& value) override;
    QVariant GetValue() const override { return m_value; }
    QVariant GetInitialValue() const override { return m_initialValue; }
    // A missing key or a text that does not convert keeps the current value;
    // "," is read as the decimal separator.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;

    // "Значение должно быть >= min, и  <= max" with the parts of the bounds
    // that are set, numbers with the display separator.
    QString BoundsMessage() const;

protected:
    bool IsWithinBounds(double value) const;
    // A value above the minimum counts as set (a property without a minimum
    // always holds one); the min-empty kinds leave any other value empty.
    bool IsAboveMinimum() const;
    // Gives the clone this property's bounds, choice list and value (as its
    // initial value) and adds it to the list.
    TV730CustomProperty* AddClone(std::unique_ptr<TV730FloatProperty> clone, TV730PropertyList& list) const;

private:
    double m_minimum;
    double m_maximum;
    double m_initialValue = 0;
    double m_value;
    double m_scale = 1.0;
};

// A min-empty kind shows a value not above its minimum as the empty text and
// removes its key instead of writing it; set values behave as the base kind's.
template <class TBase>
class TV730MinEmptyKind : public TBase
{
public:
    using TBase::TBase;

    QString GetDisplayText() const override
    {
        return this->IsAboveMinimum() ? TBase::GetDisplayText() : QString();
    }
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
};

class TV730FloatMinEmptyProperty : public TV730MinEmptyKind<TV730FloatProperty>
{
public:
    using TV730MinEmptyKind::TV730MinEmptyKind;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
};

// An integer held in the float kind's fields: reads and writes a decimal
// integer key (hexadecimal after "0x" or "$" is read too).
class TV730IntegerProperty : public TV730FloatProperty
{
public:
    TV730IntegerProperty(const QString& name, const QString& group, const QString& caption, int initialValue,
                         double minimum, double maximum, TV730ValueList* valueList);

    // The value truncated towards zero (within 32 bits).
    virtual int GetAsInteger() const;
    virtual void SetInitialInteger(int value);
    void SetAsInteger(int value) { SetAsFloat(value); }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    int ValueKind() const override { return kIntegerValue; }
    void SetValue(const QVariant& value) override;
    void SetInitialValue(const QVariant& value) override;
    QVariant GetValue() const override { return GetAsInteger(); }
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
};

// An integer whose range passes 32 bits (a firmware build number up to 2^32):
// read, held, shown and written as 64 bits, where the 32-bit kind would drop
// a larger number on reading and clamp it on writing. GetAsInteger stays the
// 32-bit view for callers that want one.
class TV730Integer64Property : public TV730IntegerProperty
{
public:
    TV730Integer64Property(const QString& name, const QString& group, const QString& caption, qint64 initialValue,
                           double minimum, double maximum);

    // The value truncated towards zero.
    qint64 GetAsInt64() const;
    void SetAsInt64(qint64 value) { SetAsFloat(double(value)); }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void SetValue(const QVariant& value) override;
    void SetInitialValue(const QVariant& value) override;
    QVariant GetValue() const override { return GetAsInt64(); }
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
};

class TV730IntegerMinEmptyProperty : public TV730MinEmptyKind<TV730IntegerProperty>
{
public:
    using TV730MinEmptyKind::TV730MinEmptyKind;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
};

// A period of 0 to 2147483647 whose 0 means "do not run": shown as
// "Не выполнять" and stored by removing the key.
class TV730PumpPeriodProperty : public TV730IntegerMinEmptyProperty
{
public:
    TV730PumpPeriodProperty(const QString& name, const QString& group, const QString& caption, int initialValue);

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetDisplayText() const override;

protected:
    virtual QString ZeroText() const;
};

// The pump period whose 0 means "run continuously" ("Непрерывно").
class TV730PumpPeriod2Property : public TV730PumpPeriodProperty
{
public:
    using TV730PumpPeriodProperty::TV730PumpPeriodProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;

protected:
    QString ZeroText() const override;
};

// A date-time (days since 30.12.1899), 0 meaning no date: "yyyymmddhhnnss" in
// the INI, removed for 0; shown as "dd.mm.yyyy hh:nn:ss", empty for 0.
class TV730DateTimeProperty : public TV730FloatProperty
{
public:
    TV730DateTimeProperty(const QString& name, const QString& group, const QString& caption);

    TDateTime AsDateTime() const { return TDateTime(Value()); }
    void SetAsDateTime(TDateTime value) { SetAsFloat(value.Value()); }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    int ValueKind() const override { return kDateTimeValue; }
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
};

// A text; an empty text removes its key.
class TV730StringProperty : public TV730CustomProperty
{
public:
    TV730StringProperty(const QString& name, const QString& group, const QString& caption,
                        TV730ValueList* valueList, const QString& initialText);

    const QString& Text() const { return m_text; }

    // The user's text: refused when read-only; an unchanged text only sets
    // HasValue.
    virtual void SetText(const QString& text);
    virtual QString GetText() const { return m_text; }
    virtual QString GetInitialText() const { return m_initialText; }
    virtual void SetInitialText(const QString& text);

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    int ValueKind() const override { return kStringValue; }
    void SetValue(const QVariant& value) override;
    void SetInitialValue(const QVariant& value) override;
    QVariant GetValue() const override { return GetText(); }
    QVariant GetInitialValue() const override { return GetInitialText(); }
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    bool HasError() override;

protected:
    // The program's own change of the text: as SetText, but also while
    // read-only.
    void AssignText(const QString& text) { AssignValue(m_text, text); }
    // A clone of kind T (made from name, group, caption, choice list and the
    // current text, which becomes its initial text) added to the list.
    template <class T>
    TV730CustomProperty* CloneAs(TV730PropertyList& list) const
    {
        auto clone = std::make_unique<T>(Name(), Group(), Caption(), ValueList(), m_text);
        static_cast<TV730StringProperty&>(*clone).m_initialText = m_text;
        return list.Add(std::move(clone));
    }

private:
    QString m_initialText;
    QString m_text;
};

// A text whose key is written also when empty.
class TV730EmptyStringProperty : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
};

// A controller folder: read back with "/" at both ends (the text itself keeps
// what was read or set).
class TV730UnixPathProperty : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetText() const override;
};

// A serial number: "no" in the INI stands for none; written trimmed.
class TV730SerialNumberProperty : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void SetInitialText(const QString& text) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
};

// A reference to a communication channel or a modem pool.
class TV730LinkProperty : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
};

// A reference to a network adapter.
class TV730NetAdapterProperty : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
};

// A reference to an export task whose settings this one takes over: while it
// names another object's branch, the dependent property is hidden.
class TV730ExportProperty : public TV730StringProperty
{
public:
    TV730ExportProperty(const QString& name, const QString& group, const QString& caption,
                        TV730ValueList* valueList, const QString& initialText, const QString& dependentName = {});

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
};

// A Boolean: "1" or "0" in the INI, shown the same way.
class TV730BoolProperty : public TV730CustomProperty
{
public:
    TV730BoolProperty(const QString& name, const QString& group, const QString& caption, bool initialValue);

    virtual void SetAsBoolean(bool value);
    virtual bool GetAsBoolean() const { return m_value; }
    virtual bool GetInitialBoolean() const { return m_initialValue; }
    virtual void SetInitialBoolean(bool value);

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    int ValueKind() const override { return kBooleanValue; }
    void SetValue(const QVariant& value) override;
    void SetInitialValue(const QVariant& value) override;
    QVariant GetValue() const override { return GetAsBoolean(); }
    QVariant GetInitialValue() const override { return GetInitialBoolean(); }
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;

protected:
    template <class T>
    TV730CustomProperty* CloneAs(TV730PropertyList& list) const
    {
        auto clone = std::make_unique<T>(Name(), Group(), Caption(), m_value);
        static_cast<TV730BoolProperty&>(*clone).m_initialValue = m_value;
        return list.Add(std::move(clone));
    }

private:
    bool m_initialValue = false;
    bool m_value;
};

// True means that the owner works only while the GPRS connection is up: the
// key then names the controller's GPRS state signal; false removes it.
class TV730GPRSTagProperty : public TV730BoolProperty
{
public:
    using TV730BoolProperty::TV730BoolProperty;

    static QString StateSignal() { return QStringLiteral("self\\GPRS\\State\\DI"); }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
};

extern template class TV730MinEmptyKind<TV730FloatProperty>;
extern template class TV730MinEmptyKind<TV730IntegerProperty>;
