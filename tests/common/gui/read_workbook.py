"""Reads the first sheet of a workbook with an independent reader and prints
what it found as JSON: openpyxl for Office Open XML, xlrd for Excel 97
(BIFF8). Rows and columns count from 0; ranges are inclusive; row heights
(twips, those not of one line) only for BIFF8.

Usage: read_workbook.py FILE
"""
import json
import struct
import sys


def hex_rgb(rgb):
    return "%02X%02X%02X" % tuple(rgb) if rgb is not None else None


def read_xls(path):
    import xlrd
    from xlrd import compdoc

    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    sheet = book.sheet_by_index(0)
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            fill = xf.background
            border = xf.border
            cells.append({
                "r": r, "c": c,
                "text": cell.value if cell.ctype == xlrd.XL_CELL_TEXT else "",
                "bold": bool(font.bold), "italic": bool(font.italic),
                "underline": bool(font.underline_type), "strike": bool(font.struck_out),
                "font": hex_rgb(book.colour_map.get(font.colour_index)),
                "fill": hex_rgb(book.colour_map.get(fill.pattern_colour_index)) if fill.fill_pattern == 1 else None,
                "h": {0: "general", 1: "left", 2: "center", 3: "right"}.get(xf.alignment.hor_align, "other"),
                "v": {0: "top", 1: "center", 2: "bottom"}.get(xf.alignment.vert_align, "other"),
                "wrap": bool(xf.alignment.text_wrapped),
                "border": all(s == 1 for s in (border.left_line_style, border.right_line_style,
                                               border.top_line_style, border.bottom_line_style))
                and all(book.colour_map.get(i) == (0, 0, 0) for i in (
                    border.left_colour_index, border.right_colour_index,
                    border.top_colour_index, border.bottom_colour_index)),
            })
    # xlrd does not show the worksheet's flags: read them from the records
    # of the sheet's substream (the one after the workbook's).
    stream = compdoc.CompDoc(open(path, "rb").read()).get_named_stream("Workbook")
    summary_below = True
    pos = 0
    substream = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack("<HH", stream[pos:pos + 4])
        if rid == 0x0809:
            substream += 1
        elif rid == 0x0081 and substream == 2:
            summary_below = bool(struct.unpack("<H", stream[pos + 4:pos + 6])[0] & 0x40)
        elif rid == 0x000A and substream == 2:
            break
        pos += 4 + size
    return {
        "format": "xls",
        "sheet": sheet.name,
        "cells": cells,
        "merges": [[rlo, clo, rhi - 1, chi - 1] for rlo, rhi, clo, chi in sheet.merged_cells],
        "widths": {str(c): info.width for c, info in sheet.colinfo_map.items()},
        "levels": {str(r): info.outline_level for r, info in sheet.rowinfo_map.items() if info.outline_level},
        "heights": {str(r): info.height for r, info in sheet.rowinfo_map.items() if info.height != 255},
        "frozen": [sheet.horz_split_pos, sheet.vert_split_pos] if sheet.panes_are_frozen else [0, 0],
        "summaryBelow": summary_below,
    }


def colour(c):
    if c is None or c.type != "rgb" or not isinstance(c.rgb, str):
        return None
    return c.rgb[-6:].upper()


def read_xlsx(path):
    import openpyxl
    from openpyxl.cell.cell import MergedCell
    from openpyxl.utils import column_index_from_string, coordinate_to_tuple

    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells = []
    for row in sheet.iter_rows():
        for cell in row:
            if isinstance(cell, MergedCell) or (cell.value is None and not cell.has_style):
                continue
            fill = cell.fill
            b = cell.border
            cells.append({
                "r": cell.row - 1, "c": cell.column - 1,
                "text": cell.value if cell.value is not None else "",
                "bold": bool(cell.font.b), "italic": bool(cell.font.i),
                "underline": bool(cell.font.u), "strike": bool(cell.font.strike),
                "font": colour(cell.font.color) or "000000",
                "fill": colour(fill.fgColor) if fill.fill_type == "solid" else None,
                "h": cell.alignment.horizontal or "general",
                "v": cell.alignment.vertical or "bottom",
                "wrap": bool(cell.alignment.wrap_text),
                "border": all(s.style == "thin" and (colour(s.color) or "000000") == "000000"
                              for s in (b.left, b.right, b.top, b.bottom)),
            })
    widths = {}
    for key, dim in sheet.column_dimensions.items():
        if dim.customWidth or dim.width:
            for c in range(dim.min or column_index_from_string(key), (dim.max or column_index_from_string(key)) + 1):
                widths[str(c - 1)] = dim.width
    frozen = [0, 0]
    if sheet.freeze_panes:
        row, col = coordinate_to_tuple(sheet.freeze_panes)
        frozen = [row - 1, col - 1]
    outline = sheet.sheet_properties.outlinePr
    return {
        "format": "xlsx",
        "sheet": sheet.title,
        "cells": cells,
        "merges": [[m.min_row - 1, m.min_col - 1, m.max_row - 1, m.max_col - 1] for m in sheet.merged_cells.ranges],
        "widths": widths,
        "levels": {str(r - 1): d.outlineLevel for r, d in sheet.row_dimensions.items() if d.outlineLevel},
        "frozen": frozen,
        "summaryBelow": outline.summaryBelow if outline is not None and outline.summaryBelow is not None else True,
    }


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        magic = f.read(8)
    if magic.startswith(b"PK"):
        result = read_xlsx(path)
    elif magic == b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1":
        result = read_xls(path)
    else:
        sys.exit("not a workbook")
    sys.stdout.write(json.dumps(result))


if __name__ == "__main__":
    main()
