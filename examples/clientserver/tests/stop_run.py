#!/usr/bin/env python3
"""The Shop served by qzserver when its clients go away or it is stopped under them.

A client killed (SIGKILL) in the middle of a transaction leaves nothing of it: another client
finds the record as it was, unlocked, and changes it. Then a client runs the Shop as a client
whose start-up calls a method executed on the server that would run for a day; the server stopped
by SIGTERM meanwhile ends within a minute, saying that it stopped the session unfinished, and the
client reports the lost connection as an error.

usage: stop_run.py QZBUILD QZDESKRUN QZSERVER SAMPLE_SOURCE
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail  # noqa: E402

# Runs on the server for its client: says it waits in the file $2, waits $1 seconds, then answers
# the invoices counted.
SERVER_WAIT = """//%attributes = {"executedOnServer":true}
Declare longint($1;$0)
Declare text($2)
Text to document($2;"waiting")
$end:=Milliseconds+($1*1000)
While (Milliseconds<$end)
  Delay process(Current process;10)
End while
$0:=Records in table([Invoice])
"""

# The client's start-up: a day's wait on the server.
CLIENT_STARTUP = """$n:=Server_wait(86400;"%s")
Alert("the wait answered "+String($n))
"""

# Ada's transaction, cut short by her client's death.
ADA = """table Invoice
begin
query number = 6
load 0 number
set status killed
save
touch ${MARKS}/ada-saved
wait-file ${MARKS}/never
"""

# Bruno then changes the same record and lists what the server holds.
BRUNO = """table Invoice
begin
query number = 6
load 0 number
set status paid
save
commit
query number = 6
list number status
"""


def wait_for(path, process, seconds):
    end = time.time() + seconds
    while time.time() < end and not os.path.exists(path) and process.poll() is None:
        time.sleep(0.1)
    return os.path.exists(path)


def main():
    qzbuild, qzdeskrun, qzserver, source = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="qzstop")
    server = None
    try:
        app = os.path.join(work, "src")
        shutil.copytree(source, app)
        with open(os.path.join(app, "methods", "Server_wait.txt"), "w") as f:
            f.write(SERVER_WAIT)
        with open(os.path.join(app, "database-methods", "onStartup.txt"), "w") as f:
            f.write(CLIENT_STARTUP % os.path.join(work, "marks", "waiting"))
        scripts = os.path.join(work, "scripts")
        os.makedirs(scripts)
        for name, text in (("ada.txt", ADA), ("bruno.txt", BRUNO)):
            with open(os.path.join(scripts, name), "w") as f:
                f.write(text)
        marks = os.path.join(work, "marks")
        os.makedirs(marks)
        structure = os.path.join(work, "served", "Shop.QZB")
        client_structure = os.path.join(work, "client", "Shop.QZB")
        for target in (structure, client_structure):
            os.makedirs(os.path.dirname(target))
            build = subprocess.run([qzbuild, app, target], capture_output=True, text=True)
            if build.returncode != 0:
                fail("qzbuild failed", build.stdout + build.stderr)
        server = subprocess.Popen([qzserver, structure, "--port", "0", "--no-tls"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        m = re.match(r"qzserver: listening on port (\d+)", server.stdout.readline())
        if not m:
            fail("the server did not listen", server.stderr.read())
        address = "127.0.0.1:" + m.group(1)

        def client(user, password, *arguments):
            env = dict(os.environ, QZ_PASSWORD=password, MARKS=marks)
            return subprocess.Popen([qzdeskrun, "--connect", address, "--user", user, *arguments],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)

        ada = client("Ada", "lovelace", "--remote-script", os.path.join(scripts, "ada.txt"))
        if not wait_for(os.path.join(marks, "ada-saved"), ada, 120):
            fail("Ada's client did not save in its transaction", "".join(ada.communicate(timeout=60)))
        os.kill(ada.pid, signal.SIGKILL)
        ada.wait()
        bruno = client("Bruno", "keller", "--remote-script", os.path.join(scripts, "bruno.txt"))
        out, err = bruno.communicate(timeout=120)
        if bruno.returncode != 0 or "commit: transaction level 0" not in out or not re.search(r"^\s+6 paid\s*$", out, re.M):
            fail("the killed client's transaction or lock outlived it", out + err)
        print("a client killed in its transaction: nothing of it stays, its record is free")

        waiting = client("Ada", "lovelace", client_structure)
        if not wait_for(os.path.join(marks, "waiting"), waiting, 120):
            fail("the method did not start on the server", "".join(waiting.communicate(timeout=60)))
        stopped = time.time()
        server.send_signal(signal.SIGTERM)
        try:
            server_out, server_err = server.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            fail("the server did not end within a minute of SIGTERM while a session ran a method")
        took = time.time() - stopped
        if server.returncode != 0 or "1 session was still running a request at the stop and stopped unfinished" \
                not in server_err:
            fail("the server's stop did not say it stopped the session", server_out + server_err)
        out, err = waiting.communicate(timeout=120)
        if waiting.returncode == 0 or "The connection to the server was lost." not in out or "the wait answered" in out:
            fail("the client did not report the lost server as an error", out + err)
        print("stopped under a session running a method: the server ended in %d s, the client said why" % round(took))
        print("stop run done")
    finally:
        if server and server.poll() is None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
