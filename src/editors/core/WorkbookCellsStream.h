#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the workbook reader program writes to its standard output: the cells
// of one sheet, each number or text once, in little-endian binary.
//
//   header  "OXC1", rows u32, columns u32
//   cell    kind u8, row u32, column u32, then by kind:
//           'I' int64 | 'D' the 8 bytes of a double | 'T' length u32, UTF-8
//   end     'E', and nothing after it
//
// Cells come in order of row, then column, each inside the sheet. The
// reader is a program of ours but runs a library that reads outside files,
// so everything it writes is checked as outside input. Plain C++, so that
// the reader program, which has no Qt, shares it.
namespace WorkbookCellsStream {

constexpr std::uint32_t kMaxRows = 65536;
constexpr std::uint32_t kMaxColumns = 65535;
// The longest text of an .xls cell (32767 UTF-16 units) in UTF-8, rounded up.
constexpr std::uint32_t kMaxText = 128 * 1024;
constexpr std::size_t kMaxStream = 64 * 1024 * 1024;

enum class TKind : char { Int = 'I', Double = 'D', Text = 'T' };

struct TCell
{
    std::uint32_t Row = 0;
    std::uint32_t Column = 0;
    TKind Kind = TKind::Text;
    std::int64_t Int = 0;
    double Double = 0;
    std::string Text;
};

struct TSheet
{
    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    std::vector<TCell> Cells;
};

void AppendHeader(std::string& out, std::uint32_t rows, std::uint32_t columns);
void AppendInt(std::string& out, std::uint32_t row, std::uint32_t column, std::int64_t value);
void AppendDouble(std::string& out, std::uint32_t row, std::uint32_t column, double value);
void AppendText(std::string& out, std::uint32_t row, std::uint32_t column, std::string_view text);
void AppendEnd(std::string& out);

// The sheet, or nothing for a stream that breaks any rule above or a limit.
std::optional<TSheet> Parse(std::string_view data);

} // namespace WorkbookCellsStream
