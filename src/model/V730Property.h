#pragma once

#include "V730Exception.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TV730CustomObject;
class TV730IniFile;
class TV730PropertyList;

// The failures a property raises. They are the program's own errors (the
// window that started the change shows their Russian text), told apart by the
// kind of fault as the property grid and the dialogs need it.

// A change the property does not allow: writing a read-only property.
class EInvalidOperation : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// A number outside the property's bounds.
class ERangeError : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// A second property of the same name in one property list.
class EInvalidInsert : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// Conversions of a property value (a QVariant: null, an integer, a double, a
// Boolean or a text) as the property kinds need them. A text is read with "."
// or "," as the decimal separator, never by the process locale; a value that
// does not convert raises EConvertError.
double VarToDouble(const QVariant& value);
// Doubles are rounded half to even, as the original program's variant
// conversion did.
int VarToInt(const QVariant& value);
// Numbers are true when not 0; texts "true"/"false" (any case) or numbers.
bool VarToBool(const QVariant& value);
// Null gives the empty text, doubles the general format with the display
// separator, Booleans "True" or "False".
QString VarToStr(const QVariant& value);

struct TValueListItem
{
    QVariant Value;
    QString Caption;
};

// The set of values a property offers, each with its caption. A list can be
// filled on demand: OnFill runs before every GetValue and GetCount (never
// before GetCaption, so a caption asked first comes from what was filled
// before).
class TV730ValueList
{
public:
    using TFillEvent = std::function<void(TV730ValueList& list)>;

    TV730ValueList() = default;
    virtual ~TV730ValueList() = default;
    TV730ValueList(const TV730ValueList&) = delete;
    TV730ValueList& operator=(const TV730ValueList&) = delete;

    void SetOnFill(TFillEvent onFill) { m_onFill = std::move(onFill); }

    void Add(const QVariant& value, const QString& caption);
    void Delete(int index);
    void Clear();

    // An index at or past the count leaves the output as it was.
    virtual void GetValue(int index, QVariant& value);
    virtual void GetCaption(int index, QString& caption) const;
    virtual int GetCount();
    // Without running OnFill: whether a filler still has to run.
    bool IsEmpty() const { return m_items.empty(); }

private:
    void fill();

    std::vector<TValueListItem> m_items;
    TFillEvent m_onFill;
};

// The base of every property kind: a named setting of a configuration object
// with its INI key, its place in the property grid (group and caption, both
// with an optional sort prefix before "|"), its flags and its choice list. The
// kinds hold the value, check it and read and write it.
class TV730CustomProperty
{
public:
    using TPropertyEvent = std::function<void(TV730CustomProperty& property)>;

    // The value kinds that the change journal formats by number.
    enum : int
    {
        kIntegerValue = 0,
        kFloatValue = 1,
        kStringValue = 2,
        kBooleanValue = 3,
        kDateTimeValue = 4,
        kBlobValue = 5,
    };

    TV730CustomProperty(const QString& name, const QString& group, const QString& caption,
                        TV730ValueList* valueList);
    virtual ~TV730CustomProperty() = default;
    TV730CustomProperty(const TV730CustomProperty&) = delete;
    TV730CustomProperty& operator=(const TV730CustomProperty&) = delete;

    const QString& Name() const { return m_name; }
    const QString& Key() const { return m_key; }
    void SetKey(const QString& key) { m_key = key; }
    const QString& SubSection() const { return m_subSection; }
    void SetSubSection(const QString& subSection) { m_subSection = subSection; }
    const QString& Group() const { return m_group; }
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    const QString& ErrorText() const { return m_errorText; }

    // The property governs the visibility of another property of its list.
    bool HasDependent() const { return m_hasDependent; }
    const QString& DependentName() const { return m_dependentName; }
    void SetDependent(const QString& dependentName);

    // The kind writes its key only while set.
    bool Stored() const { return m_stored; }
    void SetStored(bool stored) { m_stored = stored; }
    TV730ValueList* ValueList() const { return m_valueList; }
    void SetValueList(TV730ValueList* valueList) { m_valueList = valueList; }

    bool HasValue() const { return m_hasValue; }
    void SetHasValue(bool hasValue) { m_hasValue = hasValue; }
    // The declared flag; the model tests GetReadOnly.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Read-only whatever the mode: values that the program only shows.
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    bool IsModified() const { return m_modified; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool Hidden() const { return m_hidden; }
    // Stores the flag and, when it changes, tells the list's layout listener.
    void SetHidden(bool hidden);
    // The value lives outside the object's own INI file.
    bool External() const { return m_external; }
    void SetExternal(bool external) { m_external = external; }
    // A change alters the node's signal set.
    bool AffectsTags() const { return m_affectsTags; }
    void SetAffectsTags(bool affectsTags) { m_affectsTags = affectsTags; }

    TV730PropertyList* Owner() const { return m_owner; }
    // The configuration node whose section the property was last read for.
    TV730CustomObject* Node() const { return m_node; }
    void SetNode(TV730CustomObject* node) { m_node = node; }

    void SetOnChange(TPropertyEvent onChange) { m_onChange = std::move(onChange); }
    void SetOnLayoutChange(TPropertyEvent onLayoutChange) { m_onLayoutChange = std::move(onLayoutChange); }

    // The effective read-only state: off while the extended mode is on,
    // unless the property is locked.
    bool GetReadOnly() const;
    // The caption without its sort prefix: the text after "|" when one stands
    // before the last two characters, otherwise the whole caption.
    QString GetDisplayCaption() const;
    // The object section, with "/" and the sub-section when there is one.
    QString GetSection(const QString& objectSection) const;
    // A clone in the list that also carries the flags; key overrides, the
    // sub-section, External and the dependent link stay behind.
    TV730CustomProperty* CloneTo(TV730PropertyList& list) const;
    // Text kinds only: drops every choice whose value is the text.
    void RemoveChoice(const QString& text);

    // A new property of the same kind, name, group, caption, choice list,
    // range and value, added to the list (which owns it).
    virtual TV730CustomProperty* Clone(TV730PropertyList& list) const = 0;
    virtual int ValueKind() const = 0;
    // A secret (the password kinds): the change journal never records its
    // values.
    virtual bool IsPassword() const { return false; }
    // The user's change: refused for a read-only property; on a new value sets
    // HasValue and Modified and fires OnChange.
    virtual void SetValue(const QVariant& value) = 0;
    // The value as read or defaulted: no event, Modified cleared.
    virtual void SetInitialValue(const QVariant& value) = 0;
    virtual QVariant GetValue() const = 0;
    virtual QVariant GetInitialValue() const = 0;
    virtual void LoadFromIni(const TV730IniFile& ini, const QString& section) = 0;
    virtual void StoreToIni(TV730IniFile& ini, const QString& section) const = 0;
    // True for a required property without a value; ErrorText tells why.
    virtual bool HasError();
    virtual QString GetDisplayText() const;

    // The INI key of a name: "_", a group tag, "_" and a word gives the word.
    static QString NameToKey(const QString& name);

protected:
    // Raises the read-only error when GetReadOnly holds.
    void CheckWritable() const;
    // A value change by the user: HasValue and Modified set, OnChange fired.
    void NotifyChanged();
    // A value set initially: HasValue set, Modified cleared.
    void MarkInitial();
    // A value that a load sets and that counts as changed at once: HasValue
    // and Modified set, with no event (a load is not the user's change).
    void MarkLoadedAsChanged();
    // The user's change of a value field: refused when read-only; an unchanged
    // value only sets HasValue.
    template <class T>
    void ChangeValue(T& field, const T& value)
    {
        CheckWritable();
        AssignValue(field, value);
    }
    // A change the program makes on the user's behalf (a default that follows
    // from another value): as ChangeValue, but also for a read-only property.
    template <class T>
    void AssignValue(T& field, const T& value)
    {
        if (field == value) {
            m_hasValue = true;
            return;
        }
        field = value;
        NotifyChanged();
    }
    // The value as read or defaulted, into the value and its initial field.
    template <class T>
    void InitValue(T& field, T& initialField, const T& value)
    {
        field = value;
        initialField = value;
        MarkInitial();
    }
    void SetErrorText(const QString& text) { m_errorText = text; }

private:
    friend class TV730PropertyList;

    TPropertyEvent m_onChange;
    TPropertyEvent m_onLayoutChange;
    QString m_subSection;
    QString m_name;
    QString m_key;
    QString m_group;
    QString m_caption;
    QString m_errorText;
    bool m_hasDependent = false;
    QString m_dependentName;
    bool m_stored = true;
    TV730ValueList* m_valueList;
    bool m_hasValue = false;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_required = false;
    bool m_hidden = false;
    bool m_external = false;
    bool m_affectsTags = false;
    bool m_locked = false;
    TV730PropertyList* m_owner = nullptr;
    TV730CustomObject* m_node = nullptr;
};
