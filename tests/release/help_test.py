#!/usr/bin/env python3
"""./korvex help: every command the script dispatches has its line, and no arguments or an
unknown command show the same list."""
import os
import re
import subprocess
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def korvex(*args):
    return subprocess.run(["./korvex", *args], capture_output=True, text=True, cwd=ROOT)


def dispatched_commands():
    """The commands of the script's last case block: `    name) ...` or `    a|b) ...`."""
    script = open(os.path.join(ROOT, "korvex")).read()
    block = script[script.rindex('case "${1:-}" in'):]
    names = []
    for alternatives in re.findall(r"^    ([\w|\"-]+)\)", block, re.M):
        names += [a for a in alternatives.split("|") if re.fullmatch(r"\w[\w-]*", a)]
    return names


class Help(unittest.TestCase):
    def test_every_command_has_its_line(self):
        r = korvex("help")
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = re.findall(r"^  (\w[\w-]*)", r.stdout, re.M)
        commands = dispatched_commands()
        self.assertIn("package", commands)
        self.assertEqual(sorted(listed), sorted(commands))

    def test_no_arguments_or_an_unknown_command_show_the_list(self):
        listing = korvex("help").stdout
        self.assertEqual(korvex().stdout, listing)
        r = korvex("no-such-command")
        self.assertEqual(r.returncode, 2)
        self.assertIn("unknown command 'no-such-command'", r.stderr)
        self.assertIn(listing, r.stderr)


if __name__ == "__main__":
    unittest.main()
