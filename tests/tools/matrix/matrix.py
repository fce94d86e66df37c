#!/usr/bin/python3
"""ty-convert's behaviour matrix: many argument lists, each run in a fresh folder of fixtures, with
what came out of it (exit status, standard output, standard error, the files made, changed or
deleted) kept as a record to compare later builds with.

  matrix.py record --tool PATH [--wine WRAPPER] [--expected FILE] [--jobs N]
  matrix.py check  --tool PATH [--wine WRAPPER] [--expected FILE] [--jobs N] [--only NAME...]

With --wine, PATH is ty-convert.exe and each run goes through WRAPPER (scripts/wine-run.sh); outside a
Wine session (TY_WINE_DISPLAY unset) one is started for the whole run and ended afterwards. The record
is expected-native.json or expected-wine.json beside this script unless --expected names another.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import pathlib
import queue
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
CASES = HERE / "cases.txt"
# Folders every case starts with besides the fixture files (git keeps no empty folder).
FOLDERS = ["out", "folder"]
# Bytes shown as they are up to this size; larger ones are kept as a hash.
SHOWN_LIMIT = 4096
TIMEOUT = 60
WINE_DEBUG_LINE = re.compile(rb"^[0-9a-f]{4}:(fixme|err|warn|trace):")


class Case:
    def __init__(self, line_number, name, args, stdin=None, stdin_file=None, stdout_pipe=False, setup=()):
        self.line_number = line_number
        self.name = name
        self.args = args
        self.stdin = stdin  # a fixture piped in
        self.stdin_file = stdin_file  # a fixture given as the standard input file itself
        self.stdout_pipe = stdout_pipe
        self.setup = list(setup)

    def describe(self):
        shown = []
        if self.stdin:
            shown.append("cat %s |" % self.stdin)
        shown.append("ty-convert")
        shown.extend(shlex.quote(a) for a in self.args)
        if self.stdin_file:
            shown.append("<%s" % self.stdin_file)
        if self.stdout_pipe:
            shown.append("| cat")
        return " ".join(shown)


def read_cases(path=CASES):
    """Lines of `NAME [stdin=F] [stdin-file=F] [stdout=pipe] [mkdir=D] [copy=SRC:DST] :: ARGS`."""
    cases, names = [], set()
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        head, sep, tail = line.partition(" ::")
        if not sep or tail[:1] not in ("", " "):
            raise SystemExit("%s:%d: no ' :: ' between the case's name and its arguments" % (path, number))
        words = head.split()
        case = Case(number, words[0], shlex.split(tail))
        for word in words[1:]:
            key, _, value = word.partition("=")
            if key == "stdin":
                case.stdin = value
            elif key == "stdin-file":
                case.stdin_file = value
            elif key == "stdout" and value == "pipe":
                case.stdout_pipe = True
            elif key in ("mkdir", "copy", "remove"):
                case.setup.append((key, value))
            else:
                raise SystemExit("%s:%d: unknown setting %r" % (path, number, word))
        if case.name in names:
            raise SystemExit("%s:%d: a second case named %s" % (path, number, case.name))
        names.add(case.name)
        cases.append(case)
    return cases


def shown(data):
    """Bytes as the record shows them: text when they are printable UTF-8, escaped when they are other
    text (code page 1251, say), else their size and hash."""
    if not data:
        return ""
    if len(data) <= SHOWN_LIMIT:
        try:
            text = data.decode("utf-8")
            if all(c in "\r\n\t" or c.isprintable() for c in text):
                return text
        except UnicodeDecodeError:
            pass
        if b"\0" not in data:
            return {"escaped": data.decode("latin-1").encode("unicode_escape").decode("ascii")}
    return {"size": len(data), "sha256": hashlib.sha256(data).hexdigest()}


def without_wine_noise(data):
    """Standard error without the lines Wine itself writes there (its loader's "wine: ..." and its
    debug channels' "0024:fixme:..."), which come and go with the state of the prefix; and those lines."""
    kept, dropped = [], []
    for line in data.splitlines(keepends=True):
        wine = line.startswith(b"wine: ") or WINE_DEBUG_LINE.match(line)
        (dropped if wine else kept).append(line)
    return b"".join(kept), b"".join(dropped)


def snapshot(folder):
    """Every file and folder under `folder`: relative name -> (bytes, permissions); bytes None for a
    folder."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs:
            full = pathlib.Path(root, name)
            found[full.relative_to(folder).as_posix() + "/"] = (None, stat.S_IMODE(full.stat().st_mode))
        for name in files:
            full = pathlib.Path(root, name)
            found[full.relative_to(folder).as_posix()] = (full.read_bytes(), stat.S_IMODE(full.stat().st_mode))
    return found


class Slot:
    """The folders of one run at a time: the case's folder, its $TMPDIR, its standard output and error."""

    def __init__(self, base, number):
        root = base / ("slot-%d" % number)
        self.case_dir = root / "case"
        self.tmp_dir = root / "tmp"
        self.stdout = root / "stdout"
        self.stderr = root / "stderr"
        root.mkdir()


class Runner:
    def __init__(self, tool, wine, slots):
        self.wine = os.path.abspath(wine) if wine else None
        self.base = pathlib.Path(tempfile.mkdtemp(prefix="ty-matrix-"))
        # A clean folder of its own: no TY.ini beside the tool is read.
        bin_dir = self.base / "bin"
        bin_dir.mkdir()
        self.tool = bin_dir / pathlib.Path(tool).name
        shutil.copy2(tool, self.tool)
        config_dir = self.base / "config"
        home_dir = self.base / "home"
        for folder in (config_dir, home_dir):
            folder.mkdir()
        self.free = queue.Queue()
        for number in range(slots):
            self.free.put(Slot(self.base, number))
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(home_dir),
            "XDG_CONFIG_HOME": str(config_dir),
            "LC_ALL": "C.UTF-8",
        }
        self.session = None
        if wine:
            for key, value in os.environ.items():
                if key.startswith("TY_WINE") or key == "TY_XVFB_PID":
                    self.env[key] = value
            self.env.pop("LC_ALL")  # the wrapper sets the locale Wine runs in
            # ty-convert.exe reads no TY.ini from the user's folders, and Wine given another $HOME
            # takes half a second a start to look its folders over.
            if "HOME" in os.environ:
                self.env["HOME"] = os.environ["HOME"]
            if "TY_WINE_DISPLAY" not in self.env:
                self.start_session(pathlib.Path(tool).parent / "ty_wine_keepalive.exe")

    def start_session(self, keepalive):
        """A Wine session for the whole run, held up by the test programs' keepalive when it is built
        (each start of a program then takes a fraction of a second)."""
        script = pathlib.Path(self.wine).parent / "wine-session.sh"
        command = ["bash", str(script), "start"] + ([str(keepalive)] if keepalive.exists() else [])
        started = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True)
        for word in started.stdout.split():
            if "=" in word:
                key, value = word.split("=", 1)
                self.env[key] = value
        self.session = script

    def close(self):
        if self.session:
            subprocess.run(["bash", str(self.session), "stop"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.base, ignore_errors=True)

    @staticmethod
    def prepare(case, slot):
        for folder in (slot.case_dir, slot.tmp_dir):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir()
        for fixture in FIXTURES.iterdir():
            shutil.copyfile(fixture, slot.case_dir / fixture.name)
            os.chmod(slot.case_dir / fixture.name, 0o644)
        for folder in FOLDERS:
            (slot.case_dir / folder).mkdir()
        for key, value in case.setup:
            if key == "mkdir":
                (slot.case_dir / value).mkdir(parents=True)
            elif key == "copy":
                source, target = value.split(":", 1)
                shutil.copyfile(slot.case_dir / source, slot.case_dir / target)
            elif key == "remove":
                path = slot.case_dir / value
                shutil.rmtree(path) if path.is_dir() else path.unlink()

    def normalise(self, data, slot):
        """The run's folders as <dir> and <tmp>, in the forms the tool may write them."""
        places = [(slot.case_dir, b"<dir>"), (slot.tmp_dir, b"<tmp>"), (self.base, b"<base>")]
        for path, name in places:
            posix = str(path).encode()
            windows = ("Z:" + str(path).replace("/", "\\")).encode()
            for form in (windows, windows.lower(), windows.upper(), posix):
                data = data.replace(form, name)
        return data

    def run(self, case):
        slot = self.free.get()
        try:
            return self.run_in(case, slot)
        finally:
            self.free.put(slot)

    def run_in(self, case, slot):
        self.prepare(case, slot)
        before = snapshot(slot.case_dir)
        command = [str(self.tool)] + case.args
        if self.wine:
            command = ["bash", str(self.wine)] + command
        # Wine's own files go into $TMPDIR, and a new one costs it half a second a start; ty-convert.exe
        # keeps a piped picture in Windows' temporary folder, which is the prefix's.
        env = self.env if self.wine else dict(self.env, TMPDIR=str(slot.tmp_dir))
        stdin = subprocess.DEVNULL
        data = None
        if case.stdin_file:
            stdin = open(slot.case_dir / case.stdin_file, "rb")
        elif case.stdin:
            stdin = subprocess.PIPE
            data = (slot.case_dir / case.stdin).read_bytes()
        with open(slot.stdout, "wb") as out, open(slot.stderr, "wb") as err:
            try:
                process = subprocess.Popen(command, cwd=slot.case_dir, env=env, stdin=stdin,
                                           stdout=subprocess.PIPE if case.stdout_pipe else out, stderr=err)
                piped, _ = process.communicate(input=data, timeout=TIMEOUT)
                status = process.returncode
            except subprocess.TimeoutExpired:
                process.kill()
                process.communicate()
                piped, status = b"", "timed out"
            finally:
                if case.stdin_file:
                    stdin.close()
        stdout = piped if case.stdout_pipe else slot.stdout.read_bytes()
        stderr = slot.stderr.read_bytes()
        wine_said = b""
        if self.wine:
            stderr, wine_said = without_wine_noise(stderr)
        after = snapshot(slot.case_dir)
        files = {}
        for name in sorted(set(before) | set(after)):
            if name not in after:
                files[name] = "deleted"
            elif name not in before or before[name] != after[name]:
                content, mode = after[name]
                files[name] = "folder" if content is None else shown(self.normalise(content, slot))
                if mode != (0o755 if content is None else 0o644):
                    files[name] = {"mode": "%04o" % mode, "content": files[name]}
        record = {
            "args": case.args,
            "status": status,
            "stdout": shown(self.normalise(stdout, slot)),
            "stderr": shown(self.normalise(stderr, slot)),
            "files": files,
        }
        if case.stdin or case.stdin_file:
            record["stdin"] = ("pipe:" if case.stdin else "file:") + (case.stdin or case.stdin_file)
        if case.stdout_pipe:
            record["stdout_to"] = "pipe"
        if not self.wine:
            # What a picture piped in left behind in $TMPDIR (Wine's temporary folder is its prefix's).
            record["tmp_left"] = sorted(p.name for p in slot.tmp_dir.iterdir())
        return record, wine_said.decode("utf-8", "replace")


def short(value, limit=300):
    text = json.dumps(value, ensure_ascii=False)
    return text if len(text) <= limit else text[:limit] + "... (%d characters)" % len(text)


def differences(expected, got):
    """The fields in which two records of one case differ, as lines to print."""
    lines = []
    for field in sorted(set(expected) | set(got)):
        if field == "files":
            want, have = expected.get(field, {}), got.get(field, {})
            for name in sorted(set(want) | set(have)):
                if want.get(name, "absent") != have.get(name, "absent"):
                    lines.append("  file %s: expected %s\n  %s    got %s" % (
                        name, short(want.get(name, "absent")), " " * len(name), short(have.get(name, "absent"))))
        elif expected.get(field) != got.get(field):
            lines.append("  %s: expected %s\n  %s    got %s" % (
                field, short(expected.get(field)), " " * len(field), short(got.get(field))))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["record", "check"])
    parser.add_argument("--tool", required=True, help="the ty-convert (or ty-convert.exe) to run")
    parser.add_argument("--wine", help="the wrapper that runs a Windows program (scripts/wine-run.sh)")
    parser.add_argument("--expected", help="the record to write or compare with")
    parser.add_argument("--only", nargs="*", help="run only the cases of these names")
    parser.add_argument("--jobs", type=int, default=4, help="cases run at the same time (default 4)")
    options = parser.parse_args()
    expected_path = pathlib.Path(options.expected) if options.expected else \
        HERE / ("expected-wine.json" if options.wine else "expected-native.json")

    if options.mode == "check" and not expected_path.exists():
        raise SystemExit("%s: no record to check against: make it with `record`" % expected_path)
    if options.mode == "record" and options.only:
        raise SystemExit("a record is made of every case: leave out --only")
    cases = read_cases()
    if options.only:
        unknown = set(options.only) - {c.name for c in cases}
        if unknown:
            raise SystemExit("no case named %s" % ", ".join(sorted(unknown)))
        cases = [c for c in cases if c.name in options.only]
    started = time.monotonic()
    os.umask(0o022)  # the permissions of the files the tool makes are part of the record
    runner = Runner(options.tool, options.wine, options.jobs)
    try:
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            done = list(pool.map(runner.run, cases))
        results = {case.name: record for case, (record, _) in zip(cases, done)}
        wine_said = {case.name: said for case, (_, said) in zip(cases, done) if said}
        if options.mode == "check":
            expected = json.loads(expected_path.read_text(encoding="utf-8"))
            # Wine failing to start a program now and then under load is no fault of the tool: a case
            # that differs while Wine spoke is run once more.
            for case in cases:
                if case.name in wine_said and results[case.name] != expected.get(case.name):
                    print("%s: run again, Wine said: %s" % (case.name, wine_said[case.name].strip()))
                    results[case.name], wine_said[case.name] = runner.run(case)
    finally:
        runner.close()
    elapsed = time.monotonic() - started

    if options.mode == "record":
        for name, said in wine_said.items():
            print("%s: Wine said (not recorded): %s" % (name, said.strip()))
        with open(expected_path, "w", encoding="utf-8", newline="\n") as f:
            json.dump(results, f, ensure_ascii=False, indent=1, sort_keys=True)
            f.write("\n")
        print("recorded %d cases in %s (%.1f s)" % (len(results), expected_path.name, elapsed))
        return 0

    failed = 0
    for case in cases:
        want = expected.get(case.name)
        if want is None:
            print("%s (cases.txt:%d): not in %s: record it" % (case.name, case.line_number, expected_path.name))
            failed += 1
            continue
        lines = differences(want, results[case.name])
        if lines:
            failed += 1
            print("%s (cases.txt:%d): %s" % (case.name, case.line_number, case.describe()))
            print("\n".join(lines))
            if case.name in wine_said:
                print("  Wine said: %s" % short(wine_said[case.name]))
    gone = sorted(set(expected) - {case.name for case in read_cases()})
    for name in gone:
        print("%s: recorded but no longer in cases.txt: record again" % name)
    print("%d of %d cases as recorded in %s (%.1f s)" % (len(cases) - failed, len(cases), expected_path.name, elapsed))
    return 1 if failed or gone else 0


if __name__ == "__main__":
    sys.exit(main())
