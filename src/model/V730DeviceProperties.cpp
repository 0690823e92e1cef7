/*
 * Implements device properties whose stored form differs from the edited one, or whose value
 * governs other properties of the same owner. LoadFromIni() converts the file's form into the
 * initial value, and StoreToIni() converts it back, writing nothing unless Stored() holds. Several
 * classes reach their neighbours by name through Owner(), so those names must match the ones the
 * properties are created with, and without an owner that work is skipped. HasError() returns the
 * verdict and also sets the text shown for it.
 */
#include "V730DeviceProperties.h"

#include "OtherUtils.h"
#include "ProgramSettings.h"
#include "V730ChoiceLists.h"
#include "V730CustomObject.h"
#include "V730IniFile.h"
#include "V730ModelText.h"

#include <algorithm>
#include <cmath>

namespace {

// The two flags together hold one number: the first key is bit 1, the second bit 2, so the mode
// runs from 0 to 3.
const QString kModeFirst = QStringLiteral("modeAIIS");
const QString kModeSecond = QStringLiteral("modeTII");
// The limit in W that means "no limit" to older firmware, and the mask bit
// that switches its check on.
constexpr int kNoLimitWatts = 65535;
constexpr int kLimitCheckBit = 4;

// A module with eight pin modes of its own.
bool hasPinModes(const QString& type)
{
    return type == u"8014" || type == u"8017";
}

// "hh:nn" of a time of day given as "h:m"; false when it is none.
bool parseTimeOfDay(const QString& text, QString& time)
{
    // Hours and minutes are padded to two digits, so "7:5" becomes "07:05" and sorting as text is
    // sorting by time. "24:00" is refused; the end of the day is written "00:00". The output is
    // left alone on failure.
    const QStringList parts = text.split(u':');
    int hours = 0;
    int minutes = 0;
    if (parts.size() != 2 || !TryTextToInt(parts[0].trimmed(), hours) || !TryTextToInt(parts[1].trimmed(), minutes)
        || hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return false;
    time = QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
    return true;
}

// The day's intervals sorted as texts cover it without gap or overlap.
bool coversWholeDay(const QStringList& intervals)
{
    const QString midnight = QStringLiteral("00:00");
    // No intervals at all count as valid, since then no tariff has been set up.
    if (intervals.isEmpty())
        return true;
    // Each interval must start where the one before it ended, and the last must end at midnight.
    // "00:00-07:00", "07:00-23:00", "23:00-00:00" passes. An interval running over midnight, such
    // as "23:00-07:00", must be split at "00:00", or no interval starts the day.
    QString expectedStart = midnight;
    for (const QString& interval : intervals) {
        const QString start = interval.section(u'-', 0, 0);
        if (start != expectedStart)
            return false;
        expectedStart = interval.section(u'-', 1, 1);
    }
    return expectedStart == midnight;
}

// Decimal, or hexadecimal after "$" or "0x" (the 32-bit pattern); false for
// anything else.
bool parseNumber(const QString& text, qint64& value)
{
    const QString t = text.trimmed();
    QString hex;
    if (t.startsWith(u'$'))
        hex = t.mid(1);
    else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        hex = t.mid(2);
    else {
        int decimal = 0;
        if (!TryTextToInt(t, decimal))
            return false;
        value = decimal;
        return true;
    }
    bool ok = false;
    // More than eight digits would not fit 32 bits and are refused; a prefix without digits fails
    // in the conversion.
    const uint bits = hex.size() <= 8 ? hex.toUInt(&ok, 16) : 0;
    if (!ok)
        return false;
    // The pattern is read as a signed number, so "$FF" gives 255 but "$FFFFFFFF" gives -1.
    value = qint32(bits);
    return true;
}

} // namespace

// ---- TV730MeterWorkModeProperty ----------------------------------------------

TV730MeterWorkModeProperty::TV730MeterWorkModeProperty(const QString& name, const QString& group,
                                                       const QString& caption)
    : TV730IntegerMinEmptyProperty(name, group, caption, 1, 0, 3, MeterWorkModeValues)
{
}

TV730CustomProperty* TV730MeterWorkModeProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(std::make_unique<TV730MeterWorkModeProperty>(Name(), Group(), Caption()), list);
}

void TV730MeterWorkModeProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // The current value supplies the default of each flag, so a key missing from the file leaves
    // its bit as it is. With a current value of 1 and only the second key present and true, the
    // result is 3.
    const QString iniSection = GetSection(section);
    const int current = GetAsInteger();
    const bool first = ini.ReadBool(iniSection, kModeFirst, (current & 1) != 0);
    const bool second = ini.ReadBool(iniSection, kModeSecond, (current & 2) != 0);
    SetInitialInteger((first ? 1 : 0) + (second ? 2 : 0));
}

void TV730MeterWorkModeProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const QString iniSection = GetSection(section);
    const int value = GetAsInteger();
    // Both keys are written even when false; a missing key would make the next load fall back to
    // the value held then.
    ini.WriteBool(iniSection, kModeFirst, (value & 1) != 0);
    ini.WriteBool(iniSection, kModeSecond, (value & 2) != 0);
}

// ---- Limits ------------------------------------------------------------------

TV730CustomProperty* TV730LimitAplusProperty::Clone(TV730PropertyList& list) const
{
    return AddClone(
        std::make_unique<TV730LimitAplusProperty>(Name(), Group(), Caption(), 0, kNoBound, kNoBound, nullptr), list);
}

QString TV730LimitAplusProperty::GetDisplayText() const
{
    // An unset value is shown like 0. Zero means unlimited, a positive number is the limit itself,
    // and a negative one means the limit is not used.
    const double value = std::isnan(Value()) ? 0 : Value();
    if (value > 0)
        return TV730FloatProperty::GetDisplayText();
    return value == 0 ? QStringLiteral("Безлимит") : QStringLiteral("Не используется");
}

bool TV730LimitAplusCompatibleProperty::hasMirrors() const
{
    // Both names and an owner are needed, because the limit and the mask are looked up and changed
    // together.
    return !m_limitPropertyName.isEmpty() && !m_maskPropertyName.isEmpty() && Owner();
}

void TV730LimitAplusCompatibleProperty::mirrorValues(double x, QVariant& limit, int& mask) const
{
    // Starts from the present mask, so only the check bit changes and the other bits keep their
    // state: a mask of 7 becomes 3 when the limit is switched off.
    mask = VarToInt(Owner()->Get(m_maskPropertyName).GetValue());
    if (std::isnan(x) || x < 0) {
        mask &= ~kLimitCheckBit;
        limit = kNoLimitWatts;
        return;
    }
    mask |= kLimitCheckBit;
    // The value is in kW and the mirror in W: 1.5 gives 1500 and 0 gives 65535, both with the
    // check on. A negative or unset value gives 65535 with the check off.
    limit = x == 0 ? QVariant(kNoLimitWatts) : QVariant(x * 1000);
}

void TV730LimitAplusCompatibleProperty::SetAsFloat(double value)
{
    // The own value is set first; the two older properties then follow it, so an edit shows in
    // both forms.
    TV730LimitAplusProperty::SetAsFloat(value);
    if (!hasMirrors())
        return;
    TV730CustomProperty& limitMirror = Owner()->Get(m_limitPropertyName);
    QVariant limit;
    int mask = 0;
    mirrorValues(value, limit, mask);
    Owner()->Get(m_maskPropertyName).SetValue(mask);
    limitMirror.SetValue(limit);
}

TV730CustomProperty* TV730LimitAplusCompatibleProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = static_cast<TV730LimitAplusCompatibleProperty*>(AddClone(
        std::make_unique<TV730LimitAplusCompatibleProperty>(Name(), Group(), Caption(), 0, kNoBound, kNoBound,
                                                            nullptr),
        list));
    // The mirror names are not constructor arguments and have to be carried over by hand; without
    // them the clone would no longer update the older properties.
    clone->m_limitPropertyName = m_limitPropertyName;
    clone->m_maskPropertyName = m_maskPropertyName;
    return clone;
}

void TV730LimitAplusCompatibleProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // The property's own section tells the two file forms apart. If it exists, its value rules and
    // the mirrors are derived from it; if not, the value is worked out from the mirrors, which
    // must therefore be loaded before this property.
    const bool newForm = ini.SectionExists(GetSection(section));
    TV730LimitAplusProperty::LoadFromIni(ini, section);
    if (!hasMirrors())
        return;
    TV730CustomProperty& limitMirror = Owner()->Get(m_limitPropertyName);
    TV730CustomProperty& maskMirror = Owner()->Get(m_maskPropertyName);
    if (newForm) {
        QVariant limit;
        int mask = 0;
        mirrorValues(Value(), limit, mask);
        maskMirror.SetInitialValue(mask);
        limitMirror.SetInitialValue(limit);
        return;
    }
    const int watts = VarToInt(limitMirror.GetValue());
    // A negative limit in the older form is replaced by the "no limit" number, and this property
    // keeps what the base class loaded.
    if (watts <= -1) {
        limitMirror.SetInitialValue(kNoLimitWatts);
        return;
    }
    // The reverse of mirrorValues(): check bit off gives -1, 65535 gives 0, and 1500 gives 1.5.
    // The bit is tested first because the limit has no effect while the check is off.
    if ((VarToInt(maskMirror.GetValue()) & kLimitCheckBit) == 0)
        SetInitialFloat(-1);
    else if (watts == kNoLimitWatts)
        SetInitialFloat(0);
    else if (watts == 0)
        SetInitialFloat(0.001);
    else
        SetInitialFloat(watts / 1000.0);
}

// ---- TV730TarifSingleDayProperty ---------------------------------------------

TV730TarifSingleDayProperty::TV730TarifSingleDayProperty(IV730ConfigRoot* root, const QString& name,
                                                         const QString& group, const QString& caption,
                                                         const QString& initialText)
    : TV730StringProperty(name, group, caption, nullptr, initialText), m_root(root)
{
}

TV730CustomProperty* TV730TarifSingleDayProperty::Clone(TV730PropertyList& list) const
{
    auto clone = std::make_unique<TV730TarifSingleDayProperty>(m_root, Name(), Group(), Caption(), Text());
    clone->SetInitialText(Text());
    // The tariff count is not a constructor argument, yet both loading and HasError() depend on
    // it.
    clone->m_maxTariff = m_maxTariff;
    return list.Add(std::move(clone));
}

void TV730TarifSingleDayProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    TV730StringProperty::LoadFromIni(ini, section);
    // The file separates intervals by "$", while the property holds them with ";".
    SetInitialText(QString(Text()).replace(u'$', u';'));
    // The tariff number follows the last "T" of the name. With two tariffs allowed, "T3" is
    // emptied on loading and marked as changed, because the value no longer matches the file.
    const qsizetype t = Name().lastIndexOf(u'T', -1, Qt::CaseInsensitive);
    int number = 0;
    if (t >= 0 && TryTextToInt(Name().mid(t + 1), number) && number > m_maxTariff) {
        SetInitialText(QString());
        MarkLoadedAsChanged();
    }
}

void TV730TarifSingleDayProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    QString stored = Text();
    // Undoes the conversion of LoadFromIni(): "00:00-07:00; 23:00-00:00" is stored as
    // "00:00-07:00$23:00-00:00". An empty text deletes the key instead of leaving an empty one
    // behind.
    stored.remove(u' ').replace(u';', u'$');
    if (stored.isEmpty())
        ini.DeleteKey(GetSection(section), Key());
    else
        ini.WriteString(GetSection(section), Key(), stored);
}

QString TV730TarifSingleDayProperty::GetDisplayText() const
{
    return QString(Text()).replace(u'$', u';');
}

bool TV730TarifSingleDayProperty::ParseIntervals(const QString& text, QStringList& intervals)
{
    // Either separator is accepted and empty parts are skipped, so a trailing ";" does no harm.
    // Results are appended to the list without clearing it, which lets HasError() gather several
    // tariffs; after a false return the list may hold the parts read so far.
    for (const QString& part : QString(text).replace(u'$', u';').split(u';')) {
        if (part.trimmed().isEmpty())
            continue;
        const QStringList ends = part.split(u'-');
        QString start;
        QString end;
        if (ends.size() < 2 || !parseTimeOfDay(ends[0], start) || !parseTimeOfDay(ends[1], end))
            return false;
        intervals << start + u'-' + end;
    }
    return true;
}

bool TV730TarifSingleDayProperty::HasError()
{
    QStringList intervals;
    bool valid = true;
    // Alone, the property can check only its own text. With an owner, T1 up to the allowed count
    // are judged together, since only their union has to fill the day: T1 "07:00-23:00" and T2
    // "23:00-00:00;00:00-07:00" are valid together though neither is alone. A fault in one tariff
    // thus shows on its neighbours too.
    if (!Owner()) {
        valid = ParseIntervals(Text(), intervals);
    } else {
        for (int n = 1; n <= m_maxTariff && valid; ++n) {
            const auto* tariff =
                dynamic_cast<const TV730StringProperty*>(Owner()->Find(QStringLiteral("T%1").arg(n)));
            if (tariff)
                valid = ParseIntervals(tariff->Text(), intervals);
        }
    }
    if (!valid) {
        SetErrorText(QStringLiteral("Неверный формат времени"));
        return true;
    }
    // The intervals come in tariff order, while coversWholeDay() needs them in order of time.
    std::sort(intervals.begin(), intervals.end());
    if (!coversWholeDay(intervals)) {
        SetErrorText(QStringLiteral("Неверно заданы интервалы"));
        return true;
    }
    // Removes the text of an earlier failed check, which may have been cured by an edit of another
    // tariff.
    SetErrorText(QString());
    return false;
}

// ---- TV730IntegerHEXProperty -------------------------------------------------

TV730IntegerHEXProperty::TV730IntegerHEXProperty(const QString& name, const QString& group, const QString& caption,
                                                 int digits)
    : TV730StringProperty(name, group, caption, nullptr, QString()), m_digits(digits)
{
}

TV730CustomProperty* TV730IntegerHEXProperty::Clone(TV730PropertyList& list) const
{
    auto clone = std::make_unique<TV730IntegerHEXProperty>(Name(), Group(), Caption(), m_digits);
    clone->SetInitialText(Text());
    return list.Add(std::move(clone));
}

void TV730IntegerHEXProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    const QString iniSection = GetSection(section);
    // A missing key leaves the present text alone, unlike an unreadable value, which empties it.
    if (!ini.ValueExists(iniSection, Key()))
        return;
    qint64 value = 0;
    // Negative numbers stand for "no value": StoreToIni() writes -1 for an empty text, and it
    // comes back here as empty.
    if (!parseNumber(ini.ReadString(iniSection, Key(), QString()), value) || value < 0) {
        SetInitialText(QString());
        return;
    }
    // The file's number is shown in upper-case hexadecimal, padded to the wanted width: 255 with
    // four digits gives "00FF". Longer numbers are not cut.
    SetInitialText(QString::number(value, 16).toUpper().rightJustified(std::max(m_digits, 0), u'0'));
}

void TV730IntegerHEXProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    qint64 value = -1;
    // The text is hexadecimal without a prefix, so "$" is put before it for parseNumber(); "00FF"
    // is written as the decimal 255. An empty or unreadable text is written as -1.
    if (Text().trimmed().isEmpty() || !parseNumber(u'$' + Text().trimmed(), value))
        value = -1;
    ini.WriteString(GetSection(section), Key(), QString::number(value));
}

// ---- TZRVModuleTypeProperty --------------------------------------------------

TZRVModuleTypeProperty::TZRVModuleTypeProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                               const QString& caption, TV730ValueList* valueList,
                                               const QString& initialText)
    : TV730StringProperty(name, group, caption, valueList, initialText), m_root(root)
{
    SetAffectsTags(true);
}

TV730CustomProperty* TZRVModuleTypeProperty::Clone(TV730PropertyList& list) const
{
    auto clone = std::make_unique<TZRVModuleTypeProperty>(m_root, Name(), Group(), Caption(), ValueList(), Text());
    clone->SetInitialText(Text());
    return list.Add(std::move(clone));
}

void TZRVModuleTypeProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    TV730StringProperty::LoadFromIni(ini, section);
    // An absent type and "UNKNOWN" are brought to the one spelling that HasError() compares with.
    if (Text().isEmpty() || Text().compare(QStringLiteral("UNKNOWN"), Qt::CaseInsensitive) == 0)
        SetInitialText(NoModule());
}

bool TZRVModuleTypeProperty::slotOf(QString& slot) const
{
    // The rest of the name is the slot, so "_SlotMT_2" gives "2". A property named otherwise has
    // no slot, and both the layout change and the check pass it by.
    return StartsWithRest(Name(), QStringLiteral("_SlotMT_"), slot);
}

void TZRVModuleTypeProperty::applySlotLayout(const QString& slot, const QString& oldType, const QString& newType)
{
    const int oldCount = m_root ? m_root->ZRVModuleDOCount(oldType) : 0;
    const int newCount = m_root ? m_root->ZRVModuleDOCount(newType) : 0;
    // Runs to the larger of the two counts, so that surplus rows are hidden and newly needed ones
    // come back. Going from 8 outputs to 4 hides rows 5 to 8; going back shows them again.
    for (int k = 1; k <= std::max(oldCount, newCount); ++k) {
        if (TV730CustomProperty* interval = Owner()->Find(QStringLiteral("_Slot%1PI_%2").arg(slot).arg(k))) {
            interval->SetHidden(k > newCount);
            interval->SetReadOnly(k > newCount);
        }
    }
    // The pin modes change only when one type has them and the other does not; a change from 8014
    // to 8017 leaves them as they are.
    if (hasPinModes(newType) != hasPinModes(oldType)) {
        const bool hide = !hasPinModes(newType);
        for (int k = 1; k <= 8; ++k) {
            if (TV730CustomProperty* pinMode = Owner()->Find(QStringLiteral("_Slot%1PinMode_%2").arg(slot).arg(k))) {
                pinMode->SetHidden(hide);
                pinMode->SetReadOnly(hide);
            }
        }
    }
    // The subsection contains the module type, so the slot's mode properties must move along: for
    // slot 2, "slot/2/8014/mode" becomes "slot/2/8017/mode". Otherwise they would still be filed
    // under the old module.
    const QString oldMode = QStringLiteral("slot/%1/%2/mode").arg(slot, oldType);
    const QString newMode = QStringLiteral("slot/%1/%2/mode").arg(slot, newType);
    for (int i = 0; i < Owner()->GetCount(); ++i) {
        TV730CustomProperty* property = Owner()->GetItem(i);
        if (property->SubSection() == oldMode)
            property->SetSubSection(newMode);
    }
}

void TZRVModuleTypeProperty::SetText(const QString& text)
{
    // Checked before anything else, so a property that may not be written does not rearrange its
    // neighbours first.
    CheckWritable();
    QString slot;
    // The layout is changed while Text() still holds the old type, which is needed to find the
    // rows and subsections to change.
    if (text != Text() && Owner() && slotOf(slot))
        applySlotLayout(slot, Text(), text);
    TV730StringProperty::SetText(text);
}

bool TZRVModuleTypeProperty::HasError()
{
    QString slot;
    if (!Owner() || !slotOf(slot))
        return false;
    // The configured type is compared with the one held by "_ASlotMT_" for the same slot. If that
    // property is absent, there is nothing to contradict the setting and no error is raised.
    const auto* found =
        dynamic_cast<const TV730StringProperty*>(Owner()->Find(QStringLiteral("_ASlotMT_") + slot));
    if (!found || found->Text() == Text()) {
        SetErrorText(QString());
        return false;
    }
    SetErrorText(found->Text() == NoModule() ? QStringLiteral("В слот не установлен модуль")
                                             : QStringLiteral("В слот установлен модуль I-") + found->Text());
    return true;
}

// ---- TV730PLCAddressPrimeProperty --------------------------------------------

QString TV730PLCAddressPrimeProperty::DefaultPassword(const QString& address)
{
    const QString& prefix = ProgramSettings.PlcModemAddressPrefix;
    // An empty result means that the address has no default password: no prefix is configured, the
    // address does not begin with it, or it has eight characters or fewer.
    if (prefix.isEmpty() || !address.startsWith(prefix) || address.size() <= 8)
        return {};
    // Takes the last six characters without the final one. With the prefix "AB", the address
    // "AB1234567890" gives "AB56789".
    return prefix + address.mid(address.size() - 6, 5);
}

TV730CustomProperty* TV730PLCAddressPrimeProperty::Clone(TV730PropertyList& list) const
{
    return CloneAs<TV730PLCAddressPrimeProperty>(list);
}

void TV730PLCAddressPrimeProperty::SetText(const QString& text)
{
    if (text == Text())
        return;
    // Worked out before the text changes, since it tells below whether the present password is
    // still the default of the old address.
    const QString oldPassword = DefaultPassword(Text());
    const QString newPassword = DefaultPassword(text);
    TV730StringProperty::SetText(text);
    TV730CustomProperty* password = Owner() ? Owner()->Find(QStringLiteral("password")) : nullptr;
    // An address without a default leaves the password as it is, even if it was the old default.
    if (newPassword.isEmpty() || !password)
        return;
    const QString current = VarToStr(password->GetValue());
    // A password the user entered is kept; only an empty one or the old address's default is
    // replaced.
    if (!current.isEmpty() && current != oldPassword)
        return;
    password->SetValue(newPassword);
    if (!password->Hidden()) {
        // The grid redraws a row only when its layout changes.
        password->SetHidden(true);
        password->SetHidden(false);
    }
}

bool TV730PLCAddressPrimeProperty::HasError()
{
    // The base check goes first, so its message is not overwritten by the one below.
    if (TV730StringProperty::HasError())
        return true;
    const auto* prime = dynamic_cast<const TV730BoolProperty*>(Owner() ? Owner()->Find(QStringLiteral("plcprime"))
                                                                        : nullptr);
    // An empty address is an error only while "plcprime" is switched on; if that property is
    // missing, the address stays optional.
    if (!prime || !prime->GetAsBoolean() || !Text().isEmpty())
        return false;
    SetErrorText(QStringLiteral("Необходимо указать ") + GetTextAfterBar(Caption()) + u'.');
    return true;
}
