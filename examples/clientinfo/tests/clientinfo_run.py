#!/usr/bin/env python3
"""The client information sample served by qzserver over TLS on loopback to two clients.

Ada's client counts the server's user processes before and while one she started there
waits (one more), and waits for the count to come back once it has ended; it counts the users connected while Bruno's is (2), then once Bruno's has left (1);
a file put into the server's Resources folder is in Ada's copy after Synchronize resources;
and the trigger's refusal of Ada's save on the server reaches her error method with its text.

usage: clientinfo_run.py QZBUILD QZDESKRUN QZSERVER SOURCE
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
from sample_run import fail, free_port  # noqa: E402

PASSWORDS = {"ada": "clientinfo-ada", "bruno": "clientinfo-bruno"}


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def main():
    qzbuild, qzdeskrun, qzserver, source = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="clientinfo-")
    processes = []
    try:
        served = os.path.join(work, "served", "ClientInfo.QZB")
        client_structure = os.path.join(work, "client.QZB")
        os.makedirs(os.path.dirname(served))
        for target in (served, client_structure):
            build = subprocess.run([qzbuild, source, target], capture_output=True, text=True)
            if build.returncode != 0:
                fail("qzbuild failed", build.stdout + build.stderr)
        port = free_port()
        server = subprocess.Popen([qzserver, served, "--port", str(port)], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        processes.append(server)
        line = server.stdout.readline()
        if not re.match(r"qzserver: listening on port %d with TLS" % port, line):
            fail("the server did not listen over TLS", line + server.stderr.read())

        def client(user, role):
            folder = os.path.join(work, user)
            os.makedirs(folder)
            shutil.copy(client_structure, os.path.join(folder, "ClientInfo.QZB"))
            with open(os.path.join(folder, "role.txt"), "w") as f:
                f.write(role)
            # The file the process Ada starts on the server waits for.
            with open(os.path.join(folder, "waiter.txt"), "w") as f:
                f.write(os.path.join(folder, "waiter-leaves.txt"))
            out = open(os.path.join(folder, "out.txt"), "w")
            env = dict(os.environ, QZ_PASSWORD=PASSWORDS[user], QZ_DISPLAY="headless")
            process = subprocess.Popen([qzdeskrun, "--connect", "^127.0.0.1:%d" % port, "--user", user,
                                        "ClientInfo.QZB"], cwd=folder, stdout=out, stderr=subprocess.STDOUT, env=env)
            processes.append(process)
            return folder, process

        def wait_file(folder, process, name, what):
            # Each step waits for the client to write its answer, or to end without it.
            while read(os.path.join(folder, name)) is None:
                if process.poll() is not None:
                    fail("the client ended before " + what, read(os.path.join(folder, "out.txt")))
                time.sleep(0.05)
            return read(os.path.join(folder, name))

        def touch(folder, name):
            open(os.path.join(folder, name), "w").close()

        ada, ada_run = client("ada", "ask")
        counts = wait_file(ada, ada_run, "processes.txt", "counting the server's processes").split()
        if len(counts) != 2 or int(counts[1]) != int(counts[0]) + 1:
            fail("with a process started on the server, Count user processes went from %s" % " to ".join(counts))
        touch(ada, "waiter-leaves.txt")
        wait_file(ada, ada_run, "connected.txt", "connecting")
        bruno, bruno_run = client("bruno", "stay")
        wait_file(bruno, bruno_run, "connected.txt", "connecting")
        touch(ada, "count.txt")
        users = wait_file(ada, ada_run, "users.txt", "counting the users")
        if users != "2":
            fail("with two clients connected, Count users was %r" % users)
        touch(bruno, "leave.txt")
        if bruno_run.wait(timeout=120) != 0:
            fail("Bruno's client did not end well", read(os.path.join(bruno, "out.txt")))
        touch(ada, "recount.txt")
        alone = wait_file(ada, ada_run, "alone.txt", "counting the users again")
        if alone != "1":
            fail("with one client left, Count users was %r" % alone)

        resources = os.path.join(os.path.dirname(served), "Resources")
        os.makedirs(resources, exist_ok=True)
        with open(os.path.join(resources, "added.txt"), "w") as f:
            f.write("added on the server\n")
        touch(ada, "synchronize.txt")
        if wait_file(ada, ada_run, "synchronized.txt", "synchronizing") != "1":
            fail("the file added to the server's Resources folder is not in the client's copy",
                 read(os.path.join(ada, "out.txt")))
        copied = read(os.path.join(ada, "Resources", "added.txt"))
        if copied != "added on the server\n":
            fail("the client's copy of the file is %r" % copied)

        error = wait_file(ada, ada_run, "error.txt", "saving the note")
        print("refusal: " + error)
        if not error.startswith("-15000: ") or "STR#" in error or "refused the save" not in error:
            fail("the trigger's refusal reached the client as %r" % error)
        if ada_run.wait(timeout=120) != 0:
            fail("Ada's client did not end well", read(os.path.join(ada, "out.txt")))
        server.send_signal(signal.SIGTERM)
        if server.wait(timeout=120) != 0:
            fail("the server's stop failed", server.stderr.read())
        print("server processes: %s then %s; users: %s then %s; resources synchronized"
              % (counts[0], counts[1], users, alone))
        print("client information run done")
    finally:
        for p in processes:
            if p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
