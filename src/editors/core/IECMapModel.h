#pragma once

#include <QString>
#include <QStringList>

#include <climits>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class TWQTagInfoList;
struct TWQTagInfo;

// The IEC 60870-5-104 signal map of an export: which signals are sent, with
// which information object address, ASDU types, aperture, decimal scale and
// buffering. The model keeps one row per shown signal (measures, analogue
// outputs, discrete inputs and outputs) in the list's display order, reads
// and writes the map text, and holds the address and sample tools. Every
// address a row holds is marked in IECUsedAddresses().

// The row cells, in the order the editor creates its columns.
enum TIECColumn : int
{
    kIECAddress = 0,
    kIECAperture,
    kIECScale,
    kIECFormat,
    kIECBuffer,
    kIECGeneral,
    kIECSpont,
    kIECGroup1,
    kIECGroup16 = kIECGroup1 + 15,
    // The two editors the aperture cell borrows: a text and an on/off choice.
    kIECApertureText,
    kIECApertureSwitch,
    kIECColumnCount
};

// ASDU type identifications and their captions.
QString IECTypeCaption(int type);
// The types a signal of the type index may choose, after the item 0
// ("Очистить"); empty for other signals.
std::vector<int> IECFormatItems(int typeIndex);
// The type a row gets when it is ticked or numbered with no format; 0 for
// other signals.
int IECDefaultFormat(int typeIndex);
// The scale choices: powers of ten and their captions.
struct TIECScaleItem
{
    int Power;
    const char16_t* Caption;
};
const std::vector<TIECScaleItem>& IECScaleItems();
// The kind that SetRowBySample matches: AI and AO 1, DI, DO and DDI 2,
// DDO 3, others 0.
int SampleKindOfType(int typeIndex);

// The export's default apertures; missing when the export lacks the setting.
struct TIECMapDefaults
{
    std::optional<double> Aperture;
    std::optional<int> DiscreteAperture;

    double ApertureValue() const { return Aperture.value_or(0.0); }
    int DiscreteApertureValue() const { return DiscreteAperture.value_or(0); }
    // "[2,5]" (the display form of the number), "[по умолчанию]".
    QString ApertureText() const;
    // "[есть апертура]", "[нет апертуры]", "[по умолчанию]".
    QString DiscreteApertureText() const;
};

struct TIECMapRow
{
    TWQTagInfo* Tag = nullptr;
    bool Ticked = false;
};

// What a save gives: the text, or the row to focus and the message.
struct TIECMapSave
{
    bool Ok = false;
    QString Text;
    int ErrorRow = -1;
    QString Message;
};

class TIECMapModel
{
public:
    // Whether the configuration's device of a device part is an IEC device.
    using TIECDeviceTest = std::function<bool(const QString& devicePart)>;

    TIECMapModel(TWQTagInfoList& tags, TIECMapDefaults defaults, TIECDeviceTest isIECDevice = {});

    // Shown rows: signals of groups 0 to 3.
    static bool IsShown(const TWQTagInfo& tag);

    const TIECMapDefaults& Defaults() const { return m_defaults; }
    int RowCount() const { return int(m_rows.size()); }
    const TIECMapRow& Row(int row) const { return m_rows[size_t(row)]; }
    // The cell's text as it was set.
    QString Cell(int row, int column) const;
    // -1 for a record without a row.
    int RowOf(const TWQTagInfo* tag) const;

    // The address of the cell (-1: none, also for a text that is no number).
    qint64 Address(int row) const;
    bool HasAddress(int row) const { return Address(row) >= 0; }

    // Clears the used addresses and every row, then reads the map. Returns
    // the IDs that have no row, each followed by "," (empty: none).
    QString LoadMap(const QString& text);
    // The map text of the rows, or the refusal of the first ticked row
    // without an address or a format.
    TIECMapSave SaveMap() const;
    // Empties every row, then loads the text again.
    QString UndoChanges(const QString& text);

    // Sets a cell as an editor does, without checks; an address cell keeps
    // the used addresses up to date.
    void SetCell(int row, int column, const QString& text);
    // The user's tick: an empty format gets the default, an unnumbered DO
    // signal of an IEC device takes the number ending its value name.
    void SetTicked(int row, bool ticked);

    // Checks a typed address or aperture and writes it on success; on
    // failure the message and nothing changed. The text becomes what the
    // cell holds ("-1" for none).
    bool ValidateEdit(int row, int column, QString& text, QString& message);

    // Numbers the rows (in the order given) from the start address; with
    // emptyOnly false they first lose their addresses. False with the
    // message when the address space ran out (rows done keep theirs).
    bool GenerateAddresses(const std::vector<int>& rows, qint64 start, bool emptyOnly, QString& message);
    // Addresses of the controller's own slot pins: (slot - 1) * 256 + pin - 1.
    void ApplyZRVAddressing();
    // Whether the column takes a value by sample.
    static bool IsSampleColumn(int column);
    // Copies the sample's cell to the selected rows; false with the refusal.
    bool SetValueBySample(int sample, int column, const std::vector<int>& selected, QString& message);
    // Copies every cell after the address to the selected rows of the
    // sample's kind and numbers those without an address above the highest
    // one. False with the message when the address space ran out.
    bool SetRowBySample(int sample, const std::vector<int>& selected, QString& message);

private:
    // An address below 0 empties the cell.
    void setAddress(int row, qint64 address);
    void setCell(int row, int column, const QString& text);
    void setNumber(int row, int column, qint64 number);
    void setCode(size_t cell, qint32 code);
    static size_t cellOf(int row, int column) { return size_t(row) * kIECColumnCount + size_t(column); }
    // Whether a map line of a signal without a row names one the
    // configuration lacks: an ID of no signal (in the tick list only) or of
    // one neither shown nor a system signal.
    bool isMissing(qint32 id, bool ticks) const;
    void hold(qint64 address);
    void release(qint64 address);
    void clearRows();
    QStringList companions(const TWQTagInfo& tag) const;
    bool isIECDevice(const QString& devicePart) const { return m_isIECDevice && m_isIECDevice(devicePart); }

    TWQTagInfoList& m_tags;
    TIECMapDefaults m_defaults;
    TIECDeviceTest m_isIECDevice;
    std::vector<TIECMapRow> m_rows;
    // The cells, row after row: a plain integer's text (what nearly every
    // cell holds) as its number, empty and other texts as the codes below,
    // the other texts kept in m_texts by their cell.
    static constexpr qint32 kEmptyCell = INT_MIN;
    static constexpr qint32 kTextCell = INT_MIN + 1;
    std::vector<qint32> m_cells;
    std::unordered_map<size_t, QString> m_texts;
    std::unordered_map<qint32, int> m_rowOfId;
    // The IDs of the signals without a row, in order, each with whether it
    // is a system signal.
    std::vector<std::pair<qint32, bool>> m_unshown;
    // A stored map may give two signals one address: how many rows beyond
    // the first hold such an address.
    std::unordered_map<qint64, int> m_extraHolders;
};

// The text a cell's number reads as, either decimal separator accepted.
std::optional<double> IECCellNumber(QStringView text);
// A measure's aperture as the map writes it: the number in the general
// float form with "."; none for a text that is no number of 0 or more.
std::optional<QString> IECApertureText(QStringView text);
