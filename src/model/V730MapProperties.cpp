/*
 * Turns signal maps spread over ini sections into one text of bracketed sections, and back.
 * Loading gathers the sections below the owner's section into that text and sets the entry count;
 * storing parses the text, erases the old sections and appends new ones. Numbered maps share this
 * path in a base class and supply their section paths, while one map keyed by names has its own.
 * Storing reads the text, never the count, so the two must be kept in step. Two kinds also touch
 * the signal list, after an edit or after a store.
 */
#include "V730MapProperties.h"

#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730ModelText.h"
#include "V730SectionText.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"

#include <QSet>

#include <climits>

namespace {

const QString kGeneral = QStringLiteral("Z");

// Matches the name in any case, so "@description=Pump" is a description while "@Descriptions=1" is
// not. A line without "=" has no name and is kept.
bool isRowDescription(const QString& line)
{
    if (!line.startsWith(u'@'))
        return false;
    QString name;
    QString value;
    return SplitNameValue(line, name, value) && name.compare(QStringLiteral("@Description"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- TV730CountedBlobProperty ------------------------------------------------

TV730TypedDynListNode* TV730CountedBlobProperty::TypedNode() const
{
    return dynamic_cast<TV730TypedDynListNode*>(Node());
}

QString TV730CountedBlobProperty::EditorDescription() const
{
    const TV730TypedDynListNode* node = TypedNode();
    return node ? node->Description() : QString();
}

QString TV730CountedBlobProperty::EditorCaption() const
{
    const QString description = EditorDescription();
    const QString caption = GetDisplayCaption();
    return description.isEmpty() ? caption : caption + QStringLiteral(" для \"") + description + u'"';
}

// SetText has already set the count for a kind that counts its text; the editor's number is taken
// only where CountOfText gives a negative result. With 3 counted and 5 passed, 3 stays.
void TV730CountedBlobProperty::AcceptEditorResult(const QString& text, int count)
{
    SetText(text);
    if (CountOfText(text) < 0)
        m_count = count;
}

void TV730CountedBlobProperty::SetText(const QString& text)
{
    TV730BlobProperty::SetText(text);
    // Counts the text now held, not the argument, so the number stays right if the base class
    // refused the new text.
    const int count = CountOfText(Text());
    if (count >= 0)
        m_count = count;
}

void TV730CountedBlobProperty::SetInitialText(const QString& text)
{
    TV730BlobProperty::SetInitialText(text);
    const int count = CountOfText(Text());
    if (count >= 0)
        m_count = count;
}

void TV730CountedBlobProperty::SetLoadedText(const QString& text)
{
    // This may set the count from the text, so a loader that counts entries itself calls SetCount
    // afterwards.
    SetInitialText(text);
    MarkLoadedAsChanged();
}

void TV730CountedBlobProperty::EnsureSignalsLoaded() const
{
    if (!Root())
        return;
    if (TV730TagList* tags = Root()->GetTagList())
        tags->GetExtInfo()->EnsureLoaded();
}

// ---- TV730TagMapProperty -----------------------------------------------------

void TV730TagMapProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    QString text;
    const QString general = GeneralSection(section);
    if (!general.isEmpty())
        text += SectionToText(kGeneral, SectionLinesOfFile(ini, general));
    int last = 0;
    // Stops at the first gap: with rows 1, 2 and 4 in the file, last ends at 2 and row 4 is not
    // read. The text gets the bare number as the section name, whatever the path in the file.
    while (AppendSectionOfFile(text, ini, RowSection(section, last + 1), QString::number(last + 1)))
        ++last;
    SetLoadedText(text);
    SetCount(last);
}

// Gives copies, so that a caller can change or move the lines after the parsed text is gone. Row n
// sits at index n - 1.
std::vector<TV730TextSection> TV730TagMapProperty::TextRows(const TV730SectionText& parsed)
{
    std::vector<TV730TextSection> rows;
    for (int n = 1;; ++n) {
        const TV730TextSection* row = parsed.Find(QString::number(n));
        if (!row)
            return rows;
        rows.push_back(*row);
    }
}

void TV730TagMapProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const TV730SectionText parsed = TV730SectionText::Parse(Text());
    const QString general = GeneralSection(section);
    std::vector<TV730TextSection> written;
    if (!general.isEmpty()) {
        // Erased even when the text has no general values, or the old keys would come back at the
        // next load.
        EraseAllSections(ini, general);
        // Written key by key where the general section had its keys: an
        // empty one adds no section the file did not have.
        const TV730TextSection* values = parsed.Find(kGeneral);
        if (values && !values->Lines.isEmpty())
            written.push_back({general, values->Lines});
    }
    // Old rows go before new ones are added: when three rows shrink to two, the old third would
    // otherwise be loaded again.
    EraseNumberedSections(ini, [&](int n) { return RowSection(section, n); }, INT_MAX);
    std::vector<TV730TextSection> rows = TextRows(parsed);
    written.reserve(written.size() + rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Only the copy loses its descriptions; the property's own text keeps them for the editor.
        if (DropsRowDescriptions())
            rows[i].Lines.removeIf(isRowDescription);
        written.push_back({RowSection(section, int(i + 1)), std::move(rows[i].Lines)});
    }
    AppendSections(ini, written);
}

QString TV730TagMapProperty::GetDisplayText() const
{
    return Count() <= 0 ? QStringLiteral("Нет") : QString::number(Count());
}

bool TV730TagMapProperty::HasError()
{
    SetErrorText(QString());
    return false;
}

void TV730TagMapProperty::Edit(QObject* owner)
{
    OpenEditor(EditorName(), owner);
}

// ---- IEC 61850 ---------------------------------------------------------------

TV730CustomProperty* TV730IEC61850MasterMapProperty::Clone(TV730PropertyList& list) const
{
    // The count goes along, since a kind that does not count its text could not find it again.
    return CloneCounted<TV730IEC61850MasterMapProperty>(list, InfoText());
}

QString TV730IEC61850MasterMapProperty::GeneralSection(const QString& section) const
{
    return section + QStringLiteral("/TagMap");
}

// Rows lie directly below the section, beside the general one: for section X, row 3 is X/3 and the
// general values are in X/TagMap.
QString TV730IEC61850MasterMapProperty::RowSection(const QString& section, int n) const
{
    return section + u'/' + QString::number(n);
}

TV730CustomProperty* TV730IEC61850SlaveMapProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730IEC61850SlaveMapProperty>(list, InfoText());
}

// These sections have names, not numbers, so this gives only the common prefix and n is ignored.
// The last slash belongs to it: cutting the prefix from X/MAP/A leaves A.
QString TV730IEC61850SlaveMapProperty::RowSection(const QString& section, int /*n*/) const
{
    return section + QStringLiteral("/MAP/");
}

void TV730IEC61850SlaveMapProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    const QString prefix = RowSection(section, 0);
    QString text;
    const QStringList sections = SectionsBelow(ini, prefix);
    for (const QString& found : sections)
        text += SectionToText(found.mid(prefix.size()), SectionLinesOfFile(ini, found));
    SetLoadedText(text);
    SetCount(int(sections.size()));
}

void TV730IEC61850SlaveMapProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const QString prefix = RowSection(section, 0);
    for (const QString& found : SectionsBelow(ini, prefix))
        EraseAllSections(ini, found);
    std::vector<TV730TextSection> written;
    QSet<QString> names;
    const TV730SectionText parsed = TV730SectionText::Parse(Text());
    for (const TV730TextSection& part : parsed.Sections()) {
        // Names that differ only in case count as one section: after "Ab", a later "AB" is skipped
        // and the first one's lines are stored.
        const QString key = part.Name.toCaseFolded();
        if (names.contains(key))
            continue;
        names.insert(key);
        written.push_back({prefix + part.Name, part.Lines});
    }
    AppendSections(ini, written);
}

// ---- Modbus ------------------------------------------------------------------

TV730CustomProperty* TV730ModBusSlaveMapProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730ModBusSlaveMapProperty>(list, InfoText());
}

QString TV730ModBusSlaveMapProperty::GeneralSection(const QString& section) const
{
    return section + QStringLiteral("/MBMap");
}

QString TV730ModBusSlaveMapProperty::RowSection(const QString& section, int n) const
{
    return section + QStringLiteral("/MBMap/") + QString::number(n);
}

QString TV730CountedBlobProperty::DevicePrefix() const
{
    const TV730TypedDynListNode* node = TypedNode();
    return QStringLiteral("dev$") + (node ? node->Id() : QString());
}

TV730CustomProperty* TV730ModBusMasterMapProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730ModBusMasterMapProperty>(list, InfoText());
}

void TV730ModBusMasterMapProperty::Edit(QObject* owner)
{
    TV730TypedDynListNode* node = TypedNode();
    if (!node) {
        TV730ModBusSlaveMapProperty::Edit(owner);
        return;
    }
    // The signals the device declares are taken before and after the edit, so the editor must have
    // handed over its result by the time Edit returns. Equal sets remove nothing.
    const std::unique_ptr<TV730TagsSet> before = node->GetTagSet(true, Owner());
    TV730ModBusSlaveMapProperty::Edit(owner);
    const std::unique_ptr<TV730TagsSet> after = node->GetTagSet(true, Owner());
    removeUndeclared(*before, *after);
}

// Signals are matched by name, so a renamed one counts as dropped: with a, b before and a, c
// after, b is removed from the list. Adding c is not done here.
void TV730ModBusMasterMapProperty::removeUndeclared(const TV730TagsSet& before, const TV730TagsSet& after) const
{
    TV730TagList* tags = Root() ? Root()->GetTagList() : nullptr;
    if (!tags)
        return;
    for (int i = 0; i < before.GetCount(); ++i) {
        const QString& name = before.GetItem(i)->Name();
        if (after.FindByName(name))
            continue;
        if (TV730Tag* tag = tags->FindTag(name)) {
            tag->MarkForRemoval();
            tags->RemoveMarked(name);
        }
    }
}

// ---- Signal bank and alarm confirmation --------------------------------------

TV730CustomProperty* TV730TagBankMapProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730TagBankMapProperty>(list, InfoText());
}

QString TV730TagBankMapProperty::RowSection(const QString& section, int n) const
{
    return section + QStringLiteral("/TU/") + QString::number(n);
}

TV730AgConfirmMapProperty::TV730AgConfirmMapProperty(IV730ConfigRoot* root, const QString& name,
                                                     const QString& group, const QString& caption,
                                                     const QString& infoText, const QString& deviceId)
    : TV730TagMapProperty(root, name, group, caption, infoText), m_deviceId(deviceId)
{
}

TV730CustomProperty* TV730AgConfirmMapProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730AgConfirmMapProperty>(list, InfoText(), m_deviceId);
}

QString TV730AgConfirmMapProperty::RowSection(const QString& section, int n) const
{
    return section + QStringLiteral("/ts/") + QString::number(n);
}

void TV730AgConfirmMapProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    // Tested here as well as in the base class, or a map that is not stored would still rename
    // signals.
    if (!Stored())
        return;
    TV730TagMapProperty::StoreToIni(ini, section);
    nameDeviceSignals(TextRows(TV730SectionText::Parse(Text())));
}

// Works from the property's text; row n belongs to the device's input n and output n. For device 7
// and row 2 with a signal named "Pump", dev$7\i$2\DI is named "Pump, тревога"; with no name found
// it is "ввод 2, тревога".
void TV730AgConfirmMapProperty::nameDeviceSignals(const std::vector<TV730TextSection>& rows) const
{
    TV730TagList* tags = Root() ? Root()->GetTagList() : nullptr;
    if (!tags)
        return;
    TV730TagExtInfoList* extInfo = tags->GetExtInfo();
    const QString device = QStringLiteral("dev$") + m_deviceId;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString n = QString::number(i + 1);
        QString name;
        for (const QString& line : rows[i].Lines) {
            QString key;
            QString value;
            SplitNameValue(line, key, value);
            // A line with no "=" or nothing after it gives an empty value and is passed over. If
            // several values name known signals, the last one decides the name.
            if (const TV730Tag* signal = value.isEmpty() ? nullptr : tags->FindTag(value))
                name = extInfo->GetName(signal->Number());
        }
        const bool named = !name.isEmpty();
        const std::pair<QString, QString> names[] = {
            {device + QStringLiteral("\\i$") + n + QStringLiteral("\\DI"),
             named ? name + QStringLiteral(", тревога") : QStringLiteral("ввод ") + n + QStringLiteral(", тревога")},
            {device + QStringLiteral("\\o$") + n + QStringLiteral("\\DO"),
             named ? name + QStringLiteral(", квитанция")
                   : QStringLiteral("вывод ") + n + QStringLiteral(", квитанция")},
            {device + QStringLiteral("\\o$") + n + QStringLiteral("\\CMD"),
             named ? name + QStringLiteral(": Команда") : QStringLiteral("вывод ") + n + QStringLiteral(": Команда")},
        };
        // A signal the list lacks (not reconciled yet) has no number to name.
        for (const auto& [signalName, text] : names) {
            if (const TV730Tag* signal = tags->FindTag(signalName))
                extInfo->SetName(signal->Number(), text);
        }
    }
}
