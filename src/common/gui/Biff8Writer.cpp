/*
 * Collects the cells of one worksheet in memory and turns them into an .xls file in a single pass
 * when it is saved. Setting a cell interns its format and text, so a cell holds just two numbers,
 * and those numbers are positions in the lists that are later written as records in the same
 * order. Saving builds the whole workbook stream, first the globals (fonts, XFs, palette,
 * strings), then the sheet, and hands it to the compound file writer. Merging and bordering work
 * on the formats present when they are called, so cells should be set before them.
 */
#include "Biff8Writer.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <climits>

namespace {

// Record identifiers of the BIFF8 stream.
enum : quint16 {
    rtEOF = 0x000A,
    rtPrecision = 0x000E,
    rtDateMode = 0x0022,
    rtWindow1 = 0x003D,
    rtFont = 0x0031,
    rtContinue = 0x003C,
    rtPane = 0x0041,
    rtCodePage = 0x0042,
    rtDefColWidth = 0x0055,
    rtColInfo = 0x007D,
    rtGuts = 0x0080,
    rtWsBool = 0x0081,
    rtBoundSheet = 0x0085,
    rtPalette = 0x0092,
    rtXF = 0x00E0,
    rtMergeCells = 0x00E5,
    rtSST = 0x00FC,
    rtLabelSST = 0x00FD,
    rtExtSST = 0x00FF,
    rtDimensions = 0x0200,
    rtBlank = 0x0201,
    rtRow = 0x0208,
    rtDefaultRowHeight = 0x0225,
    rtWindow2 = 0x023E,
    rtStyle = 0x0293,
    rtBOF = 0x0809,
};

// The longest record body; longer data goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;
// Cell XFs come after the 15 style XFs and the default cell XF 15.
constexpr int FirstOwnXf = 16;
constexpr int DefaultCellXf = 15;
// Counts the 16 built-in XFs too, which leaves room for 4034 own formats.
constexpr int MaxXfCount = 4050;
// Font record 4 does not exist in the format: the first four are the
// defaults, the own fonts are numbered from 5.
constexpr int FirstOwnFont = 5;
constexpr int PaletteSize = 56;
constexpr int FirstPaletteIndex = 8;
constexpr int BlackIndex = FirstPaletteIndex;
constexpr quint16 AutomaticColour = 0x7FFF;
// Height of a row of the default font in twips (12.75 pt), and the highest
// a row may be.
constexpr int LineTwips = 255;
// Together with LineTwips this caps a row at 8180 / 255 = 32 lines, 8160 twips high.
constexpr int MaxRowTwips = 8180;
constexpr int FontTwips = 200;

// Excel's built-in palette of colour indexes 8 to 63.
constexpr QRgb DefaultPalette[PaletteSize] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

void put8(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF));
}

// Keeps the low 16 bits alone: 65536 would come out as 0, so a count that can reach it has to go
// through put32.
void put16(QByteArray& out, quint32 value)
{
    const quint16 v = qToLittleEndian(quint16(value));
    out.append(reinterpret_cast<const char*>(&v), 2);
}

void put32(QByteArray& out, quint32 value)
{
    const quint32 v = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// Overwrites four bytes that must already be in the buffer; used for a position that is known only
// after later records are written.
void patch32(QByteArray& out, qsizetype at, quint32 value)
{
    qToLittleEndian(value, out.data() + at);
}

void putUtf16(QByteArray& out, QStringView text)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        for (const QChar c : text)
            put16(out, c.unicode());
    }
}

// Writes the four-byte header, identifier and body length, then the body. It does not split: a
// body that may pass MaxRecordData needs a writer of its own, as the string table has.
void putRecord(QByteArray& out, quint16 id, const QByteArray& data)
{
    Q_ASSERT(data.size() <= MaxRecordData);
    put16(out, id);
    put16(out, quint16(data.size()));
    out.append(data);
}

// The kind tells which part of the stream begins here: 0x0005 for the workbook globals, 0x0010 for
// the worksheet. Each part is closed by its own EOF record.
QByteArray bof(quint16 kind)
{
    QByteArray data;
    put16(data, 0x0600); // BIFF8
    put16(data, kind);
    put16(data, 0x0DBB); // build and year of the application that wrote it
    put16(data, 0x07CC);
    put32(data, 0);
    put32(data, 0x06); // lowest version that reads it: BIFF8
    return data;
}

// The four default fonts and the own ones share face and size.
QByteArray fontRecord(quint16 colour, bool bold, bool italic, bool underline, bool strikeOut)
{
    QByteArray data;
    put16(data, FontTwips);
    // Bit 0 repeats the weight's boldness for readers of older versions.
    put16(data, (bold ? 0x01 : 0) | (italic ? 0x02 : 0) | (strikeOut ? 0x08 : 0));
    put16(data, colour);
    put16(data, bold ? 700 : 400);
    put16(data, 0); // no super- or subscript
    put8(data, underline ? 1 : 0);
    put8(data, 0);   // family: none
    put8(data, 204); // character set: Cyrillic, the program's texts
    put8(data, 0);
    const QByteArray face("Arial");
    // One byte for the length and one option byte, then the characters; option 0 matches the 8-bit
    // face name appended below.
    put8(data, quint32(face.size()));
    put8(data, 0); // compressed 8-bit characters
    data.append(face);
    return data;
}

QByteArray styleXf(bool normal)
{
    QByteArray data;
    put16(data, 0); // font 0
    put16(data, 0); // number format General
    // The upper twelve bits are the parent, 0xFFF for none; the low bits 0x5 are the locked and
    // style flags.
    put16(data, 0xFFF5); // locked, a style XF, no parent
    put8(data, quint32(TBiff8VAlign::Bottom) << 4);
    put8(data, 0);
    put8(data, 0);
    put8(data, normal ? 0x00 : 0xF4); // the attributes a style leaves to the cell
    put32(data, 0);
    put32(data, 0);
    // Two seven-bit colour indexes in one word: 64 | 65 << 7 gives 0x20C0.
    put16(data, 0x40 | (0x41 << 7)); // system foreground and background
    return data;
}

// A null format gives the plain XF 15. The fill colour is a palette index and is read only for a
// filled format. The fields must add up to the same 20 bytes as in styleXf.
QByteArray cellXf(int font, const TBiff8CellFormat* format, int fillColour)
{
    QByteArray data;
    put16(data, quint32(font));
    put16(data, 0);
    put16(data, 0x0001); // locked, parent style XF 0
    if (!format) {
        put8(data, quint32(TBiff8VAlign::Bottom) << 4);
        put8(data, 0);
        put8(data, 0);
        put8(data, 0);
        put32(data, 0);
        put32(data, 0);
        put16(data, 0x40 | (0x41 << 7));
        return data;
    }
    // Horizontal alignment in bits 0 to 2, wrapping in bit 3, vertical alignment from bit 4.
    // Centred, wrapped and at the bottom gives 2 | 0x08 | 0x20 = 0x2A.
    put8(data, quint32(format->HAlign) | (format->Wrap ? 0x08 : 0) | (quint32(format->VAlign) << 4));
    put8(data, 0);
    put8(data, 0);
    put8(data, 0xF8); // font, alignment, borders, fill and protection are the cell's own
    const quint32 thin = format->Borders ? 1 : 0;
    const quint32 lineColour = format->Borders ? BlackIndex : 0;
    // Four line styles of four bits for left, right, top and bottom, then the colours of the left
    // and right lines in seven bits each. With borders the value is 0x04081111, without them 0.
    put32(data, thin | thin << 4 | thin << 8 | thin << 12 | lineColour << 16 | lineColour << 23);
    // The colours of the top and bottom lines, and from bit 26 the fill pattern, 1 for solid. A
    // bordered and filled cell gives 0x04000408.
    put32(data, lineColour | lineColour << 7 | quint32(format->Filled ? 1 : 0) << 26);
    // A solid pattern shows its foreground colour, so the fill goes into the low seven bits and
    // the background stays the system's.
    put16(data, quint32(format->Filled ? fillColour : 0x40) | (0x41 << 7));
    return data;
}

// The compound file of one stream named "Workbook": a header sector, the
// stream's sectors, one directory sector, then the allocation table and,
// for files over about 7 MB, the sectors that continue the table's list.
class TCompoundFile
{
public:
    static constexpr quint32 SectorSize = 512;
    static constexpr quint32 FreeSect = 0xFFFFFFFF;
    static constexpr quint32 EndOfChain = 0xFFFFFFFE;
    static constexpr quint32 FatSect = 0xFFFFFFFD;
    static constexpr quint32 DifSect = 0xFFFFFFFC;
    static constexpr quint32 NoStream = 0xFFFFFFFF;
    static constexpr int HeaderDifat = 109;
    static constexpr quint32 EntriesPerSector = SectorSize / 4;

    // The sector numbers are all worked out before the first byte goes out, so the device is
    // written strictly forwards and never has to seek. The writes below must keep the order the
    // numbers assume. On failure the device may be left with part of the file.
    static bool Write(QIODevice& device, const QByteArray& stream)
    {
        const quint32 streamSectors = quint32((stream.size() + SectorSize - 1) / SectorSize);
        // The allocation table also has to describe its own sectors, so its size is found by
        // trying. A stream of 126 sectors needs 126 + 1 + 1 = 128 entries and fits one table
        // sector; with 127 it needs 129, and a second sector is added.
        quint32 fatSectors = 1;
        quint32 difatSectors = 0;
        for (;;) {
            // Rounds up: a list sector names 127 table sectors and keeps its last entry for the
            // link to the next one. 110 table sectors need one list sector, 236 still one, 237
            // two.
            difatSectors = fatSectors > HeaderDifat ? (fatSectors - HeaderDifat + EntriesPerSector - 2) /
                                                          (EntriesPerSector - 1)
                                                    : 0;
            const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
            if (fatSectors * EntriesPerSector >= total)
                break;
            ++fatSectors;
        }
        // Sector 0 is the one right after the header, so the stream fills sectors 0 to
        // streamSectors - 1 and the directory comes next.
        const quint32 dirSector = streamSectors;
        const quint32 firstFat = dirSector + 1;
        const quint32 firstDifat = firstFat + fatSectors;

        // The fields add up to 76 bytes, and the 109 table sector numbers that follow fill the
        // header to exactly 512. A field added or dropped would shift every sector after it.
        QByteArray header;
        header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        header.append(16, '\0');
        put16(header, 0x003E);
        put16(header, 0x0003);
        put16(header, 0xFFFE); // little-endian
        put16(header, 9);      // 512-byte sectors
        put16(header, 6);      // 64-byte mini sectors
        header.append(6, '\0');
        put32(header, 0);
        put32(header, fatSectors);
        put32(header, dirSector);
        put32(header, 0);
        put32(header, 0x1000); // streams from 4096 bytes live in ordinary sectors
        // There is no mini stream, so its table has neither a first sector nor a length. This
        // holds because the stream passed in is at least 4096 bytes long.
        put32(header, EndOfChain);
        put32(header, 0);
        put32(header, difatSectors ? firstDifat : EndOfChain);
        put32(header, difatSectors);
        // Names the first 109 table sectors; the numbers of further ones go into the list sectors
        // at the end of the file.
        for (quint32 i = 0; i < HeaderDifat; ++i)
            put32(header, i < fatSectors ? firstFat + i : FreeSect);
        if (device.write(header) != header.size() || device.write(stream) != stream.size())
            return false;
        // Fills the last sector so that the directory starts on a sector boundary: 5000 bytes take
        // 10 sectors and get 120 zero bytes.
        const qsizetype padding = qsizetype(streamSectors) * SectorSize - stream.size();
        if (padding > 0 && device.write(QByteArray(padding, '\0')) != padding)
            return false;

        // Four entries of 128 bytes make up one sector, so the two unused ones have to be written
        // too. The root's child 1 is the position of the Workbook entry in this list.
        QByteArray directory;
        directory.append(entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
        directory.append(entry(QStringLiteral("Workbook"), 2, NoStream, 0, quint32(stream.size())));
        directory.append(entry({}, 0, NoStream, 0, 0));
        directory.append(entry({}, 0, NoStream, 0, 0));

        // One entry per sector of the file, in the order of the sectors themselves.
        QByteArray fat;
        fat.reserve(qsizetype(fatSectors) * SectorSize);
        // Each entry names the sector that follows in the chain: a stream of three sectors gives
        // 1, 2, EndOfChain.
        for (quint32 i = 0; i < streamSectors; ++i)
            put32(fat, i + 1 < streamSectors ? i + 1 : EndOfChain);
        put32(fat, EndOfChain); // the directory
        for (quint32 i = 0; i < fatSectors; ++i)
            put32(fat, FatSect);
        for (quint32 i = 0; i < difatSectors; ++i)
            put32(fat, DifSect);
        while (quint32(fat.size()) < fatSectors * SectorSize)
            put32(fat, FreeSect);

        QByteArray difat;
        for (quint32 d = 0; d < difatSectors; ++d) {
            for (quint32 i = 0; i < EntriesPerSector - 1; ++i) {
                // The header covers table sectors 0 to 108, so the first list sector starts at 109
                // and the second at 236.
                const quint32 n = HeaderDifat + d * (EntriesPerSector - 1) + i;
                put32(difat, n < fatSectors ? firstFat + n : FreeSect);
            }
            put32(difat, d + 1 < difatSectors ? firstDifat + d + 1 : EndOfChain);
        }
        // The writes run from left to right and stop at the first failure. Without list sectors
        // the last one writes nothing and 0 == 0 holds.
        return device.write(directory) == directory.size() && device.write(fat) == fat.size() &&
               device.write(difat) == difat.size();
    }

private:
    // Builds one directory entry of 128 bytes. An empty name goes with type 0, an unused entry.
    static QByteArray entry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
    {
        QByteArray e;
        putUtf16(e, name);
        // The name has a fixed field of 64 bytes, the closing null included, so it may have at
        // most 31 characters.
        e.append(64 - e.size(), '\0');
        // The length is in bytes and counts the closing null: "Workbook" gives (8 + 1) * 2 = 18.
        put16(e, name.isEmpty() ? 0 : quint32(name.size() + 1) * 2);
        put8(e, type);
        put8(e, type ? 1 : 0); // black in the red-black tree of names
        put32(e, NoStream);    // left sibling
        put32(e, NoStream);    // right sibling
        put32(e, child);
        e.append(16 + 4 + 8 + 8, '\0'); // class, state bits, creation and change times
        put32(e, type ? start : 0);
        put32(e, size);
        put32(e, 0);
        return e;
    }
};

// Writes records of a continuable body: SST strings that may not be split in
// their header, and characters split only between two of them, each
// continuation starting with the strings' option byte again.
class TSstWriter
{
public:
    // Opens the SST record at the end of the stream and leaves it open. Until Finish is called
    // nobody else may append to the stream, since the room left is measured from the record's
    // start to the stream's end.
    TSstWriter(QByteArray& stream, quint32 total, quint32 unique) : m_stream(stream)
    {
        m_recordStart = m_stream.size();
        put16(m_stream, rtSST);
        // The length is not known yet; closeRecord puts it in here.
        put16(m_stream, 0);
        put32(m_stream, total);
        put32(m_stream, unique);
    }

    // The position of the string in the stream and within its record (from
    // the record's header), for EXTSST.
    std::pair<quint32, quint16> Add(const QString& text)
    {
        // The three header bytes must stay together with at least one character. With 4 bytes left
        // a non-empty string therefore moves to a new record, while an empty one still fits.
        if (room() < 3 + (text.isEmpty() ? 0 : 2))
            startContinue();
        // Taken after a possible change of record, so that it points at the string's header. The
        // first string lies 12 bytes into its record: 4 of record header and 8 of counts.
        const std::pair<quint32, quint16> at{quint32(m_stream.size()), quint16(m_stream.size() - m_recordStart)};
        put16(m_stream, quint32(text.size()));
        put8(m_stream, 0x01); // 16-bit characters
        qsizetype i = 0;
        while (i < text.size()) {
            // The option byte is repeated only where a string's characters go on in a new record.
            // A record opened before the string starts with the full string header instead.
            if (room() < 2) {
                startContinue();
                put8(m_stream, 0x01);
            }
            // Halving rounds down, so an odd last byte of the record stays unused rather than
            // cutting a character in two. A first string of 5000 characters puts 4106 into the SST
            // record and the other 894 into a CONTINUE record.
            const qsizetype n = std::min<qsizetype>(text.size() - i, room() / 2);
            putUtf16(m_stream, QStringView(text).mid(i, n));
            i += n;
        }
        return at;
    }

    // Without this call the last record would keep its length of 0 and the records behind it could
    // not be found.
    void Finish() { closeRecord(); }

private:
    qsizetype room() const { return MaxRecordData - (m_stream.size() - m_recordStart - 4); }
    void closeRecord()
    {
        qToLittleEndian(quint16(m_stream.size() - m_recordStart - 4), m_stream.data() + m_recordStart + 2);
    }
    void startContinue()
    {
        // The old record must be closed before m_recordStart moves, because its length is computed
        // from that position.
        closeRecord();
        m_recordStart = m_stream.size();
        put16(m_stream, rtContinue);
        put16(m_stream, 0);
    }

    QByteArray& m_stream;
    qsizetype m_recordStart;
};

// Packs a format into disjoint bits, so that equal keys mean equal looks. The alpha bits of the
// colours are dropped. A field added to TBiff8CellFormat needs bits here as well, or two different
// looks would share one XF.
quint64 formatKey(const TBiff8CellFormat& f)
{
    return quint64(f.FontColor & 0xFFFFFF) | quint64(f.BgColor & 0xFFFFFF) << 24 | quint64(f.Bold) << 48 |
           quint64(f.Italic) << 49 | quint64(f.Underline) << 50 | quint64(f.StrikeOut) << 51 | quint64(f.Filled) << 52 |
           quint64(f.Wrap) << 53 | quint64(f.Borders) << 54 | quint64(f.HAlign) << 56 | quint64(f.VAlign) << 60;
}

} // namespace

TBiff8Workbook::TBiff8Workbook(QString sheetName)
    : m_sheetName(std::move(sheetName)), m_palette(std::begin(DefaultPalette), std::end(DefaultPalette)),
      m_claimed(PaletteSize, false)
{
    // Borders are black: the entry stays black whatever else comes.
    m_claimed[BlackIndex - FirstPaletteIndex] = true;
}

// Checks the length in UTF-16 units, which is also how the name is counted when it is written.
bool TBiff8Workbook::IsValidSheetName(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\''))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

// Gives null where no cell stands and creates nothing. The pointer holds only until a cell or row
// is added.
TBiff8Workbook::TCell* TBiff8Workbook::findCell(int row, int column)
{
    if (row >= int(m_rows.size()))
        return nullptr;
    auto& cells = m_rows[size_t(row)].Cells;
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const TCell& c, int col) { return c.Column < col; });
    return it != cells.end() && it->Column == column ? &*it : nullptr;
}

// Finds the cell or makes one with the default format and no text. The reference holds until the
// next call that adds a cell to the row or a row to the sheet, so callers use it at once.
TBiff8Workbook::TCell& TBiff8Workbook::cellAt(int row, int column, bool& created)
{
    Q_ASSERT(row >= 0 && row < MaxRows && column >= 0 && column < MaxColumns);
    if (row >= int(m_rows.size()))
        m_rows.resize(size_t(row) + 1);
    auto& cells = m_rows[size_t(row)].Cells;
    created = true;
    // Cells come column after column or row after row: mostly appended.
    if (cells.empty() || cells.back().Column < column) {
        cells.push_back({quint16(column), DefaultCellXf, -1});
        return cells.back();
    }
    // Inserting at the lower bound keeps the row sorted. Both searches depend on this, and so does
    // the sheet writer, which takes the first and last cell as the row's column range.
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const TCell& c, int col) { return c.Column < col; });
    if (it != cells.end() && it->Column == column) {
        created = false;
        return *it;
    }
    return *cells.insert(it, {quint16(column), DefaultCellXf, -1});
}

// Maps a colour to a palette index from 8 to 63 and may change the palette on the way. Since a
// claimed entry is never altered again, an index given out once keeps its colour until the file is
// written.
int TBiff8Workbook::colourIndex(QRgb colour)
{
    colour &= 0xFFFFFF;
    // Claimed entries go first because the default palette holds some colours twice. Blue stands
    // at positions 4 and 31; without this pass a second request for it would claim the other copy
    // as well.
    for (int i = 0; i < PaletteSize; ++i)
        if (m_claimed[size_t(i)] && m_palette[size_t(i)] == colour)
            return FirstPaletteIndex + i;
    for (int i = 0; i < PaletteSize; ++i)
        if (!m_claimed[size_t(i)] && m_palette[size_t(i)] == colour) {
            m_claimed[size_t(i)] = true;
            return FirstPaletteIndex + i;
        }
    // A colour of its own replaces an unclaimed entry, the rarely used last
    // ones first; once all are taken the nearest entry serves.
    for (int i = PaletteSize - 1; i >= 0; --i)
        if (!m_claimed[size_t(i)]) {
            // The first colour that is not in the palette lands in position 55 and gets index 63,
            // the next one usually 62.
            m_claimed[size_t(i)] = true;
            m_palette[size_t(i)] = colour;
            return FirstPaletteIndex + i;
        }
    // Squared distance in RGB, at most 3 * 255 * 255 = 195075, which fits an int easily. On a tie
    // the lowest index wins, and the palette stays as it is.
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < PaletteSize; ++i) {
        const QRgb p = m_palette[size_t(i)];
        const int dr = qRed(p) - qRed(colour), dg = qGreen(p) - qGreen(colour), db = qBlue(p) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return FirstPaletteIndex + best;
}

// Returns the XF number of a format, adding it on first use. The first own format gets 16, and
// with it comes font 5.
int TBiff8Workbook::xfIndex(const TBiff8CellFormat& format)
{
    const quint64 key = formatKey(format);
    if (const auto it = m_xfByKey.constFind(key); it != m_xfByKey.constEnd())
        return *it;
    // Tested before any colour or font is looked up, so a refused format takes up no palette entry
    // and no font.
    if (FirstOwnXf + m_xfFormats.size() >= MaxXfCount)
        return DefaultCellXf; // the format's limit: the cell keeps its text, not its look
    // The colour index fits the low byte, the style bits follow from bit 8. As the key holds the
    // index and not the RGB value, colours that fell to the same nearest entry share a font. With
    // 56 colours and 16 styles there are at most 896 fonts, so a plain search will do.
    const quint16 fontKey = quint16(colourIndex(format.FontColor)) | quint16(format.Bold) << 8 |
                            quint16(format.Italic) << 9 | quint16(format.Underline) << 10 |
                            quint16(format.StrikeOut) << 11;
    qsizetype font = m_fonts.indexOf(fontKey);
    if (font < 0) {
        font = m_fonts.size();
        m_fonts.append(fontKey);
    }
    // The three lists grow together: position i in each belongs to XF 16 + i. The number has to be
    // taken before the format is appended.
    const int index = FirstOwnXf + int(m_xfFormats.size());
    m_xfFormats.append(format);
    m_xfFonts.append(FirstOwnFont + int(font));
    // A background colour claims a palette entry only when the cell is really filled; 0x40 is the
    // system foreground.
    m_xfFills.append(format.Filled ? colourIndex(format.BgColor) : 0x40);
    m_xfByKey.insert(key, index);
    return index;
}

// A text's index is its place in the SST, given in the order of first use. Texts are never
// removed, so one whose cell was overwritten stays in the table.
int TBiff8Workbook::stringIndex(const QString& text)
{
    if (const auto it = m_stringIndex.constFind(text); it != m_stringIndex.constEnd())
        return *it;
    const int index = int(m_strings.size());
    m_strings.append(text);
    m_stringIndex.insert(text, index);
    return index;
}

void TBiff8Workbook::SetCell(int row, int column, const QString& text, const TBiff8CellFormat& format)
{
    bool created = false;
    TCell& cell = cellAt(row, column, created);
    // The cell reference survives this call and stringIndex below, since neither touches m_rows.
    cell.Xf = quint16(xfIndex(format));
    // Cut before it is interned, so texts that differ only beyond the limit become one string.
    const QString kept = text.left(MaxTextLength);
    cell.Sst = kept.isEmpty() ? -1 : stringIndex(kept);
    if (format.Wrap) {
        TRow& r = m_rows[size_t(row)];
        // The old line count is the lower bound, so a row grows but never shrinks, even if its
        // tallest text is replaced. Two line breaks give 3 lines; above 32 the count is held. Only
        // line breaks in the text count, not lines that come from wrapping at the column's width.
        r.Lines = quint8(std::clamp<qsizetype>(kept.count(u'\n') + 1, r.Lines, MaxRowTwips / LineTwips));
    }
}

void TBiff8Workbook::MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    const TCell* first = findCell(firstRow, firstColumn);
    // Copied before the loop, because cellAt may move the cells in memory and leave the pointer
    // dangling.
    const quint16 xf = first ? first->Xf : DefaultCellXf;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) {
            bool created = false;
            TCell& cell = cellAt(r, c, created);
            // Cells that were there before keep their own format and text. The first cell's format
            // is the one it has now; setting it later does not reach the others.
            if (created)
                cell.Xf = xf;
        }
    m_merges.append({firstRow, firstColumn, lastRow, lastColumn});
}

void TBiff8Workbook::AddBorders(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // Remembers for this call which XF a bordered one replaces, so a large block of like cells
    // builds each format once.
    QHash<int, int> bordered;
    const auto withBorders = [&](int xf) {
        if (const auto it = bordered.constFind(xf); it != bordered.constEnd())
            return *it;
        // A copy, since xfIndex may append to the very list it comes from. XFs below 16 have no
        // entry there and stand for the default look.
        TBiff8CellFormat format = xf >= FirstOwnXf ? m_xfFormats[xf - FirstOwnXf] : TBiff8CellFormat{};
        format.Borders = true;
        const int result = xfIndex(format);
        bordered.insert(xf, result);
        return result;
    };
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) {
            bool created = false;
            TCell& cell = cellAt(r, c, created);
            cell.Xf = quint16(withBorders(cell.Xf));
        }
}

void TBiff8Workbook::SetColumnWidth(int column, int width)
{
    Q_ASSERT(column >= 0 && column < MaxColumns);
    // The record has 16 bits for the width, in units that make 2560 ten digits wide. A second call
    // for the same column replaces the first.
    m_widths.insert(column, std::clamp(width, 0, 0xFFFF));
}

void TBiff8Workbook::SetRowOutlineLevel(int row, int level)
{
    Q_ASSERT(row >= 0 && row < MaxRows);
    // A row may have a level without having a cell, so the sheet may have to grow here.
    if (row >= int(m_rows.size()))
        m_rows.resize(size_t(row) + 1);
    m_rows[size_t(row)].Level = quint8(std::clamp(level, 0, MaxOutlineLevel));
}

void TBiff8Workbook::FreezePanes(int rows, int columns)
{
    // One row and one column at least are left to scroll.
    m_frozenRows = std::clamp(rows, 0, MaxRows - 1);
    m_frozenColumns = std::clamp(columns, 0, MaxColumns - 1);
}

QByteArray TBiff8Workbook::workbookStream() const
{
    QByteArray out;
    // An estimate for the reservation only: 20 bytes for a ROW record, 14 for a cell with text, 3
    // and two per character for a string, plus 1/64 for what is added in between. A wrong guess
    // costs a reallocation and nothing else.
    qsizetype expected = 4096;
    for (const TRow& r : m_rows)
        expected += 20 + 14 * qsizetype(r.Cells.size());
    for (const QString& text : m_strings)
        expected += 3 + 2 * text.size();
    out.reserve(expected + expected / 64);
    putRecord(out, rtBOF, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200); // texts are UTF-16
        putRecord(out, rtCodePage, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x4000);
        put16(d, 0x2000);
        put16(d, 0x0038); // scroll bars and sheet tabs shown
        put16(d, 0);      // active sheet
        put16(d, 0);      // first tab shown
        put16(d, 1);      // selected sheets
        put16(d, 600);    // tab bar width in 1/1000 of the window
        putRecord(out, rtWindow1, d);
    }
    {
        QByteArray d;
        put16(d, 0); // dates count from 1900
        putRecord(out, rtDateMode, d);
        putRecord(out, rtPrecision, QByteArray("\x01\x00", 2));
    }
    // The own fonts follow directly, yet count from 5, because the number 4 is skipped.
    for (int i = 0; i < 4; ++i)
        putRecord(out, rtFont, fontRecord(AutomaticColour, false, false, false, false));
    // Takes the key from xfIndex apart again; both places must agree on the bits.
    for (const quint16 key : m_fonts)
        putRecord(out, rtFont, fontRecord(key & 0xFF, key & 0x100, key & 0x200, key & 0x400, key & 0x800));
    // An XF has no number of its own and is known by its place: 15 style XFs, the default one as
    // 15, then the own ones from 16 in list order.
    for (int i = 0; i < DefaultCellXf; ++i)
        putRecord(out, rtXF, styleXf(i == 0));
    putRecord(out, rtXF, cellXf(0, nullptr, 0));
    for (qsizetype i = 0; i < m_xfFormats.size(); ++i)
        putRecord(out, rtXF, cellXf(m_xfFonts[i], &m_xfFormats[i], m_xfFills[i]));
    {
        QByteArray d;
        put16(d, 0x8000); // built-in style of XF 0
        put8(d, 0);       // Normal
        put8(d, 0xFF);
        putRecord(out, rtStyle, d);
    }
    {
        // The palette is written whole, with the colours that replaced default ones, so that the
        // indexes in fonts and fills find what they were given for.
        QByteArray d;
        put16(d, PaletteSize);
        for (const QRgb c : m_palette) {
            put8(d, quint32(qRed(c)));
            put8(d, quint32(qGreen(c)));
            put8(d, quint32(qBlue(c)));
            put8(d, 0);
        }
        putRecord(out, rtPalette, d);
    }
    qsizetype sheetOffsetAt = 0;
    {
        QByteArray d;
        // Stands in for the position of the sheet's BOF record, which is not known before the
        // globals are complete.
        put32(d, 0);
        put8(d, 0); // visible
        put8(d, 0); // a worksheet
        put8(d, quint32(m_sheetName.size()));
        put8(d, 0x01);
        putUtf16(d, m_sheetName);
        // The position field opens the record's body, 4 bytes of header after the present end of
        // the stream.
        sheetOffsetAt = out.size() + 4;
        putRecord(out, rtBoundSheet, d);
    }
    {
        // Counts the cells that show a text, repeats included, while the number of strings below
        // counts each text once.
        quint32 references = 0;
        for (const TRow& r : m_rows)
            for (const TCell& c : r.Cells)
                references += c.Sst >= 0 ? 1 : 0;
        // EXTSST points at every bucket-th string, in at most 128 buckets.
        const int bucket = std::max(8, int((m_strings.size() + 127) / 128));
        // Gathered apart, because the string writer appends to the stream itself and this record
        // can only follow it. 2000 strings give buckets of 16 and 125 entries; even 128 entries
        // take 1026 bytes, so the record never needs continuing.
        QByteArray ext;
        put16(ext, quint32(bucket));
        TSstWriter sst(out, references, quint32(m_strings.size()));
        for (qsizetype i = 0; i < m_strings.size(); ++i) {
            const auto at = sst.Add(m_strings[i]);
            if (i % bucket == 0) {
                put32(ext, at.first);
                put16(ext, at.second);
                put16(ext, 0);
            }
        }
        sst.Finish();
        putRecord(out, rtExtSST, ext);
    }
    putRecord(out, rtEOF, {});
    // The stream now ends where the sheet begins, so this has to come before the sheet is
    // appended.
    patch32(out, sheetOffsetAt, quint32(out.size()));
    appendSheetStream(out);
    // Streams under 4096 bytes would belong in the compound file's mini
    // stream; Excel pads its own Workbook stream, and so do we.
    if (out.size() < 4096)
        out.append(4096 - out.size(), '\0');
    return out;
}

void TBiff8Workbook::appendSheetStream(QByteArray& out) const
{
    putRecord(out, rtBOF, bof(0x0010));

    // One pass finds the deepest outline level and the used range. Rows without cells count for
    // the level only.
    int maxLevel = 0;
    int firstRow = -1, lastRow = -1, firstColumn = MaxColumns, lastColumn = -1;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        maxLevel = std::max<int>(maxLevel, m_rows[r].Level);
        const auto& cells = m_rows[r].Cells;
        if (cells.empty())
            continue;
        if (firstRow < 0)
            firstRow = int(r);
        lastRow = int(r);
        firstColumn = std::min<int>(firstColumn, cells.front().Column);
        lastColumn = std::max<int>(lastColumn, cells.back().Column);
    }
    {
        QByteArray d;
        // Level 2 gives a gutter of 12 * 2 + 17 = 41 pixels and, below, 3 outline buttons, one
        // more than the levels.
        put16(d, maxLevel ? quint32(12 * maxLevel + 17) : 0); // width of the outline gutter in pixels
        put16(d, 0);
        put16(d, maxLevel ? quint32(maxLevel + 1) : 0);
        put16(d, 0);
        putRecord(out, rtGuts, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        put16(d, LineTwips);
        putRecord(out, rtDefaultRowHeight, d);
    }
    {
        // Automatic page breaks shown, outline symbols shown, summary
        // columns right of their details, summary rows as set.
        QByteArray d;
        put16(d, 0x0001 | 0x0080 | 0x0400 | (m_summaryBelow ? 0x0040 : 0));
        putRecord(out, rtWsBool, d);
    }
    putRecord(out, rtDefColWidth, QByteArray("\x08\x00", 2));
    // The hash has no order of its own; sorting puts the columns in rising order and makes equal
    // workbooks give equal bytes.
    QList<int> columns = m_widths.keys();
    std::sort(columns.begin(), columns.end());
    for (const int c : columns) {
        QByteArray d;
        // First and last column of the range are the same: each width gets its own record.
        put16(d, quint32(c));
        put16(d, quint32(c));
        put16(d, quint32(m_widths.value(c)));
        put16(d, DefaultCellXf);
        put16(d, 0x0002); // width set, not the default
        put16(d, 0);
        putRecord(out, rtColInfo, d);
    }
    {
        QByteArray d;
        // The ends are one past the last row and column, and an empty sheet writes zeros. Rows
        // take 32 bits because the end can be 65536.
        put32(d, firstRow < 0 ? 0 : quint32(firstRow));
        put32(d, firstRow < 0 ? 0 : quint32(lastRow + 1));
        put16(d, firstRow < 0 ? 0 : quint32(firstColumn));
        put16(d, firstRow < 0 ? 0 : quint32(lastColumn + 1));
        put16(d, 0);
        putRecord(out, rtDimensions, d);
    }

    // Rows in blocks of 32: the block's ROW records, then its cells.
    const auto present = [this](size_t r) { return !m_rows[r].Cells.empty() || m_rows[r].Level > 0; };
    for (size_t block = 0; block < m_rows.size(); block += 32) {
        const size_t end = std::min(m_rows.size(), block + 32);
        for (size_t r = block; r < end; ++r) {
            // A row without cells is still written when it has an outline level; wholly empty ones
            // are left out.
            if (!present(r))
                continue;
            const TRow& row = m_rows[r];
            QByteArray d;
            put16(d, quint32(r));
            put16(d, row.Cells.empty() ? 0 : row.Cells.front().Column);
            put16(d, row.Cells.empty() ? 0 : quint32(row.Cells.back().Column + 1));
            // Three lines make 765 twips.
            put16(d, quint32(LineTwips * row.Lines));
            put16(d, 0);
            put16(d, 0);
            // Outline level; a row heightened for its lines is marked as
            // set apart from the font; the always-set bit 8.
            put16(d, quint32(row.Level) | (row.Lines > 1 ? 0x0040 : 0) | 0x0100);
            put16(d, DefaultCellXf);
            putRecord(out, rtRow, d);
        }
        // The bulk of the stream: written in place.
        for (size_t r = block; r < end; ++r)
            for (const TCell& cell : m_rows[r].Cells) {
                const bool text = cell.Sst >= 0;
                put16(out, text ? rtLabelSST : rtBlank);
                // The lengths must match the fields that follow: row, column and XF make 6 bytes,
                // the string index adds 4.
                put16(out, text ? 10 : 6);
                put16(out, quint32(r));
                put16(out, cell.Column);
                put16(out, cell.Xf);
                if (text)
                    put32(out, quint32(cell.Sst));
            }
    }

    const bool frozen = m_frozenRows > 0 || m_frozenColumns > 0;
    {
        QByteArray d;
        // Grid, headers, zeros, default header colour, outline symbols,
        // selected and shown; frozen panes without a split line.
        put16(d, 0x0002 | 0x0004 | 0x0010 | 0x0020 | 0x0080 | 0x0200 | 0x0400 | (frozen ? 0x0008 | 0x0100 : 0));
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x40);
        put16(d, 0);
        put16(d, 0);
        put16(d, 0);
        put32(d, 0);
        putRecord(out, rtWindow2, d);
    }
    if (frozen) {
        QByteArray d;
        // Split position first, then the first row and column of the scrolling part, which begins
        // right behind the frozen one. One frozen row and no column gives 0, 1, 1, 0 and pane 2.
        put16(d, quint32(m_frozenColumns));
        put16(d, quint32(m_frozenRows));
        put16(d, quint32(m_frozenRows));
        put16(d, quint32(m_frozenColumns));
        // The active pane: lower right, or the one pane that scrolls.
        put16(d, m_frozenRows && m_frozenColumns ? 0 : (m_frozenRows ? 2 : 1));
        putRecord(out, rtPane, d);
    }
    // 1026 ranges take 2 + 1026 * 8 = 8210 bytes and stay within one record; 1500 ranges become a
    // record of 1026 and one of 474.
    for (qsizetype i = 0; i < m_merges.size(); i += 1026) {
        const qsizetype n = std::min<qsizetype>(1026, m_merges.size() - i);
        QByteArray d;
        put16(d, quint32(n));
        for (qsizetype k = i; k < i + n; ++k) {
            const QList<int>& m = m_merges[k];
            // The record wants both rows before both columns, unlike the stored order, hence 0, 2,
            // 1, 3.
            put16(d, quint32(m[0]));
            put16(d, quint32(m[2]));
            put16(d, quint32(m[1]));
            put16(d, quint32(m[3]));
        }
        putRecord(out, rtMergeCells, d);
    }
    putRecord(out, rtEOF, {});
}

// The whole stream is built in memory before the device is touched. The workbook itself is not
// changed, so it can be saved again or added to afterwards.
bool TBiff8Workbook::Save(QIODevice& device) const
{
    return TCompoundFile::Write(device, workbookStream());
}
