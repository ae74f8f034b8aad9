#!/usr/bin/env python3
"""What ./korvex's commands say and do, on a machine of fakes where that is the point: a
first demo with nothing installed and another package manager holding the lock, and the
commands that must refuse their arguments before building anything."""
import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The demo's own packages; the ARM cross compiler, qemu and valgrind are the tests'.
DEMO_PACKAGES = ["cmake", "ninja-build", "g++-i686-linux-gnu", "googletest", "libtinygltf-dev",
                 "nlohmann-json3-dev", "libstb-dev"]
NOT_FOR_THE_DEMO = ["g++-arm-linux-gnueabi", "qemu-user-static", "valgrind"]

FAKES = {
    # Nothing is installed unless FAKE_INSTALLED is set.
    "dpkg-query": '[ -n "${FAKE_INSTALLED:-}" ] && echo "install ok installed" || exit 1',
    "sudo": 'exec "$@"',
    # Fails with the lock error while $FAKE/locks counts down, then works (an install takes 6 s).
    "apt-get": '''echo "$*" >> "$FAKE/apt.log"
n=$(cat "$FAKE/locks" 2>/dev/null || echo 0)
if [ "$n" -gt 0 ]; then
    echo $((n - 1)) > "$FAKE/locks"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
case " $* " in *" install "*) sleep 6 ;; esac''',
    # A configure of 1 s; a build whose second step is silent for 11 s.
    "cmake": '''echo "$*" >> "$FAKE/cmake.log"
[ -n "${FAKE_NO_CMAKE:-}" ] && { echo "cmake must not run" >&2; exit 1; }
case "$1" in
    --build) echo "[1/3] Building CXX object a.o"; sleep 1; echo "[2/3] Building CXX object b.o"
             sleep 11; echo "[3/3] Linking CXX executable korvex_demo" ;;
    *) sleep 1 ;;
esac''',
}


def write_script(path, body):
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\n" + body + "\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class Machine:
    """A folder of fake commands first on PATH, and a log of what they were asked."""

    def __init__(self, work):
        self.fake = os.path.join(work, "fake")
        os.makedirs(self.fake)
        for name, body in FAKES.items():
            write_script(os.path.join(self.fake, name), body)
        self.env = dict(os.environ, PATH=self.fake + os.pathsep + os.environ["PATH"], FAKE=self.fake)
        self.env.pop("KORVEX_JOBS", None)

    def log(self, name):
        path = os.path.join(self.fake, name + ".log")
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()


class FirstDemo(unittest.TestCase):
    """./korvex demo on a machine with nothing installed, apt busy at first."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="korvex-commands-")
        root = os.path.join(cls.work, "checkout")
        os.makedirs(os.path.join(root, "build", "i686"))
        shutil.copy(os.path.join(ROOT, "korvex"), root)
        write_script(os.path.join(root, "build", "i686", "korvex_demo"), 'echo "the chase ran"')
        cls.machine = Machine(cls.work)
        with open(os.path.join(cls.machine.fake, "locks"), "w") as f:
            f.write("1")
        start = time.monotonic()
        p = subprocess.Popen([os.path.join(root, "korvex"), "demo"], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, env=cls.machine.env, cwd=cls.work)
        cls.lines = []  # (seconds since the start, line)
        for line in p.stdout:
            cls.lines.append((time.monotonic() - start, line.rstrip("\n")))
        cls.end = time.monotonic() - start
        p.stdout.close()
        cls.code = p.wait()
        cls.text = "\n".join(line for _, line in cls.lines)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_it_runs_the_demo(self):
        self.assertEqual(self.code, 0, self.text)
        self.assertEqual(self.lines[-1][1], "the chase ran")

    def test_a_line_per_stage(self):
        for line in ["korvex: installing " + " ".join(DEMO_PACKAGES),
                     "korvex: configuring i686", "korvex: building i686",
                     "korvex: building i686: 2 of 3", "korvex: running the demo"]:
            self.assertIn(line, [text for _, text in self.lines], self.text)

    def test_nothing_silent_for_more_than_10_seconds(self):
        times = [0.0] + [t for t, _ in self.lines] + [self.end]
        gaps = [(b - a, i) for i, (a, b) in enumerate(zip(times, times[1:]))]
        longest, at = max(gaps)
        self.assertLessEqual(longest, 10.0, f"{longest:.1f} s before line {at}:\n{self.text}")

    def test_it_waits_for_the_lock_saying_so_then_goes_on(self):
        waiting = [text for _, text in self.lines if "waiting for another package manager" in text]
        self.assertEqual(len(waiting), 1, self.text)
        self.assertIn("held by process 4242", waiting[0])
        apt = self.machine.log("apt").splitlines()
        self.assertEqual([a.split()[0] for a in apt], ["update", "update", "install"], apt)

    def test_it_installs_only_what_the_i686_demo_needs(self):
        install = self.machine.log("apt").splitlines()[-1].split()
        for p in DEMO_PACKAGES:
            self.assertIn(p, install)
        for p in NOT_FOR_THE_DEMO:
            self.assertNotIn(p, install)


class TestSummary(unittest.TestCase):
    """./korvex test's last lines, from ctest's JUnit files: a test that skipped itself is
    counted as skipped, with its reason, not as passed; ctest's exit status decides."""

    # ctest as it reports a run of three tests, one skipped on the sanitizer build and,
    # when FAIL_ON names a preset, one failed there.
    FAKE_CTEST = '''preset=$2; junit=""
while [ $# -gt 0 ]; do [ "$1" = --output-junit ] && junit=$2; shift; done
skip=""; fail=""
[ "$preset" = i686-asan ] && skip='<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
[ "$preset" = "${FAIL_ON:-}" ] && fail='<failure message="Failed"/>'
cat > "$junit" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuite tests="3">
<testcase name="Assets.One" status="run"/>
<testcase name="Assets.Big" status="notrun">$skip<system-out>[ RUN      ] Assets.Big
/src/a_test.cpp:12: Skipped
the sanitizer keeps its own memory
[  SKIPPED ] Assets.Big (0 ms)</system-out></testcase>
<testcase name="Assets.Two" status="run">$fail</testcase>
</testsuite>
XML
[ -z "$fail" ]'''

    def run_test_command(self, fail_on=""):
        with tempfile.TemporaryDirectory() as work:
            root = os.path.join(work, "checkout")
            os.makedirs(os.path.join(root, "tools", "node_modules", "gltf-validator"))
            open(os.path.join(root, "tools", "node_modules", "gltf-validator", "package.json"), "w").close()
            shutil.copy(os.path.join(ROOT, "korvex"), root)
            shutil.copy(os.path.join(ROOT, "tools", "test_summary.py"), os.path.join(root, "tools"))
            for preset in ("i686", "armv7", "i686-asan"):
                os.makedirs(os.path.join(root, "build", preset))
            machine = Machine(work)
            machine.env.update(FAKE_INSTALLED="1", FAIL_ON=fail_on)
            for name in ("node", "npm"):
                write_script(os.path.join(machine.fake, name), "exit 0")
            write_script(os.path.join(machine.fake, "ctest"), self.FAKE_CTEST)
            write_script(os.path.join(machine.fake, "cmake"), "exit 0")
            return subprocess.run([os.path.join(root, "korvex"), "test"], capture_output=True, text=True,
                                  env=machine.env, cwd=work, timeout=60)

    def test_skipped_tests_are_reported_apart_with_their_reason(self):
        r = self.run_test_command()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        tail = r.stdout.splitlines()[-2:]
        self.assertEqual(tail, ["  skipped on i686-asan: Assets.Big (the sanitizer keeps its own memory)",
                                "korvex: 8 passed, 0 failed, 1 skipped"], r.stdout)

    def test_a_failed_test_fails_the_command(self):
        r = self.run_test_command(fail_on="armv7")
        self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.splitlines()[-1], "korvex: 7 passed, 1 failed, 1 skipped", r.stdout)


class RefusedArguments(unittest.TestCase):
    """A bad argument is one line and exit 2, before anything is built."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="korvex-commands-")
        self.machine = Machine(self.work)
        self.machine.env.update(FAKE_INSTALLED="1", FAKE_NO_CMAKE="1")

    def tearDown(self):
        shutil.rmtree(self.work)

    def korvex(self, *args):
        return subprocess.run(["./korvex", *args], capture_output=True, text=True, cwd=ROOT,
                              env=self.machine.env, timeout=60)

    def test_each_is_one_line_and_exit_2(self):
        cases = [
            (("fuzz", "abc"), "whole number of seconds"),
            (("fuzz", "0"), "whole number of seconds"),
            (("fuzz", "10", "20"), "whole number of seconds"),
            (("bench", "nosuchcase"), "no operation 'nosuchcase' (operations: active_frame "),
            (("nosuchcmd",), "unknown command 'nosuchcmd' (see ./korvex help)"),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args)):
                r = self.korvex(*args)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(message, r.stderr)
        self.assertEqual(self.machine.log("cmake"), "")

    def test_bench_names_every_operation(self):
        r = self.korvex("bench", "nosuchcase")
        with open(os.path.join(ROOT, "bench", "run")) as f:
            script = f.read()
        ops = script[script.index("OPS=("):script.index("\n)", script.index("OPS=("))]
        for line in ops.splitlines()[1:]:
            self.assertIn(line.strip().strip('"').split("|")[0], r.stderr)


if __name__ == "__main__":
    unittest.main()
