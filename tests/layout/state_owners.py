#!/usr/bin/env python3
"""Each piece of the mod's state has one owning room.

- A field of the device state (game/korvex_system.h) is assigned only in the room its
  group's comment names ("written by the <room> room"); other rooms ask the owner's
  operations.
- A file-level variable (g_...) declared in a header is declared in the room of the file
  that defines it: state private to a room is not shown to the rooms below it.

Usage: state_owners.py <mod folder>; prints each fault and exits 1 when there is one."""
import os
import re
import sys

ROOMS = ["shell", "game", "assets", "snare", "render", "settings"]
DEVICE_STATE = "game/korvex_system.h"

OWNER = re.compile(r"written by the (\w+) room", re.I)
FIELD = re.compile(r"^\s*static\s+[\w:<>\*\s]+?\b(m_\w+)\s*;")
# An assignment, compound assignment, increment or decrement of a name.
WRITE = r"(?:\b{0}\s*(?:[-+*/|&^]?=(?!=)|\+\+|--)|(?:\+\+|--)\s*(?:\w+::)?{0}\b)"
# A definition: a type before the name at the start of a statement (not a write).
DEFINITION = r"^\s*(?:KORVEX_INIT\([^)]*\)\s*)?[\w:<>,]+(?:[\s\*&]+[\w:<>,]+)*[\s\*&]+(?:\w+::)?{0}\b"
# A table of rows (an X-macro) whose rows name the variables made from it.
TABLE = re.compile(r"^#define\s+\w+\(X\)((?:[^\n]*\\\n)*[^\n]*)", re.M)
EXTERN = re.compile(r"^\s*extern\s+[^;()]*?\b(g_\w+)\s*(?:\[[^\]]*\])?\s*;", re.M)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def read_sources(mod):
    files = {}
    for room in ROOMS:
        folder = os.path.join(mod, room)
        for name in sorted(os.listdir(folder)):
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    files[f"{room}/{name}"] = f.read()
    return files


def field_owners(header):
    owners, owner = {}, None
    for line in header.splitlines():
        m = OWNER.search(line)
        if m and line.strip().startswith("//"):
            owner = m.group(1)
            continue
        m = FIELD.match(line)
        if m:
            owners[m.group(1)] = owner
    return owners


def main(mod):
    files = read_sources(mod)
    faults = []

    owners = field_owners(files[DEVICE_STATE])
    for field, owner in owners.items():
        if owner not in ROOMS:
            faults.append(f"{DEVICE_STATE}: {field} has no owning room")
    for path, text in files.items():
        room = path.split("/")[0]
        lines = strip_comments(text).splitlines()
        for field, owner in owners.items():
            write, definition = re.compile(WRITE.format(field)), re.compile(DEFINITION.format(field))
            for n, line in enumerate(lines, 1):
                if owner and room != owner and write.search(line) and not definition.search(line):
                    faults.append(f"{path}:{n}: writes {field}, which the {owner} room owns")

    declared = {}
    for path, text in files.items():
        if path.endswith(".h"):
            for name in EXTERN.findall(strip_comments(text)):
                declared.setdefault(name, []).append(path)
    for name, headers in declared.items():
        definition = re.compile(DEFINITION.format(name) + r"\s*(?:\[[^\]]*\])?\s*(?:=|;|\{)", re.M)
        homes = [p for p, t in files.items() if p.endswith(".cpp") and definition.search(strip_comments(t))]
        # A variable named in a table's rows is made from the table, in the table's room.
        homes += [p for p, t in files.items() if p.endswith(".h") and
                  any(re.search(r"\b" + name + r"\b", rows) for rows in TABLE.findall(t))]
        if len(homes) != 1:
            faults.append(f"{name}: declared in {', '.join(headers)}, defined in {len(homes)} files")
            continue
        home_room = homes[0].split("/")[0]
        for header in headers:
            if header.split("/")[0] != home_room:
                faults.append(f"{header}: declares {name}, state of the {home_room} room ({homes[0]})")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "mod")))
