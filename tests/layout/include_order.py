#!/usr/bin/env python3
"""The mod's rooms depend one way: a file may include headers of its own room and of the
rooms before it (shell < game < assets < snare < render < settings); the entry point,
shell/mod_entry.cpp, wires them all. No file may reach itself through its includes.

Usage: include_order.py <mod folder>; prints each fault and exits 1 when there is one."""
import os
import re
import sys

ROOMS = ["shell", "game", "assets", "snare", "render", "settings"]
ENTRY_POINT = "shell/mod_entry.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(mod):
    files = {}
    for room in ROOMS:
        folder = os.path.join(mod, room)
        for name in sorted(os.listdir(folder)):
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    files[f"{room}/{name}"] = INCLUDE.findall(f.read())

    faults = []
    for path, includes in files.items():
        rank = ROOMS.index(path.split("/")[0])
        for inc in includes:
            room = inc.split("/")[0]
            if room not in ROOMS:
                continue
            if inc not in files:
                faults.append(f"{path}: includes {inc}, which does not exist")
            elif ROOMS.index(room) > rank and path != ENTRY_POINT:
                faults.append(f"{path}: includes {inc}, a room above its own")

    # Circles: a depth-first walk over the include edges between the mod's own files.
    state = {}

    def walk(path, trail):
        state[path] = "open"
        for inc in files.get(path, []):
            if inc not in files:
                continue
            if state.get(inc) == "open":
                faults.append("circle: " + " -> ".join(trail[trail.index(inc):] + [inc]))
            elif inc not in state:
                walk(inc, trail + [inc])
        state[path] = "done"

    for path in files:
        if path not in state:
            walk(path, [path])

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "mod")))
