#!/usr/bin/env python3
"""No circle of calls between the files of one room: within a room, the files that call
one another's functions form layers (frame_step.cpp calls the button input and the rope;
neither calls back). Read from the built objects' symbol tables: a file calls another
when it uses a function only that file defines.

Usage: call_circles.py OBJECT...  (the mod's objects, mod/CMakeFiles/<target>.dir/<room>/<file>.o);
prints each circle and exits 1 when there is one."""
import os
import subprocess
import sys

FUNCTION = "T"  # a function defined here and nowhere else (weak and inline ones are everyone's)


def source_of(obj):
    tail = os.path.normpath(obj.split(".dir/", 1)[-1])
    return tail[:-2] if tail.endswith(".o") else tail


def symbols(obj):
    out = subprocess.run(["nm", "-P", obj], check=True, capture_output=True, text=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind == FUNCTION:
            defined.add(name)
        elif kind == "U":
            used.add(name)
    return defined, used


def main(objects):
    files = {source_of(o): symbols(o) for o in objects}
    owner = {}
    for path, (defined, _) in files.items():
        for name in defined:
            owner[name] = path
    edges = {}
    for path, (_, used) in files.items():
        room = path.split("/")[0]
        edges[path] = sorted({owner[n] for n in used
                              if n in owner and owner[n] != path and owner[n].split("/")[0] == room})

    faults, state = [], {}

    def walk(path, trail):
        state[path] = "open"
        for nxt in edges[path]:
            if state.get(nxt) == "open":
                faults.append("circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                walk(nxt, trail + [nxt])
        state[path] = "done"

    for path in sorted(files):
        if path not in state:
            walk(path, [path])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    # CMake hands a list of objects over as one argument, separated by ';'.
    sys.exit(main([o for arg in sys.argv[1:] for o in arg.split(";") if o]))
