#!/usr/bin/env python3
"""The Notebook sample run twice with a system log of its own: the resource file it keeps beside
its structure grows by one note a run, and its events arrive in the test's syslog socket, each a
traditional syslog message from qzdeskrun under the program's source name.

usage: notebook_syslog.py QZBUILD QZDESKRUN SAMPLE_SOURCE
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail  # noqa: E402


def main(qzbuild, qzdeskrun, source):
    work = tempfile.mkdtemp(prefix="qz-notebook-")
    try:
        run_twice(qzbuild, qzdeskrun, source, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_twice(qzbuild, qzdeskrun, source, work):
    structure = os.path.join(work, "Notebook.QZB")
    built = subprocess.run([qzbuild, source, structure], capture_output=True, text=True)
    if built.returncode != 0:
        fail("qzbuild failed", built.stdout + built.stderr)
    log_path = os.path.join(work, "log")
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind(log_path)
    log.settimeout(10)
    env = dict(os.environ, QZ_SYSLOG_SOCKET=log_path, QZ_DISPLAY="headless")
    outputs = []
    for _ in range(2):
        run = subprocess.run([qzdeskrun, "--display=headless", structure], capture_output=True, text=True,
                             env=env, cwd=work, timeout=240)
        if run.returncode != 0:
            fail("qzdeskrun failed", run.stdout + run.stderr)
        outputs.append(run.stdout)
    expected = [
        "My notebook (Title): 1 notes, the last: Note 1\nString lists: 1, the first 128\nError -38\nClosed: 1\n",
        "My notebook (Title): 2 notes, the last: Note 2\nString lists: 1, the first 128\nError -38\nClosed: 1\n",
    ]
    for got, want in zip(outputs, expected):
        if got != want:
            fail("unexpected output", "expected:\n" + want + "got:\n" + got)
    messages = []
    log.settimeout(2)
    try:
        while True:
            messages.append(log.recv(4096).decode("utf-8", "replace"))
    except socket.timeout:
        pass
    form = re.compile(r"^<(\d+)>[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d qzdeskrun\[\d+\]: (.+?): \[(\w+) 0x([0-9A-F]{8})\] (.*)$")
    events = []
    for message in messages:
        m = form.match(message)
        if not m:
            fail("not a syslog message: " + repr(message))
        events.append((int(m.group(1)), m.group(2), m.group(3), m.group(5)))
    wanted = [
        (14, "information", "Notebook created"),
        (14, "information", "Notebook holds 1 notes"),
        (12, "warning", "A file that is not open was refused"),
        (14, "information", "Notebook holds 2 notes"),
        (12, "warning", "A file that is not open was refused"),
    ]
    got = [(priority, kind, text) for priority, _, kind, text in events]
    if got != wanted:
        fail("unexpected events", "\n".join(messages))
    sources = {name for _, name, _, _ in events}
    if len(sources) != 1 or not next(iter(sources)):
        fail("the events do not share one source name", "\n".join(messages))
    print("notebook run done: %d events from \"%s\"" % (len(events), next(iter(sources))))


if __name__ == "__main__":
    main(*sys.argv[1:4])
