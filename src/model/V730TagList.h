#pragma once

#include "V730CustomObject.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TV730TagExtInfoList;
class TV730TagList;

// Signal states. In the signal list only kTagOff means off; a signal set uses
// all four to tell the reconciliation what a node wants.
enum TV730TagState : quint8
{
    kTagNotSet = 0,
    kTagOn = 1,
    kTagOnByType = 2,
    kTagOff = 3,
};

// A signal name is a "\"-separated path: the first element names the owner
// ("dev$5"), the last the kind ("DI", "DO", "CMD", ...).
QString TagNameKind(const QString& name);
// The name with its last element replaced by the kind.
QString TagNameWithKind(const QString& name, const QString& kind);
// A name that tags.ini can hold as it is: no control character (a CR or LF
// would start another line, under a number of its own).
bool IsValidTagName(const QString& name);
// Raises "Недопустимые символы в имени сигнала ..." for a name that is not.
void CheckTagName(const QString& name);
// The pattern with its one "%<directive>" standing for the argument (and "%%"
// for "%"); any other directive raises EConvertError.
QString FormatTagName(const QString& pattern, char16_t directive, const QString& argument);

// An entry of a signal set: a signal a node declares, with what it wants of
// it.
class TV730SimpleTag
{
public:
    explicit TV730SimpleTag(QString name, quint8 state = kTagNotSet) : m_name(std::move(name)), m_state(state) {}
    virtual ~TV730SimpleTag() = default;
    TV730SimpleTag(const TV730SimpleTag&) = delete;
    TV730SimpleTag& operator=(const TV730SimpleTag&) = delete;

    // Fixed: the sets and the signal list keep their entries sorted by it.
    const QString& Name() const { return m_name; }
    quint8 State() const { return m_state; }
    void SetState(quint8 state) { m_state = state; }
    bool RemovalMark() const { return m_removalMark; }
    void MarkForRemoval() { m_removalMark = true; }
    void ClearRemovalMark() { m_removalMark = false; }
    // Declared by the node's type (its tag model).
    bool FromModel() const { return m_fromModel; }
    void SetFromModel(bool fromModel) { m_fromModel = fromModel; }
    // When not empty, the reconciliation makes it the signal's extended name.
    const QString& Description() const { return m_description; }
    void SetDescription(const QString& description) { m_description = description; }

private:
    QString m_name;
    quint8 m_state;
    bool m_removalMark = false;
    bool m_fromModel = false;
    QString m_description;
};

// A signal of the signal list: its number is the controller's key for it in
// tags.ini and tagsextinfo.ini.
class TV730Tag : public TV730SimpleTag
{
public:
    using TV730SimpleTag::TV730SimpleTag;

    int Number() const { return m_number; }
    TV730TagList* OwnerList() const { return m_ownerList; }
    // Added since the signal list was last saved.
    bool IsNew() const { return m_isNew; }
    void SetIsNew(bool isNew) { m_isNew = isNew; }

    bool GetEnabled() const { return State() != kTagOff; }
    // Sets 1 (on) or 3 (off) and marks the owner list modified, unless the
    // state already says so.
    void SetEnabled(bool enabled);

private:
    friend class TV730TagList;

    int m_number = 0;
    TV730TagList* m_ownerList = nullptr;
    bool m_isNew = false;
};

namespace Internal {

// A stamp of the signals' state that no change had before.
quint64 NextTagChangeStamp();


// The signals of a read file live side by side in one block, made and freed
// in one piece: a list of a quarter of a million signals otherwise costs as
// many allocations at each read and as many releases when it goes. The block
// goes with its last signal.
struct TTagBlock
{
    explicit TTagBlock(size_t capacity);
    ~TTagBlock();
    TTagBlock(const TTagBlock&) = delete;
    TTagBlock& operator=(const TTagBlock&) = delete;

    TV730Tag* Slots;
    size_t Capacity;
    size_t Live = 0;
};

// Frees a signal of a block by its destructor alone, any other by delete.
struct TTagDeleter
{
    TTagBlock* Block = nullptr;
    void operator()(TV730Tag* tag) const;
};

using TOwnedTag = std::unique_ptr<TV730Tag, TTagDeleter>;

} // namespace Internal

// The signals a node declares, owned and sorted by name (exact comparison;
// one name may stand more than once).
class TV730TagsSet
{
public:
    TV730TagsSet() = default;
    TV730TagsSet(const TV730TagsSet&) = delete;
    TV730TagsSet& operator=(const TV730TagsSet&) = delete;

    // A new entry of state 0; an entry of the same name is not looked for.
    TV730SimpleTag* Add(const QString& name);
    TV730SimpleTag* AddTag(std::unique_ptr<TV730SimpleTag> tag);
    void Clear() { m_tags.clear(); }
    int GetCount() const { return int(m_tags.size()); }
    // In name order.
    TV730SimpleTag* GetItem(int index) const { return m_tags.at(size_t(index)).get(); }
    // The first entry of the name; null when none.
    TV730SimpleTag* FindByName(const QString& name) const;
    // Same names and states, FromModel cleared.
    std::unique_ptr<TV730TagsSet> Clone() const;

private:
    std::vector<std::unique_ptr<TV730SimpleTag>> m_tags;
};

// The controller's signal list, tags.ini of the configuration folder: the
// signals indexed by number (the order of every positional access) and by
// name. The file is plain lines, not INI: "[/Tags]" then "number=name" of the
// signals that are on, an empty line, "[/TagsOff]" and those that are off.
// Every operation loads the list first; a list that cannot load passes the
// failure on, so that a half-known list is never changed or stored (its
// numbers are the controller's keys).
class TV730TagList : public TV730CustomObject
{
    V730_OBJECT_CLASS(TV730TagList, TV730CustomObject)

public:
    explicit TV730TagList(const TV730Construction& construction);
    ~TV730TagList() override;

    QString GetCaption() const override { return QStringLiteral("списка сигналов"); }

    int GetCount();
    // In number order.
    TV730Tag* GetTag(int index);
    TV730Tag* GetTagInNameOrder(int index);
    // The signals whose names begin with one of the prefixes, in name order,
    // each once: a prefix's names stand together in name order, so a list
    // that owns a few signals among many finds them without a pass over all.
    std::vector<TV730Tag*> TagsWithPrefixes(const QStringList& prefixes);
    // The first signal of the name or number; null when none.
    TV730Tag* FindTag(const QString& name);
    // Where the last look-up of a series stopped in the name index.
    struct TNameCursor
    {
        size_t At = 0;
        quint64 Generation = 0;
    };
    // As FindTag; a series of names asked in ascending order (a node's
    // signal set) searches on from where the previous one stopped, so that
    // neighbouring names cost a comparison or two, not a search of the
    // whole index. Names in any other order are still found.
    TV730Tag* FindTag(const QString& name, TNameCursor& cursor);
    TV730Tag* FindByNumber(int number);
    // 1 for an empty list, else the highest number + 1: a number is only
    // handed out again once every signal above it is gone. Raises when the
    // highest number is the largest there is.
    int NextNumber();

    // Numbers the signal with NextNumber and takes it over; its state stays.
    // A name holding a control character raises.
    TV730Tag* AddTag(std::unique_ptr<TV730Tag> tag);
    // A signal named by the template with NextNumber for its one "%d",
    // marked for removal; a "DO" or "DDO" signal brings its "CMD" and "CNT"
    // with the next two numbers. Returns the first. A template with any other
    // directive raises EConvertError and adds nothing.
    TV730Tag* AddNew(const QString& nameTemplate);
    void RemoveTag(TV730Tag* tag);
    // Removes every signal of the list among the tags, in one pass over the
    // list: removing many one at a time would move the rest of the list for
    // each. Tags the list does not hold, and repeats, are passed over.
    void RemoveTags(const std::vector<TV730Tag*>& tags);
    // Removes the signal when it exists and bears its removal mark.
    bool RemoveMarked(const QString& name);
    bool RemoveMarkedByNumber(int number);

    // The extended information, made on first use.
    TV730TagExtInfoList* GetExtInfo();

    // A stamp of the signals' last change: their names, numbers, states,
    // removal marks, descriptions and default values, and the captions of
    // their devices. Each change takes a stamp never handed out before (in
    // this process, across lists), so that what was read from the list under
    // one stamp is current while the stamp stays.
    quint64 Generation() const;
    // A change made to the signals without the list's own operations (a
    // reconciliation's removal marks, a device's new caption).
    void NoteChanged();
    void Modified(TV730CustomProperty* source) override;

    // The text of tags.ini, and the signals read from one (replacing the
    // list's without marking it modified); lines that do not follow the form
    // are skipped. An "off" entry of the number or name of one read before it
    // is not read; every signal the list holds is written, in its state's
    // section, so a list read from an "off"-first file may write lines that
    // its next read leaves out.
    QString GetText();
    void LoadFromText(const QString& text);
    bool LoadFromFile() override;
    // Windows-1251, CR LF, replaced atomically.
    bool StoreToFile() override;
    // Store and upload when modified; then no signal is new any more and the
    // extended information, when made, is saved.
    bool Save() override;

private:
    using TTags = std::vector<Internal::TOwnedTag>;

    TV730Tag* insert(std::unique_ptr<TV730Tag> tag);
    void replaceAll(TTags tags);
    // Merges the signals added since the last merge into the name index.
    void indexNames();
    // Whether two signals have one number or one name.
    bool sharesKey() const;
    // Leaves out each "off" signal whose number or name a signal before it
    // in the file has (the signals in file order).
    void dropShadowedOffEntries(const std::vector<TV730Tag*>& fileOrder);

    // Owning, by number; the name index points into it.
    TTags m_byNumber;
    std::vector<TV730Tag*> m_byName;
    // Changes with every change of m_byName: a cursor of another generation
    // points nowhere.
    quint64 m_nameGeneration = 1;
    // Added signals wait here, in the order of their addition, until
    // something walks the names in order: a reconciliation adds thousands in
    // a row, and one merge costs less than a sorted insertion each. Until
    // then the first of each name is found through the hash.
    std::vector<TV730Tag*> m_unindexed;
    QHash<QString, TV730Tag*> m_unindexedNames;
    std::unique_ptr<TV730TagExtInfoList> m_extInfo;
    quint64 m_generation;
};

// The user's description ("Name") and default value ("Val") of one signal.
struct TV730TagExtInfo
{
    int Number = 0;
    QString Name;
    QString Val;
};

// tagsextinfo.ini: one section "/Tags/ExtInfo/<number>" per signal that has
// a description or a default value, sorted by number. Saved only through the
// signal list's Save.
class TV730TagExtInfoList : public TV730CustomObject
{
    V730_OBJECT_CLASS(TV730TagExtInfoList, TV730CustomObject)

public:
    using TV730CustomObject::TV730CustomObject;

    QString GetCaption() const override { return QStringLiteral("конфигурации сигналов"); }

    int GetCount();
    const TV730TagExtInfo& GetItem(int index);
    // Null when the number has no record.
    const TV730TagExtInfo* Find(int number);

    // A record is made for a non-empty text; a changed text marks the list
    // modified.
    void SetName(int number, const QString& text);
    QString GetName(int number);
    // The text of the signal of that name in the root's signal list (which
    // is reconciled first); missing when no signal has the name.
    QString GetNameByTag(const QString& tagName, const QString& missing = {});
    void SetVal(int number, const QString& text);
    QString GetVal(int number);
    QString GetValByTag(const QString& tagName, const QString& missing = {});

    bool LoadFromIniFile(TV730IniFile& ini) override;
    // Writes the non-empty texts of the records whose signal is still in the
    // root's signal list; the others are left out of the file.
    bool StoreToIniFile(TV730IniFile& ini) override;

    // The stamp of the last change of the texts (see TV730TagList::Generation).
    quint64 Generation() const { return m_generation; }

private:
    TV730TagExtInfo* find(int number);
    void setText(int number, QString TV730TagExtInfo::*field, const QString& text);
    QString getText(int number, QString TV730TagExtInfo::*field);
    QString getTextByTag(const QString& tagName, QString TV730TagExtInfo::*field, const QString& missing);

    std::vector<TV730TagExtInfo> m_records;
    quint64 m_generation = 0;
};
