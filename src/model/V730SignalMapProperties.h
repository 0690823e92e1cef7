#pragma once

#include "V730MapProperties.h"

// Settings of exports, protocol devices and subsystems that list signals or
// addresses in sections of the object's file. "Object section" is the section
// LoadFromIni and StoreToIni are given; these kinds ignore their sub-section
// unless said otherwise.

// The signal map of an IEC 60870-5-104 export: the parts Address,
// FrameFormat, AperturaDelta, Scale, BufEnable, Tags, Interrogation, Spont,
// Interrogation/1 to /16 and, when the file has it, TagDisable, below the
// object section; Count is the number of keys of "Address".
class TV730IECDataProperty : public TV730CountedBlobProperty
{
public:
    using TV730CountedBlobProperty::TV730CountedBlobProperty;

    // The controller's hardware class (1, 2 or 3), which the editor shows
    // the map for; 0 while the descriptor is unknown.
    int HardwareClass() const;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    // Replaces the parts by the value's sections (a section whose name
    // begins with "_" is written under its own name) and writes
    // "MaxLoadTag", the number of lines of the stored Tags.
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    // An empty map is an error without a text.
    bool HasError() override;
    void Edit(QObject* owner) override;

protected:
    int CountOfText(const QString& text) const override;
};

// The elements of an IEC 104 client device: the sections <object>/<number>,
// renumbered from 1 on store. Count is the number of sections of the text.
class TV730IECClientDataProperty : public TV730CountedBlobProperty
{
public:
    using TV730CountedBlobProperty::TV730CountedBlobProperty;

    // 1 for devices that address elements by function, 2 for the others.
    int ShowFunction() const { return m_showFunction; }
    void SetShowFunction(int showFunction) { m_showFunction = showFunction; }
    bool ShowFunctionColumn() const { return m_showFunction == 1; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    bool HasError() override;
    void Edit(QObject* owner) override;

protected:
    int CountOfText(const QString& text) const override;

private:
    int m_showFunction = 2;
};

// The SNMP index table: name=value lines of <object>/<name>; Count is the
// number of lines that name a signal.
class TV730SNMPAddressProperty : public TV730CountedBlobProperty
{
public:
    using TV730CountedBlobProperty::TV730CountedBlobProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    bool HasError() override;
    void Edit(QObject* owner) override;

protected:
    int CountOfText(const QString& text) const override;
};

// Up to five allowed addresses, one a line, kept as "Ip1" to "Ip5" of the
// property's section.
class TV730IPFilterProperty : public TV730CountedBlobProperty
{
public:
    using TV730CountedBlobProperty::TV730CountedBlobProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    bool HasError() override;
    void Edit(QObject* owner) override;

protected:
    int CountOfText(const QString& text) const override;
};

// A reference to one signal: the key KeyName (the property's name when empty)
// of <object>/SectionPath.
class TV730TagChoiceProperty : public TV730BlobProperty
{
public:
    TV730TagChoiceProperty(IV730ConfigRoot* root, const QString& name, const QString& group, const QString& caption,
                           const QString& keyName, const QString& sectionPath);

    const QString& KeyName() const { return m_keyName; }
    const QString& SectionPath() const { return m_sectionPath; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    // "<group>: <device>/<description>" as the model host's signal describer
    // tells it, "Unknown" for a signal it does not know, the name itself
    // while nobody describes signals.
    QString GetDisplayText() const override;
    void Edit(QObject* owner) override;

private:
    QString iniSection(const QString& section) const;

    QString m_keyName;
    QString m_sectionPath;
};

// The telecontrol pulse settings: the sections DefType, Min and Max below the
// property's section (sub-section "impulse").
class TV730ControlTCConfigProperty : public TV730BlobProperty
{
public:
    TV730ControlTCConfigProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                 const QString& caption, const QString& infoText);

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    // Replaces every section below the property's section by the value's.
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    void Edit(QObject* /*owner*/) override {}
};

// The SPODUS server's routing table: rows <object>/Tab/1 to /Tab/16364 up to
// the first missing one. Each row of the text also shows, after its "smid",
// the name ("Name") and Id ("id") of the device the row routes to; those two
// are never stored.
class TV730SPODUSRoutingTableProperty : public TV730CountedBlobProperty
{
public:
    using TV730CountedBlobProperty::TV730CountedBlobProperty;

    static constexpr int kMaxRows = 16364;

    // The object section of the last load.
    const QString& ObjectSection() const { return m_objectSection; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // Loading counts as a change.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    bool HasError() override;
    void Edit(QObject* owner) override;

private:
    // The Id a "smid" path routes to and that device's description (empty
    // when there is none).
    void deviceOf(const QString& smid, QString& id, QString& description) const;

    QString m_objectSection;
};
