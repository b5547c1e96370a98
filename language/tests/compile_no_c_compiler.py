#!/usr/bin/env python3
"""Compiling where no C compiler can be started fails: the compilation reports an error that
names the C compiler, prints its outcome with "(no code)" and exits 1, and the structure then
runs its methods interpreted. With the C compiler back, the same structure compiles.

    compile_no_c_compiler.py QZBUILD QZDESKRUN WORK_FOLDER
"""
import os
import re
import shutil
import sys

from compile_several import write_source
from run_language_test import run as run_program


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    qzbuild, qzdeskrun, work = (os.path.abspath(a) for a in argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    source = os.path.join(work, "source")
    structure = os.path.join(work, "app", "Test.QZB")
    write_source(source, "double")
    os.makedirs(os.path.dirname(structure))
    problems = []
    code, _, stderr = run_program([qzbuild, source, structure], work)
    if code != 0:
        print(f"qzbuild failed: {stderr}")
        return 1
    # A search path with no C compiler on it, and no code kept from an earlier compilation.
    empty = os.path.join(work, "no-programs")
    os.makedirs(empty)
    bare = {"PATH": empty, "QZ_NATIVE_CODE_CACHE": ""}
    code, stdout, stderr = run_program([qzdeskrun, "--design", "--compile", structure], work, bare, timeout=600)
    printed = re.sub(r"Compiled in [0-9.]+ s", "Compiled in X s", stdout).strip()
    if code != 1:
        problems.append(f"without a C compiler the compilation exited {code}")
    if printed != "Compiled in X s: 1 errors, 0 warnings, 0 of 2 methods compiled (no code)":
        problems.append(f"without a C compiler the compilation printed {stdout!r}")
    if "error: the C compiler (gcc) cannot be run: No such file or directory" not in stderr:
        problems.append(f"the error does not name the C compiler and why: {stderr!r}")
    # No code was left: the structure runs interpreted, and says nothing of damaged code.
    code, stdout, stderr = run_program([qzdeskrun, "--compiled", structure], work)
    if code != 0 or stdout.split() != ["42"]:
        problems.append(f"the structure then ran: exit {code}, printed {stdout!r} {stderr}")
    code, stdout, stderr = run_program([qzdeskrun, "--design", "--compile", structure], work, {"QZ_NATIVE_CODE_CACHE": ""},
                                       timeout=600)
    if code != 0 or not re.search(r"0 errors, 0 warnings, 1 of 2 methods compiled$", stdout.strip()):
        problems.append(f"with the C compiler the compilation exited {code} and printed {stdout!r} {stderr}")
    print("\n".join(problems) if problems else "passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
