#!/usr/bin/env python3
"""SQL over HTTP end to end: the People sample served by a running qzdeskrun on loopback, with its
SQL server, asked with curl.

"/qzsqlauth/" logs an outside SQL client in with the user name and password of its headers and
answers status lines with a salt and a session ticket; the ticket then opens one session of the
SQL server in place of the password. "/qzsync/" answers the catalog and refuses what does not
replicate with 409 and its message; Person keeps change stamps and replicates, City does not. Run once checked against the SQL Administrator account, once
with an onSqlAuthentication method, and once behind web passwords.

usage: sql-over-http-test.py QZBUILD QZDESKRUN SAMPLE_SOURCE WORK_FOLDER
"""
import base64
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

failures = 0
sql_client = None


def check(name, expected, actual):
    global failures
    if expected == actual:
        print("ok   " + name)
    else:
        print("FAIL %s: expected %r, got %r" % (name, expected, actual))
        failures += 1


def curl(url, *options):
    """Status, headers (lower-case names) and body of one request."""
    done = subprocess.run(["curl", "-s", "-g", "-D", "-", "--path-as-is", *options, url], capture_output=True)
    raw = done.stdout
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1]) if lines and lines[0].startswith("HTTP/") else 0
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return status, headers, body.decode("utf-8", "replace")


def status_lines(body):
    """The "Name:value" lines of a login answer, and its first line."""
    lines = body.split("\r\n")
    fields = dict(line.split(":", 1) for line in lines[1:] if ":" in line)
    return lines[0], fields


def ask_sql(port, messages):
    """The SQL server's answers to the messages, on one connection."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    answers = [sql_client.ask(sock, m) for m in messages]
    sock.close()
    return answers


class App:
    def __init__(self, name, work, sample, qzbuild, qzdeskrun, method=None, web_passwords=0):
        self.name = name
        self.folder = os.path.join(work, name)
        self.qzdeskrun = qzdeskrun
        source = os.path.join(work, "src-" + name)
        shutil.copytree(sample, source, ignore=shutil.ignore_patterns("tests"))
        self.web_port = sql_client.free_port()
        self.sql_port = sql_client.free_port()
        while self.sql_port == self.web_port:
            self.sql_port = sql_client.free_port()
        self.password = "pw-" + os.urandom(6).hex()
        salt = os.urandom(16)
        digest = hashlib.pbkdf2_hmac("sha256", self.password.encode(), salt, 100000, 32)
        hashed = "pbkdf2-sha256$100000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(digest).decode())
        with open(os.path.join(source, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences>'
                    '<sql><publication launch_at_startup="true" port_number="%d" ip_address="2130706433"/>'
                    '<access administrator_password_hash="%s"/></sql>'
                    '<web><standalone_server><configuration ip_address="127.0.0.1" port_number="%d"/>'
                    '<options><web_passwords kind="%d" with_qz_passwords="true"/>'
                    '<filters allow_qzsync_urls="true"/></options>'
                    '</standalone_server></web></preferences>\n'
                    % (self.sql_port, hashed, self.web_port, web_passwords))
        if web_passwords:
            with open(os.path.join(source, "users.xml"), "w") as f:
                f.write('<users>\n<user name="alice" password="secret"/>\n</users>\n')
        if method:
            with open(os.path.join(source, "database-methods", "onSqlAuthentication.txt"), "w") as f:
                f.write(method)
        os.makedirs(self.folder)
        self.structure = os.path.join(self.folder, "People.QZB")
        built = subprocess.run([qzbuild, source, self.structure], capture_output=True, text=True)
        if built.returncode != 0:
            print("FAIL qzbuild %s\n%s%s" % (name, built.stdout, built.stderr))
            sys.exit(1)

    def start(self):
        # A port found free can be taken by another test before the run listens on it: the web
        # port is picked again then (it is the run's argument; the SQL port is built in).
        for attempt in range(3):
            if attempt:
                self.web_port = sql_client.free_port()
                while self.web_port == self.sql_port:
                    self.web_port = sql_client.free_port()
            if self.start_on_web_port():
                return
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.log.seek(0)
            if "could not start listening on port %d" % self.web_port not in self.log.read():
                break
        self.log.seek(0)
        print("FAIL the server of %s did not start:\n%s" % (self.name, self.log.read()))
        sys.exit(1)

    def start_on_web_port(self):
        self.log = open(os.path.join(self.folder, "run.log"), "w+")
        self.process = subprocess.Popen([self.qzdeskrun, "--web", str(self.web_port), self.structure],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        # The server listens before the start-up method runs, and the checks expect the data
        # that method leaves: wait until the run serves the web alone. Slow under a loaded
        # sanitizer build, hence the long wait.
        for _ in range(1800):
            self.log.seek(0)
            if "serving the web until SIGTERM" in self.log.read():
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.1)
        return False

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=120)
        self.log.seek(0)
        output = self.log.read()
        check(self.name + ": ordered quit", (0, True), (self.process.returncode, "Goodbye." in output))

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.web_port, path)

    def login(self, user, password, *options):
        headers = []
        if user is not None:
            headers += ["-H", "SQLQZ-UserName: " + user]
        if password is not None:
            headers += ["-H", "SQLQZ-UserPassword: " + password]
        return curl(self.url("/qzsqlauth/"), *headers, *options)

    def ticket_opens(self, ticket):
        answers = ask_sql(self.sql_port, [{"request": "login", "ticket": ticket},
                                          {"request": "execute", "sql": "SELECT COUNT(*) FROM Person"}])
        return bool(answers[0] and answers[0].get("ok")), answers[1]


def main():
    qzbuild, qzdeskrun, sample, work = sys.argv[1:5]
    # The SQL server's wire protocol, as the People sample's own client speaks it.
    sys.path.insert(0, os.path.join(sample, "tests"))
    global sql_client
    import sql_server_client as sql_client
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # --- the SQL Administrator account of the settings ------------------------------------------
    app = App("admin", work, sample, qzbuild, qzdeskrun)
    app.start()
    try:
        status, headers, body = app.login("Administrator", app.password)
        first, fields = status_lines(body)
        check("login: status lines", (200, "OK - Authentication successful."), (status, first))
        check("login: typed and never cached", ("text/html; charset=UTF-8", "no-cache"),
              (headers.get("content-type"), headers.get("cache-control")))
        check("login: salt and ticket are 16 to 48 digits",
              [True, True], [v.isdigit() and 16 <= len(v) <= 48 for v in
                             (fields.get("SQLQZ-Salt", ""), fields.get("SQLQZ-SessionTicket", ""))])
        ticket = fields.get("SQLQZ-SessionTicket", "")
        opened, counted = app.ticket_opens(ticket)
        check("the ticket opens a session of the SQL server", True, opened)
        check("the session reads the data", [[4]], counted["results"][0]["rows"] if counted and counted.get("ok") else counted)
        check("a ticket serves once", False, app.ticket_opens(ticket)[0])
        _, again = status_lines(app.login("Administrator", app.password)[2])
        check("two logins get different salts and tickets", (True, True),
              (again.get("SQLQZ-Salt") != fields.get("SQLQZ-Salt"),
               again.get("SQLQZ-SessionTicket") != fields.get("SQLQZ-SessionTicket")))

        refusals = [
            ("a wrong password", "Administrator", "wrong"),
            ("no password", "Administrator", None),
            ("an unknown user", "Nobody", app.password),
            ("a user name written as SQL", "Administrator' OR '1'='1", "' OR '1'='1"),
        ]
        for what, user, password in refusals:
            status, _, body = app.login(user, password)
            check("login refused: " + what, (200, "ERROR - Failed to authenticate.\r\n"), (status, body))
        check("a login without a user name", 500, app.login(None, app.password)[0])
        check("a login by another path under the prefix", 200, curl(
            app.url("/QZSQLAUTH/any"), "-H", "SQLQZ-UserName: Administrator", "-H",
            "SQLQZ-UserPassword: " + app.password)[0])

        sync = [
            ("the catalog: the tables that keep stamps, with their last stamp", "/qzsync/$catalog", [],
             (200, "Person\r\n11\r\n")),
            ("the catalog with its slash", "/qzsync/$catalog/", [], (200, "Person\r\n11\r\n")),
            ("the catalog followed by letters", "/qzsync/$catalogue", [], (409, "Malformed URL.")),
            ("a table's definition that does not replicate", "/qzsync/$catalog/City", [],
             (409, "Replication is not enabled.")),
            ("a table's definition", "/qzsync/$catalog/Person", [],
             (200, '<?xml version="1.0" encoding="UTF-8"?>\n<Person>\n'
                   '\t<field id="1" type="10" visible="true" name="name"/>\n'
                   '\t<field id="2" type="4" visible="true" name="age"/>\n'
                   '\t<field id="3" type="10" visible="true" name="city"/>\n'
                   '\t<field id="4" type="8" visible="true" name="born"/>\n</Person>\n')),
            ("an unknown table's definition", "/qzsync/$catalog/Nobody", [], (409, "Table does not exist.")),
            ("a table without fields", "/qzsync/Person", [], (409, "Field list is missing.")),
            ("an unknown field", "/qzsync/Person/name,wage", [], (409, "Field does not exist.")),
            ("an unknown table", "/qzsync/Nobody/name", [], (409, "Table does not exist.")),
            ("a table name written as SQL", "/qzsync/Person;DROP%20TABLE%20Person/name", [],
             (409, "Table does not exist.")),
            ("a parameter that cannot be read", "/qzsync/Person/name?[x", [], (409, "Failed to extract URL parameter.")),
            ("records of a table that does not replicate", "/qzsync/City/name?$top=2", [],
             (409, "Failed to replicate table.")),
            ("the first two changes", "/qzsync/Person/name,age?$top=2", [],
             (200, '{"changes":[{"ROW_ACTION":1,"ROW_RECORD":2,"ROW_STAMP":2,"age":52,"name":"Bruno Keller"},'
                   '{"ROW_ACTION":1,"ROW_RECORD":4,"ROW_STAMP":4,"age":41,"name":"David Roux"}],'
                   '"count":2,"latest":11}')),
            ("the changes from a stamp, a deletion among them", "/qzsync/Person/name?$stamp=10&$format=json", [],
             (200, '{"changes":[{"ROW_ACTION":1,"ROW_RECORD":1,"ROW_STAMP":10,"name":"Ada Martin"},'
                   '{"ROW_ACTION":3,"ROW_RECORD":6,"ROW_STAMP":11,"name":null}],"count":2,"latest":11}')),
            ("records sent to a table", "/qzsync/Person/name", ["--data-binary", "x"],
             (409, "Failed to integrate table.")),
        ]
        for what, path, options, expected in sync:
            status, headers, body = curl(app.url(path), *options)
            check("sync: " + what, expected, (status, body))
        check("sync: a refusal is never cached", "no-cache", curl(app.url("/qzsync/Person"))[1].get("cache-control"))
        check("sync: changes asked as JSON are typed so, and never cached", ("application/json; charset=UTF-8", "no-cache"),
              tuple(curl(app.url("/qzsync/Person/name?$format=json"))[1].get(h) for h in ("content-type", "cache-control")))
        check("sync: otherwise they are bytes", "application/octet-stream",
              curl(app.url("/qzsync/Person/name"))[1].get("content-type"))
    finally:
        app.stop()

    # --- onSqlAuthentication decides ------------------------------------------------------------
    method = ('// Lets in the reader with its password; an error for "crash".\n'
              'If ($1="crash")\n  $x:=1+True\nEnd if\n'
              '$0:=($1="reader") & ($2="letmein") & ($3="127.0.0.1")\n')
    app = App("method", work, sample, qzbuild, qzdeskrun, method=method)
    app.start()
    try:
        status, _, body = app.login("reader", "letmein")
        first, fields = status_lines(body)
        check("method: accepted", (200, "OK - Authentication successful."), (status, first))
        check("method: its ticket opens a session", True, app.ticket_opens(fields.get("SQLQZ-SessionTicket", ""))[0])
        check("method: refused", "ERROR - Failed to authenticate.\r\n", app.login("reader", "wrong")[2])
        check("method: the Administrator is the method's to decide", "ERROR - Failed to authenticate.\r\n",
              app.login("Administrator", app.password)[2])
        check("method: a method that fails", "ERROR - On SQL Authentication failed.\r\n", app.login("crash", "x")[2])
    finally:
        app.stop()

    # --- behind web passwords -------------------------------------------------------------------
    app = App("passwords", work, sample, qzbuild, qzdeskrun, web_passwords=1)
    app.start()
    try:
        check("web passwords: the catalog without credentials", 401, curl(app.url("/qzsync/$catalog"))[0])
        check("web passwords: the catalog with a wrong password", 401,
              curl(app.url("/qzsync/$catalog"), "--basic", "-u", "alice:wrong")[0])
        check("web passwords: the catalog with the password", 200,
              curl(app.url("/qzsync/$catalog"), "--basic", "-u", "alice:secret")[0])
        check("web passwords: a login needs them too", 401, app.login("Administrator", app.password)[0])
        check("web passwords: a user past them reaches the table", (409, "Failed to replicate table."),
              curl(app.url("/qzsync/City/name"), "--basic", "-u", "alice:secret")[0:3:2])
        check("web passwords: and its changes", 200,
              curl(app.url("/qzsync/Person/name"), "--basic", "-u", "alice:secret")[0])
    finally:
        app.stop()

    print("%d failure(s)" % failures)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
