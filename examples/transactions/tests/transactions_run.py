#!/usr/bin/env python3
"""The ledger served by qzserver over TLS to clients that run it, each in transactions.

First the sequence of a transaction never validated: a client holds a transaction with a new
record and waits; another begins one while the data file is held past the time-out and saves a
record; the first client is killed, the second's save goes through inside its transaction, the
server is stopped by SIGTERM and started again: neither record is there. Each client's `Current
user` is the user it logged in as.

Then the load: N clients run transactions (a new item, a change of the previous one, the client's
counter) for S seconds while K of them are killed (SIGKILL) and started again, and the server is
stopped and started again once (with --restart) under them. At the end every client's counter is
its last acknowledged transaction (or the one after it, when the client was killed or lost the
server between the commit and the acknowledgement), its items are exactly its transactions, each
with its change, and no client met "stayed busy". The figures (transactions a second, p50, p99,
the longest) are printed, and written to --report.

usage: transactions_run.py QZBUILD QZDESKRUN QZSERVER SOURCE [--clients N] [--seconds S]
       [--kills K] [--restart] [--no-sequence] [--report FILE]
"""
import argparse
import os
import random
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

BUSY = "stayed busy"


def fail(message, details=""):
    print("FAILED: " + message)
    if details:
        print(details[-6000:])
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read(path, default=""):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return default


def wait_for(predicate, seconds, step=0.1):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Run:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.served = os.path.join(work, "served", "Ledger.QZB")
        self.port = free_port()
        self.server = None
        self.clients = []  # every client started, ended at the end of the run whatever happened
        self.client_structure = os.path.join(work, "client.QZB")
        os.makedirs(os.path.dirname(self.served))
        for target in (self.served, self.client_structure):
            build = subprocess.run([args.qzbuild, args.source, target], capture_output=True, text=True)
            if build.returncode != 0:
                fail("qzbuild failed", build.stdout + build.stderr)

    def start_server(self):
        self.server = subprocess.Popen([self.args.qzserver, self.served, "--port", str(self.port)],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        if not re.match(r"qzserver: listening on port %d with TLS" % self.port, line):
            fail("the server did not listen over TLS", line + self.server.stderr.read())

    def stop_server(self):
        self.server.send_signal(signal.SIGTERM)
        try:
            out, err = self.server.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            self.server.kill()
            fail("the server did not end within two minutes of SIGTERM")
        if self.server.returncode != 0:
            fail("the server's stop failed", out + err)
        return err

    def folder(self, name, role, **files):
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(self.client_structure, os.path.join(folder, "Ledger.QZB"))
        for key, value in dict(files, role=role).items():
            with open(os.path.join(folder, key + ".txt"), "w") as f:
                f.write(str(value))
        return folder

    def client(self, folder, user, password=None):
        number = int(user[1:])
        env = dict(os.environ, QZ_PASSWORD=password or "ledger-%02d" % number, QZ_DISPLAY="headless")
        out = open(os.path.join(folder, "out-%d.txt" % time.monotonic_ns()), "w")
        client = subprocess.Popen([self.args.qzdeskrun, "--connect", "^127.0.0.1:%d" % self.port, "--user", user,
                                   "Ledger.QZB"], cwd=folder, stdout=out, stderr=subprocess.STDOUT, env=env)
        self.clients.append(client)
        return client


def outputs(folder):
    return "".join(read(os.path.join(folder, name)) for name in sorted(os.listdir(folder)) if name.startswith("out-"))


def sequence(run):
    """The transaction never validated: killed, waited for, stopped, started again."""
    run.start_server()
    holder = run.folder("holder", "hold")
    later = run.folder("later", "begin-save")
    a = run.client(holder, "u01")
    if not wait_for(lambda: os.path.exists(os.path.join(holder, "saved.txt")) or a.poll() is not None, 120):
        fail("the first client did not save in its transaction", outputs(holder))
    b = run.client(later, "u02")
    # Its start waits for the file until the time-out, then the transaction opens all the same.
    if not wait_for(lambda: os.path.exists(os.path.join(later, "begun.txt")) or b.poll() is not None, 120):
        fail("the second client's transaction did not start", outputs(later))
    if read(os.path.join(later, "begun.txt")) != "1":
        fail("the second client's transaction was not open after its start", outputs(later))
    time.sleep(1)
    if os.path.exists(os.path.join(later, "saved.txt")):
        fail("the second client saved while the first held the file", outputs(later))
    a.kill()
    a.wait()
    killed = time.time()
    if not wait_for(lambda: os.path.exists(os.path.join(later, "saved.txt")) or b.poll() is not None, 60):
        fail("the second client's save did not go through once the first was killed", outputs(later))
    waited = time.time() - killed
    if read(os.path.join(later, "saved.txt")) != "1":
        fail("the second client's save failed", outputs(later))
    # A save outside any transaction queues behind the second client's open one.
    queued = run.folder("queued", "save")
    c = run.client(queued, "u04")
    if not wait_for(lambda: os.path.exists(os.path.join(queued, "begun.txt")) or c.poll() is not None, 120):
        fail("the third client did not start its save", outputs(queued))
    time.sleep(1)
    if os.path.exists(os.path.join(queued, "saved.txt")):
        fail("the third client saved while the second's transaction held the file", outputs(queued))
    # The server stops under the open transaction; its clients, waiting, are let go after. The
    # queued save, told it failed as its connection closed, is not written either.
    run.stop_server()
    for waiting in (b, c):
        waiting.kill()
        waiting.wait()
    run.start_server()
    asker = run.folder("asker", "query")
    q = run.client(asker, "u03")
    q.wait(timeout=300)
    said = outputs(asker)
    if q.returncode != 0 or "a: 0" not in said or "b: 0" not in said:
        fail("a record of a transaction that was never validated is in the data file", said)
    if "c: 0" not in said:
        fail("a save queued when the server stopped, its client told it failed, is in the data file", said)
    for folder, user in ((holder, "u01"), (later, "u02"), (asker, "u03")):
        if "user: " + user not in outputs(folder):
            fail("Current user is not the user the client logged in as", outputs(folder))
    # The server proves the login: a wrong password runs nothing of the client's copy.
    stranger = run.folder("stranger", "query")
    w = run.client(stranger, "u05", "not-its-password")
    w.wait(timeout=300)
    said = outputs(stranger)
    if w.returncode == 0 or "user: " in said or "refused" not in said:
        fail("a client with a wrong password was not refused before its application ran", said)
    run.stop_server()
    print("never validated: the second save went through %.1f s after the kill, and neither record is there "
          "after the stop and the restart" % waited)
    print("Current user answers the user each client logged in as; a wrong password is refused")


def percentile(values, p):
    if not values:
        return 0
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


def load(run):
    args = run.args
    run.start_server()
    users = ["u%02d" % (i + 1) for i in range(args.clients)]
    folders = {}
    processes = {}
    runs = {}
    started = time.time()
    end = started + args.seconds

    def launch(user):
        remaining = max(1, int(end - time.time()))
        runs[user] = runs.get(user, 0) + 1
        folder = run.folder("load-" + user, "load", seconds=remaining, run=runs[user])
        folders[user] = folder
        processes[user] = run.client(folder, user)

    for user in users:
        launch(user)
    kills = sorted(random.uniform(0.15, 0.85) * args.seconds for _ in range(args.kills))
    restart_at = 0.5 * args.seconds if args.restart else None
    killed = []
    cut = set()
    restarted = False
    while time.time() < end:
        now = time.time() - started
        if kills and now >= kills[0]:
            kills.pop(0)
            alive = [u for u in users if processes[u].poll() is None]
            if alive:
                victim = random.choice(alive)
                processes[victim].kill()
                processes[victim].wait()
                killed.append(victim)
                launch(victim)
        if restart_at is not None and not restarted and now >= restart_at:
            restarted = True
            # A validation under way when the server stops fails: those runs may say so.
            for user in users:
                cut.add((user, runs[user]))
            run.stop_server()
            for user in users:
                processes[user].wait(timeout=120)
            run.start_server()
            for user in users:
                launch(user)
        time.sleep(0.05)
    for user in users:
        try:
            processes[user].wait(timeout=300)
        except subprocess.TimeoutExpired:
            processes[user].kill()
            fail("a client did not end after its time", outputs(folders[user]))
    elapsed = time.time() - started
    run.stop_server()

    data = sqlite3.connect("file:%s?mode=ro" % run.served.replace(".QZB", ".QZD"), uri=True)
    items = {}
    for key, client, n, touched in data.execute("SELECT f1, f2, f3, f4 FROM t1"):
        items.setdefault(client, {})[n] = (key, touched)
    counters = dict(data.execute("SELECT f1, f2 FROM t2"))
    latencies = []
    total = 0
    for user in users:
        folder = folders[user]
        said = outputs(folder)
        if BUSY in said:
            fail("a client met a data file that stayed busy", said)
        for number in range(1, runs[user] + 1):
            if os.path.exists(os.path.join(folder, "failed-%d.txt" % number)) and (user, number) not in cut:
                fail("a validation failed with the server up", said)
        ack = int(read(os.path.join(folder, "ack.txt"), "0") or 0)
        pending = int(read(os.path.join(folder, "pending.txt"), "0") or 0)
        counter = counters.get(user, 0)
        if not (counter == ack or (counter == ack + 1 and pending == ack + 1)):
            fail("%s: its counter is %d, its last acknowledged transaction %d (under way: %d)" % (user, counter, ack,
                                                                                                  pending), said)
        mine = items.get(user, {})
        if sorted(mine) != list(range(1, counter + 1)):
            fail("%s: its items are not exactly its transactions 1 to %d: %s" % (user, counter, sorted(mine)[-5:]))
        for n, (key, touched) in mine.items():
            expected = n + 1 if n < counter else None
            if key != "%s-%d" % (user, n) or (touched or None) != expected:
                fail("%s: item %d is not as its transactions left it (%s, %s)" % (user, n, key, touched))
        total += counter
        for name in os.listdir(folder):
            if name.startswith("lat-"):
                latencies += [int(v) for v in read(os.path.join(folder, name)).split() if v.strip()]
    if total == 0:
        fail("no transaction was acknowledged")
    figures = ("%d clients over TLS, %d s, %d killed and started again%s: %d transactions, %.0f a second, "
               "p50 %d ms, p99 %d ms, longest %d ms" %
               (args.clients, round(elapsed), len(killed), ", the server restarted once" if restarted else "", total,
                total / elapsed, percentile(latencies, 50), percentile(latencies, 99), max(latencies or [0])))
    print("load: every counter is its last acknowledged transaction, every item is of one, none stayed busy")
    print(figures)
    if args.report:
        with open(args.report, "a") as f:
            f.write(figures + "\n")
    if args.max_p99 and percentile(latencies, 99) > args.max_p99:
        fail("p99 %d ms is over %d ms" % (percentile(latencies, 99), args.max_p99))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qzbuild")
    parser.add_argument("qzdeskrun")
    parser.add_argument("qzserver")
    parser.add_argument("source")
    parser.add_argument("--clients", type=int, default=6)
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--kills", type=int, default=2)
    parser.add_argument("--restart", action="store_true")
    parser.add_argument("--no-sequence", action="store_true")
    parser.add_argument("--report")
    parser.add_argument("--max-p99", type=int, default=0)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="qzledger")
    run = Run(args, work)
    try:
        if not args.no_sequence:
            sequence(run)
        load(run)
        print("transactions run done")
    finally:
        for client in run.clients:
            if client.poll() is None:
                client.kill()
                client.wait()
        if run.server and run.server.poll() is None:
            run.server.kill()
            run.server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
