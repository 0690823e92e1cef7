#pragma once

#include "SortedUtilsUnit.h"

#include <QExplicitlySharedDataPointer>
#include <QHashFunctions>
#include <QSharedData>
#include <QString>
#include <QVariant>

#include <array>
#include <concepts>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TV730Config;
class TV730TagsSet;
class TV730TypedDynList;
struct TTagTreeNode;

// Readable records of a configuration's signals. A signal's name is a
// "\"-separated path: the device part ("dev$3", "exp$1", "self"), optional
// "slot$N" parts, the value name made of short words, and the type code last.
// The records turn that into what a user reads: the device's caption, the
// slot path, a type and a group, a generated Russian description with its
// unit and power of ten, the user's own description and default value.

// Type indexes of TWQTagInfo::TypeIndex.
enum TWQTagType : quint8
{
    kTagTypeAI = 0,
    kTagTypeAO = 1,
    kTagTypeDI = 2,
    kTagTypeDO = 3,
    kTagTypeDDI = 4,
    kTagTypeDDO = 5,
    kTagTypeEV = 6,
    kTagTypeEVD = 7,
    kTagTypeCNT = 8,
    kTagTypeCMD = 9,
    kTagTypeOther = 10,
    kTagTypeEmpty = 11,
};

// Groups of TWQTagInfo::GroupIndex.
enum TWQTagGroup : quint8
{
    kTagGroupMeasures = 0,
    kTagGroupAnalogOutputs = 1,
    kTagGroupDiscreteInputs = 2,
    kTagGroupDiscreteOutputs = 3,
    kTagGroupEvents = 4,
    kTagGroupSystem = 5,
    kTagGroupOther = 6,
    kTagGroupSetPoints = 8,
};

// Tick states of a record: as the signal list and the signal sets keep them.
enum TWQTagCheck : quint8
{
    kTagCheckNone = 0,
    kTagChecked = 1,
    kTagUnchecked = 3,
};

// Turns a signal's value into the text a view shows. Every copy of a
// record holds one, and a few formatters serve every signal: copies share
// the function, one pointer each.
class TTagValueFormatter
{
public:
    TTagValueFormatter() = default;
    TTagValueFormatter(std::nullptr_t) {}
    template <typename TFunction>
        requires std::invocable<const TFunction&, const QVariant&>
                 && (!std::same_as<std::decay_t<TFunction>, TTagValueFormatter>)
    TTagValueFormatter(TFunction function) : m_shared(new TShared(std::move(function)))
    {
    }

    explicit operator bool() const { return m_shared; }
    QString operator()(const QVariant& value) const { return m_shared->Function(value); }

private:
    struct TShared : QSharedData
    {
        explicit TShared(std::function<QString(const QVariant&)> function) : Function(std::move(function)) {}
        const std::function<QString(const QVariant&)> Function;
    };
    QExplicitlySharedDataPointer<const TShared> m_shared;
};

// The texts a signal's name parts read as. Records hold them in two shared
// blocks that never change: the place (every signal of a device's slot path
// reads the same) and the value kind (every signal of a value name and type
// reads the same, whatever its device), so that the many copies of a
// configuration's records hold two pointers each rather than six texts.
struct TWQTagNameParts
{
    // Initialised, so that a caller names only the parts it sets.
    QString DevicePart = {};
    // The slot parts joined with "\", each number of two digits.
    QString Path = {};
    // The device's description and one line "Слот N" per slot part.
    QString DeviceCaption = {};
    QString ValueName = {};
    QString TypeCode = {};
    // The unit without prefix, for measures and analogue outputs only.
    QString UnitText = {};
};

struct TWQTagPlace : QSharedData
{
    TWQTagPlace() = default;
    TWQTagPlace(QString devicePart, QString path, QString deviceCaption)
        : DevicePart(std::move(devicePart)), Path(std::move(path)), DeviceCaption(std::move(deviceCaption))
    {
    }
    QString DevicePart;
    QString Path;
    QString DeviceCaption;
};

struct TWQTagValueKind : QSharedData
{
    TWQTagValueKind() = default;
    TWQTagValueKind(QString valueName, QString typeCode, QString unitText)
        : ValueName(std::move(valueName)), TypeCode(std::move(typeCode)), UnitText(std::move(unitText))
    {
    }
    QString ValueName;
    QString TypeCode;
    QString UnitText;
};

using TWQTagPlacePtr = QExplicitlySharedDataPointer<const TWQTagPlace>;
using TWQTagValueKindPtr = QExplicitlySharedDataPointer<const TWQTagValueKind>;

struct TWQTagInfo
{
    QString FullName;
    // The signal's number in the configuration; the 1-based position when
    // the record comes from a signal set.
    qint32 TagID = 0;
    quint8 RemovalMark = 0;
    // 0 as loaded; the tag list window marks its own additions (1) and
    // deletions (2).
    quint8 EditState = 0;
    // Null: every part empty.
    TWQTagPlacePtr Place;
    TWQTagValueKindPtr ValueKind;
    QString Description;
    QString UserDescription;
    QString DefaultValue;
    quint8 TypeIndex = kTagTypeOther;
    quint8 GroupIndex = kTagGroupOther;
    quint8 CheckState = kTagCheckNone;
    // The power of ten of the shown value (3: kilo); 0 without a unit.
    qint8 Power = 0;
    TTagValueFormatter ValueFormatter;
    // The tree node that shows the record; null when it is not shown.
    TTagTreeNode* Node = nullptr;
    // The cells of the columns the tree's host added, by added column; kept
    // here rather than in the node, which the next rebuild destroys.
    std::vector<QVariant> HostValues;

    const QString& DevicePart() const { return place().DevicePart; }
    const QString& Path() const { return place().Path; }
    const QString& DeviceCaption() const { return place().DeviceCaption; }
    const QString& ValueName() const { return valueKind().ValueName; }
    const QString& TypeCode() const { return valueKind().TypeCode; }
    const QString& UnitText() const { return valueKind().UnitText; }
    TWQTagNameParts NameParts() const;
    // Gives the record blocks of its own with these texts.
    void SetNameParts(const TWQTagNameParts& parts);

private:
    const TWQTagPlace& place() const { return Place ? *Place : emptyPlace(); }
    const TWQTagValueKind& valueKind() const { return ValueKind ? *ValueKind : emptyValueKind(); }
    static const TWQTagPlace& emptyPlace();
    static const TWQTagValueKind& emptyValueKind();
};

// ---- Hooks installed by the data views ------------------------------------

// The list file's description of a value name: true with the description
// and unit (and the power, written only with a unit) when it has one.
using TTagDescriptionLookup =
    std::function<bool(const QString& valueName, QString& description, QString& unit, int& power)>;
// Chooses the value formatter of a parsed record.
using TTagValueFormatterChooser = std::function<void(TWQTagInfo& record)>;

// Null while nobody installed them (tests install them with TScopedGlobal).
extern TTagDescriptionLookup TagDescriptionLookup;
extern TTagValueFormatterChooser TagValueFormatterChooser;

// Through the installed hooks; without one, false and no formatter.
bool LookupTagDescription(const QString& valueName, QString& description, QString& unit, int& power);
void AssignTagValueFormatter(TWQTagInfo& record);

// ---- Tables ----------------------------------------------------------------

// 10 for a code the table lacks.
quint8 TagTypeIndexFromCode(QStringView code);
// Empty for indexes 10 and above.
QString TagTypeCode(int typeIndex);
// Empty outside the table.
QString TagTypeCaption(int typeIndex);
// The group of a type, without the set-point rule of DI signals.
quint8 TagTypeGroup(int typeIndex);
// Empty for group 7 and outside the table.
QString GroupCaption(int group);

// The group of a record (6 for none): its type's, but a DI or DDI signal
// whose name holds "\sp\i" is a set-point signal (8).
quint8 TagInfoGroupIndex(const TWQTagInfo* record);
QString TagInfoGroupName(const TWQTagInfo& record);
// The user's description when there is one, else the generated one.
QString TagInfoDescription(const TWQTagInfo& record);
// The unit with the prefix of the record's power plus the extra power:
// "кВт", "МВт", "Вт E+4"; empty without a unit.
QString TagInfoUnitText(const TWQTagInfo& record, int extraPower);

// Image indexes of the tag trees' picture list (-1: none). Each takes the
// low seven bits of its argument.
int GroupImageIndex(int group);
int TagTypeImageIndex(int typeIndex);
int TagInfoImageIndex(const TWQTagInfo& record);
// The picture of a device node by the family of its device part.
int DeviceImageIndex(const QString& devicePart);
// Pictures of the tree's fixed nodes.
constexpr int kImageSystem = 0;
constexpr int kImageSlot = 2;

// The description, unit and power of ten a value name reads as by the word
// rules; a part the rules do not know makes the value name itself the
// description.
struct TGeneratedDescription
{
    QString Description;
    QString Unit;
    int Power = 3;
};
TGeneratedDescription GenerateTagDescription(const QString& valueName);

// ---- The list ----------------------------------------------------------------

// The records of a configuration's signals in display order ("self" first,
// then by device part, slot path, group, type, removal mark, description),
// with look-ups by number, full name and name parts. The list owns its
// records; look-ups hand out pointers into it that a clear or load ends.
class TWQTagInfoList
{
public:
    TWQTagInfoList();
    ~TWQTagInfoList();
    TWQTagInfoList(const TWQTagInfoList&) = delete;
    TWQTagInfoList& operator=(const TWQTagInfoList&) = delete;

    // The configuration's signals in number order (only those that are on
    // when collectedOnly). The last signal stays out when the configuration
    // does not hold its device. Always true.
    bool LoadFromConfig(TV730Config& config, bool collectedOnly);
    // The set's signals with their states, descriptions from the set or the
    // configuration's extended information, and no device captions.
    bool LoadFromTagsSet(TV730Config* config, const TV730TagsSet& set);
    // The record LoadFromConfig(config, true) would hold for the named
    // signal, made alone and not added: a window that shows a few signals
    // describes them without loading them all. Null when that load would
    // leave the signal out (unknown or switched off).
    std::unique_ptr<TWQTagInfo> DescribeSignal(TV730Config& config, const QString& fullName);

    void Clear();
    // Replaces the records with copies of the source's that the filter
    // passes (every one without a filter), in the source's display order,
    // linked to no tree node; nothing is parsed or sorted again.
    void Assign(const TWQTagInfoList& source, const std::function<bool(const TWQTagInfo&)>& filter = {});
    // Takes ownership.
    void Add(TWQTagInfo* record);
    // Removes and disposes the record; false when it is not in the list.
    bool Remove(TWQTagInfo* record);

    int Count() const { return m_list.GetCount(); }
    // In display order.
    TWQTagInfo* GetItem(int index) const { return m_list.GetItem(index); }
    // In number order.
    TWQTagInfo* GetItemByID(int index);

    // The first matching record or null.
    TWQTagInfo* FindByID(qint32 tagId);
    TWQTagInfo* FindByName(const QString& fullName);
    TWQTagInfo* FindByParts(const QString& path, const QString& valueName, const QString& typeCode);
    TWQTagInfo* FindSimilar(const TWQTagInfo& record);

    // Fills every derived field of a record whose FullName is set; device
    // captions only with a configuration.
    void ParseTagName(TV730Config* config, TWQTagInfo& record);

private:
    enum TIndexKind
    {
        kById,
        kByName,
        kByParts,
        kIndexKinds
    };
    int index(TIndexKind kind);
    TV730TypedDynList* ownerList(TV730Config& config, const QString& familyPrefix, const QString& fullName);
    // The description, unit and power of a value name: the list file's, else
    // the generated ones. While loading, an equal value name takes the text
    // of the first one met, and its description is not made again.
    TGeneratedDescription describe(QStringView name, QString& valueName);
    void endLoad();
    // Whether the list that owns the signal holds its device node.
    bool holdsDevice(TV730Config& config, const TWQTagInfo& record);
    // Makes an equal text share the last one's data; otherwise it becomes
    // the last one.
    static void share(QString& last, QString& text);
    // Sorts the records into display order and takes them over.
    void adoptInDisplayOrder(std::vector<std::unique_ptr<TWQTagInfo>>& records);
    // Takes over records that are in display order already.
    void adoptOrdered(std::vector<std::unique_ptr<TWQTagInfo>>& records);

    TSortedList<TWQTagInfo> m_list;
    int m_indexes[kIndexKinds] = {-1, -1, -1};
    // The device-caption cache of one load.
    QString m_cachedFamily;
    TV730TypedDynList* m_cachedList = nullptr;
    // While a configuration or a set loads: the first name part whose device
    // caption was looked up last, and that caption (with a configuration
    // only); the descriptions made so far, by value name.
    bool m_loading = false;
    struct TTextHash
    {
        using is_transparent = void;
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    std::unordered_map<QString, TGeneratedDescription, TTextHash, std::equal_to<>> m_descriptions;
    // The slot parts of the last name that had some, the caption they were
    // added to, and the path and caption they made.
    QString m_slotsText;
    QString m_slotsBase;
    QString m_slotsPath;
    QString m_slotsCaption;
    QString m_captionPart;
    QString m_caption;
    // The blocks of one load by their texts, so that equal parts share one;
    // the place of the last record first, as signals come grouped by device.
    struct TPartsHash
    {
        size_t operator()(const std::array<QString, 3>& texts) const { return qHashRange(texts.begin(), texts.end()); }
    };
    std::unordered_map<std::array<QString, 3>, TWQTagPlacePtr, TPartsHash> m_places;
    std::unordered_map<std::array<QString, 3>, TWQTagValueKindPtr, TPartsHash> m_valueKinds;
    TWQTagPlacePtr m_lastPlace;
    TWQTagPlacePtr placeOf(QString devicePart, QString path, QString caption);
    TWQTagValueKindPtr valueKindOf(QString valueName, QString typeCode, QString unitText);
    // The last parsed device part and path, whose data equal ones share.
    QString m_sharedDevicePart;
    QString m_sharedPath;
    QString m_sharedCaption;
    QString m_sharedFirstPart;
};
