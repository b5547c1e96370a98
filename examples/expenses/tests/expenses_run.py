#!/usr/bin/env python3
"""The Expenses sample: its desktop run twice, then its server with SQL access rights, reached
from outside by this script and by another application logging in by the published name.

The desktop run imports claims in a process that its bad line aborts, converts old currencies
through the euro, numbers the claims with the table's sequence (one number skipped), keeps a
categories list in a BLOB and two database parameters in the settings; the second run finds them
all again. qzserver then serves a copy whose SQL server checks access rights: the claims belong
to the schema "Accounts", which the staff may read and only the accountants change. This script
logs in as a clerk, an accountant and a visitor of no group over the SQL server's protocol, and
an application run by qzdeskrun logs in by the name "QZ:Expenses" through the server discovery
on loopback, as the clerk and then as the accountant.

usage: expenses_run.py QZBUILD QZDESKRUN QZSERVER SAMPLE_SOURCE
"""
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail, free_port, scram_login, stop_left_running  # noqa: E402


def build(qzbuild, source, structure):
    os.makedirs(os.path.dirname(structure), exist_ok=True)
    built = subprocess.run([qzbuild, source, structure], capture_output=True, text=True)
    if built.returncode != 0:
        fail("qzbuild " + source, built.stdout + built.stderr)


def expect_lines(output, lines, what):
    at = 0
    for line in lines:
        found = output.find(line + "\n", at)
        if found < 0:
            fail(what + " did not say, in this order: " + line, output)
        at = found + len(line)


class SQLClient:
    """The SQL server's protocol: a 4-byte big-endian length, then UTF-8 JSON."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)

    def ask(self, message):
        data = json.dumps(message).encode()
        self.sock.sendall(struct.pack(">I", len(data)) + data)
        header = self.exactly(4)
        return json.loads(self.exactly(struct.unpack(">I", header)[0]))

    def exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                fail("the SQL server closed the connection")
            data += chunk
        return data

    def login(self, user, password):
        return scram_login(self.ask, user, password)

    def run(self, sql):
        return self.ask({"request": "execute", "sql": sql})

    def rows(self, sql):
        answer = self.run(sql)
        if not answer.get("ok"):
            fail("refused: %s: %r" % (sql, answer))
        return answer["results"][0]["rows"]

    def refused(self, sql):
        answer = self.run(sql)
        error = answer.get("error", {})
        if answer.get("ok") or error.get("component") != "SQLS" or error.get("code") != 1202:
            fail("not refused for its privileges: %s: %r" % (sql, answer))

    def close(self):
        data = json.dumps({"request": "close"}).encode()
        self.sock.sendall(struct.pack(">I", len(data)) + data)
        self.sock.close()


DESKTOP_FIRST = [
    "Expenses: mode 0, remote call False, legacy state 1",
    "Host database: 1",
    "Menu bar: Claims() Rates()",
    "Settings made: web port 8086, at most 10 web processes.",
    "Categories: Travel#1 [Train#11, Flight#12], Meals#2 (up to 25)",
    "Old currencies: FRF#1, DEM#2, ITL#3; read to the end: True",
    "Error 53 met by the desktop's run.",
    "Import: XYZ is no currency of the euro, the import stops at Paul's claim.",
    "Import ended by itself: False",
    "4 claims:",
    "  1001 Claire 250 FRF = 38.11 EUR, open",
    "  1002 Marc 80 DEM = 40.9 EUR, open",
    "  1003 Claire 150000 ITL = 77.47 EUR, open",
    "  1005 Marc 12 EUR = 12 EUR, open",
    "Next claim number: 1006",
    "Claire's 250 FRF are 74.54 DEM, Marc's 80 DEM are 79200 ITL.",
    "Goodbye.",
]

DESKTOP_AGAIN = [
    "Settings kept: web port 8086, at most 10 web processes.",
    "Categories: Travel#1 [Train#11, Flight#12], Meals#2 (up to 25)",
    "4 claims:",
    "  1005 Marc 12 EUR = 12 EUR, open",
    "Next claim number: 1006",
    "Goodbye.",
]

# Another application's start-up: the Expenses server's SQL by its published name, as the clerk
# (who reads the claims and may not pay one) and as the accountant (who pays it).
DESK_STARTUP = """On error call("Desk_error")
SQL login("QZ:Expenses:%(port)d";"Claire";"claire-pw")
Alert("Claire logged in: "+String(OK))
Execute SQL("SELECT COUNT(*) FROM Claim";vCount)
Load SQL records(-1)
Alert("Claire sees "+String(vCount)+" claims")
Execute SQL("UPDATE Claim SET status = 'paid' WHERE number = 1002")
Alert("Claire's payment: OK "+String(OK))
SQL logout
SQL login("QZ:Expenses:%(port)d";"Marc";"marc-pw")
Execute SQL("UPDATE Claim SET status = 'paid' WHERE number = 1002")
Alert("Marc's payment: OK "+String(OK))
vStatus:=""
Execute SQL("SELECT status FROM Claim WHERE number = 1002";vStatus)
Load SQL records(-1)
Alert("Claim 1002 is "+vStatus)
SQL logout
$start:=Milliseconds
SQL login("QZ:Nowhere:%(port)d";"Marc";"marc-pw")
Alert("Nowhere: OK "+String(OK)+" after "+String(Milliseconds-$start)+" ms")
"""

DESK_ERROR = """Last error stack($codes;$components;$texts)
Alert("error "+$components{1}+" "+String($codes{1}))
"""


def main():
    qzbuild, qzdeskrun, qzserver, source = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="qzexp-")
    # What the programs keep for their user stays with this run.
    user = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "user-data"))
    server = None
    try:
        # The desktop: a first run makes everything, a second one finds it again.
        desk = os.path.join(work, "desk", "Expenses.QZB")
        build(qzbuild, source, desk)
        for lines, what in ((DESKTOP_FIRST, "the first desktop run"), (DESKTOP_AGAIN, "the second desktop run")):
            ran = subprocess.run([qzdeskrun, desk], capture_output=True, text=True, timeout=300, env=user)
            if ran.returncode != 0 or "Runtime error" in ran.stdout + ran.stderr:
                fail(what + " failed", ran.stdout + ran.stderr)
            expect_lines(ran.stdout, lines, what)
            print(what + ": " + " | ".join(l.strip() for l in ran.stdout.splitlines()[3:10]))
        if "Categories stored" in ran.stdout or "Import:" in ran.stdout:
            fail("the second run made again what the first one kept", ran.stdout)

        # The server: its SQL server on loopback, every session of a user under its rights.
        served_source = os.path.join(work, "served-source")
        shutil.copytree(source, served_source, ignore=shutil.ignore_patterns("tests"))
        sql_port = free_port()
        with open(os.path.join(served_source, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences><sql>'
                    '<publication launch_at_startup="true" port_number="%d" ip_address="2130706433"/>'
                    '<access use_access_rights="true"/></sql>'
                    '<com.qz.deskrun><user_interface default_user="3"/></com.qz.deskrun></preferences>\n' % sql_port)
        served = os.path.join(work, "served", "Expenses.QZB")
        build(qzbuild, served_source, served)
        server = subprocess.Popen([qzserver, served, "--port", "0"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, env=user)
        port = None
        while port is None:
            line = server.stdout.readline()
            if not line:
                fail("the server ended before listening", server.stderr.read())
            m = re.match(r"qzserver: listening on port (\d+)", line)
            if m:
                port = m.group(1)
        for _ in range(300):
            try:
                socket.create_connection(("127.0.0.1", sql_port), timeout=5).close()
                break
            except OSError:
                time.sleep(0.1)

        clerk = SQLClient(sql_port)
        if clerk.login("Claire", "not her password").get("ok"):
            fail("a wrong password was accepted")
        answer = clerk.login("Claire", "claire-pw")
        if not answer.get("ok"):
            fail("the clerk was refused: %r" % answer)
        if clerk.rows("SELECT number, euros FROM Claim ORDER BY number") != [[1001, 38.11], [1002, 40.9], [1003, 77.47]]:
            fail("the clerk does not read the claims")
        clerk.refused("UPDATE Claim SET status = 'paid' WHERE number = 1001")
        clerk.refused("DELETE FROM Claim")
        clerk.refused("INSERT INTO Claim (number, who) VALUES (2000, 'Claire')")
        if clerk.rows("SELECT status FROM Claim WHERE number = 1001") != [["open"]]:
            fail("a refused statement changed a claim")
        # Notes are in the default schema: written by anybody, its structure changed by nobody.
        if not clerk.run("INSERT INTO Note (text) VALUES ('Receipts by Friday')").get("ok"):
            fail("the clerk could not write a note")
        clerk.refused("CREATE TABLE Trip (destination VARCHAR(40))")
        clerk.refused("ALTER TABLE Note ADD COLUMN author VARCHAR(40)")
        clerk.close()

        accountant = SQLClient(sql_port)
        if not accountant.login("Marc", "marc-pw").get("ok"):
            fail("the accountant was refused")
        answer = accountant.run("UPDATE Claim SET status = 'paid' WHERE number = 1001")
        if not answer.get("ok") or answer["results"][0]["changes"] != 1:
            fail("the accountant could not pay a claim: %r" % answer)
        if accountant.rows("SELECT COUNT(*) FROM Note") != [[1]]:
            fail("the accountant does not read the clerk's note")
        accountant.refused("CREATE TABLE Trip (destination VARCHAR(40))")
        accountant.close()

        visitor = SQLClient(sql_port)
        if not visitor.login("Paul", "paul-pw").get("ok"):
            fail("the visitor was refused his login")
        visitor.refused("SELECT number FROM Claim")
        visitor.refused("SELECT n.text FROM Note n JOIN Claim c ON c.who = n.text")
        if visitor.rows("SELECT text FROM Note") != [["Receipts by Friday"]]:
            fail("the visitor does not read the notes")
        visitor.close()
        nobody = SQLClient(sql_port)
        if nobody.login("Office", "").get("ok"):
            fail("a user without a password logged in from outside")
        nobody.close()
        print("outside clients: the clerk reads, the accountant pays, the visitor reads the notes only")

        # Another application, by the published name.
        desk_source = os.path.join(work, "desk-source")
        os.makedirs(os.path.join(desk_source, "database-methods"))
        os.makedirs(os.path.join(desk_source, "methods"))
        with open(os.path.join(desk_source, "structure.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<base name="Desk" uuid="5A1E0C0DE0000000000000000000E4E6">'
                    '<table name="Memo"><field name="text" type="10" limiting_length="40"/></table></base>\n')
        with open(os.path.join(desk_source, "database-methods", "onStartup.txt"), "w") as f:
            f.write(DESK_STARTUP % {"port": sql_port})
        with open(os.path.join(desk_source, "methods", "Desk_error.txt"), "w") as f:
            f.write(DESK_ERROR)
        other = os.path.join(work, "other", "Desk.QZB")
        build(qzbuild, desk_source, other)
        ran = subprocess.run([qzdeskrun, "--discovery-port", port, "--discovery-interface", "127.0.0.1", other],
                             capture_output=True, text=True, timeout=300, env=user)
        print(ran.stdout.strip())
        expect_lines(ran.stdout, ["Claire logged in: 1", "Claire sees 3 claims", "error SQLS 1202",
                                  "Claire's payment: OK 0", "Marc's payment: OK 1", "Claim 1002 is paid"],
                     "the desk application")
        nowhere = re.search(r"Nowhere: OK 0 after (\d+) ms", ran.stdout)
        if not nowhere or int(nowhere.group(1)) > 6000:
            fail("a name nobody publishes was not refused within the wait", ran.stdout + ran.stderr)

        server.send_signal(signal.SIGTERM)
        out, err = server.communicate(timeout=120)
        server = None
        # The next start of the server finds what the accountants paid.
        again = subprocess.run([qzdeskrun, served], capture_output=True, text=True, timeout=300, env=user)
        expect_lines(again.stdout, ["  1001 Claire 250 FRF = 38.11 EUR, paid", "  1002 Marc 80 DEM = 40.9 EUR, paid",
                                    "  1003 Claire 150000 ITL = 77.47 EUR, open"], "the served data's desktop run")
        print("expenses run done")
    finally:
        # A failed run leaves no server behind.
        stop_left_running(server)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
