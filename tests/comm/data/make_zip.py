"""Builds a zip archive the way other tools do, hostile ones included.

Reads a JSON object from standard input: "path", "comment" and "entries", each
entry with "name", optional "data", "link" (a symbolic link to data) and
"cp1251" (the name stored as Windows-1251 bytes without the UTF-8 flag).
"""
import json
import sys
import zipfile

plan = json.load(sys.stdin)
swaps = []
with zipfile.ZipFile(plan["path"], "w") as archive:
    archive.comment = plan.get("comment", "").encode("ascii")
    for i, entry in enumerate(plan["entries"]):
        name = entry["name"]
        if entry.get("cp1251"):
            raw = name.encode("cp1251")
            placeholder = ("~%d~" % i).ljust(len(raw), "_")
            swaps.append((placeholder.encode("ascii"), raw))
            name = placeholder
        info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
        if entry.get("link"):
            info.create_system = 3
            info.external_attr = (0o120777 << 16)
        elif name.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
        archive.writestr(info, entry.get("data", "").encode("utf-8"))
if swaps:
    with open(plan["path"], "rb") as f:
        content = f.read()
    for placeholder, raw in swaps:
        content = content.replace(placeholder, raw)
    with open(plan["path"], "wb") as f:
        f.write(content)
