#!/usr/bin/env python3
"""What a compilation from the command line (qzdeskrun --design --compile) reports.

Where no C compiler can be started, or it starts and fails, the compilation fails: it reports an
error that names the C compiler (and what it said), prints its outcome with "(no code)" and exits
1, and the structure then runs its methods interpreted. With the C compiler back, the same structure compiles.

A method the compiler leaves interpreted is named with why on the standard error: a local or a
parameter given values of two kinds, or a method called given a parameter of another kind than it
takes, as a warning of the typing with its method and line, the others as notes; the summary
counts the warnings. So is a constant that a call in any method gives a compiled method's
parameter of a kind it refuses, with the caller's line (each such call, whatever the others give),
an element of an array given a value of another kind, naming the array, and a value of a kind
known there given to a command that takes another.

    compile_reports.py QZBUILD QZDESKRUN WORK_FOLDER
"""
import os
import re
import sys

from compile_several import write_source
from run_language_test import run as run_program, tool_arguments


TYPING = {
    "Kinds": "$x:=1\n$x:=\"a\"\nALERT($x)\n",
    "Declared": "Declare real($x)\nDeclare text($x)\n$x:=1\n",
    "Twice": "$0:=$1*2\n",
    "Unknown": "$r:=Shout(3)\nALERT($r)\n",
    "Shout": "Declare text($1)\n$0:=$1+\"!\"\n",
    "Uses": "If ($1)\nALERT(\"yes\")\nEnd if\n$0:=$1*2\n",
    # A value of no kind known here may be a text: no fault of the typing.
    "Loose": "$v:=Declared\nALERT(Shout($v))\n",
    "Pointers": "$q:=1\n$p:=->$q\n$pp:=->$p\nALERT(String($pp->->))\n",
    "Exclaim": "$0:=$1+\"!\"\n",
    # A value of a kind known here given to a command that takes another: the command refuses it.
    "Measured": "Declare real($1)\n$0:=Length($1)\n",
    "Shouted": "$x:=2\nALERT(Uppercase($x))\n",
    "Mixed": "$0:=$1*2+Length($1)\n",
    "Elements": "Real array($a;2)\n$a{1}:=\"x\"\n",
}
# A database method runs interpreted: what it gives a compiled method is refused at its call.
# Each call giving a text is refused, whatever the other calls give.
STARTUP = "ALERT(String(Twice(21)))\nALERT(Exclaim(1))\nALERT(Twice(\"a\"))\n"


def check_typing(qzbuild, qzdeskrun, work):
    """The methods left interpreted, told with why; the problems found."""
    source = os.path.join(work, "typing", "source")
    structure = os.path.join(work, "typing", "app", "Test.QZB")
    write_source(source, "double")
    for name, text in TYPING.items():
        with open(os.path.join(source, "methods", name + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(source, "database-methods", "onStartup.txt"), "w", encoding="utf-8") as f:
        f.write(STARTUP)
    os.makedirs(os.path.dirname(structure))
    code, _, stderr = run_program([qzbuild, source, structure], work)
    if code != 0:
        return [f"qzbuild failed: {stderr}"]
    code, stdout, stderr = run_program([qzdeskrun, "--design", "--compile", structure], work, timeout=600)
    problems = []
    if code != 0 or not re.search(r"0 errors, 10 warnings, 6 of 14 methods compiled$", stdout.strip()):
        problems.append(f"the typing compilation exited {code} and printed {stdout!r}")
    for line in ["qzdeskrun: Kinds, line 2: warning: Typing: $x holds a number and is given a text: "
                 "the method runs interpreted.",
                 "qzdeskrun: Declared, line 2: warning: Typing: $x declared as two kinds: the method runs interpreted.",
                 "qzdeskrun: Unknown, line 1: warning: Typing: parameter 1 of Shout takes a text and is given a number: "
                 "the method runs interpreted.",
                 "qzdeskrun: Uses, line 4: warning: Typing: parameter $1 used as a boolean and as another kind: "
                 "the method runs interpreted.",
                 "qzdeskrun: onStartup, line 2: warning: Typing: parameter 1 of Exclaim takes a text and is given a "
                 "number: the compiled method refuses it.",
                 "qzdeskrun: onStartup, line 3: warning: Typing: parameter 1 of Twice takes a number and is given a "
                 "text: the compiled method refuses it.",
                 "qzdeskrun: Measured, line 2: warning: Typing: parameter 1 of Length takes a text and is given a "
                 "number ($1): the command refuses it.",
                 "qzdeskrun: Shouted, line 2: warning: Typing: parameter 1 of Uppercase takes a text and is given a "
                 "number ($x): the command refuses it.",
                 "qzdeskrun: Mixed, line 1: warning: Typing: parameter 1 of Length takes a text and is given a "
                 "number ($1): the command refuses it.",
                 "qzdeskrun: Elements, line 2: warning: Typing: an element of $a given a value of another kind (a "
                 "text, the array's elements are numbers): the method runs interpreted.",
                 "qzdeskrun: Loose, line 2: note: runs interpreted: a parameter of Shout given a value of no known kind",
                 "qzdeskrun: Pointers: note: runs interpreted: a pointer to p, a pointer or a longint"]:
        if line not in stderr.splitlines():
            problems.append(f"the compilation did not tell {line!r}: {stderr!r}")
    return problems


def main(argv):
    qzbuild, qzdeskrun, work = tool_arguments(argv, __doc__)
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
    # A C compiler that starts and fails (broken, or gcc unable to find its own programs without a
    # search path) fails the compilation as well, telling what it said.
    broken = os.path.join(work, "broken-gcc")
    os.makedirs(broken)
    with open(os.path.join(broken, "gcc"), "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\necho broken\nexit 1\n")
    os.chmod(os.path.join(broken, "gcc"), 0o755)
    for what, environment, said in [("a broken C compiler", {"PATH": broken}, "the C compiler failed: broken"),
                                    ("no search path", {"PATH": None}, "the C compiler failed: ")]:
        code, stdout, stderr = run_program([qzdeskrun, "--design", "--compile", structure], work,
                                           dict(environment, QZ_NATIVE_CODE_CACHE=""), timeout=600)
        printed = re.sub(r"Compiled in [0-9.]+ s", "Compiled in X s", stdout).strip()
        if code != 1 or printed != "Compiled in X s: 1 errors, 0 warnings, 0 of 2 methods compiled (no code)":
            problems.append(f"with {what} the compilation exited {code} and printed {stdout!r}")
        if not re.search(r"error: " + re.escape(said), stderr):
            problems.append(f"with {what} the error does not tell what the C compiler said: {stderr!r}")
    # No code was left: the structure runs interpreted, and says nothing of damaged code.
    code, stdout, stderr = run_program([qzdeskrun, "--compiled", structure], work)
    if code != 0 or stdout.split() != ["42"]:
        problems.append(f"the structure then ran: exit {code}, printed {stdout!r} {stderr}")
    code, stdout, stderr = run_program([qzdeskrun, "--design", "--compile", structure], work, {"QZ_NATIVE_CODE_CACHE": ""},
                                       timeout=600)
    if code != 0 or not re.search(r"0 errors, 0 warnings, 1 of 2 methods compiled$", stdout.strip()):
        problems.append(f"with the C compiler the compilation exited {code} and printed {stdout!r} {stderr}")
    problems += check_typing(qzbuild, qzdeskrun, work)
    print("\n".join(problems) if problems else "passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
