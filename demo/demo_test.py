#!/usr/bin/env python3
"""./korvex demo's arguments: an empty model file, a player's settings file (--ini), and
--frames without a folder.

Environment: KORVEX_DEMO (the demo program, after the target's emulator if any),
KORVEX_BUILD (the target's build folder).
"""
import os
import re
import shlex
import subprocess
import tempfile
import unittest

DEMO = shlex.split(os.environ["KORVEX_DEMO"])
BUILD = os.environ["KORVEX_BUILD"]


def demo(*args, cwd=None):
    return subprocess.run(DEMO + list(args), capture_output=True, text=True, cwd=cwd)


class Demo(unittest.TestCase):
    def test_an_empty_model_file_is_called_empty(self):
        with tempfile.TemporaryDirectory() as work:
            empty = os.path.join(work, "empty.glb")
            open(empty, "w").close()
            r = demo(empty)
            self.assertEqual(r.returncode, 2)
            self.assertEqual(r.stderr, f"demo: {empty} is empty\n")
            r = demo(os.path.join(work, "missing.glb"))
            self.assertEqual(r.returncode, 2)
            self.assertIn("cannot read", r.stderr)

    def test_a_players_settings_file_runs_the_chase_and_is_never_written(self):
        text = ("; my notes\n[Physics]\nrestlength = 9\nRestLength = 5.5\nMaxBreakLength = 30\n"
                "SpringStrength =\n[UI]\nSnareRadius = 2\n")
        with tempfile.TemporaryDirectory() as work:
            ini = os.path.join(work, "Velmarot.Korvex.ini")
            with open(ini, "w") as f:
                f.write(text)
            os.utime(ini, (1000000000, 1000000000))
            r = demo("--ini", ini)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            out = r.stdout
            self.assertRegex(out, r"\[Physics\] RestLength +5\.5\n")
            self.assertRegex(out, r"\[Physics\] MaxBreakLength +45 +\(your file says \"30\"\)")
            self.assertRegex(out, r"\[Physics\] SpringStrength +65 +\(empty in your file: the default\)")
            self.assertRegex(out, r"\[Physics\] SnareRadius +1\.25 +\(not in your file: the default\)")
            ignored = out.split("--- keys the mod ignored", 1)[1].split("\n===", 1)[0]
            self.assertIn("[Physics] restlength = 9", ignored)
            self.assertIn("[UI] SnareRadius = 2", ignored)
            self.assertNotIn("RestLength", ignored)
            self.assertIn("snare: frame", out)  # the chase ran with these settings
            with open(ini) as f:
                self.assertEqual(f.read(), text)
            self.assertEqual(os.stat(ini).st_mtime, 1000000000)
            self.assertEqual(os.listdir(work), ["Velmarot.Korvex.ini"])

    def test_frames_without_a_folder_go_under_the_build(self):
        with tempfile.TemporaryDirectory() as work:
            r = demo("--frames", cwd=work)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(os.listdir(work), [])
            m = re.search(r"frames: \d+ pictures and contact_sheet.png in (.*)\n", r.stdout)
            self.assertTrue(m, r.stdout)
            where = os.path.realpath(m.group(1))
            self.assertTrue(where.startswith(os.path.realpath(BUILD) + os.sep), where)
            self.assertTrue(os.path.isfile(os.path.join(where, "contact_sheet.png")))


if __name__ == "__main__":
    unittest.main()
