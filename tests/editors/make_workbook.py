#!/usr/bin/python3
# Writes an .xls workbook for the tests: argv[1] the file, stdin a JSON list
# of sheets, each a list of rows, each a list of cells (text, number or null).
import json
import sys

import xlwt

book = xlwt.Workbook(encoding="utf-8")
for index, rows in enumerate(json.load(sys.stdin)):
    sheet = book.add_sheet("Лист%d" % (index + 1))
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
book.save(sys.argv[1])
