#pragma once

#include "V730ScalarProperties.h"

class IV730ConfigRoot;

// Device settings whose INI form, check or effect on other properties of the
// same object needs a kind of its own. Meters, ZRV controllers and modem
// pools declare them.

// The work mode of a meter: a bit set (1 first mode, 2 second mode) kept as
// the two Boolean keys "modeAIIS" and "modeTII" of the property's section;
// the property's own key is never used. Bounds 0 and 3, initially 1.
class TV730MeterWorkModeProperty : public TV730IntegerMinEmptyProperty
{
public:
    TV730MeterWorkModeProperty(const QString& name, const QString& group, const QString& caption);

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // A missing key keeps its bit of the current value.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    // Both keys, whatever the value.
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
};

// A power limit in kW: above 0 a limit, 0 none ("Безлимит"), below 0 not used
// ("Не используется").
class TV730LimitAplusProperty : public TV730FloatProperty
{
public:
    using TV730FloatProperty::TV730FloatProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetDisplayText() const override;
};

// The limit that older firmware reads from two other properties of the same
// list: an integer limit in W (65535: none) and a bit mask whose bit 4 turns
// the check on. Every change of the limit brings both in line.
class TV730LimitAplusCompatibleProperty : public TV730LimitAplusProperty
{
public:
    using TV730LimitAplusProperty::TV730LimitAplusProperty;

    const QString& LimitPropertyName() const { return m_limitPropertyName; }
    void SetLimitPropertyName(const QString& name) { m_limitPropertyName = name; }
    const QString& MaskPropertyName() const { return m_maskPropertyName; }
    void SetMaskPropertyName(const QString& name) { m_maskPropertyName = name; }

    // The float kind's change, then the mirrors through their SetValue (also
    // when the value is unchanged). A missing mirror raises "Параметр %s
    // отсутствует!".
    void SetAsFloat(double value) override;
    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // A file with the limit's section holds the new form: the mirrors follow
    // the value read. Otherwise the value comes from the mirrors, which the
    // list has read before. A load is no change of the user's: the mirrors
    // are set as read, without events.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;

private:
    bool hasMirrors() const;
    // The mirrors' values for the limit x: {limit in W, mask}.
    void mirrorValues(double x, QVariant& limit, int& mask) const;

    QString m_limitPropertyName;
    QString m_maskPropertyName;
};

// The intervals of one day in which tariff "T<n>" applies: "hh:nn-hh:nn"
// parts joined by ";" (the file joins them by "$"). Every tariff of the list
// checks the whole day, so they all report the same error.
class TV730TarifSingleDayProperty : public TV730StringProperty
{
public:
    TV730TarifSingleDayProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                const QString& caption, const QString& initialText);

    IV730ConfigRoot* Root() const { return m_root; }
    int MaxTariff() const { return m_maxTariff; }
    void SetMaxTariff(int maxTariff) { m_maxTariff = maxTariff; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // A tariff numbered above MaxTariff is emptied, and so counts as changed.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    // Writes the stored form (no blanks, "$" between intervals); the text
    // stays as typed.
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    // "Неверный формат времени" or "Неверно заданы интервалы".
    bool HasError() override;

    // The intervals of a tariff text, each rewritten "hh:nn-hh:nn"; false on a
    // part that is not two valid times of day.
    static bool ParseIntervals(const QString& text, QStringList& intervals);

private:
    IV730ConfigRoot* m_root;
    int m_maxTariff = 3;
};

// A number kept in decimal and shown in upper-case hexadecimal with at least
// Digits digits (below 0: no leading zeros).
class TV730IntegerHEXProperty : public TV730StringProperty
{
public:
    TV730IntegerHEXProperty(const QString& name, const QString& group, const QString& caption, int digits);

    int Digits() const { return m_digits; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // A negative or unreadable number empties the text; a missing key keeps
    // it.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    // The decimal form of the text, -1 for an empty or invalid text.
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;

private:
    int m_digits;
};

// The module type code of a ZRV slot ("8000": no module). Setting the wanted
// module of slot n ("_SlotMT_" n) shows the slot's protection intervals its
// module has DO for, shows or hides the slot's pin modes and moves the
// module's "slot/n/<type>/mode" settings to the new type.
class TZRVModuleTypeProperty : public TV730StringProperty
{
public:
    TZRVModuleTypeProperty(IV730ConfigRoot* root, const QString& name, const QString& group, const QString& caption,
                           TV730ValueList* valueList, const QString& initialText);

    IV730ConfigRoot* Root() const { return m_root; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // An empty text and "UNKNOWN" (any case) read as "8000".
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void SetText(const QString& text) override;
    // The wanted module against the one the controller found
    // ("_ASlotMT_" n).
    bool HasError() override;

    static QString NoModule() { return QStringLiteral("8000"); }

private:
    // The slot number of a wanted-module property; false for another name.
    bool slotOf(QString& slot) const;
    void applySlotLayout(const QString& slot, const QString& oldType, const QString& newType);

    IV730ConfigRoot* m_root;
};

// The address of a PLC modem: a new address proposes the modem's factory
// password to the list's "password" unless the engineer changed it by hand.
class TV730PLCAddressPrimeProperty : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    // The factory password of an address: the address prefix of the program
    // settings and the five characters before the address's last one, for an
    // address longer than 8 characters that begins with the prefix; empty
    // otherwise and while the prefix setting is empty.
    static QString DefaultPassword(const QString& address);

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void SetText(const QString& text) override;
    // Required while the list's Boolean "plcprime" is on: "Необходимо
    // указать <caption>.".
    bool HasError() override;
};
