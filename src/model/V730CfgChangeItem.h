#pragma once

#include "DateUtils.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TV730CustomProperty;

// One entry of the change journal: what the operator changed (a property of
// an object, or the description, the enabled flag, the addition or the
// deletion of a typed node), where, and the values before and after. The
// controller's software takes the journal files into its event journal.
class TV730CfgChangeItem
{
public:
    // A property change: the key is the property's name; a password (a
    // property named "password" or of a password kind) carries no values.
    static std::unique_ptr<TV730CfgChangeItem> Create(const TV730CustomProperty& property, const QString& kind,
                                                      const QString& path);
    static std::unique_ptr<TV730CfgChangeItem> CreateWithValues(const QString& key, const QString& description,
                                                                const QString& kind, int valueKind,
                                                                const QVariant& newValue, const QVariant& oldValue,
                                                                const QString& path);

    const QString& Key() const { return m_key; }
    const QString& Path() const { return m_path; }
    const QString& Kind() const { return m_kind; }
    int ValueKind() const { return m_valueKind; }
    // The texts the line carries (escaped; numbers and flags by value kind).
    const QString& Description() const { return m_description; }
    const QString& OldValue() const { return m_oldValue; }
    const QString& NewValue() const { return m_newValue; }
    // The list attributes, additions and the transformer ratios: their line
    // names the key in its path and carries the values.
    bool IsAttributeKey() const;

    // The element line of the entry, ending in LF and CR.
    QString FormatLine(const QString& userName) const;
    // "&", "<", ">", the double quote and "'" as XML entities, each character
    // replaced once.
    static QString Escape(const QString& text);

private:
    TV730CfgChangeItem() = default;

    QString m_key;
    QString m_path;
    QString m_kind;
    QString m_description;
    QString m_oldValue;
    QString m_newValue;
    int m_valueKind = 5;
};

using TV730CfgChanges = std::vector<std::unique_ptr<TV730CfgChangeItem>>;

// The lines of one journal file, in the order the entries were added, without
// the redundant ones: further plain changes of the object just journalled, and
// the description of a node just added.
QStringList FormatChangeJournal(const TV730CfgChanges& changes, const QString& userName);
// The journal file of a save: "<command folder>/changelog/" and the save time
// as "yyyy-mm-dd-hh-nn-ss.zzz.xml", without doubled "/".
QString ChangeJournalFileName(const QString& commandFolder, TDateTime saveTime);
