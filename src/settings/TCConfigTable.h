#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <vector>

class QWidget;
class TV730Config;
class TV730CustomProperty;
class TV730CustomSubSystem;
class TV730PropertyList;
class TV730IniFile;
class TWQTagInfoList;
struct TWQTagInfo;

// What the telecontrol window does with its values, without its widgets: the
// defaults row ("DefaultType", "DefaultMin", "DefaultMax") and the
// per-signal overrides of the discrete outputs, read from the subsystem
// "controltu" and its "Config" text and written back. A signal row's empty
// type or duration of 0 is no override: it shows the default in grey.
class TTCConfigTable
{
public:
    enum TColumn
    {
        Type,
        Min,
        Max,
    };
    static constexpr int kColumnCount = 3;
    static constexpr int kMaxDuration = 2147483647;
    // A choice of the type column: value and caption.
    using TChoice = QPair<QString, QString>;

    // The window's own signal list: what its tree shows.
    TTCConfigTable(TV730Config& config, TWQTagInfoList& tags);
    ~TTCConfigTable();
    TTCConfigTable(const TTCConfigTable&) = delete;
    TTCConfigTable& operator=(const TTCConfigTable&) = delete;

    void SetOwner(QWidget* owner) { m_owner = owner; }

    // The discrete outputs: signals whose last name element is DO or DDO.
    static bool IsDiscreteOutputTag(const TWQTagInfo& record);

    // Reads the defaults and the overrides of the signals in the list, and
    // listens to the subsystem's changes, which mark the table changed before
    // they reach the subsystem's own handler; false after the error box
    // ("Не удалось выполнить загрузку данных.").
    bool LoadSettings();
    // Hands the subsystem its own handler back, while that subsystem is
    // still the configuration's: a reset since the load freed it, and it
    // is not touched then.
    void Unsubscribe();
    // Called after a change of the subsystem marked the table.
    std::function<void()> OnSubsystemChanged;
    // The overrides of a section ("DefType", "Min" or "Max") of the Config
    // text into the column: keys and values above 0, signals in the list.
    void ReadTCConfigSection(const TV730IniFile& ini, const QString& section, TColumn column);

    // The defaults row is the null record.
    QString Cell(const TWQTagInfo* record, TColumn column) const;
    void SetCell(const TWQTagInfo* record, TColumn column, const QString& text);
    // What a cell shows, and whether in grey: a signal row without an
    // override shows the defaults row's text.
    QString ShownText(const TWQTagInfo* record, TColumn column, bool* grey = nullptr) const;
    // The caption of a type value (the value itself without a choice).
    QString TypeCaption(const QString& value) const;
    // The type choices, with an empty first choice on signal rows only.
    QList<TChoice> TypeChoices(bool signalRow) const;

    // A duration typed into a row: empty is 0; accepted between the row's
    // minimum (1 for the defaults row, 0 for a signal row) and the maximum;
    // otherwise false with the range message.
    static bool ValidateDuration(bool defaultsRow, const QString& text, int& value, QString& message);

    // "Установить значение по образцу": enabled for a value column, a
    // focused signal row among more than one selected.
    static bool CanSetBySample(const TWQTagInfo* focused, bool focusedSelected, int selectedCount);
    // The focused row's cell into the same cell of every other selected
    // signal row.
    void SetValueBySample(const TWQTagInfo* focused, const std::vector<const TWQTagInfo*>& selected, TColumn column);

    bool EnableControl() const { return m_enableControl; }
    void SetEnableControl(bool enabled);

    // The Config text of the signal rows in the given (tree) order.
    QString BuildConfigText(const std::vector<const TWQTagInfo*>& order) const;
    // Gives the subsystem the defaults, "EnableControl" and the Config text
    // and saves the configuration; false after the failure box, with the
    // changed mark kept.
    bool Write(const std::vector<const TWQTagInfo*>& order);

    // Set by every edit here and cleared by a load and a saved write.
    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }

private:
    TV730CustomSubSystem& subsystem();
    void subscribe(TV730CustomSubSystem& node);
    using TCells = std::array<QString, kColumnCount>;

    TV730Config& m_config;
    TWQTagInfoList& m_tags;
    QWidget* m_owner = nullptr;
    TCells m_defaults;
    std::map<qint32, TCells> m_overrides;
    QList<TChoice> m_typeChoices;
    bool m_enableControl = true;
    bool m_modified = false;
    TV730CustomSubSystem* m_watched = nullptr;
    quint64 m_watchedReset = 0;
};
