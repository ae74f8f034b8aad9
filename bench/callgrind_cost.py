#!/usr/bin/env python3
"""Instructions the mod itself spent in a callgrind run collected with --toggle-collect.

Everything collected ran inside the measured mod function. Calls made under it from a
non-host function into a host function (our game world, libAML.so, liblog.so) are taken
out with everything they ran: host calls are not counted. Nor is stb_image's own decoding
(the same for any loader), though the allocations made under it are. Prints
"<instructions> <calls of the target from outside it> <heap allocations made under it>".

usage: callgrind_cost.py <callgrind.out> <target prefixes, joined by +> <host object name>...
The calls printed are those of the first target.
"""
import os
import sys


def main():
    path, targets, host_names = sys.argv[1], sys.argv[2].split("+"), set(sys.argv[3:])
    total = None
    arcs = []  # (caller, callee, count, cost); a function is (object, name)
    ob = fn = cob = cfn = None
    pending = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
                continue
            if not line or line[0] == "#":
                continue
            if line[0].isdigit() or line[0] in "+-*":
                if pending is not None:
                    parts = line.split()
                    arcs.append((pending[0], pending[1], pending[2], int(parts[1])))
                    pending = None
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                ob = value
            elif key == "fn":
                fn = value
            elif key == "cob":
                cob = value
            elif key == "cfn":
                cfn = value
            elif key == "calls":
                callee = (cob if cob is not None else ob, cfn)
                pending = ((ob, fn), callee, int(value.split()[0]))
                cob = None

    def is_allocator(name):
        return name is not None and (name in ("malloc", "calloc", "realloc")
                                     or name.startswith("operator new"))

    def is_host(func):
        return os.path.basename(func[0] or "") in host_names

    def is_stb(func):
        return func[1] is not None and func[1].startswith("stbi")

    # Everything the target reaches without passing through a host function.
    callees = {}
    for caller, callee, _, _ in arcs:
        callees.setdefault(caller, set()).add(callee)
    under = set()
    stack = [c for _, c, _, _ in arcs if c[1] and c[1].startswith(tuple(targets))]
    while stack:
        func = stack.pop()
        if func in under or is_host(func):
            continue
        under.add(func)
        stack.extend(callees.get(func, ()))

    host_cost = sum(cost for caller, callee, _, cost in arcs
                    if caller in under and not is_host(caller) and not is_stb(caller)
                    and (is_host(callee) or is_stb(callee)))
    calls = sum(count for caller, callee, count, _ in arcs
                if callee[1] and callee[1].startswith(targets[0]) and caller not in under)
    allocs = sum(count for caller, callee, count, _ in arcs
                 if caller in under and not is_allocator(caller[1]) and is_allocator(callee[1]))
    print((total or 0) - host_cost, calls, allocs)


if __name__ == "__main__":
    main()
