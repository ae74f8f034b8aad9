#!/usr/bin/env python3
"""A file that opens with an index of its [SECTION]s has one banner per entry, in the same
order and under the same name, so a search for "[SECTION] Buffers" lands on both.

    section_banners.py FOLDER...

An index entry is a "// [SECTION] Name" line of the opening comment; its name ends at a
colon or at a run of two spaces (what follows describes it). A banner is a
"// [SECTION] Name" line directly under a line of dashes.
"""
import os
import re
import sys

ENTRY = re.compile(r"^\s*//\s*\[SECTION\]\s*(.*)$")
DASHES = re.compile(r"^\s*// -{20,}$")


def name(text):
    return re.split(r":|\s{2,}", text.strip(), maxsplit=1)[0].strip()


def check(path):
    lines = open(path, encoding="utf-8").read().splitlines()
    index, at = [], 0
    while at < len(lines) and lines[at].startswith("//"):
        m = ENTRY.match(lines[at])
        if m:
            index.append(name(m.group(1)))
        at += 1
    banners = [name(ENTRY.match(line).group(1)) for prev, line in zip(lines, lines[1:])
               if DASHES.match(prev) and ENTRY.match(line)]
    if not index and not banners:
        return []
    if index != banners:
        return [f"{path}: index {index} but banners {banners}"]
    return []


def main(folders):
    faults = []
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = [d for d in dirs if d != "node_modules"]
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    faults += check(os.path.join(root, f))
    for fault in faults:
        print(fault)
    print(f"{len(faults)} files whose banners differ from their index")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
