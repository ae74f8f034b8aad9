#!/usr/bin/env python3
"""The player's release: lay out the tree a player unpacks onto the phone, zip it, check it.

    release.py build --library SO --assets-tool PROG --guide MD --modders-guide MD
                     --version V --out DIR [--no-elf-check]
    release.py check TREE [--no-elf-check]
    release.py exports SO MAP
    release.py web --page DIR --version V --out DIR

  build   -> strip a copy of the library -> korvex_assets writes the default models and
             the button -> the two guides -> check(tree) -> zip -> the zip holds the tree, file by file
  check   -> each file where the library looks for it (paths read from the library
             itself) -> ELF class, machine, needed libraries, text relocations, stripped
             -> prints size and exported symbol count
  exports -> the library's dynamic symbols against the export list, both ways, and no
             third-party or C++-library name among them
  web     -> the model check page's files (every file index.html names, and what they
             load) -> PoliceKorvex-model-check-<version>.zip, for model makers
"""
import argparse
import fnmatch
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

# ---------------------------------------------------------------------------------------
# The phone's side
# ---------------------------------------------------------------------------------------
STORAGE = "/storage/emulated/0"
GAME = "com.rockstargames.gtasa"
# The mod loader's folders (the loader's, not the library's): mods are loaded from here,
# and each settings store is kept as <name>.ini in the configs folder.
LOADER_MODS = f"Android/data/{GAME}/mods"
LOADER_CONFIGS = f"Android/data/{GAME}/configs"
# One folder that both the model search and the button search include.
ASSET_DIR = f"Android/data/{GAME}/files/korvex"
LIBRARY = "libPoliceKorvex.so"
GUIDE = "PoliceKorvex-players-guide.md"
MODDERS_GUIDE = "PoliceKorvex-modders-guide.md"  # the players' guide points to it by this name
BLENDER_STARTER = "korvex_starter.py"             # in the model check zip, beside the page
ASSETS = ("korvex.glb", "rope.glb", "korvex_button.png")

# Libraries an Android app's native code may need here: the platform's own. A Linux build
# (libc.so.6, libstdc++.so.6, ld-linux) cannot load on a phone.
ANDROID_LIBS = {"libc.so", "libm.so", "libdl.so", "liblog.so"}
EM_ARM = 40
EF_ARM_ABI_FLOAT_HARD = 0x400  # floats passed in VFP registers: the game cannot call it


def fail(problems):
    for p in problems:
        print(f"korvex package: {p}", file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------------------------------
# ELF reading (32-bit little-endian, as both ARM targets are)
# ---------------------------------------------------------------------------------------
class Elf:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:4] != b"\x7fELF":
            raise ValueError("not an ELF file")
        self.elf_class = d[4]  # 1: 32-bit, 2: 64-bit
        if self.elf_class != 1 or d[5] != 1:
            self.machine = struct.unpack_from("<H", d, 18)[0]
            self.sections = []
            return
        (self.type, self.machine, _, _, _, shoff, self.flags, _, _, _, shentsize, shnum,
         shstrndx) = struct.unpack_from("<HHIIIIIHHHHHH", d, 16)
        self.sections = []
        for i in range(shnum):
            name, stype, _, _, off, size, link, _, _, entsize = struct.unpack_from(
                "<IIIIIIIIII", d, shoff + i * shentsize)
            self.sections.append(dict(name=name, type=stype, off=off, size=size, link=link,
                                      entsize=entsize))
        names = self.sections[shstrndx]
        for s in self.sections:
            s["name"] = self._str(names["off"], s["name"])

    def _str(self, table_off, index):
        end = self.data.index(b"\0", table_off + index)
        return self.data[table_off + index:end].decode("latin-1")

    def section(self, stype):
        return [s for s in self.sections if s["type"] == stype]

    def dynamic(self):
        """(tag, value) pairs of the dynamic section, and its string table's offset."""
        dyn = self.section(6)  # SHT_DYNAMIC
        if not dyn:
            return [], 0
        dyn = dyn[0]
        strtab = self.sections[dyn["link"]]["off"]
        entries = []
        for off in range(dyn["off"], dyn["off"] + dyn["size"], 8):
            tag, val = struct.unpack_from("<iI", self.data, off)
            if tag == 0:
                break
            entries.append((tag, val))
        return entries, strtab

    def needed(self):
        entries, strtab = self.dynamic()
        return [self._str(strtab, v) for t, v in entries if t == 1]  # DT_NEEDED

    def text_relocations(self):
        entries, _ = self.dynamic()
        # DT_TEXTREL, or DF_TEXTREL in DT_FLAGS
        return any(t == 22 for t, _ in entries) or any(t == 30 and v & 4 for t, v in entries)

    def stripped(self):
        return not self.section(2)  # SHT_SYMTAB

    def defined_dynamic_symbols(self):
        dynsym = self.section(11)  # SHT_DYNSYM
        if not dynsym:
            return 0
        s = dynsym[0]
        count = 0
        for off in range(s["off"] + 16, s["off"] + s["size"], 16):  # entry 0 is null
            info, _, shndx = struct.unpack_from("<BBH", self.data, off + 12)
            if shndx != 0 and info & 0xF != 3:  # defined, and not a section's own symbol
                count += 1
        return count

    def strings(self):
        return set(m.decode("latin-1") for m in re.findall(rb"[\x20-\x7e]{4,}", self.data))


# ---------------------------------------------------------------------------------------
# The check of a finished tree
# ---------------------------------------------------------------------------------------
def search_paths(elf):
    """Where the library itself looks: its own path strings, without the storage prefix."""
    prefix = STORAGE + "/"
    paths = sorted(s[len(prefix):] for s in elf.strings() if s.startswith(prefix))
    return {name: [p for p in paths if p.endswith("/" + name)] for name in ASSETS}


def check_tree(tree, elf_check=True):
    problems = []
    lib_path = os.path.join(tree, LOADER_MODS, LIBRARY)
    if not os.path.isfile(lib_path):
        return [f"no library at {LOADER_MODS}/{LIBRARY}"]
    try:
        elf = Elf(lib_path)
    except ValueError as e:
        return [f"{LIBRARY}: {e}"]
    for name, paths in search_paths(elf).items():
        if not paths:
            problems.append(f"the library names no path for {name}")
            continue
        found = [p for p in paths if os.path.isfile(os.path.join(tree, p))]
        if not found:
            problems.append(f"{name} is in none of the places the library looks: "
                            + ", ".join(paths))
        else:
            print(f"  {name}: {found[0]}")
    if not os.path.isfile(os.path.join(tree, GUIDE)):
        problems.append(f"no players' guide ({GUIDE})")
    elif MODDERS_GUIDE not in open(os.path.join(tree, GUIDE), encoding="utf-8").read():
        problems.append(f"the players' guide does not point to {MODDERS_GUIDE}")
    if not os.path.isfile(os.path.join(tree, MODDERS_GUIDE)):
        problems.append(f"no model makers' guide ({MODDERS_GUIDE})")
    if elf_check:
        if elf.elf_class != 1:
            problems.append(f"{LIBRARY} is not a 32-bit library")
        elif elf.machine != EM_ARM:
            problems.append(f"{LIBRARY} is not an ARM library (machine {elf.machine})")
        elif elf.flags >> 24 != 5 or elf.flags & EF_ARM_ABI_FLOAT_HARD:
            problems.append(f"{LIBRARY} is not built for armeabi-v7a (EABI 5, floats in core "
                            f"registers): flags {elf.flags:#x}")
        else:
            foreign = sorted(set(elf.needed()) - ANDROID_LIBS)
            if foreign:
                problems.append(f"{LIBRARY} needs libraries a phone does not have: "
                                + ", ".join(foreign) + " (a Linux build?)")
    if elf.elf_class == 1:
        if elf.text_relocations():
            problems.append(f"{LIBRARY} has text relocations")
        if not elf.stripped():
            problems.append(f"{LIBRARY} is not stripped")
        print(f"  {LIBRARY}: {os.path.getsize(lib_path)} bytes, "
              f"{elf.defined_dynamic_symbols()} exported symbols"
              + ("" if elf_check else " (ELF machine and libraries not checked)"))
    return problems


# ---------------------------------------------------------------------------------------
# Exports against the list
# ---------------------------------------------------------------------------------------
# A name from one of these never belongs in our table.
FOREIGN = re.compile(r"tinygltf|nlohmann|stbi|^std::|^__gnu_cxx::|^__cxxabiv1::|^__cxa_|"
                     r"^_Unwind|^__aeabi|^__gxx_|^operator (new|delete)|^(typeinfo|vtable|VTT)"
                     r"( name)? for std::|^guard variable|^_ZSt|^_ZNSt|^_ZNKSt")


def read_export_list(map_path):
    """(C patterns, C++ patterns) of the global part; a C++ pattern is (text, is_glob)."""
    text = re.sub(r"#[^\n]*", "", open(map_path).read())
    glob = text.split("global:", 1)[1].split("local:", 1)[0]
    c_part, cpp_part = glob, ""
    m = re.search(r'extern\s+"C\+\+"\s*\{(.*?)\}\s*;', glob, re.S)
    if m:
        c_part = glob[:m.start()] + glob[m.end():]
        cpp_part = m.group(1)
    c = [t.strip() for t in c_part.split(";") if t.strip()]
    cpp = []
    for t in cpp_part.split(";"):
        t = t.strip()
        if not t:
            continue
        cpp.append((t[1:-1], False) if t.startswith('"') else (t, True))
    return c, cpp


def dynamic_symbols(lib):
    raw = subprocess.run(["nm", "-D", "--defined-only", "-j", lib], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    raw = [r for r in raw if r]
    demangled = subprocess.run(["c++filt"], input="\n".join(raw) + "\n", check=True,
                               capture_output=True, text=True).stdout.split("\n")
    return list(zip(raw, demangled))


def export_problems(lib, map_path):
    c, cpp = read_export_list(map_path)
    used = set()
    problems = []
    for raw, name in dynamic_symbols(lib):
        if FOREIGN.search(name) or FOREIGN.search(raw):
            problems.append(f"third-party or C++-library symbol exported: {name}")
        hits = [("c", p) for p in c if fnmatch.fnmatchcase(raw, p)]
        hits += [("cpp", p) for p, is_glob in cpp
                 if (fnmatch.fnmatchcase(name, p) if is_glob else name == p)]
        if not hits:
            problems.append(f"exported but not in the list: {name}")
        used.update(hits)
    for p in c:
        if ("c", p) not in used:
            problems.append(f"in the list but not exported: {p}")
    for p, _ in cpp:
        if ("cpp", p) not in used:
            problems.append(f"in the list but not exported: {p}")
    return problems


# ---------------------------------------------------------------------------------------
# Laying out the tree
# ---------------------------------------------------------------------------------------
def build(args):
    name = f"PoliceKorvex-{args.version}"
    os.makedirs(args.out, exist_ok=True)
    tree = os.path.join(args.out, name)
    if os.path.exists(tree):
        shutil.rmtree(tree)
    mods = os.path.join(tree, LOADER_MODS)
    assets = os.path.join(tree, ASSET_DIR)
    os.makedirs(mods)
    os.makedirs(assets)

    lib = os.path.join(mods, LIBRARY)
    shutil.copyfile(args.library, lib)
    subprocess.run(["strip", "--strip-unneeded", lib], check=True)
    with tempfile.TemporaryDirectory() as made:
        subprocess.run(shlex.split(args.assets_tool) + [made], check=True,
                       stdout=subprocess.DEVNULL)
        for a in ASSETS:
            src = os.path.join(made, a)
            if not os.path.isfile(src):
                fail([f"{args.assets_tool} wrote no {a}"])
            shutil.copyfile(src, os.path.join(assets, a))
    shutil.copyfile(args.guide, os.path.join(tree, GUIDE))
    shutil.copyfile(args.modders_guide, os.path.join(tree, MODDERS_GUIDE))

    print(f"korvex package: checking {tree}")
    problems = check_tree(tree, elf_check=not args.no_elf_check)
    if problems:
        fail(problems)

    zip_path = os.path.join(args.out, name + ".zip")
    files = []
    for root, _, names in os.walk(tree):
        files += [os.path.relpath(os.path.join(root, n), tree) for n in names]
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
        for rel in sorted(files):
            z.write(os.path.join(tree, rel), rel)
    with zipfile.ZipFile(zip_path) as z:
        if sorted(z.namelist()) != sorted(files) or z.testzip() is not None:
            fail([f"{zip_path} does not hold the tree"])
    print(f"korvex package: {zip_path} ({len(files)} files; unpack it at the top of the "
          f"phone's internal storage, {STORAGE})")


# ---------------------------------------------------------------------------------------
# The model check page, for model makers
# ---------------------------------------------------------------------------------------
# The page's files: index.html names the rest; the module and the worker travel inside
# worker_source.js.
WEB_FILES = ("index.html", "style.css", "worker_source.js", "default_models.js", "fix_modules.js", "modules.js",
             "fix_page.js", "view.js", "page.js")


def web(args):
    name = f"PoliceKorvex-model-check-{args.version}"
    index = os.path.join(args.page, "index.html")
    if not os.path.isfile(index):
        fail([f"no page in {args.page} (tools/web/build makes it)"])
    with open(index, encoding="utf-8") as f:
        named = set(re.findall(r'(?:src|href)="([^"#?:]+)"', f.read()))
    problems = [f"index.html names {n}, which is not packed" for n in sorted(named - set(WEB_FILES))]
    problems += [f"{args.page} has no {n}" for n in WEB_FILES if not os.path.isfile(os.path.join(args.page, n))]
    if problems:
        fail(problems)
    os.makedirs(args.out, exist_ok=True)
    zip_path = os.path.join(args.out, name + ".zip")
    # Beside the page, what a maker with only this zip needs: the guide and the Blender starter.
    extras = [(args.modders_guide, MODDERS_GUIDE), (args.blender_starter, BLENDER_STARTER)]
    problems = [f"no {path}" for path, _ in extras if not os.path.isfile(path)]
    if problems:
        fail(problems)
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
        for n in WEB_FILES:
            z.write(os.path.join(args.page, n), f"{name}/{n}")
        for path, packed in extras:
            z.write(path, f"{name}/{packed}")
    print(f"korvex package: {zip_path} (the model check page: unpack it anywhere and open "
          f"{name}/index.html, or put the folder on any static web host)")


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    b = sub.add_parser("build")
    b.add_argument("--library", required=True)
    b.add_argument("--assets-tool", required=True,
                   help="the command that writes the default assets into the folder it is given")
    b.add_argument("--guide", required=True)
    b.add_argument("--modders-guide", required=True)
    b.add_argument("--version", required=True)
    b.add_argument("--out", required=True)
    b.add_argument("--no-elf-check", action="store_true")
    c = sub.add_parser("check")
    c.add_argument("tree")
    c.add_argument("--no-elf-check", action="store_true")
    w = sub.add_parser("web")
    w.add_argument("--page", required=True)
    w.add_argument("--version", required=True)
    w.add_argument("--out", required=True)
    w.add_argument("--modders-guide", default="docs/modders.md")
    w.add_argument("--blender-starter", default="tools/blender/korvex_starter.py")
    e = sub.add_parser("exports")
    e.add_argument("library")
    e.add_argument("map")
    args = ap.parse_args()
    if args.cmd == "build":
        build(args)
    elif args.cmd == "web":
        web(args)
    elif args.cmd == "check":
        problems = check_tree(args.tree, elf_check=not args.no_elf_check)
        if problems:
            fail(problems)
        print("korvex package: the tree is complete")
    else:
        problems = export_problems(args.library, args.map)
        if problems:
            for p in problems:
                print(p, file=sys.stderr)
            sys.exit(1)
        print(f"{len(dynamic_symbols(args.library))} exported symbols, all in {args.map}")


if __name__ == "__main__":
    main()
