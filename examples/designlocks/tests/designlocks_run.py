#!/usr/bin/env python3
"""Two developers of one application served by qzserver on loopback, each through qzdeskrun.

A holds the comment of the method Compute (its remote script's `lock method_comment ID`); B's
application, run as a client, tries to change that comment at start-up and is refused with
-9764 then -9771. Once A unlocks, B's change goes through and reads back, and the served
structure holds the comment as a 'HECO' blob. A holds it again and is killed: the server frees
its lock with its connection, and B changes the comment once more.

usage: designlocks_run.py QZBUILD QZDESKRUN QZSERVER SAMPLE_SOURCE
"""
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail, start_server, stop_left_running  # noqa: E402

PASSWORD = "design-admin"


def tag(text):
    return int.from_bytes(text.encode("ascii"), "big")


def comment_blobs(structure):
    """The 'CCHE' resources of a structure file: id -> data."""
    with sqlite3.connect(structure) as db:
        return {row[0]: bytes(row[1]) for row in
                db.execute("SELECT id, data FROM resources WHERE type = ?", (tag("CCHE"),))}


def check_blob(data, what):
    """The blob is 'HECO' in the writer's order, version 128, N bytes of UTF-16 RTF, 16 zeros."""
    order = sys.byteorder
    head = [int.from_bytes(data[i:i + 4], order) for i in (0, 4, 8)]
    if head[0] != tag("HECO") or head[1] != 128 or len(data) != 12 + head[2] + 16 or data[-16:] != bytes(16):
        fail(what + ": not a comment blob", repr(data[:40]))
    rtf = data[12:12 + head[2]].decode("utf-16-le" if order == "little" else "utf-16-be")
    if not rtf.startswith("{\\rtf") or "hello" not in rtf:
        fail(what + ": the blob does not hold the comment's RTF", rtf)


def wait_for(path, process, what):
    for _ in range(600):
        if os.path.exists(path):
            return
        if process.poll() is not None:
            fail(what + ": the holder ended first", process.stdout.read() + process.stderr.read())
        time.sleep(0.1)
    fail("gave up waiting: " + what)


def main():
    qzbuild, qzdeskrun, qzserver, source = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="qzlocks-")
    server = holder = None
    try:
        for name in ("local", "served", "client"):
            os.makedirs(os.path.join(work, name))
            build = subprocess.run([qzbuild, source, os.path.join(work, name, "Locks.QZB")],
                                   capture_output=True, text=True)
            if build.returncode != 0:
                fail("qzbuild failed", build.stdout + build.stderr)
        # The local run changes the comment with nobody to hold it; its blob names Compute's id.
        local_structure = os.path.join(work, "local", "Locks.QZB")
        local = subprocess.run([qzdeskrun, local_structure], capture_output=True, text=True, timeout=300)
        if local.returncode != 0 or "comment: hello" not in local.stdout:
            fail("the local run did not change the comment", local.stdout + local.stderr)
        blobs = comment_blobs(local_structure)
        if len(blobs) != 1:
            fail("the local run left no single comment", repr(blobs))
        compute_id, blob = next(iter(blobs.items()))
        check_blob(blob, "local comment")
        print("local run: comment of method", compute_id, "saved")

        served = os.path.join(work, "served", "Locks.QZB")
        server, port, fingerprint = start_server(qzserver, served)
        address = "^127.0.0.1:" + port
        marks = os.path.join(work, "marks")
        os.makedirs(marks)
        env = dict(os.environ, QZ_PASSWORD=PASSWORD, MARKS=marks, COMPUTE_ID=str(compute_id))

        def developer_a(script):
            return subprocess.Popen([qzdeskrun, "--connect", address, "--user", "Administrator", "--pin",
                                     fingerprint, "--remote-script", os.path.join(source, "scripts", script)],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)

        def developer_b():
            run = subprocess.run([qzdeskrun, "--connect", address, "--user", "Administrator", "--pin", fingerprint,
                                  os.path.join(work, "client", "Locks.QZB")],
                                 capture_output=True, text=True, env=env, timeout=300)
            if run.returncode != 0:
                fail("B's application failed", run.stdout + run.stderr)
            return run.stdout

        holder = developer_a("holder.txt")
        wait_for(os.path.join(marks, "locked"), holder, "A's lock")
        refused = developer_b()
        print("B while A holds it:", refused.strip().splitlines()[-1])
        if "comment refused: -9764 -9771" not in refused:
            fail("B's change was not refused with -9764 then -9771", refused)
        if comment_blobs(served):
            fail("a refused change wrote the comment", repr(comment_blobs(served)))

        open(os.path.join(marks, "release"), "w").close()
        a_out, a_err = holder.communicate(timeout=120)
        holder = None
        if "lock: method_comment/%d/ granted" % compute_id not in a_out or "unlock: 1 of 1 released" not in a_out:
            fail("A did not hold and release the comment", a_out + a_err)
        granted = developer_b()
        print("B once A unlocked:", granted.strip().splitlines()[-1])
        if "comment: hello" not in granted:
            fail("B's change did not go through once A unlocked", granted)
        served_blobs = comment_blobs(served)
        if list(served_blobs) != [compute_id]:
            fail("the served structure holds no comment of Compute", repr(served_blobs))
        check_blob(served_blobs[compute_id], "served comment")
        print("served 'CCHE' %d: HECO, %d bytes" % (compute_id, len(served_blobs[compute_id])))

        # The holder dies: the server frees what its connection held.
        holder = developer_a("dies.txt")
        wait_for(os.path.join(marks, "locked-again"), holder, "A's second lock")
        if "comment refused: -9764 -9771" not in developer_b():
            fail("B was not refused while the second holder lived")
        os.kill(holder.pid, signal.SIGKILL)
        holder.wait()
        holder = None
        after = ""
        for _ in range(50):
            after = developer_b()
            if "comment: hello" in after:
                break
            time.sleep(0.2)
        else:
            fail("the killed holder's lock was not freed", after)
        print("B once A was killed:", after.strip().splitlines()[-1])

        server.send_signal(signal.SIGTERM)
        out, err = server.communicate(timeout=120)
        server = None
        print("design locks run done")
    finally:
        stop_left_running(holder, server)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
