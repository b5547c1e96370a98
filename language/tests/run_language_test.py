#!/usr/bin/env python3
"""Runs one language test file: builds each of its cases with qzbuild, runs it with qzdeskrun
and compares what it prints with what the file expects.

    run_language_test.py [--compiled] [--builds FOLDER] QZBUILD QZDESKRUN TEST_FILE WORK_FOLDER

With --compiled every case is built first, then all are compiled in one start of the program
(qzdeskrun --design --compile with each structure), and then each case's steps run on the compiled
code (--compiled): the output must be the same.

A case's first start of qzdeskrun builds its structure too (--build: the program builds it as
qzbuild does, then runs or compiles it), so that a case pays one start of the program fewer. A
case that expects its build to fail, or that puts files beside the structure (the build reads
what is there), is built by qzbuild first.

With --builds, a case built by qzbuild keeps a copy of what it made in FOLDER, under a digest of
its sources and of qzbuild, and a later run of the same case by the same qzbuild takes that copy
instead of building again: the interpreted and the compiled run of a file share one build a case.
A build that failed and left nothing keeps what qzbuild printed there, and a later run of that case
compares those messages instead of running qzbuild again.

The file format is described in docs/development/tests.md ("Language tests").
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

DEFAULT_STRUCTURE = """<?xml version="1.0" encoding="UTF-8"?>
<base name="Test" uuid="5A1E0C0DE00000000000000000007E57">
  <table name="Item">
    <field name="id" type="4"/>
    <field name="name" type="10" limiting_length="80"/>
  </table>
</base>
"""

HEADER = re.compile(r"^== (.*?)\s*$")
# A run's limit; with more tests at once than two a core, scripts/test raises the suite's limits by
# QZ_TEST_TIMEOUT_FACTOR, and this one with them.
RUN_TIMEOUT = 120 * max(1, int(os.environ.get("QZ_TEST_TIMEOUT_FACTOR", "1") or 1))


class TestFileError(Exception):
    pass


class Case:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.structure = None
        self.methods = {}           # name -> text
        self.database_methods = {}  # name -> text
        self.forms = {}             # name -> JSON text of a project form
        self.triggers = {}          # table name -> text of its trigger
        self.files = {}             # path beside the structure file -> text
        self.settings = None        # the source folder's settings.xml
        self.users = None           # the source folder's users.xml
        self.steps = []             # ("run" | "run fails" | "build fails", expected lines, line, environment)
        self.interpreted_only = None  # why the case is not compiled in a compiled run
        self.compiled_only = None  # why the case runs in a compiled run only
        self.compiles = None  # "N of M" methods the compiled run must report compiled

    def inherit(self, shared):
        if self.structure is None:
            self.structure = shared.structure
        if self.settings is None:
            self.settings = shared.settings
        if self.users is None:
            self.users = shared.users
        for name, text in shared.methods.items():
            self.methods.setdefault(name, text)
        for name, text in shared.database_methods.items():
            self.database_methods.setdefault(name, text)
        for name, text in shared.forms.items():
            self.forms.setdefault(name, text)
        for table, text in shared.triggers.items():
            self.triggers.setdefault(table, text)
        for name, text in shared.files.items():
            self.files.setdefault(name, text)


def parse(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    shared = Case("", 0)
    cases = []
    current = shared
    section = None  # (kind, argument, first line number, body lines)

    def close(section):
        if section is None:
            return
        kind, argument, line, body = section
        # Blank lines between sections belong to no one.
        while body and body[-1].strip() == "":
            body.pop()
        text = "\n".join(body) + ("\n" if body else "")
        if kind == "structure":
            current.structure = text
        elif kind == "settings":
            current.settings = text
        elif kind == "users":
            current.users = text
        elif kind == "method":
            current.methods[argument] = text
        elif kind == "database method":
            current.database_methods[argument] = text
        elif kind == "form":
            current.forms[argument] = text
        elif kind == "trigger":
            current.triggers[argument] = text
        elif kind == "file":
            current.files[argument] = text
        elif kind == "startup":
            current.database_methods["onStartup"] = text
        else:
            if current is shared:
                raise TestFileError(f"{path}:{line}: \"== {kind}\" belongs to a case")
            # "== run NAME=VALUE ...": the run's environment has these variables too.
            environment = {}
            for word in argument.split():
                if "=" not in word:
                    raise TestFileError(f"{path}:{line}: \"{word}\" is no NAME=VALUE")
                name, value = word.split("=", 1)
                environment[name] = value
            current.steps.append((kind, body, line, environment))

    for number, text in enumerate(lines, 1):
        m = HEADER.match(text)
        if not m:
            if section is None:
                continue  # the file's description
            section[3].append(text)
            continue
        close(section)
        section = None
        words = m.group(1)
        if words.startswith("case"):
            current = Case(words[4:].strip() or f"line {number}", number)
            cases.append(current)
            continue
        if words.startswith("interpreted only"):
            # The case's output is that of interpreted methods by its nature (a command that a
            # compiled database refuses): run compiled, it is not compiled.
            current.interpreted_only = words[len("interpreted only"):].strip() or "yes"
            continue
        if words.startswith("compiled only"):
            # The case shows what compiled code does where it differs from the interpreter by rule
            # (a compiled method refuses a parameter it cannot convert): an interpreted run skips it.
            current.compiled_only = words[len("compiled only"):].strip() or "yes"
            continue
        if words.startswith("compiles"):
            # A method the compiler refuses runs interpreted and prints the same: only the count
            # tells that the case ran the code it was written to test.
            count = re.fullmatch(r"compiles (\d+) of (\d+)", words)
            if not count:
                raise TestFileError(f"{path}:{number}: \"== compiles\" wants \"N of M\"")
            current.compiles = f"{count.group(1)} of {count.group(2)}"
            continue
        for kind in ("structure", "settings", "users", "startup", "run fails", "run", "build fails", "database method", "method",
                     "form", "file", "trigger"):
            if words == kind or words.startswith(kind + " "):
                argument = words[len(kind):].strip()
                if kind in ("method", "database method", "form", "file", "trigger") and not argument:
                    raise TestFileError(f"{path}:{number}: \"== {kind}\" needs a name")
                section = (kind, argument, number, [])
                break
        else:
            raise TestFileError(f"{path}:{number}: unknown section \"== {words}\"")
    close(section)
    if not cases:
        if not shared.steps and not shared.database_methods:
            raise TestFileError(f"{path}: no case")
        shared.name = os.path.splitext(os.path.basename(path))[0]
        cases = [shared]
    for case in cases:
        if case is not shared:
            case.inherit(shared)
        if not case.steps:
            raise TestFileError(f"{path}:{case.line}: the case \"{case.name}\" expects nothing (no \"== run\")")
    return cases


def write_sources(case, folder):
    os.makedirs(os.path.join(folder, "methods"))
    os.makedirs(os.path.join(folder, "database-methods"))
    with open(os.path.join(folder, "structure.xml"), "w", encoding="utf-8") as f:
        f.write(case.structure if case.structure is not None else DEFAULT_STRUCTURE)
    if case.settings is not None:
        with open(os.path.join(folder, "settings.xml"), "w", encoding="utf-8") as f:
            f.write(case.settings)
    if case.users is not None:
        with open(os.path.join(folder, "users.xml"), "w", encoding="utf-8") as f:
            f.write(case.users)
    for name, text in case.methods.items():
        with open(os.path.join(folder, "methods", name + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)
    for name, text in case.database_methods.items():
        with open(os.path.join(folder, "database-methods", name + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)
    if case.forms:
        os.makedirs(os.path.join(folder, "forms"))
    for name, text in case.forms.items():
        with open(os.path.join(folder, "forms", name + ".json"), "w", encoding="utf-8") as f:
            f.write(text)
    for table, text in case.triggers.items():
        os.makedirs(os.path.join(folder, "tables", table))
        with open(os.path.join(folder, "tables", table, "trigger.txt"), "w", encoding="utf-8") as f:
            f.write(text)


def matches(expected, actual):
    """Line by line, trailing blanks ignored; a line "..." stands for any number of lines."""
    expected = [e.rstrip() for e in expected]
    actual = [a.rstrip() for a in actual]

    def match(i, j):
        if i == len(expected):
            return j == len(actual)
        if expected[i] == "...":
            return any(match(i + 1, k) for k in range(j, len(actual) + 1))
        return j < len(actual) and expected[i] == actual[j] and match(i + 1, j + 1)

    return match(0, 0)


def run(command, cwd, environment=None, timeout=RUN_TIMEOUT):
    # The user's own data folder stays out of the runs: each case has one of its own.
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(cwd, "user-data"))
    env.update(environment or {})
    # None leaves a variable out altogether.
    env = {k: v for k, v in env.items() if v is not None}
    try:
        p = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", f"(no end after {timeout} s)"
    return (p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace"))


def tool_arguments(argv, usage):
    """The absolute (qzbuild, qzdeskrun, work) of a test's command line, its work folder emptied;
    when the line does not give those three, the usage printed and the test ended with status 2."""
    if len(argv) != 4:
        print(usage)
        sys.exit(2)
    qzbuild, qzdeskrun, work = (os.path.abspath(a) for a in argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    return qzbuild, qzdeskrun, work


def report(case, line, what, expected, stdout, stderr, code):
    print(f"FAILED case \"{case.name}\" (line {line}): {what}")
    print("--- expected")
    print("\n".join(expected))
    print(f"--- standard output (exit {code})")
    print(stdout, end="" if stdout.endswith("\n") or not stdout else "\n")
    if stderr.strip():
        print("--- standard error")
        print(stderr, end="" if stderr.endswith("\n") else "\n")


def leftovers_of(app, structure):
    """What is beside the structure before it is compiled: the rest the compiling run leaves goes,
    but the structure and its passwords file, which a build there makes."""
    passwords = os.path.splitext(os.path.basename(structure))[0] + ".qzpasswords"
    return set(os.listdir(app)) | {os.path.basename(structure), passwords}


def check_compilation(structure, app, before, code, stdout, stderr, compiles=None):
    """The outcome of one structure's compilation (its part of the compiling run's output); a case
    the compiler refuses runs interpreted. What the compiling run left beside the structure (a
    data file) goes, so that the steps start as they would."""
    if not os.path.exists(structure):
        return f"the structure was not built (exit {code}): {stdout}{stderr}"
    if "Compiled in" not in stdout:
        return f"the compilation did not end (exit {code}): {stdout}{stderr}"
    if compiles and f" {compiles} methods compiled" not in stdout:
        return f"{compiles} methods were to be compiled: {stdout.strip()}"
    for name in set(os.listdir(app)) - before:
        path = os.path.join(app, name)
        if os.path.isdir(path):
            shutil.rmtree(path, ignore_errors=True)
        else:
            os.remove(path)
    return None


def compile_all(qzdeskrun, runs, work):
    """Compiles the built cases of RUNS in one start of the program (qzdeskrun --design --compile
    with each structure, built in the same start where the case builds in its first one): the
    program's start is paid once a file instead of once a case. Each case's problem, or None."""
    command = [qzdeskrun, "--design", "--compile"]
    before = []
    for r in runs:
        command += [*r.build, r.structure]
        before.append(leftovers_of(r.app, r.structure))
    # Several structures: each outcome follows a line naming its structure.
    code, stdout, stderr = run(command, work, timeout=RUN_TIMEOUT * (1 + len(runs) // 8))
    parts = {runs[0].structure: stdout} if len(runs) == 1 else {}
    current = None
    for line in stdout.splitlines(keepends=True):
        if line.startswith("Compiling ") and line[len("Compiling "):].rstrip("\n") in (r.structure for r in runs):
            current = line[len("Compiling "):].rstrip("\n")
            parts[current] = ""
        elif current is not None:
            parts[current] += line
    return [check_compilation(r.structure, r.app, b, code, parts.get(r.structure, ""), stderr, r.case.compiles)
            for r, b in zip(runs, before)]


def build_digest(qzbuild, source):
    """What a build depends on: every source file, and which qzbuild (a rebuilt one differs)."""
    digest = hashlib.sha256()
    status = os.stat(qzbuild)
    digest.update(f"{os.path.realpath(qzbuild)} {status.st_size} {status.st_mtime_ns}\0".encode())
    for folder, dirs, files in sorted(os.walk(source)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            digest.update(os.path.relpath(path, source).encode() + b"\0")
            with open(path, "rb") as f:
                digest.update(f.read() + b"\0")
    return digest.hexdigest()


def store_build(builds, digest, app):
    """Keeps a copy of a fresh build; a copy is whole once it has its name."""
    kept = os.path.join(builds, digest)
    if os.path.isdir(kept):
        return
    partial = f"{kept}.partial-{os.getpid()}"
    shutil.copytree(app, partial)
    try:
        os.rename(partial, kept)
    except OSError:  # the other run of the file kept it first
        shutil.rmtree(partial, ignore_errors=True)


def store_failed_build(builds, digest, code, stdout, stderr):
    """Keeps what a build that failed and left nothing printed, for the other run of the file."""
    kept = os.path.join(builds, digest + ".failed")
    partial = f"{kept}.partial-{os.getpid()}"
    with open(partial, "w", encoding="utf-8") as f:
        json.dump({"code": code, "stdout": stdout, "stderr": stderr}, f)
    os.replace(partial, kept)


def failed_build(builds, digest):
    """What a build of the same sources by the same qzbuild printed when it failed, or None."""
    try:
        with open(os.path.join(builds, digest + ".failed"), encoding="utf-8") as f:
            kept = json.load(f)
    except (OSError, ValueError):
        return None
    return kept["code"], kept["stdout"], kept["stderr"]


class CaseRun:
    """One case in its work folder: built (prepare), compiled with the others of its file when
    the run is compiled (compile_all), then its steps run (run_steps)."""

    def __init__(self, case, work):
        self.case = case
        self.work = work
        self.source = os.path.join(work, "source")
        self.app = os.path.join(work, "app")
        self.structure = os.path.join(self.app, "Test.QZB")
        self.build = []  # the options of the case's next start of qzdeskrun, which then builds the structure
        self.mode = []

    def prepare(self, qzbuild, builds=None, digests=None):
        """Writes and builds the case; True or False when that was all the case asks (its build
        was to fail), None when its steps are to run."""
        case = self.case
        write_sources(case, self.source)
        app, structure, source = self.app, self.structure, self.source
        steps = case.steps
        self.build = ["--build", source] if steps[0][0] != "build fails" and not case.files else []
        digest = None
        if builds and not self.build:
            digest = build_digest(qzbuild, source)
            digests.add(digest)
        # A build that was to fail and did, leaving nothing, is not run again either: its messages
        # are compared as the other run printed them.
        failed = digest and steps[0][0] == "build fails" and failed_build(builds, digest)
        if self.build:
            os.makedirs(app)
            code, stdout, stderr = 0, "", ""
        elif digest and os.path.isdir(os.path.join(builds, digest)):
            shutil.copytree(os.path.join(builds, digest), app)
            code, stdout, stderr = 0, "", ""
        elif failed:
            os.makedirs(app)
            code, stdout, stderr = failed
        else:
            os.makedirs(app)
            code, stdout, stderr = run([qzbuild, source, structure], self.work)
            stderr = stderr.replace(source + os.sep, "")
            if digest and code == 0:
                store_build(builds, digest, app)
            elif digest and code is not None and not os.listdir(app):
                store_failed_build(builds, digest, code, stdout, stderr)
        if steps[0][0] == "build fails":
            kind, expected, line, _ = steps[0]
            printed = [s[len("qzbuild: "):] if s.startswith("qzbuild: ") else s for s in stderr.splitlines()]
            same = matches(expected, printed)
            left = sorted(os.listdir(app))
            if code in (0, None) or not same or left:
                why = "qzbuild succeeded" if code == 0 else "its messages differ" if not same else f"it left {left}"
                report(case, line, why, expected, stdout, stderr, code)
                return False
            return True
        if code != 0:
            report(case, case.line, "qzbuild failed", [], stdout, stderr, code)
            return False
        for name, text in case.files.items():
            path = os.path.join(app, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return None

    def compiled(self, problem):
        """After the case's compilation: its steps run on the compiled code (True), or it failed."""
        if problem:
            report(self.case, self.case.line, problem, [], "", "", None)
            return False
        self.mode = ["--compiled"]
        self.build = []
        return True

    def run_steps(self, qzdeskrun):
        case, structure, build = self.case, self.structure, self.build
        for kind, expected, line, environment in case.steps:
            if kind == "build fails":
                report(case, line, "\"== build fails\" must be the case's only step", [], "", "", 0)
                return False
            code, stdout, stderr = run([qzdeskrun] + build + self.mode + [structure], self.work, environment)
            # A run that was to fail must not pass on a build that failed.
            if build and not os.path.exists(structure):
                report(case, line, "the structure was not built", expected, stdout, stderr, code)
                return False
            build = []
            ok_exit = (code == 0) if kind == "run" else (code not in (0, None))
            if not ok_exit or not matches(expected, stdout.splitlines()):
                what = "output differs" if ok_exit else f"exit status {code}"
                report(case, line, what, expected, stdout, stderr, code)
                return False
        return True


def main(argv):
    compiled = len(argv) > 1 and argv[1] == "--compiled"
    if compiled:
        argv = argv[:1] + argv[2:]
    builds = None
    if len(argv) > 2 and argv[1] == "--builds":
        builds = os.path.abspath(argv[2])
        argv = argv[:1] + argv[3:]
    if len(argv) != 5:
        print(__doc__)
        return 2
    qzbuild, qzdeskrun, path, work = (os.path.abspath(a) for a in argv[1:])
    try:
        cases = parse(path)
    except TestFileError as e:
        print(e)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    # The cases of a file share much of their code: compiled, the code made for one serves the
    # others (the stand-in compiler keeps it by the text it was made from). A folder named by
    # QZ_TEST_NATIVE_CODE serves every file and both builds of a run (scripts/test) and is kept.
    shared_cache = os.environ.get("QZ_TEST_NATIVE_CODE")
    native_cache = os.path.abspath(shared_cache) if shared_cache else os.path.join(work, "native-code")
    if compiled:
        os.environ["QZ_NATIVE_CODE_CACHE"] = native_cache
    if builds:
        os.makedirs(builds, exist_ok=True)
    digests = set()
    failed = 0
    cases = [case for case in cases if compiled or not case.compiled_only]
    # Compiled, every case is built first, then all are compiled in one start, then their steps run.
    ready = []
    for n, case in enumerate(cases, 1):
        r = CaseRun(case, os.path.join(work, f"{n:02d}"))
        os.makedirs(r.work)
        outcome = r.prepare(qzbuild, builds, digests)
        if outcome is None and compiled:
            ready.append(r)
            continue
        if outcome is None:
            outcome = r.run_steps(qzdeskrun)
        if outcome:
            shutil.rmtree(r.work, ignore_errors=True)
        else:
            failed += 1
    to_compile = [r for r in ready if not r.case.interpreted_only]
    compiled_well = set()
    if to_compile:
        for r, problem in zip(to_compile, compile_all(qzdeskrun, to_compile, work)):
            if r.compiled(problem):
                compiled_well.add(r)
    for r in ready:
        if (r.case.interpreted_only or r in compiled_well) and r.run_steps(qzdeskrun):
            shutil.rmtree(r.work, ignore_errors=True)
        else:
            failed += 1
    if not shared_cache:
        shutil.rmtree(native_cache, ignore_errors=True)
    if builds:  # the builds of cases that changed since, or of an older qzbuild
        for name in os.listdir(builds):
            path = os.path.join(builds, name)
            if name.split(".", 1)[0] not in digests and ".partial-" not in name:
                # Failure records are files beside the build folders.
                if os.path.isdir(path):
                    shutil.rmtree(path, ignore_errors=True)
                else:
                    os.remove(path)
    print(f"{len(cases) - failed} of {len(cases)} cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
