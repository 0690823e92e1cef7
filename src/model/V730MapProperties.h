#pragma once

#include "V730BlobProperties.h"

class TV730SectionText;
class TV730TagsSet;
struct TV730TextSection;

// A blob whose grid summary is a number of entries (rows of a map, elements,
// addresses) and whose editor window hands back a new text with that number.
// The editor reads what it works with from the property: Text, EditorCaption,
// EditorDescription and what a kind adds (device prefix, hardware class,
// function column), and gives an accepted result back through
// AcceptEditorResult; cancel or refusal calls nothing.
class TV730CountedBlobProperty : public TV730BlobProperty
{
public:
    using TV730BlobProperty::TV730BlobProperty;

    int Count() const { return m_count; }
    // The description of the property's node; empty without one.
    QString EditorDescription() const;
    // The caption without its sort prefix and, when the node has a
    // description, " для " and the description in double quotes.
    QString EditorCaption() const;
    // "dev$" and the owning node's Id: the editor of a device's map names the
    // rows' signals below it, so their user descriptions are found.
    QString DevicePrefix() const;
    // The user's new text (refused when read-only) and the editor's number of
    // entries; a kind that counts its text itself takes its own count.
    void AcceptEditorResult(const QString& text, int count);

    void SetText(const QString& text) override;
    void SetInitialText(const QString& text) override;

protected:
    // The number of entries of a text, for a kind whose count follows its
    // text; -1 for a kind whose count only loading and the editor set.
    virtual int CountOfText(const QString& /*text*/) const { return -1; }
    void SetCount(int count) { m_count = count; }
    // The value a load built, set without the user's change path (no
    // read-only test, no event, no journal entry) and counting as changed.
    void SetLoadedText(const QString& text);
    // Sure that the signal list and its extended information are loaded, as
    // the editors that choose signals need them.
    void EnsureSignalsLoaded() const;
    // The node the property belongs to as a typed node; null otherwise.
    class TV730TypedDynListNode* TypedNode() const;
    template <class T, class... TArgs>
    T* CloneCounted(TV730PropertyList& list, TArgs&&... args) const
    {
        T* clone = CloneBlob<T>(list, std::forward<TArgs>(args)...);
        static_cast<TV730CountedBlobProperty*>(clone)->m_count = m_count;
        return clone;
    }

private:
    int m_count = 0;
};

// A signal map below the owning node's section S: an optional general section
// (text "[Z]") and numbered rows "[1]", "[2]", ... Loading reads rows up to
// the first missing number (an existing empty row stays in the text as an
// empty section, so that the numbering editors and stores walk holds); Count
// is the last row that exists. Storing erases the general section and the
// rows up to the first missing one and writes the text's in their place.
class TV730TagMapProperty : public TV730CountedBlobProperty
{
public:
    using TV730CountedBlobProperty::TV730CountedBlobProperty;

    // Loading counts as a change (the map's text is rebuilt each time).
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    // "Нет" for no entries, else the number.
    QString GetDisplayText() const override;
    bool HasError() override;
    void Edit(QObject* owner) override;

protected:
    // Empty for a map without a general section.
    virtual QString GeneralSection(const QString& /*section*/) const { return {}; }
    virtual QString RowSection(const QString& section, int n) const = 0;
    // The editors annotate rows with "@Description"; some maps never store it.
    virtual bool DropsRowDescriptions() const { return false; }
    virtual QString EditorName() const = 0;
    // The rows "1", "2", ... of a parsed text up to the first missing one.
    static std::vector<TV730TextSection> TextRows(const TV730SectionText& parsed);
};

// The client map of an IEC 61850 device: S/TagMap and S/n.
class TV730IEC61850MasterMapProperty : public TV730TagMapProperty
{
public:
    using TV730TagMapProperty::TV730TagMapProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;

protected:
    QString GeneralSection(const QString& section) const override;
    QString RowSection(const QString& section, int n) const override;
    bool DropsRowDescriptions() const override { return true; }
    QString EditorName() const override { return QStringLiteral("TfrmIEC61850MasterTagMap"); }
};

// The server model of an IEC 61850 export: every section S/MAP/<name>, in
// file order, as "[<name>]"; Count is the number of them.
class TV730IEC61850SlaveMapProperty : public TV730TagMapProperty
{
public:
    using TV730TagMapProperty::TV730TagMapProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;

protected:
    QString RowSection(const QString& section, int n) const override;
    QString EditorName() const override { return QStringLiteral("TfrmIEC61850SlaveTagMap"); }
};

// The register map of a Modbus slave export: S/MBMap and S/MBMap/n.
class TV730ModBusSlaveMapProperty : public TV730TagMapProperty
{
public:
    using TV730TagMapProperty::TV730TagMapProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;

protected:
    QString GeneralSection(const QString& section) const override;
    QString RowSection(const QString& section, int n) const override;
    bool DropsRowDescriptions() const override { return true; }
    QString EditorName() const override { return QStringLiteral("TfrmMBSlaveTagMap"); }
};

// The register map of a polled Modbus device. The device's signals follow
// its rows, so an edit removes from the signal list the signals the device
// stopped declaring.
class TV730ModBusMasterMapProperty : public TV730ModBusSlaveMapProperty
{
public:
    using TV730ModBusSlaveMapProperty::TV730ModBusSlaveMapProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void Edit(QObject* owner) override;

protected:
    QString EditorName() const override { return QStringLiteral("TfrmMBMasterTagMap"); }

private:
    void removeUndeclared(const TV730TagsSet& before, const TV730TagsSet& after) const;
};

// The signals of a signal bank device: S/TU/n.
class TV730TagBankMapProperty : public TV730TagMapProperty
{
public:
    using TV730TagMapProperty::TV730TagMapProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;

protected:
    QString RowSection(const QString& section, int n) const override;
    QString EditorName() const override { return QStringLiteral("TFormTagBank"); }
};

// The signals of an alarm-confirmation device: S/ts/n. Storing also names the
// device's own signals of each row after the row's signal.
class TV730AgConfirmMapProperty : public TV730TagMapProperty
{
public:
    TV730AgConfirmMapProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                              const QString& caption, const QString& infoText, const QString& deviceId);

    const QString& DeviceId() const { return m_deviceId; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;

protected:
    QString RowSection(const QString& section, int n) const override;
    QString EditorName() const override { return QStringLiteral("TFormAgConfirm"); }

private:
    void nameDeviceSignals(const std::vector<TV730TextSection>& rows) const;

    QString m_deviceId;
};
