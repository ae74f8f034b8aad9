#!/usr/bin/env python3
"""./korvex help: every command the script dispatches has its line, no arguments show the
same list, and an unknown command is one line that points to it."""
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

    def test_no_arguments_show_the_list(self):
        self.assertEqual(korvex().stdout, korvex("help").stdout)

    def test_an_unknown_command_is_one_line_pointing_to_the_list(self):
        r = korvex("no-such-command")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, "")
        self.assertEqual(r.stderr, "korvex: unknown command 'no-such-command' (see ./korvex help)\n")


if __name__ == "__main__":
    unittest.main()
