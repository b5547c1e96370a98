#!/usr/bin/env python3
"""One-row INSERTs and a one-row SELECT through the SQL server, over loopback from outside
clients of its protocol (a 4-byte length, then JSON), against the People sample run as a service.
Prints and appends to bench/sql-server-insert.txt the rows a second, p50 and p99 of each case.
Given qzserver, the ledger's transactions (a new item, a change of the previous one, the client's
counter: each a few requests) follow from as many clients over TLS for as long, on the same
machine minutes after: the client/server path the SQL server's statements are weighed against.

usage: sql-server-insert.py QZBUILD QZDESKRUN [SECONDS [QZSERVER]]
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "examples"))
sys.path.insert(0, os.path.join(here, "..", "examples", "sql", "tests"))
from sample_run import free_port, password_hash_setting  # noqa: E402
from sql_server_client import ask, start_service, stop_service  # noqa: E402

STATEMENTS = {
    "select": ("SELECT COUNT(*) FROM City", lambda i, n: {}),
    "insert": ("INSERT INTO Booth (who, n) VALUES (:who, :n)", lambda i, n: {"who": "c%d" % i, "n": n}),
    "insert with trigger": ("INSERT INTO Person (name, age) VALUES (:who, :n)", lambda i, n: {"who": "c%d" % i, "n": n}),
}


def measure(port, password, clients, seconds, case):
    sql, parameters = STATEMENTS[case]
    socks = []
    for _ in range(clients):
        s = socket.create_connection(("127.0.0.1", port), timeout=60)
        if not ask(s, {"request": "login", "user": "Administrator", "password": password}).get("ok"):
            sys.exit("the login was refused")
        socks.append(s)
    times, lock, end = [], threading.Lock(), time.time() + seconds

    def run(i):
        mine, n = [], 0
        while time.time() < end:
            start = time.perf_counter()
            answer = ask(socks[i], {"request": "execute", "sql": sql, "parameters": parameters(i, n)})
            mine.append((time.perf_counter() - start) * 1000)
            if not answer.get("ok"):
                sys.exit("%s failed: %r" % (case, answer))
            n += 1
        with lock:
            times.extend(mine)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for s in socks:
        s.close()
    times.sort()
    return "%s, %d clients: %.0f a second, p50 %.1f ms, p99 %.1f ms" % (
        case, clients, len(times) / seconds, times[len(times) // 2], times[int(len(times) * 0.99)])


def ledger(qzbuild, qzdeskrun, qzserver, seconds):
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as report:
        run = subprocess.run([sys.executable, os.path.join(here, "..", "examples", "transactions", "tests",
                                               "transactions_run.py")] +
                             [os.path.abspath(p) for p in (qzbuild, qzdeskrun, qzserver)] +
                             [os.path.join(here, "..", "examples", "transactions"), "--clients", "16", "--seconds",
                              str(seconds), "--kills", "0", "--no-sequence", "--report", report.name],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            sys.exit("the ledger's run failed:\n" + run.stdout[-3000:])
        return "qzserver's ledger, " + report.read().strip()


def main():
    qzbuild, qzdeskrun = sys.argv[1:3]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    work = tempfile.mkdtemp(prefix="qzsqlbench")
    app = os.path.join(work, "source")
    shutil.copytree(os.path.join(here, "..", "examples", "sql"), app, ignore=shutil.ignore_patterns("tests"))
    port, password = free_port(), "pw-" + os.urandom(8).hex()
    with open(os.path.join(app, "settings.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences><sql><publication launch_at_startup="true"'
                ' port_number="%d" ip_address="2130706433" enable_ssl="false"/><access'
                ' administrator_password_hash="%s"/></sql></preferences>\n' % (port, password_hash_setting(password)))
    service, output = start_service(qzbuild, qzdeskrun, app, os.path.join(work, "People.QZB"))
    lines = []
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=60)
        ask(s, {"request": "login", "user": "Administrator", "password": password})
        ask(s, {"request": "execute", "sql": "CREATE TABLE IF NOT EXISTS Booth (who VARCHAR(20), n INT)"})
        s.close()
        for case, clients in (("select", 1), ("insert", 1), ("insert", 16), ("insert with trigger", 16)):
            lines.append(measure(port, password, clients, seconds, case))
            print(lines[-1])
    finally:
        stop_service(service, output)
        shutil.rmtree(work, ignore_errors=True)
    if len(sys.argv) > 4:
        lines.append(ledger(qzbuild, qzdeskrun, sys.argv[4], max(20, round(seconds))))
        print(lines[-1])
    with open(os.path.join(here, "sql-server-insert.txt"), "a") as f:
        load = open("/proc/loadavg").read().split()[0]
        f.write("# %s, load average %s\n" % (time.strftime("%Y-%m-%d"), load) + "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
