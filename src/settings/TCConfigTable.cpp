#include "TCConfigTable.h"

#include "V730Config.h"
#include "V730ConfigServices.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730Property.h"
#include "V730PropertyList.h"
#include "V730SubSystems.h"
#include "WQTagInfoList.h"

#include <QSet>

namespace {

const QString kSections[TTCConfigTable::kColumnCount] = {
    QStringLiteral("DefType"),
    QStringLiteral("Min"),
    QStringLiteral("Max"),
};
const QString kDefaults[TTCConfigTable::kColumnCount] = {
    QStringLiteral("DefaultType"),
    QStringLiteral("DefaultMin"),
    QStringLiteral("DefaultMax"),
};

int positive(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

TTCConfigTable::TTCConfigTable(TV730Config& config, TWQTagInfoList& tags) : m_config(config), m_tags(tags) {}

TTCConfigTable::~TTCConfigTable()
{
    Unsubscribe();
}

void TTCConfigTable::Unsubscribe()
{
    // After a reset the list is gone with its subsystem: nothing to hand back.
    if (m_watched != nullptr && ConfigResetCount(m_config) == m_watchedReset)
        m_watched->GetProperties().SetOnChange(
            [node = m_watched](TV730CustomProperty& property) { node->OnPropertyChange(property); });
    m_watched = nullptr;
}

void TTCConfigTable::subscribe(TV730CustomSubSystem& node)
{
    if (m_watched == &node && ConfigResetCount(m_config) == m_watchedReset)
        return;
    Unsubscribe();
    m_watched = &node;
    m_watchedReset = ConfigResetCount(m_config);
    // In front of the subsystem's own handler, which it gets back.
    node.GetProperties().SetOnChange([this, target = &node](TV730CustomProperty& property) {
        m_modified = true;
        if (OnSubsystemChanged)
            OnSubsystemChanged();
        target->OnPropertyChange(property);
    });
}

bool TTCConfigTable::IsDiscreteOutputTag(const TWQTagInfo& record)
{
    const QString last = record.FullName.mid(record.FullName.lastIndexOf(u'\\') + 1);
    return last == QLatin1String("DO") || last == QLatin1String("DDO");
}

TV730CustomSubSystem& TTCConfigTable::subsystem()
{
    auto* subsystems = dynamic_cast<TV730SubSystemList*>(m_config.GetSubSystems());
    TV730CustomSubSystem* found = subsystems ? subsystems->FindByName(QStringLiteral("controltu")) : nullptr;
    if (found == nullptr)
        throw EVX730Excetion(QStringLiteral("Подсистема телеуправления не найдена!"));
    return *found;
}

bool TTCConfigTable::LoadSettings()
{
    m_defaults = {};
    m_overrides.clear();
    try {
        TV730CustomSubSystem& node = subsystem();
        m_typeChoices.clear();
        if (TV730CustomProperty* type = node.FindProperty(kDefaults[Type])) {
            if (TV730ValueList* choices = type->ValueList()) {
                for (int i = 0; i < choices->GetCount(); ++i) {
                    QVariant value;
                    QString caption;
                    choices->GetValue(i, value);
                    choices->GetCaption(i, caption);
                    m_typeChoices << TChoice(VarToStr(value), caption);
                }
            }
        }
        m_enableControl = node.GetValue(QStringLiteral("EnableControl")).toBool();
        for (int column = 0; column < kColumnCount; ++column)
            m_defaults[size_t(column)] = VarToStr(node.GetValue(kDefaults[column]));
        TV730IniFile ini;
        LoadMemIniFromText(VarToStr(node.GetValue(QStringLiteral("Config"))), &ini, true);
        for (int column = 0; column < kColumnCount; ++column)
            ReadTCConfigSection(ini, kSections[column], TColumn(column));
        subscribe(node);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, QStringLiteral("Не удалось выполнить загрузку данных."));
        return false;
    }
    m_modified = false;
    return true;
}

void TTCConfigTable::ReadTCConfigSection(const TV730IniFile& ini, const QString& section, TColumn column)
{
    for (const QString& key : ini.ReadSection(section)) {
        const int id = positive(key);
        const int value = positive(ini.ReadString(section, key, {}));
        if (id == 0 || value == 0)
            continue;
        const TWQTagInfo* record = m_tags.FindByID(id);
        if (record == nullptr || !IsDiscreteOutputTag(*record))
            continue;
        m_overrides[id][size_t(column)] = QString::number(value);
    }
}

QString TTCConfigTable::Cell(const TWQTagInfo* record, TColumn column) const
{
    if (record == nullptr)
        return m_defaults[size_t(column)];
    const auto found = m_overrides.find(record->TagID);
    return found == m_overrides.end() ? QString() : found->second[size_t(column)];
}

void TTCConfigTable::SetCell(const TWQTagInfo* record, TColumn column, const QString& text)
{
    if (Cell(record, column) == text)
        return;
    if (record == nullptr)
        m_defaults[size_t(column)] = text;
    else
        m_overrides[record->TagID][size_t(column)] = text;
    m_modified = true;
}

QString TTCConfigTable::TypeCaption(const QString& value) const
{
    for (const TChoice& choice : m_typeChoices) {
        if (choice.first == value)
            return choice.second;
    }
    return value;
}

QString TTCConfigTable::ShownText(const TWQTagInfo* record, TColumn column, bool* grey) const
{
    QString text = Cell(record, column);
    const bool inherited = record != nullptr && (column == Type ? text.isEmpty() : positive(text) == 0);
    if (inherited)
        text = Cell(nullptr, column);
    if (grey != nullptr)
        *grey = inherited;
    return column == Type ? TypeCaption(text) : text;
}

QList<TTCConfigTable::TChoice> TTCConfigTable::TypeChoices(bool signalRow) const
{
    QList<TChoice> choices = m_typeChoices;
    if (signalRow)
        choices.prepend(TChoice());
    return choices;
}

bool TTCConfigTable::ValidateDuration(bool defaultsRow, const QString& text, int& value, QString& message)
{
    const QString typed = text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
    bool ok = false;
    const qlonglong number = typed.toLongLong(&ok);
    value = ok && number >= 0 && number <= kMaxDuration ? int(number) : 0;
    const int minimum = defaultsRow ? 1 : 0;
    if (ok && number >= minimum && number <= kMaxDuration)
        return true;
    // The message names 1 also for signal rows, which accept 0.
    message = QStringLiteral("Величина может принимать значения от 1 до ") + QString::number(kMaxDuration)
              + QStringLiteral(".");
    return false;
}

bool TTCConfigTable::CanSetBySample(const TWQTagInfo* focused, bool focusedSelected, int selectedCount)
{
    return focused != nullptr && focusedSelected && selectedCount > 1;
}

void TTCConfigTable::SetValueBySample(const TWQTagInfo* focused, const std::vector<const TWQTagInfo*>& selected,
                                      TColumn column)
{
    if (selected.size() < 2)
        return;
    const QString sample = Cell(focused, column);
    for (const TWQTagInfo* record : selected) {
        if (record != nullptr && record != focused)
            SetCell(record, column, sample);
    }
}

void TTCConfigTable::SetEnableControl(bool enabled)
{
    if (m_enableControl == enabled)
        return;
    m_enableControl = enabled;
    m_modified = true;
}

QString TTCConfigTable::BuildConfigText(const std::vector<const TWQTagInfo*>& order) const
{
    QString lines[kColumnCount];
    for (const TWQTagInfo* record : order) {
        if (record == nullptr)
            continue;
        for (int column = 0; column < kColumnCount; ++column) {
            const int value = positive(Cell(record, TColumn(column)));
            if (value > 0)
                lines[column] += QStringLiteral("%1=%2\r\n").arg(record->TagID).arg(value);
        }
    }
    return QStringLiteral("[DefType]\r\n") + lines[Type] + QStringLiteral("[Min]\r\n") + lines[Min]
           + QStringLiteral("[Max]\r\n") + lines[Max];
}

bool TTCConfigTable::Write(const std::vector<const TWQTagInfo*>& order)
{
    const QString failure = QStringLiteral("Не удалось выполнить запись конфигурации.");
    try {
        TV730CustomSubSystem& node = subsystem();
        node.SetValue(QStringLiteral("EnableControl"), m_enableControl);
        for (int column = 0; column < kColumnCount; ++column)
            node.SetValue(kDefaults[column], m_defaults[size_t(column)]);
        node.SetValue(QStringLiteral("Config"), BuildConfigText(order));
        if (!m_config.SaveAll())
            throw EVX730Excetion(failure);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, failure);
        return false;
    }
    m_modified = false;
    return true;
}
