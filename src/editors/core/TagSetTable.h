#pragma once

#include "TagSetDataSet.h"
#include "WQTagInfoList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TV730Config;

// The code an item text of a pick column begins with and " - ".
QString PickItemPrefix(const QString& code);
// The text before the first " - " found after the first character; the whole
// text otherwise.
QString PickItemCode(const QString& itemText);

// One column of a tag set grid, bound to a field of the dataset.
struct TTagSetColumn
{
    enum class TKind { Text, Float, Check, Pick, Tag };

    TKind Kind = TKind::Text;
    QString FieldName;
    int Band = 0;
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool Visible = true;
    // The items of a pick column.
    QStringList Items;
    // The width in widths of "W".
    int WidthInW = 0;
    // A check column drawing its three states (off, on, unset) as pictures.
    bool StatePictures = false;
};

// A column the grid's rows are sorted by, and which way.
struct TTagSetSortKey
{
    int Column = 0;
    Qt::SortOrder Order = Qt::AscendingOrder;

    bool operator==(const TTagSetSortKey&) const = default;
};

// The logic of the tag set frame: a table whose rows refer to controller
// signals, over the in-memory dataset. Hosts add bands and typed columns,
// then fill and read the records through the field operations. The frame's
// own signal list gives the signals' display texts.
class TTagSetTable
{
public:
    // Restricts the signals the choice offers (true: offered).
    using TFilterEvent = std::function<bool(TWQTagInfo& record)>;

    static const QString kTagField;     // "TAG"
    static const QString kTagTextField; // "TAGTXT"
    static const QString kPickSuffix;   // "_Pickup"

    TTagSetTable();
    ~TTagSetTable();
    TTagSetTable(const TTagSetTable&) = delete;
    TTagSetTable& operator=(const TTagSetTable&) = delete;

    // The switched-on signals of the configuration (none without one). The
    // list is read when first asked for: the rows' own signals are described
    // alone (FindTag), so a map of a few rows opens without the others.
    void LoadTags(TV730Config* config);
    TWQTagInfoList& TagList();
    // The record of a switched-on signal; null for none.
    const TWQTagInfo* FindTag(const QString& name);
    // Fills a record's fields that its name gives (no device caption).
    void ParseTagName(TWQTagInfo& record) { m_tags.ParseTagName(nullptr, record); }

    // The first call renames and shows band 0; later calls add a band.
    int AddBand(const QString& caption, bool visible);
    void AddTextColumn(int band, const QString& fieldName, bool visible, Qt::Alignment alignment,
                       const QString& caption);
    void AddFloatColumn(int band, const QString& fieldName, bool visible, Qt::Alignment alignment,
                        const QString& caption);
    void AddCheckColumn(int band, const QString& fieldName, bool visible, Qt::Alignment alignment,
                        const QString& caption);
    // The hidden value field and the shown "<field>_Pickup" field.
    void AddPickColumn(int band, const QString& fieldName, const QStringList& items, const QString& caption,
                       Qt::Alignment alignment, bool visible);
    // Once per table: the hidden "TAG" and the shown "TAGTXT"; null when the
    // table already has them.
    const TTagSetColumn* AddTagColumn(int band, const QString& caption);

    TTagSetDataSet& GetDataSet() { return m_data; }
    const TTagSetDataSet& GetDataSet() const { return m_data; }
    const QStringList& Bands() const { return m_bands; }
    const std::vector<bool>& BandsVisible() const { return m_bandVisible; }
    // Whether the grid draws the row of band captions over the columns.
    bool BandHeadersVisible() const { return m_bandHeadersVisible; }
    void SetBandHeadersVisible(bool visible) { m_bandHeadersVisible = visible; }
    const std::vector<TTagSetColumn>& Columns() const { return m_columns; }
    // The column bound to the field; -1 for none.
    int ColumnOfField(int field) const;
    // A host's own width for a column, in widths of "W".
    void SetColumnWidth(int column, int widthInW) { m_columns.at(size_t(column)).WidthInW = widthInW; }
    void SetColumnStatePictures(int column) { m_columns.at(size_t(column)).StatePictures = true; }
    void SetColumnVisible(int column, bool visible) { m_columns.at(size_t(column)).Visible = visible; }

    // The grid's sorting: the records stay in the order of the keys (empty
    // cells first when ascending), ties in the order entered, also after
    // every posted change.
    const std::vector<TTagSetSortKey>& SortKeys() const { return m_sortKeys; }
    void SetSortKeys(std::vector<TTagSetSortKey> keys);
    // A click on a column's caption: alone it sorts by that column only (the
    // other way round when it already is the only key); with add, the
    // column joins the keys, or turns when it is one.
    void SortByColumn(int column, bool add);
    std::optional<Qt::SortOrder> SortOrderOf(int column) const;
    // Puts the records in the order of the keys.
    void Resort();
    // Compares two records by the column as the grid shows it.
    int CompareRows(int a, int b, int column) const;

    // The text a cell shows (a check cell: "True", "False" or empty).
    QString CellText(int row, int column) const;
    // The rows as the clipboard takes them: the shown columns' texts
    // separated by tabs, one line per row ending in CR LF.
    QString RowsText(const std::vector<int>& rows) const;
    // Whether the column is shown (its own and its band's visibility).
    bool ColumnShown(int column) const;
    bool HasTagColumn() const { return m_hasTagColumn; }

    void Clear();

    // The setters put the current record into edit state.
    void SetFieldText(const QString& fieldName, const QString& text);
    void SetFieldBool(const QString& fieldName, bool value);
    void SetFieldFloat(const QString& fieldName, double value);
    void SetFieldInteger(const QString& fieldName, qint64 value);
    // The pick field takes the item of the code (the bare code when no item
    // has it) and the value field the code. The record must be in edit or
    // insert state.
    void SetPickValue(const QString& fieldName, const QString& code);
    // The item of the pick column whose code it is; the bare code when no
    // item has it (or the field has no pick column).
    QString PickItemText(const QString& fieldName, const QString& code) const;
    // "TAG" = the name, "TAGTXT" = its display text with device caption.
    void SetTag(const QString& name);

    QString GetFieldText(const QString& fieldName, const QString& defaultValue) const;
    qint64 GetFieldInteger(const QString& fieldName, qint64 defaultValue) const;
    double GetFieldFloat(const QString& fieldName, double defaultValue) const;
    bool GetFieldBool(const QString& fieldName, bool defaultValue) const;
    QString GetTag(const QString& defaultValue) const { return GetFieldText(kTagField, defaultValue); }
    // A record's value read as the getters above read the current record's,
    // for callers that walk the records by row and field index.
    static QString TextOf(const QVariant& value, const QString& defaultValue);
    static qint64 IntegerOf(const QVariant& value, qint64 defaultValue);
    static double FloatOf(const QVariant& value, double defaultValue);
    static bool BoolOf(const QVariant& value) { return value.isValid() && value.toBool(); }

    // The optional device caption and ", ", then the user's description or
    // the generated one; the name itself for a signal not in the list.
    QString TagDisplayText(const QString& name, bool withDeviceCaption);
    // The first signal in display order whose display text with device
    // caption is the text; empty for none.
    QString FindTagByDisplayText(const QString& text);

    // Restricts the signal choice of the tag column.
    TFilterEvent OnFilterTag;
    // What an empty cell shows instead (the record stays empty); empty
    // leaves the cell empty.
    std::function<QString(int row, int column)> OnEmptyCellText;
    // A text typed into a text column of the grid; false refuses it and the
    // cell keeps its value.
    std::function<bool(const QString& fieldName, const QString& text)> OnTextTyped;
    // Set, the signal column also takes typed text, handed here with the
    // record in edit state; false refuses it.
    std::function<bool(const QString& text)> OnTagTyped;
    // A pending change of a record was posted (and the order kept).
    std::function<void()> OnPosted;

private:
    void addColumn(TTagSetColumn column, TTagSetDataSet::TFieldKind kind);
    void edit();
    QString pickItem(int column, const QString& code) const;

    TTagSetDataSet m_data;
    TV730Config* m_config = nullptr;
    TWQTagInfoList m_tags;
    bool m_tagsLoaded = true;
    // The signals FindTag described while the list was not read; null for
    // a name that is none.
    std::unordered_map<QString, std::unique_ptr<TWQTagInfo>> m_described;
    QStringList m_bands{QString()};
    std::vector<bool> m_bandVisible{false};
    bool m_bandTaken = false;
    bool m_bandHeadersVisible = true;
    bool m_hasTagColumn = false;
    std::vector<TTagSetColumn> m_columns;
    std::vector<TTagSetSortKey> m_sortKeys;
};
