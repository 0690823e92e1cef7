/*
 * Encodes and decodes the cells of one sheet as a byte stream. The append functions add to a
 * string the caller owns and check nothing, so the caller must write the header first, then the
 * cells in ascending order, then the end mark. Parse walks the same layout with TReader, which
 * consumes a view from the front, and returns a sheet only once the end mark is the last byte.
 * Limits and order are enforced on this reading side alone.
 */
#include "WorkbookCellsStream.h"

#include <cstring>
#include <tuple>

namespace WorkbookCellsStream {

namespace {

constexpr std::string_view kMagic = "OXC1";
constexpr char kEnd = 'E';

// Shifting makes the byte order independent of the machine: 258 in 4 bytes is written as 02 01 00
// 00.
void appendUnsigned(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendCell(std::string& out, TKind kind, std::uint32_t row, std::uint32_t column)
{
    out.push_back(static_cast<char>(kind));
    appendUnsigned(out, row, 4);
    appendUnsigned(out, column, 4);
}

// Reads forward through the stream; every read fails once bytes run out.
class TReader
{
public:
    // Only a view is kept, so the bytes must outlive the reader and the views that Bytes hands
    // out.
    explicit TReader(std::string_view data) : m_data(data) {}

    bool AtEnd() const { return m_data.empty(); }
    bool Unsigned(std::uint64_t& value, int bytes)
    {
        // Checked before anything is touched, so a failed read leaves both the value and the
        // position as they were.
        if (m_data.size() < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        // Without the unsigned char cast, a byte of 0xFF could widen to -1 and set the higher bits
        // too.
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t(static_cast<unsigned char>(m_data[i])) << (8 * i);
        m_data.remove_prefix(bytes);
        return true;
    }
    bool U32(std::uint32_t& value)
    {
        std::uint64_t wide = 0;
        if (!Unsigned(wide, 4))
            return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }
    bool Bytes(std::string_view& bytes, std::size_t size)
    {
        // substr would quietly return a shorter view, so the size is compared first.
        if (m_data.size() < size)
            return false;
        bytes = m_data.substr(0, size);
        m_data.remove_prefix(size);
        return true;
    }

private:
    std::string_view m_data;
};

bool readValue(TReader& reader, TCell& cell)
{
    std::uint64_t bits = 0;
    switch (cell.Kind) {
    case TKind::Int:
        if (!reader.Unsigned(bits, 8))
            return false;
        cell.Int = static_cast<std::int64_t>(bits);
        return true;
    case TKind::Double:
        if (!reader.Unsigned(bits, 8))
            return false;
        std::memcpy(&cell.Double, &bits, sizeof bits);
        return true;
    case TKind::Text: {
        std::uint32_t length = 0;
        std::string_view text;
        if (!reader.U32(length) || length > kMaxText || !reader.Bytes(text, length))
            return false;
        // The copy lets the sheet outlive the stream it was parsed from.
        cell.Text = std::string(text);
        return true;
    }
    }
    return false;
}

} // namespace

void AppendHeader(std::string& out, std::uint32_t rows, std::uint32_t columns)
{
    out.append(kMagic);
    appendUnsigned(out, rows, 4);
    appendUnsigned(out, columns, 4);
}

void AppendInt(std::string& out, std::uint32_t row, std::uint32_t column, std::int64_t value)
{
    appendCell(out, TKind::Int, row, column);
    appendUnsigned(out, static_cast<std::uint64_t>(value), 8);
}

void AppendDouble(std::string& out, std::uint32_t row, std::uint32_t column, double value)
{
    std::uint64_t bits = 0;
    // Copies the bit pattern, where a cast would convert the number: 1.0 becomes
    // 0x3FF0000000000000, not 1.
    std::memcpy(&bits, &value, sizeof bits);
    appendCell(out, TKind::Double, row, column);
    appendUnsigned(out, bits, 8);
}

void AppendText(std::string& out, std::uint32_t row, std::uint32_t column, std::string_view text)
{
    appendCell(out, TKind::Text, row, column);
    // The length counts bytes, not characters, and no terminator follows the text.
    appendUnsigned(out, text.size(), 4);
    out.append(text);
}

void AppendEnd(std::string& out)
{
    out.push_back(kEnd);
}

std::optional<TSheet> Parse(std::string_view data)
{
    // On input shorter than the magic, substr gives a shorter view that compares unequal, so no
    // separate length check is needed.
    if (data.size() > kMaxStream || data.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    TReader reader(data.substr(kMagic.size()));
    TSheet sheet;
    if (!reader.U32(sheet.Rows) || !reader.U32(sheet.Columns) || sheet.Rows > kMaxRows
        || sheet.Columns > kMaxColumns)
        return std::nullopt;
    for (;;) {
        std::uint64_t kind = 0;
        // Running out of bytes here means the end mark never came, so a stream cut off between two
        // cells is refused.
        if (!reader.Unsigned(kind, 1))
            return std::nullopt;
        if (kind == static_cast<unsigned char>(kEnd))
            break;
        if (kind != 'I' && kind != 'D' && kind != 'T')
            return std::nullopt;
        TCell cell;
        cell.Kind = static_cast<TKind>(kind);
        if (!reader.U32(cell.Row) || !reader.U32(cell.Column) || cell.Row >= sheet.Rows
            || cell.Column >= sheet.Columns)
            return std::nullopt;
        // Strictly ascending order also rules out duplicates: after (2, 5), the cells (2, 6) and
        // (3, 0) pass, while (2, 5) and (1, 9) fail.
        if (!sheet.Cells.empty()
            && std::tie(cell.Row, cell.Column) <= std::tie(sheet.Cells.back().Row, sheet.Cells.back().Column))
            return std::nullopt;
        if (!readValue(reader, cell))
            return std::nullopt;
        sheet.Cells.push_back(std::move(cell));
    }
    if (!reader.AtEnd())
        return std::nullopt;
    return sheet;
}

} // namespace WorkbookCellsStream
