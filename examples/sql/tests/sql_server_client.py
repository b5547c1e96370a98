#!/usr/bin/env python3
"""The People sample run as a service with its SQL server on loopback over TLS, and two outside
clients.

The service's certificate is made for the run (openssl) and trusted by both clients. The first
client is this script: it speaks the SQL server's protocol (a 4-byte big-endian length, then UTF-8
JSON) over TLS, logs in as the Administrator with the password whose digest the settings hold,
reads and writes people with bound parameters, and is refused with a wrong password. The second is
another application run by qzdeskrun: its start-up method logs in to the service's SQL server with
SQL login, reads people with Execute SQL and Load SQL records and with a Begin SQL block,
replicates the changes of the service's people since the first stamp, and adds one. After the
service stops, a normal run of the application reports the people the clients added.

Then the logins of outside clients on a copy of the application with users of its own: first the
structure's users with their passwords (the trigger of a client's deletion and the methods its
statements call see the client's user),
then, with an onSqlAuthentication method, the method alone decides (its refusal is 'brdg' 1109)
and the session runs as the user it makes current. No password reaches the service's output.

Last, a process of the application (not its main task) logs in to the application's own SQL
server on loopback, and statements there and in a block call a method that a component of the
application shares.

usage: sql_server_client.py QZBUILD QZDESKRUN SAMPLE_SOURCE
"""
import json
import os
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail, free_port, password_hash_setting, scram_login  # noqa: E402


def send(sock, message):
    data = message if isinstance(message, bytes) else json.dumps(message).encode()
    sock.sendall(struct.pack(">I", len(data)) + data)


def receive(sock):
    def exactly(n):
        data = b""
        while len(data) < n:
            chunk = sock.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    header = exactly(4)
    if header is None:
        return None
    return json.loads(exactly(struct.unpack(">I", header)[0]))


def ask(sock, message):
    send(sock, message)
    return receive(sock)


CLIENT_STARTUP = """// Another application reaching the People service through its SQL server.
SQL login("IP:127.0.0.1:%(port)d:ssl";"Administrator";"%(password)s";*)
Alert("Logged in: "+String(OK)+" to "+Current data source)
Text array($names;0)
Longint array($ages;0)
$min:=30
Execute SQL("SELECT name, age FROM Person WHERE age > :$min ORDER BY age";$names;$ages)
Load SQL records(2)
$first:=String(Size of array($names))
Load SQL records(-1)
Alert("Loaded "+$first+" then "+String(Size of array($names))+", ending with "+$names{Size of array($names)}+" ("+String($ages{Size of array($ages)})+")")
Begin SQL
  SELECT COUNT(*) FROM City WHERE country = 'France' INTO :vFrance;
End SQL
Alert("Cities in France there: "+String(vFrance)+", here: "+String(Records in table([City])))
$from:=1
$latest:=0
Longint array($actions;0)
Text array($replicated;0)
Begin SQL
  REPLICATE ROW_ACTION, name FROM Person FOR STAMP :$from LATEST STAMP :$latest INTO :$actions, :$replicated;
End SQL
$deleted:=0
For ($i;1;Size of array($actions))
  If ($actions{$i}=3)
    $deleted:=$deleted+1
  End if
End for
Alert("Replicated "+String(Size of array($replicated))+" changes, "+String($deleted)+" deletions, up to stamp "+String($latest))
$who:="Remote Client"
Execute SQL("INSERT INTO Person (name, age, city) VALUES (:$who, 61, 'Geneva')")
Alert("Added: "+String(OK))
SQL logout
Alert("Now "+Current data source)
"""


def check_triggers(tls, port, password):
    """Person's trigger runs for the rows an outside client writes: a negative age is refused with
    ('QZRT', 7) and changes nothing; a deletion runs it in a process of kind -24 whose current
    user is the client's SQL user."""
    plain = socket.create_connection(("127.0.0.1", port), timeout=30)
    sock = tls.wrap_socket(plain, server_hostname="127.0.0.1")
    if not ask(sock, {"request": "login", "user": "Administrator", "password": password}).get("ok"):
        fail("the Administrator was refused")
    answer = ask(sock, {"request": "execute", "sql": "INSERT INTO Person (name, age) VALUES ('Short Stay', 30)"})
    if not answer.get("ok"):
        fail("the insert failed: %r" % answer)
    answer = ask(sock, {"request": "execute", "sql": "UPDATE Person SET age = -1 WHERE name = 'Short Stay'"})
    if answer.get("ok") or answer["error"]["component"] != "QZRT" or answer["error"]["code"] != 7:
        fail("the trigger did not refuse a negative age: %r" % answer)
    if answer["error"]["message"] != "the trigger of table Person refused the write, answering 7":
        fail("the trigger's refusal does not say what refused: %r" % answer)
    answer = ask(sock, {"request": "execute", "sql": "SELECT age FROM Person WHERE name = 'Short Stay'"})
    if not answer.get("ok") or answer["results"][0]["rows"] != [[30]]:
        fail("a refused update changed the row: %r" % answer)
    answer = ask(sock, {"request": "execute", "sql": "DELETE FROM Person WHERE name = 'Short Stay'"})
    if not answer.get("ok"):
        fail("the delete failed: %r" % answer)
    answer = ask(sock, {"request": "execute", "sql": "SELECT user, kind FROM Audit WHERE person = 'Short Stay'"})
    if not answer.get("ok") or answer["results"][0]["rows"] != [["Administrator", -24]]:
        fail("the delete trigger did not run as the client's user in a process of kind -24: %r" % answer)
    check_method_calls(sock, "Administrator")
    send(sock, {"request": "close"})
    sock.close()


def check_creation_at_once(tls, port, password):
    """Four clients make the same table at once with IF NOT EXISTS: each one succeeds, whichever
    made it, and each then writes to it."""
    socks = []
    for _ in range(4):
        sock = tls.wrap_socket(socket.create_connection(("127.0.0.1", port), timeout=30), server_hostname="127.0.0.1")
        if not ask(sock, {"request": "login", "user": "Administrator", "password": password}).get("ok"):
            fail("the Administrator was refused")
        socks.append(sock)
    start = threading.Barrier(len(socks))
    answers = [None] * len(socks)

    def create(i):
        start.wait()
        answers[i] = ask(socks[i], {"request": "execute", "sql": "CREATE TABLE IF NOT EXISTS Booth (who VARCHAR(20))"})

    threads = [threading.Thread(target=create, args=(i,)) for i in range(len(socks))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if not all(answer and answer.get("ok") for answer in answers):
        fail("clients making the same table at once were refused: %r" % answers)
    for i, sock in enumerate(socks):
        answer = ask(sock, {"request": "execute", "sql": "INSERT INTO Booth (who) VALUES (:who)",
                            "parameters": {"who": "client %d" % i}})
        if not answer.get("ok"):
            fail("a client could not write to the table made at once: %r" % answer)
        send(sock, {"request": "close"})
        sock.close()


def check_method_calls(sock, user):
    """Statements call the project methods available through SQL, run by the application as the
    session's user in its process of kind -24; any other method is refused with 'brdg' 1106 and
    the statement with it."""
    answer = ask(sock, {"request": "execute",
                        "sql": "SELECT {FN Greeting(name) AS TEXT}, {fn Asker() AS VARCHAR} FROM Person "
                               "WHERE name = :name", "parameters": {"name": "Bruno Keller"}})
    if not answer.get("ok") or answer["results"][0]["rows"] != [["Hello, Bruno Keller", "%s (-24)" % user]]:
        fail("the statement's method calls answered %r" % answer)
    answer = ask(sock, {"request": "execute",
                        "sql": "UPDATE Person SET city = {FN Catch_SQL() AS TEXT} WHERE name = 'Bruno Keller'"})
    if not refused(answer, "brdg", 1106):
        fail("a method not available through SQL was not refused with brdg 1106: %r" % answer)
    answer = ask(sock, {"request": "execute", "sql": "SELECT city FROM Person WHERE name = 'Bruno Keller'"})
    if not answer.get("ok") or answer["results"][0]["rows"] != [["Geneva"]]:
        fail("the refused update changed the row: %r" % answer)


USERS = """<?xml version="1.0" encoding="UTF-8"?>
<users>
  <user name="clerk" password="%(clerk)s"/>
  <user name="guest" password=""/>
</users>
"""

AUTHENTICATION = """// Outside SQL clients: a visitor who knows the day's word comes in as the clerk; nobody else.
If (($1="visitor") & ($2="%(word)s"))
  Change current user("clerk";"%(clerk)s")
  $0:=(OK=1)
Else
  $0:=False
End if
"""


def start_service(qzbuild, qzdeskrun, app, structure):
    built = subprocess.run([qzbuild, app, structure], capture_output=True, text=True)
    if built.returncode != 0:
        fail("qzbuild", built.stdout + built.stderr)
    service = subprocess.Popen([qzdeskrun, "-s", structure], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True)
    output = ""
    for line in service.stdout:
        output += line
        if "running as a service" in line:
            break
    if service.poll() is not None:
        fail("the service ended before serving", output + service.stdout.read())
    return service, output


def stop_service(service, output):
    service.send_signal(signal.SIGTERM)
    rest, _ = service.communicate(timeout=60)
    output += rest
    if service.returncode != 0 or "Goodbye." not in output:
        fail("the service did not stop in order", output)
    return output


def login(port, user, password, tls=None):
    """A new connection's login answer (TLS with that context), and the connection when it was
    accepted."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    if tls:
        sock = tls.wrap_socket(sock, server_hostname="127.0.0.1")
    answer = scram_login(lambda message: ask(sock, message), user, password) or {"closed": True}
    if not answer.get("ok"):
        sock.close()
        return answer, None
    return answer, sock


def deleted_by(sock, name):
    """Who the delete trigger says deleted a row the client added, and in what kind of process."""
    for sql in ("INSERT INTO Person (name, age) VALUES ('%s', 30)" % name, "DELETE FROM Person WHERE name = '%s'" % name,
                "SELECT user, kind FROM Audit WHERE person = '%s'" % name):
        answer = ask(sock, {"request": "execute", "sql": sql})
        if not answer.get("ok"):
            fail("%s failed: %r" % (sql, answer))
    return answer["results"][0]["rows"]


def refused(answer, component, code):
    return not answer.get("ok") and answer["error"]["component"] == component and answer["error"]["code"] == code


def check_logins(qzbuild, qzdeskrun, source, work):
    app = os.path.join(work, "logins")
    shutil.copytree(source, app, ignore=shutil.ignore_patterns("tests"))
    port = free_port()
    clerk = "clerk-" + os.urandom(6).hex()
    word = "word-" + os.urandom(6).hex()
    def write_settings(ssl_on):
        with open(os.path.join(app, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences><sql><publication launch_at_startup="true"'
                    ' port_number="%d" ip_address="2130706433" enable_ssl="%s"/></sql></preferences>\n'
                    % (port, "true" if ssl_on else "false"))
    with open(os.path.join(app, "users.xml"), "w") as f:
        f.write(USERS % {"clerk": clerk})
    # The method takes the password itself, which the server takes over TLS only.
    resources = os.path.join(app, "Resources")
    os.makedirs(resources, exist_ok=True)
    made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                           "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                           "-keyout", os.path.join(resources, "key.pem"), "-out", os.path.join(resources, "cert.pem")],
                          capture_output=True, text=True)
    if made.returncode != 0:
        fail("openssl", made.stdout + made.stderr)
    tls = ssl.create_default_context(cafile=os.path.join(resources, "cert.pem"))

    # First the structure's users with their passwords, proved on plain TCP; then the
    # application's authentication method decides alone, over TLS. Each phase: the refused
    # logins, then the one let in and who its deletion's trigger says it is.
    phases = [("Users.QZB", None, None, [("clerk", "wrong"), ("guest", ""), ("nobody", clerk), ("Administrator", clerk)],
               ("SQLS", 1501), ("clerk", clerk)),
              ("Method.QZB", AUTHENTICATION % {"word": word, "clerk": clerk}, tls, [("visitor", "wrong"), ("clerk", clerk)],
               ("brdg", 1109), ("visitor", word))]
    output = ""
    for structure, method, context, refusals, (component, code), (user, password) in phases:
        write_settings(context is not None)
        if method:
            with open(os.path.join(app, "database-methods", "onSqlAuthentication.txt"), "w") as f:
                f.write(method)
        service, more = start_service(qzbuild, qzdeskrun, app, os.path.join(app, structure))
        output += more
        try:
            for name, wrong in refusals:
                answer, _ = login(port, name, wrong, context)
                if not refused(answer, component, code):
                    fail("%s: the login of %s was not refused with %s %d: %r" % (structure, name, component, code,
                                                                                 answer))
            answer, sock = login(port, user, password, context)
            if not sock:
                fail("%s: %s was refused: %r" % (structure, user, answer))
            rows = deleted_by(sock, "Visit of " + user)
            if rows != [["clerk", -24]]:
                fail("%s: the delete trigger of %s's session did not run as the clerk in a process of kind -24: %r"
                     % (structure, user, rows))
            check_method_calls(sock, "clerk")
            sock.close()
        finally:
            output = stop_service(service, output)
    if clerk in output or word in output:
        fail("a password reached the service's output", output)
    print("outside clients log in as the structure's users, then as the authentication method decides")


SELF_STARTUP = """// A process of the application logs in to the application's own SQL server; its statement calls
// a method that a component shares, which the server runs in its bridge process.
<>vSelf:=""
$process:=New process("Self_login";0;"Self login")
For ($i;1;1200)
  If (<>vSelf="")
    Delay process(Current process;6)
  End if
End for
Alert("self: process "+String(Num($process>0))+", "+<>vSelf)
Begin SQL
  SELECT {FN Shared_twice(4) AS INT} INTO :vHere;
End SQL
Alert("here: twice 4 is "+String(vHere))
"""

SELF_LOGIN = """SQL login("IP:127.0.0.1:%(port)d";"Administrator";"%(password)s";*)
$in:=OK
Begin SQL
  SELECT {FN Shared_twice(21) AS INT}, {FN Asker() AS TEXT} INTO :vTwice, :vAsker;
End SQL
SQL logout
<>vSelf:="login "+String($in)+", twice 21 is "+String(vTwice)+", asked by "+vAsker
"""


def check_own_server(qzbuild, qzdeskrun, source, work):
    """A process that is not the main task logs in to its own application's SQL server on
    loopback, and a statement there and one of a block here call a method a component shares."""
    component = os.path.join(work, "tools-source")
    os.makedirs(os.path.join(component, "methods"))
    with open(os.path.join(component, "structure.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<base name="Tools"><table name="Note">'
                '<field name="text" type="10" limiting_length="20"/></table></base>\n')
    with open(os.path.join(component, "methods", "Shared_twice.txt"), "w") as f:
        f.write('//%attributes = {"shared":true,"publishedSql":true}\n$0:=$1*2\n')
    app = os.path.join(work, "own")
    shutil.copytree(source, app, ignore=shutil.ignore_patterns("tests"))
    port = free_port()
    password = "pw-" + os.urandom(8).hex()
    with open(os.path.join(app, "settings.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences><sql>'
                '<publication launch_at_startup="true" port_number="%d" ip_address="2130706433" enable_ssl="false"/>'
                '<access administrator_password_hash="%s"/></sql></preferences>\n'
                % (port, password_hash_setting(password)))
    with open(os.path.join(app, "database-methods", "onStartup.txt"), "w") as f:
        f.write(SELF_STARTUP)
    with open(os.path.join(app, "methods", "Self_login.txt"), "w") as f:
        f.write(SELF_LOGIN % {"port": port, "password": password})
    # A standalone application loads its components from the Components folder beside the
    # program: an installation of its own, the program linked in with what lies beside it.
    program = os.path.join(work, "own-program")
    os.makedirs(os.path.join(program, "Components"))
    installed = os.path.dirname(os.path.realpath(qzdeskrun))
    try:
        os.link(os.path.realpath(qzdeskrun), os.path.join(program, "qzdeskrun"))
    except OSError:  # another file system
        shutil.copy2(os.path.realpath(qzdeskrun), os.path.join(program, "qzdeskrun"))
    for name in os.listdir(installed):
        if not os.path.exists(os.path.join(program, name)):
            os.symlink(os.path.join(installed, name), os.path.join(program, name))
    built_folder = os.path.join(work, "own-built")
    os.makedirs(os.path.join(built_folder, "Components"))
    # The component where the application loads it from, and beside the structure, where qzbuild
    # checks the application's statements against the methods it shares.
    for src, target in ((component, os.path.join(program, "Components", "Tools.QZB")),
                        (component, os.path.join(built_folder, "Components", "Tools.QZB")),
                        (app, os.path.join(built_folder, "Own.QZB"))):
        built = subprocess.run([qzbuild, src, target], capture_output=True, text=True)
        if built.returncode != 0:
            fail("qzbuild of " + src, built.stdout + built.stderr)
    ran = subprocess.run([os.path.join(program, "qzdeskrun"), os.path.join(built_folder, "Own.QZB")],
                         capture_output=True, text=True, timeout=300)
    for line in ("self: process 1, login 1, twice 21 is 42, asked by Administrator (-24)", "here: twice 4 is 8"):
        if line not in ran.stdout:
            fail("the application on its own SQL server did not say: " + line, ran.stdout + ran.stderr)
    if password in ran.stdout + ran.stderr:
        fail("the password reached the output", ran.stdout + ran.stderr)
    print("a process logged in to its own SQL server; statements called a component's shared method")


def main():
    qzbuild, qzdeskrun, source = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="qzsql")
    try:
        app = os.path.join(work, "source")
        shutil.copytree(source, app, ignore=shutil.ignore_patterns("tests"))
        port = free_port()
        password = "pw-" + os.urandom(8).hex()
        hashed = password_hash_setting(password)
        with open(os.path.join(app, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences><sql>'
                    '<publication launch_at_startup="true" port_number="%d" ip_address="2130706433"'
                    ' enable_ssl="true"/>'
                    '<access administrator_password_hash="%s"/></sql></preferences>\n' % (port, hashed))
        # The service's certificate, for the loopback address; the clients trust it alone.
        resources = os.path.join(work, "Resources")
        os.makedirs(resources)
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                               "-keyout", os.path.join(resources, "key.pem"),
                               "-out", os.path.join(resources, "cert.pem")], capture_output=True, text=True)
        if made.returncode != 0:
            fail("openssl", made.stdout + made.stderr)
        trusted = os.path.join(resources, "cert.pem")
        tls = ssl.create_default_context(cafile=trusted)
        structure = os.path.join(work, "People.QZB")
        service, output = start_service(qzbuild, qzdeskrun, app, structure)
        try:
            plain = socket.create_connection(("127.0.0.1", port), timeout=30)
            sock = tls.wrap_socket(plain, server_hostname="127.0.0.1")
            answer = ask(sock, {"request": "login", "user": "Administrator", "password": "wrong"})
            if answer.get("ok") or answer["error"]["code"] != 1501:
                fail("a wrong password was not refused: %r" % answer)
            answer = ask(sock, {"request": "execute", "sql": "SELECT 1"})
            if answer.get("ok"):
                fail("a statement ran before login")
            # A user name that is not a text is refused as unreadable; the connection goes on.
            answer = ask(sock, {"request": "login", "user": 5, "password": password})
            if answer is None or answer.get("ok") or answer["error"]["code"] != 1502:
                fail("a login with a number for its user name was not refused as unreadable: %r" % answer)
            answer = ask(sock, {"request": "login", "user": "Administrator", "password": password})
            if not answer.get("ok"):
                fail("the Administrator was refused: %r" % answer)
            answer = ask(sock, {"request": "execute",
                                "sql": "SELECT name, age FROM Person WHERE age > :min ORDER BY age",
                                "parameters": {"min": 40}})
            rows = answer["results"][0]["rows"] if answer.get("ok") else answer
            if rows != [["David Roux", 41], ["Bruno Keller", 52]]:
                fail("unexpected rows: %r" % rows)
            answer = ask(sock, {"request": "execute",
                                "sql": "INSERT INTO Person (name, age, city) VALUES (:name, :age, 'Lyon')",
                                "parameters": {"name": "Eve Client", "age": 29}})
            if not answer.get("ok") or answer["results"][0]["changes"] != 1:
                fail("the insert failed: %r" % answer)
            answer = ask(sock, {"request": "execute", "sql": "SELECT * FROM t1"})
            if answer.get("ok"):
                fail("the engine's own table was readable")
            # A parameter nested 200,000 levels deep is refused as a value it cannot take.
            deep = "[" * 200000 + "]" * 200000
            send(sock, ('{"request":"execute","sql":"SELECT :a","parameters":{"a":%s}}' % deep).encode())
            answer = receive(sock)
            if answer is None or answer.get("ok") or answer["error"]["code"] != 1413:
                fail("a deeply nested parameter was not refused: %r" % answer)
            send(sock, {"request": "close"})
            sock.close()

            client = os.path.join(work, "client")
            shutil.copytree(app, client)
            os.remove(os.path.join(client, "settings.xml"))
            with open(os.path.join(client, "database-methods", "onStartup.txt"), "w") as f:
                f.write(CLIENT_STARTUP % {"port": port, "password": password})
            client_structure = os.path.join(work, "client", "Client.QZB")
            os.makedirs(os.path.join(client, "Resources"))
            shutil.copy(trusted, os.path.join(client, "Resources", "trusted.pem"))
            built = subprocess.run([qzbuild, client, client_structure], capture_output=True, text=True)
            if built.returncode != 0:
                fail("qzbuild of the client", built.stdout + built.stderr)
            ran = subprocess.run([qzdeskrun, client_structure], capture_output=True, text=True, timeout=120)
            expected = ["Logged in: 1 to IP:127.0.0.1:%d" % port,
                        "Loaded 2 then 1, ending with Bruno Keller (52)",
                        "Cities in France there: 2, here: 0",
                        "Replicated 6 changes, 1 deletions, up to stamp 12",
                        "Added: 1",
                        "Now ;DBQZ_SQL_LOCAL;"]
            for line in expected:
                if line not in ran.stdout:
                    fail("the client application did not say: " + line, ran.stdout + ran.stderr)
            check_triggers(tls, port, password)
            check_creation_at_once(tls, port, password)
        finally:
            stop_service(service, output)

        again = subprocess.run([qzdeskrun, structure], capture_output=True, text=True)
        if "6 people in 3 cities." not in again.stdout:
            fail("the next run does not see the clients' people", again.stdout + again.stderr)
        print("the SQL server served two outside clients; the next run sees their people")
        check_logins(qzbuild, qzdeskrun, source, work)
        check_own_server(qzbuild, qzdeskrun, source, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
