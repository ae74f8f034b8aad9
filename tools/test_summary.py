#!/usr/bin/env python3
"""The closing lines of ./korvex test, from ctest's JUnit files.

    test_summary.py EXTRA_PASSED EXTRA_FAILED TARGET=FILE...

Prints each skipped test with the reason GoogleTest gave (the line after "Skipped"),
then "korvex: N passed, N failed, N skipped". A target whose file is missing (its tests
never ran) counts as one failure. The pass or fail of the run is ctest's exit status,
not this summary's.
"""
import sys
import xml.etree.ElementTree as ET


def skip_reason(case):
    out = (case.findtext("system-out") or "").splitlines()
    for i, line in enumerate(out):
        if line.endswith(": Skipped") and i + 1 < len(out) and out[i + 1].strip():
            return out[i + 1].strip()
    return "no reason given"


def main(argv):
    passed, failed, skipped = int(argv[1]), int(argv[2]), 0
    lines = []
    for arg in argv[3:]:
        target, path = arg.split("=", 1)
        try:
            cases = ET.parse(path).getroot().iter("testcase")
        except (OSError, ET.ParseError):
            failed += 1
            continue
        for case in cases:
            if case.find("skipped") is not None:
                skipped += 1
                lines.append(f"  skipped on {target}: {case.get('name')} ({skip_reason(case)})")
            elif case.find("failure") is not None or case.get("status") == "fail":
                failed += 1
            else:
                passed += 1
    for line in lines:
        print(line)
    print(f"korvex: {passed} passed, {failed} failed, {skipped} skipped")


if __name__ == "__main__":
    main(sys.argv)
