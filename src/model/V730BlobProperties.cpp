/*
 * Loads, stores, copies and summarises settings whose single text value stands for several keys or
 * sections of an INI file. Loading gathers the sections into one text, and storing erases the old
 * sections before writing the value back key by key, so nothing of the former value lingers. The
 * schedule and list-edit kinds hold INI text and share the section helpers at the top, while the
 * line lists hold plain lines under numbered keys and leave the conversion between lines and value
 * to two virtual methods. Clones take over the text first and then the fields that the constructor
 * does not set.
 */
#include "V730BlobProperties.h"

#include "OtherUtils.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730ModelHost.h"
#include "V730ModelText.h"
#include "V730SectionText.h"

#include <algorithm>
#include <set>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// A section's name and lines as text: "[name]", the lines, an empty line.
QString sectionText(const QString& name, const QStringList& lines)
{
    QString text = u'[' + name + u']' + kLineBreak;
    for (const QString& line : lines)
        text += line + kLineBreak;
    return text;
}

// The lines of a value as name=value keys of the section; lines without a
// name are passed over.
void writeKeys(TV730IniFile& ini, const QString& section, const QStringList& lines)
{
    for (const QString& line : lines) {
        QString name;
        QString value;
        if (SplitNameValue(line, name, value))
            ini.WriteString(section, name, value);
    }
}

// Every section of the value with a name, once, as keys of the file section
// the name maps to.
void writeSections(const TV730IniFile& value, const std::function<QString(const QString&)>& target,
                   TV730IniFile& ini)
{
    std::set<QString> written;
    for (const QString& name : value.ReadSections()) {
        // Names are compared without regard to case, so "Scenon" and "scenon" in one value are
        // written once, under the spelling met first.
        if (!name.isEmpty() && written.insert(name.toCaseFolded()).second)
            writeKeys(ini, target(name), value.ReadSectionValues(name));
    }
}

} // namespace

// ---- TV730BlobProperty -------------------------------------------------------

TV730BlobProperty::TV730BlobProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                     const QString& caption, const QString& infoText)
    : TV730StringProperty(name, group, caption, nullptr, QString()), m_root(root), m_infoText(infoText)
{
}

void TV730BlobProperty::OpenEditor(const QString& editorName, QObject* owner)
{
    ModelHost().Edit(editorName, *this, owner);
}

// ---- TV730ScheduleProperty ---------------------------------------------------

QStringList TV730ScheduleProperty::PartNames() const
{
    return {QStringLiteral("scenon"), QStringLiteral("scenoff")};
}

TV730CustomProperty* TV730ScheduleProperty::Clone(TV730PropertyList& list) const
{
    return CloneBlob<TV730ScheduleProperty>(list, InfoText());
}

// The part names and their base section come from virtual methods, so the planner masks share this
// code and its counterpart StoreToIni.
void TV730ScheduleProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    const QString base = PartsSection(section);
    QStringList parts;
    for (const QString& part : PartNames()) {
        const QStringList lines = ini.ReadSectionValues(base + u'/' + part);
        parts << (lines.isEmpty() ? QString() : sectionText(part, lines));
    }
    // A part without lines is an empty string here. The join puts an empty line between two filled
    // parts, and the trimming removes the breaks an empty part leaves behind. With both parts
    // empty the text is empty too, which is what GetDisplayText takes as no schedule.
    SetInitialText(parts.join(kLineBreak).trimmed());
}

void TV730ScheduleProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const QString base = PartsSection(section);
    // Both parts are erased even when the value holds just one of them or none, so clearing the
    // schedule also clears it in the file.
    for (const QString& part : PartNames())
        EraseAllSections(ini, base + u'/' + part);
    // Key by key rather than by rebuilding the file from text: a rebuild
    // reads every line of the file again, and a key line that looks like a
    // section line would become one.
    TV730IniFile value;
    LoadMemIniFromText(Text(), &value, true);
    writeSections(value, [&](const QString& name) { return base + u'/' + name; }, ini);
}

QString TV730ScheduleProperty::GetDisplayText() const
{
    return Text().isEmpty() ? QStringLiteral("расписание отсутствует") : QStringLiteral("расписание");
}

bool TV730ScheduleProperty::HasError()
{
    // The base class decides whether there is an error; only its message is replaced by the
    // schedule's own.
    if (!TV730BlobProperty::HasError())
        return false;
    SetErrorText(QStringLiteral("Расписание отсутствует"));
    return true;
}

void TV730ScheduleProperty::Edit(QObject* owner)
{
    OpenEditor(EditorName(), owner);
}

// ---- TV730PlannerMaskProperty ------------------------------------------------

TV730CustomProperty* TV730PlannerMaskProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = CloneBlob<TV730PlannerMaskProperty>(list, InfoText());
    // CloneBlob carries over the text and TextEditable but knows nothing of the fields of derived
    // kinds, so a field added to this class has to be copied here as well.
    clone->m_startOnly = m_startOnly;
    return clone;
}

QString TV730PlannerMaskProperty::PartsSection(const QString& section) const
{
    // The property's name is part of the path, so several mask properties can share one object
    // section. For the section "S" and the name "N" the parts are "S/N/startmask" and
    // "S/N/stopmask".
    return GetSection(section) + u'/' + Name();
}

QStringList TV730PlannerMaskProperty::PartNames() const
{
    return {QStringLiteral("startmask"), QStringLiteral("stopmask")};
}

// ---- TV730LineListProperty ---------------------------------------------------

QString TV730LineListProperty::EditorCaption() const
{
    return m_dialogCaption.isEmpty() ? GetTextAfterBar(Caption()) : m_dialogCaption;
}

void TV730LineListProperty::SetText(const QString& text)
{
    TV730BlobProperty::SetText(text);
    // Counted from Text() and not from the argument, so that the count follows what the base class
    // has kept.
    m_count = int(TextToLines(Text()).size());
}

void TV730LineListProperty::SetInitialText(const QString& text)
{
    TV730BlobProperty::SetInitialText(text);
    m_count = int(TextToLines(Text()).size());
}

void TV730LineListProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    const QString listSection = GetSection(section) + u'/' + Name();
    std::vector<std::pair<int, QString>> keys;
    for (const QString& key : ini.ReadSection(listSection)) {
        int number = 0;
        // The key's own spelling is kept beside its number, because the value is read by that
        // spelling below.
        if (TryTextToInt(key, number) && number >= 1)
            keys.emplace_back(number, key);
    }
    // Sorting by number puts "2" before "10", which a text sort would not. Keys that read as the
    // same number stay in the order they were listed in.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    for (const auto& key : keys)
        lines << ini.ReadString(listSection, key.second, QString());
    // LinesToValue is virtual: the mail list joins the lines by its separator here, other lists
    // keep the breaks. SetInitialText also brings the count up to date.
    SetInitialText(LinesToValue(lines));
}

void TV730LineListProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const QString listSection = GetSection(section) + u'/' + Name();
    // Without the erasing, a list cut from five lines to three would keep its old keys "4" and
    // "5", and the next load would bring them back.
    EraseAllSections(ini, listSection);
    const QStringList lines = ValueToLines();
    for (qsizetype i = 0; i < lines.size(); ++i)
        ini.WriteString(listSection, QString::number(i + 1), lines[i]);
}

QString TV730LineListProperty::LinesToValue(const QStringList& lines) const
{
    // Each line with its break, so that a last empty line stays a line.
    QString value;
    // No lines give an empty text, while a single empty line gives one line break. The counted
    // lists rely on this difference, as they show their text for an empty list only when the value
    // is empty.
    for (const QString& line : lines)
        value += line + kLineBreak;
    return value;
}

QStringList TV730LineListProperty::ValueToLines() const
{
    return TextToLines(Text());
}

QString TV730LineListProperty::CountText(const char16_t* one, const char16_t* few, const char16_t* many) const
{
    // With the words for files, 1 gives "1 файл", 3 gives "3 файла", and 0 or 5 take the third
    // word.
    const char16_t* word = m_count == 1 ? one : (m_count >= 2 && m_count <= 4 ? few : many);
    return QString::number(m_count) + u' ' + QString::fromUtf16(word);
}

// ---- Memo and mail list ------------------------------------------------------

TV730CustomProperty* TV730MemoProperty::Clone(TV730PropertyList& list) const
{
    return CloneLineList<TV730MemoProperty>(list);
}

QString TV730MemoProperty::GetDisplayText() const
{
    const QStringList lines = TextToLines(Text());
    // The dots are added even when the text has a single line.
    return lines.isEmpty() ? QString() : lines.front() + QStringLiteral(" ...");
}

bool TV730MemoProperty::HasError()
{
    const bool missing = Required() && Text().isEmpty();
    // Writes the message on every call, so a text filled in since the last check clears the old
    // one.
    SetErrorText(missing ? QStringLiteral("Значение отсутствует") : QString());
    return missing;
}

void TV730MemoProperty::Edit(QObject* owner)
{
    OpenEditor(QStringLiteral("TfrmMemoProperty"), owner);
}

QString TV730MailListProperty::joined(const QString& text) const
{
    // Trimming comes first, so that breaks at either end do not turn into empty addresses. With
    // the separator ";" the lines "a", "b" and a closing break become "a;b".
    return TextToLines(text.trimmed()).join(m_separator);
}

QString TV730MailListProperty::EditorText() const
{
    return ValueToLines().join(kLineBreak);
}

void TV730MailListProperty::AcceptEditorText(const QString& text)
{
    SetText(joined(text));
}

TV730CustomProperty* TV730MailListProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = CloneLineList<TV730MailListProperty>(list);
    // The text was copied in its joined form, so setting the separator afterwards does not change
    // it.
    clone->m_separator = m_separator;
    return clone;
}

void TV730MailListProperty::Edit(QObject* owner)
{
    OpenEditor(QStringLiteral("TfrmMemoProperty"), owner);
}

QString TV730MailListProperty::LinesToValue(const QStringList& lines) const
{
    // Called by the base class while loading, so the separator has to be set before LoadFromIni.
    return joined(lines.join(kLineBreak));
}

QStringList TV730MailListProperty::ValueToLines() const
{
    const QString value = Text().trimmed();
    // QString::replace with an empty search text would insert a line break around every character,
    // so an empty separator is handled apart.
    if (m_separator.isEmpty())
        return TextToLines(value);
    return TextToLines(QString(value).replace(m_separator, kLineBreak));
}

// ---- TV730ListEditProperty ---------------------------------------------------

TV730ListEditProperty::TV730ListEditProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                             const QString& caption, const QString& listName,
                                             TEditHandler editHandler)
    : TV730BlobProperty(root, name, group, caption, QString()), m_listName(listName),
      m_editHandler(std::move(editHandler))
{
}

TV730CustomProperty* TV730ListEditProperty::Clone(TV730PropertyList& list) const
{
    return CloneListEdit<TV730ListEditProperty>(list);
}

QString TV730ListEditProperty::listPrefix(const QString& section) const
{
    // The closing "/" keeps a list "L" from taking in the sections of a list "L2", and cutting off
    // the prefix leaves just the item's name.
    return section + u'/' + m_listName + u'/';
}

QString TV730ListEditProperty::ReadListText(const TV730IniFile& ini, const QString& section)
{
    const QString prefix = listPrefix(section);
    const QString ownList = prefix + u'#';
    m_count = 0;
    // The sections "&" and "#" are put in even when the file has no keys for them, ahead of all
    // items.
    QString text = sectionText(QStringLiteral("&"), ini.ReadSectionValues(section)) + kLineBreak
                   + sectionText(QStringLiteral("#"), ini.ReadSectionValues(ownList)) + kLineBreak;
    for (const QString& itemSection : SectionsBelow(ini, prefix)) {
        // The section "#" lies below the prefix too; it is in the text already and is no item.
        if (itemSection.compare(ownList, Qt::CaseInsensitive) == 0)
            continue;
        const QString item = itemSection.mid(prefix.size());
        // For the prefix "S/L/" the section "S/L/a" is the item "a" and is counted. "S/L/a/b"
        // belongs to that item: its keys go into the text as "a/b", but it does not raise the
        // count.
        if (!item.contains(u'/'))
            ++m_count;
        const QStringList lines = ini.ReadSectionValues(itemSection);
        if (!lines.isEmpty())
            text += sectionText(item, lines) + kLineBreak;
    }
    return text;
}

void TV730ListEditProperty::SetLoadedText(const QString& text)
{
    SetInitialText(text);
    MarkLoadedAsChanged();
}

void TV730ListEditProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    SetLoadedText(ReadListText(ini, section));
}

void TV730ListEditProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    TV730IniFile value;
    LoadMemIniFromText(Text(), &value, true);
    const QString prefix = listPrefix(section);
    // The section "&" in the value decides whether the object's own keys are replaced. A value
    // without it, as TV730ListEditNoBaseProperty loads it, leaves them in the file untouched.
    const bool hasOwn = value.SectionExists(QStringLiteral("&"));
    if (hasOwn)
        EraseAllSections(ini, section);
    // Everything below the list goes before the writing, so an item taken out of the text
    // disappears from the file along with its subsections.
    for (const QString& itemSection : SectionsBelow(ini, prefix))
        EraseAllSections(ini, itemSection);
    // The reverse of ReadListText: "&" goes back to the object section itself, while "#", "a" and
    // "a/b" go below the list prefix.
    writeSections(value, [&](const QString& name) { return name == u"&" ? section : prefix + name; }, ini);
}

QString TV730ListEditProperty::GetDisplayText() const
{
    return m_count <= 0 ? QStringLiteral("Нет") : ElementCountText(m_count);
}

bool TV730ListEditProperty::HasError()
{
    // An empty list is no error here, even for a required property.
    SetErrorText(QString());
    return false;
}

void TV730ListEditProperty::Edit(QObject* /*owner*/)
{
    if (!m_editHandler)
        return;
    m_editHandler(*this);
    // Setting the text does not count the items, so they are counted from the section lines once
    // the handler returns. The handler must therefore have set its result by then; a later change
    // leaves the count as it is.
    m_count = 0;
    for (const QString& line : TextToLines(Text())) {
        // At least one character must stand between the brackets, so "[]" names no item.
        if (line.size() <= 2 || !line.startsWith(u'[') || !line.endsWith(u']'))
            continue;
        const QString name = line.mid(1, line.size() - 2);
        if (!name.contains(u'/') && name != u"&" && name != u"#")
            ++m_count;
    }
}

// ---- TV730ListEditNoBaseProperty ---------------------------------------------

TV730CustomProperty* TV730ListEditNoBaseProperty::Clone(TV730PropertyList& list) const
{
    return CloneListEdit<TV730ListEditNoBaseProperty>(list);
}

void TV730ListEditNoBaseProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // Without an object section the value and the count stay as they were.
    if (section.isEmpty())
        return;
    TV730IniFile value;
    LoadMemIniFromText(ReadListText(ini, section), &value, true);
    // ReadListText has counted the items by now, and "&" is not one of them, so dropping it leaves
    // the count right. With "&" gone, the inherited StoreToIni does not touch the object's own
    // keys.
    EraseAllSections(value, QStringLiteral("&"));
    SetLoadedText(MemIniToText(&value));
}
