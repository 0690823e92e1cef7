// OperVX730Xls <file>: writes the cells of the first sheet of an Excel
// 97-2003 workbook to standard output (see WorkbookCellsStream.h). The
// program runs freexl in this process of its own because the library reads
// past its buffers on malformed workbooks: a crash here costs the program
// one failed import, not its memory. Exit 0 only for a sheet written whole.

#include "WorkbookCellsStream.h"

#include <freexl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

namespace Stream = WorkbookCellsStream;

struct TClose
{
    void operator()(const void* handle) const { freexl_close(handle); }
};

bool flush(std::string& out)
{
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    out.clear();
    return written;
}

void appendCell(std::string& out, const void* handle, unsigned int row, unsigned short column)
{
    FreeXL_CellValue value;
    if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK)
        return;
    switch (value.type) {
    case FREEXL_CELL_INT:
        Stream::AppendInt(out, row, column, value.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        Stream::AppendDouble(out, row, column, value.value.double_value);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        if (value.value.text_value != nullptr && *value.value.text_value != '\0')
            Stream::AppendText(out, row, column, value.value.text_value);
        break;
    default:
        break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const void* opened = nullptr;
    const int status = freexl_open(argv[1], &opened);
    // The handle also of a failed open holds memory to free.
    const std::unique_ptr<const void, TClose> handle(opened);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (status != FREEXL_OK || opened == nullptr || freexl_select_active_worksheet(opened, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(opened, &rows, &columns) != FREEXL_OK)
        return 1;
    rows = std::min(rows, Stream::kMaxRows);
    std::string out;
    Stream::AppendHeader(out, rows, columns);
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned int column = 0; column < columns; ++column)
            appendCell(out, opened, row, static_cast<unsigned short>(column));
        if (out.size() > 64 * 1024 && !flush(out))
            return 1;
    }
    Stream::AppendEnd(out);
    return flush(out) && std::fflush(stdout) == 0 ? 0 : 1;
}
