#!/usr/bin/env python3
"""Compiles several structures in one start (qzdeskrun --design --compile A B C), as the compiled
language tests do, and checks what such a start must keep apart: each structure built from the
source named before it or already built, each outcome after its "Compiling" line, one that cannot
be built passed over (the exit status 1, the others still compiled, first or not), and each
compiled structure then running its own methods.

    compile_several.py QZBUILD QZDESKRUN WORK_FOLDER
"""
import os
import re
import shutil
import sys

from run_language_test import run as run_program, tool_arguments

STRUCTURE = """<?xml version="1.0" encoding="UTF-8"?>
<base name="Test" uuid="5A1E0C0DE00000000000000000007E57">
  <table name="Item">
    <field name="id" type="4"/>
  </table>
</base>
"""

# name -> (methods, the start-up method's alert, the compilation's count); "broken" cannot be built.
SOURCES = {
    "double": ({"Twice": "$0:=$1*2\n"}, "42", "1 of 2"),
    "triple": ({"Twice": "$0:=$1*3\n", "Half": "$0:=$1/2\n"}, "63", "2 of 3"),
    "broken": ({"Twice": "$0:=($1*2\n"}, None, None),
}


def write_source(folder, name):
    methods, _, _ = SOURCES[name]
    os.makedirs(os.path.join(folder, "methods"))
    os.makedirs(os.path.join(folder, "database-methods"))
    with open(os.path.join(folder, "structure.xml"), "w", encoding="utf-8") as f:
        f.write(STRUCTURE)
    for method, text in methods.items():
        with open(os.path.join(folder, "methods", method + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(folder, "database-methods", "onStartup.txt"), "w", encoding="utf-8") as f:
        f.write("ALERT(String(Twice(21)))\n")


def run(command, cwd):
    return run_program(command, cwd, timeout=600)


def check(qzbuild, qzdeskrun, work, order, prebuilt):
    """Compiles ORDER (source names) in one start, the PREBUILT ones built by qzbuild before; the
    problems found."""
    problems = []
    command = [qzdeskrun, "--design", "--compile"]
    structures = []
    for n, name in enumerate(order):
        source = os.path.join(work, f"{n}-{name}", "source")
        structure = os.path.join(work, f"{n}-{name}", "app", "Test.QZB")
        write_source(source, name)
        os.makedirs(os.path.dirname(structure))
        if name in prebuilt:
            code, _, stderr = run([qzbuild, source, structure], work)
            if code != 0:
                return [f"qzbuild failed on {name}: {stderr}"]
            command.append(structure)
        else:
            command += ["--build", source, structure]
        structures.append(structure)
    code, stdout, stderr = run(command, work)
    broken = "broken" in order
    if code != (1 if broken else 0):
        problems.append(f"exit status {code}")
    # Each structure's line, then its outcome (none for one that could not be built).
    expected = []
    for name, structure in zip(order, structures):
        expected.append(f"Compiling {structure}")
        if SOURCES[name][2]:
            expected.append(f"Compiled in X s: 0 errors, 0 warnings, {SOURCES[name][2]} methods compiled")
    printed = [re.sub(r"Compiled in [0-9.]+ s", "Compiled in X s", line) for line in stdout.splitlines()]
    if printed != expected:
        problems.append("the compilation printed\n" + stdout + "instead of\n" + "\n".join(expected))
    for name, structure in zip(order, structures):
        if SOURCES[name][1] is None:
            if os.path.exists(structure):
                problems.append(f"{name}: a structure was left although its build failed")
            continue
        code, out, err = run([qzdeskrun, "--compiled", structure], work)
        if code != 0 or out.split() != [SOURCES[name][1]]:
            problems.append(f"{name} run compiled: exit {code}, printed {out!r} {err}")
    if problems:
        problems.insert(0, f"compiling {' '.join(order)} ({', '.join(prebuilt) or 'none'} built before):")
        problems.append("--- standard error\n" + stderr)
    return problems


def main(argv):
    qzbuild, qzdeskrun, work = tool_arguments(argv, __doc__)
    # (the order compiled, those built by qzbuild before)
    cases = [
        (["double", "broken", "triple"], ["triple"]),
        (["broken", "triple", "double"], []),
        (["triple", "double"], ["triple", "double"]),
    ]
    failed = 0
    for n, (order, prebuilt) in enumerate(cases):
        folder = os.path.join(work, str(n))
        os.makedirs(folder)
        problems = check(qzbuild, qzdeskrun, folder, order, prebuilt)
        if problems:
            failed += 1
            print("\n".join(problems))
        else:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"{len(cases) - failed} of {len(cases)} orders passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
