#!/usr/bin/env python3
"""The player's package: the tree laid out from this target's library, the check on it,
and ./korvex package without an NDK.

Environment: KORVEX_LIBRARY (the built library), KORVEX_ASSETS (the command that writes
the default assets into a folder).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import release  # noqa: E402

GAME = "Android/data/com.rockstargames.gtasa"
EXPECTED_FILES = {
    "PoliceKorvex-players-guide.md",
    "PoliceKorvex-modders-guide.md",
    f"{GAME}/mods/libPoliceKorvex.so",
    f"{GAME}/files/korvex/korvex.glb",
    f"{GAME}/files/korvex/rope.glb",
    f"{GAME}/files/korvex/korvex_button.png",
}


def run(args, env=None):
    return subprocess.run(args, capture_output=True, text=True, env=env, cwd=ROOT)


def tree_files(tree):
    out = set()
    for root, _, names in os.walk(tree):
        out.update(os.path.relpath(os.path.join(root, n), tree) for n in names)
    return out


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="korvex-package-")
        cls.out = os.path.join(cls.work, "out")
        cls.result = run([sys.executable, "tools/release.py", "build",
                          "--library", os.environ["KORVEX_LIBRARY"],
                          "--assets-tool", os.environ["KORVEX_ASSETS"],
                          "--guide", "docs/players.md", "--modders-guide", "docs/modders.md",
                          "--version", "9.8",
                          "--out", cls.out, "--no-elf-check"])
        cls.tree = os.path.join(cls.out, "PoliceKorvex-9.8")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def copy_tree(self):
        copy = tempfile.mkdtemp(prefix="tree-", dir=self.work)
        shutil.rmtree(copy)
        shutil.copytree(self.tree, copy)
        return copy

    def test_lays_out_every_file_where_the_phone_wants_it(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual(tree_files(self.tree), EXPECTED_FILES)
        with zipfile.ZipFile(os.path.join(self.out, "PoliceKorvex-9.8.zip")) as z:
            self.assertEqual(set(z.namelist()), EXPECTED_FILES)
            for name in EXPECTED_FILES:
                with open(os.path.join(self.tree, name), "rb") as f:
                    self.assertEqual(z.read(name), f.read(), name)
        for source, shipped in (("docs/players.md", "PoliceKorvex-players-guide.md"),
                                ("docs/modders.md", "PoliceKorvex-modders-guide.md")):
            with open(os.path.join(ROOT, source), "rb") as a, \
                    open(os.path.join(self.tree, shipped), "rb") as b:
                self.assertEqual(a.read(), b.read(), shipped)

    def test_the_library_is_stripped_and_keeps_its_exports(self):
        lib = os.path.join(self.tree, GAME, "mods/libPoliceKorvex.so")
        packed, built = release.Elf(lib), release.Elf(os.environ["KORVEX_LIBRARY"])
        self.assertTrue(packed.stripped())
        self.assertEqual(packed.defined_dynamic_symbols(), built.defined_dynamic_symbols())
        self.assertEqual(built.defined_dynamic_symbols(),
                         len(release.dynamic_symbols(os.environ["KORVEX_LIBRARY"])))
        self.assertIn(f"{os.path.getsize(lib)} bytes, {built.defined_dynamic_symbols()} "
                      "exported symbols", self.result.stdout)

    def test_the_check_refuses_a_broken_tree(self):
        assets = f"{GAME}/files/korvex"
        lib = f"{GAME}/mods/libPoliceKorvex.so"

        def move(src, dst):
            def act(tree):
                os.makedirs(os.path.dirname(os.path.join(tree, dst)), exist_ok=True)
                os.rename(os.path.join(tree, src), os.path.join(tree, dst))
            return act

        def remove(path):
            return lambda tree: os.remove(os.path.join(tree, path))

        def unpointed(tree):
            with open(os.path.join(tree, "PoliceKorvex-players-guide.md"), "w") as f:
                f.write("# a guide\n\nHow to make a model: see modders.md.\n")

        def unstripped(tree):
            shutil.copyfile(os.environ["KORVEX_LIBRARY"], os.path.join(tree, lib))

        cases = [
            ("rope missing", remove(f"{assets}/rope.glb"), "rope.glb is in none of the places"),
            ("button where it is not searched",
             move(f"{assets}/korvex_button.png", f"{GAME}/files/models/korvex_button.png"),
             "korvex_button.png is in none of the places"),
            ("model in the app's private folder",
             move(f"{assets}/korvex.glb", "data/data/com.rockstargames.gtasa/korvex.glb"),
             "korvex.glb is in none of the places"),
            ("library beside the models", move(lib, f"{assets}/libPoliceKorvex.so"),
             "no library at"),
            ("guide missing", remove("PoliceKorvex-players-guide.md"), "no players' guide"),
            ("model makers' guide missing", remove("PoliceKorvex-modders-guide.md"),
             "no model makers' guide"),
            ("players' guide not pointing to it", unpointed,
             "does not point to PoliceKorvex-modders-guide.md"),
            ("library not stripped", unstripped, "is not stripped"),
        ]
        for name, act, message in cases:
            with self.subTest(name):
                tree = self.copy_tree()
                act(tree)
                r = run([sys.executable, "tools/release.py", "check", tree, "--no-elf-check"])
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(message, r.stderr)

    def test_any_place_the_library_searches_will_do(self):
        tree = self.copy_tree()
        os.rename(os.path.join(tree, GAME, "files/korvex/korvex.glb"),
                  os.path.join(tree, GAME, "files/korvex.glb"))
        r = run([sys.executable, "tools/release.py", "check", tree, "--no-elf-check"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"korvex.glb: {GAME}/files/korvex.glb\n", r.stdout)

    def test_the_elf_check_takes_only_an_android_arm_library(self):
        # The library of this build, rewritten in its headers: an ARM machine, and every
        # library it needs renamed to one Android has. Each case then spoils one thing.
        def android_like(elf):
            d = bytearray(elf.data)
            struct.pack_into("<H", d, 18, release.EM_ARM)
            struct.pack_into("<I", d, 36, 0x05000200)  # EABI 5, soft-float
            entries, strtab = elf.dynamic()
            for tag, offset in entries:
                if tag == 1:  # DT_NEEDED
                    end = d.index(b"\0", strtab + offset)
                    d[strtab + offset:end] = b"libc.so".ljust(end - strtab - offset, b"\0")
            return d

        def spoil(at, fmt, value):
            def act(d):
                struct.pack_into(fmt, d, at, value)
            return act

        def needs_glibc(d):
            i = d.index(b"libc.so\0")
            d[i:i + 9] = b"libc.so.6"

        cases = [
            ("as a phone wants it", lambda d: None, None),
            ("64-bit", spoil(4, "<B", 2), "is not a 32-bit library"),
            ("x86", spoil(18, "<H", 3), "is not an ARM library"),
            ("hard-float", spoil(36, "<I", 0x05000400), "is not built for armeabi-v7a"),
            ("old ABI", spoil(36, "<I", 0x04000200), "is not built for armeabi-v7a"),
            ("needs glibc", needs_glibc, "needs libraries a phone does not have: libc.so.6"),
        ]
        lib = os.path.join(GAME, "mods/libPoliceKorvex.so")
        for name, act, message in cases:
            with self.subTest(name):
                tree = self.copy_tree()
                d = android_like(release.Elf(os.path.join(tree, lib)))
                act(d)
                with open(os.path.join(tree, lib), "wb") as f:
                    f.write(d)
                r = run([sys.executable, "tools/release.py", "check", tree])
                if message is None:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertNotIn("not checked", r.stdout)
                else:
                    self.assertEqual(r.returncode, 1, r.stdout)
                    self.assertIn(message, r.stderr)

    def test_a_linux_build_fails_the_elf_check(self):
        r = run([sys.executable, "tools/release.py", "check", self.tree])
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertRegex(r.stderr, "not an ARM library|needs libraries a phone does not have: "
                                   ".*libc.so.6")


class PackageCommand(unittest.TestCase):
    def test_without_an_ndk_it_stops_and_says_so(self):
        with tempfile.TemporaryDirectory() as out:
            for ndk in (None, out):  # unset, and a folder that is no NDK
                env = dict(os.environ)
                env.pop("ANDROID_NDK", None)
                if ndk:
                    env["ANDROID_NDK"] = ndk
                r = run(["./korvex", "package", "--out", os.path.join(out, "zip")], env)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn("ANDROID_NDK", r.stderr)
                self.assertIn("Nothing was built", r.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, "zip")))


if __name__ == "__main__":
    unittest.main()
