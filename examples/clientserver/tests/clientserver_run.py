#!/usr/bin/env python3
"""The Shop sample served by qzserver on loopback to two qzdeskrun clients, against its local run.

The local run (qzdeskrun on its own copy) queries, orders, changes invoice 6 in a validated
transaction and invoice 5 in a cancelled one, and lists the invoices. qzserver then serves a
second copy with TLS; Ada's client does the same over the network, holding invoice 6 while
Bruno's client meets it locked by Ada and is refused its change. Ada's final list must be the
local run's. A wrong password is refused, and SIGTERM stops the server in order. A third copy
served over the legacy transport gives Ada's run the same results, with Bruno meeting the same
lock; Ada's client takes that transport from its program settings. At the server's screen its
Quit item asks how to stop in a window of its own, and a client's connect dialog lists the
server found, connects to it and asks in a window once it is gone, and a client of another build
asks in a window whether to update: under X11 the user says not now; headless the user agrees, and
the client updates itself from the server's signed offer and comes back at the server's build.

usage: clientserver_run.py [--x11] QZBUILD QZDESKRUN QZSERVER SAMPLE_SOURCE
"""
import fcntl
import glob
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail, free_port, password_hash_setting, start_server, stop_left_running  # noqa: E402


def section(text, title):
    """The indented lines after the line `title`."""
    lines = text.splitlines()
    try:
        start = lines.index(title) + 1
    except ValueError:
        return []
    out = []
    for line in lines[start:]:
        if not line.startswith("  "):
            break
        out.append(line.strip())
    return out


# A method of another application: SQL login by the Shop's published name and its SQL port.
FINDER_STARTUP = """On error call("Finder_error")
SQL login("QZ:Shop:%(port)d";"Administrator";"%(password)s")
$ok:=OK
Execute SQL("SELECT COUNT(*) FROM Invoice";vCount)
Load SQL records(-1)
SQL logout
Alert("by name: OK "+String($ok)+", Shop holds "+String(vCount)+" invoices")
$start:=Milliseconds
SQL login("QZ:Nobody:%(port)d";"Administrator";"%(password)s")
Alert("unknown name: OK "+String(OK)+" after "+String(Milliseconds-$start)+" ms")
"""


def serve_sample(qzserver, qzdeskrun, structure, work, source):
    """qzserver serving the structure, and what starts a client of it: the server process and
    client(user, password, script), a qzdeskrun running that script of the sample's scripts with
    MARKS set to the run's folder of marks."""
    server, port, fingerprint = start_server(qzserver, structure)
    address = "^127.0.0.1:" + port
    marks = os.path.join(work, "marks")
    os.makedirs(marks)
    scripts = os.path.join(source, "scripts")

    def client(user, password, script):
        env = dict(os.environ, QZ_PASSWORD=password, MARKS=marks)
        return subprocess.Popen([qzdeskrun, "--connect", address, "--user", user, "--pin", fingerprint,
                                 "--remote-script", os.path.join(scripts, script)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)

    return server, port, fingerprint, address, marks, client


# What a client says of a TLS address over the legacy transport, which has no TLS here.
TLS_REFUSAL = "the legacy transport carries no TLS: ^127.0.0.1"


def build_copy(qzbuild, source, structure):
    """The sample built by qzbuild into the structure file."""
    build = subprocess.run([qzbuild, source, structure], capture_output=True, text=True)
    if build.returncode != 0:
        fail("qzbuild failed", build.stdout + build.stderr)


def legacy_run(qzbuild, qzserver, qzdeskrun, source, work):
    """Ada's and Bruno's runs on a fresh copy served over the legacy transport: Ada's results.
    Before them, a peer announcing a 2 GB frame is closed, and a TLS address is refused over that
    transport."""
    folder = os.path.join(work, "legacy")
    os.makedirs(os.path.join(folder, "marks"))
    structure = os.path.join(folder, "Shop.QZB")
    build_copy(qzbuild, source, structure)
    server = subprocess.Popen([qzserver, structure, "--port", "0", "--transport", "legacy", "--no-tls"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        m = re.match(r"qzserver: listening on port (\d+) \(legacy transport\)", line)
        if not m:
            fail("the server did not listen over the legacy transport", line + server.stderr.read())
        port = int(m.group(1))
        with socket.create_connection(("127.0.0.1", port), timeout=10) as peer:
            greeting = b""
            while len(greeting) < 72:
                got = peer.recv(72 - len(greeting))
                if not got:
                    break
                greeting += got
            if greeting[:8] != bytes([0, 0, 0, 72, 0, 0, 0, 2]):
                fail("the legacy greeting is not 72 then 2", repr(greeting))
            frame = lambda kind, channel, length: bytes([kind, 0]) + channel.to_bytes(2, "big") + \
                length.to_bytes(4, "big") + bytes([1, 2, 3, 4])
            peer.sendall(frame(1, 1, 0) + frame(3, 1, 2 ** 31))
            while True:
                try:
                    if not peer.recv(4096):
                        break
                except socket.timeout:
                    fail("a frame announcing 2 GB did not close its connection")
        print("legacy transport: a frame announcing 2 GB closed its connection")
        found = subprocess.run([qzdeskrun, "--discover", "--transport", "legacy", "--discovery-port", str(port),
                                "--discovery-interface", "127.0.0.1"], capture_output=True, text=True, timeout=120)
        if found.returncode != 0 or not re.search(r"^server: Shop \S+ 127\.0\.0\.1$", found.stdout, re.M):
            fail("the broadcast discovery did not find the legacy server", found.stdout + found.stderr)
        print("legacy transport:", found.stdout.strip())
        env = dict(os.environ, QZ_PASSWORD="lovelace", MARKS=os.path.join(folder, "marks"))
        tls = subprocess.run([qzdeskrun, "--connect", "^127.0.0.1:%d" % port, "--transport", "legacy", "--user", "Ada",
                              "--remote-script", os.path.join(source, "scripts", "ada.txt")],
                             capture_output=True, text=True, env=env, timeout=300)
        if tls.returncode == 0 or TLS_REFUSAL not in tls.stdout + tls.stderr:
            fail("a TLS address was not refused over the legacy transport", tls.stdout + tls.stderr)
        print("legacy transport: a TLS address is refused")
        # Another structure is refused over this transport too, once, before anything of it runs.
        other = os.path.join(folder, "other", "People.QZB")
        os.makedirs(os.path.dirname(other))
        build_copy(qzbuild, os.path.join(os.path.dirname(source), "sql"), other)
        wrong = subprocess.run([qzdeskrun, "--connect", "127.0.0.1:%d" % port, "--transport", "legacy", "--user", "Ada",
                                other], capture_output=True, text=True, env=env, timeout=300)
        said = wrong.stdout + wrong.stderr
        if wrong.returncode == 0 or said.count("is not the one the server serves") != 1 or "Runtime error" in said:
            fail("a client of another structure over the legacy transport was not refused once before it ran", said)
        print("legacy transport: another structure refused, told once, nothing of it ran")
        # Ada's client takes the legacy transport from its program settings, Bruno's from its
        # command line; Bruno meets invoice 6 locked by Ada as over the endpoint transport.
        settings = os.path.join(folder, "config", "Qz")
        os.makedirs(settings)
        with open(os.path.join(settings, "Qz.QzPreferences"), "w") as f:
            f.write('<preferences><server><network><options transport="legacy"/></network></server></preferences>\n')
        ada = subprocess.Popen([qzdeskrun, "--connect", "127.0.0.1:%d" % port, "--user", "Ada",
                                "--remote-script", os.path.join(source, "scripts", "ada.txt")],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=dict(env, XDG_CONFIG_HOME=os.path.join(folder, "config")))
        bruno = subprocess.Popen([qzdeskrun, "--connect", "127.0.0.1:%d" % port, "--transport", "legacy", "--user",
                                  "Bruno", "--remote-script", os.path.join(source, "scripts", "bruno.txt")],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=dict(env, QZ_PASSWORD="keller"))
        ada_out, ada_err = ada.communicate(timeout=300)
        bruno_out, bruno_err = bruno.communicate(timeout=300)
        if ada.returncode != 0:
            fail("Ada's client over the legacy transport failed", ada_out + ada_err)
        if bruno.returncode != 0:
            fail("Bruno's client over the legacy transport failed", bruno_out + bruno_err)
        if not re.search(r"load: record \d+ 6, locked by Ada", bruno_out) or \
                "save: refused, the record is locked" not in bruno_out:
            fail("Bruno did not meet invoice 6 locked by Ada over the legacy transport", bruno_out)
        print("legacy transport: Bruno met invoice 6 locked by Ada and was refused his change")
        # A client killed while it holds a record: its socket closed, the server lets its session go
        # within seconds (not the 20 s it holds a connection lost to the network), and the record
        # is free for the next client.
        scripts = os.path.join(folder, "scripts")
        os.makedirs(scripts)
        with open(os.path.join(scripts, "hold.txt"), "w") as f:
            f.write("table Invoice\nquery number = 5\nload 0 number\ntouch ${MARKS}/holding\nwait-file ${MARKS}/never\n")
        with open(os.path.join(scripts, "look.txt"), "w") as f:
            f.write("table Invoice\nquery number = 5\nload 0 number\nunload\n")
        holder = subprocess.Popen([qzdeskrun, "--connect", "127.0.0.1:%d" % port, "--transport", "legacy", "--user",
                                   "Ada", "--remote-script", os.path.join(scripts, "hold.txt")],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        holding = os.path.join(folder, "marks", "holding")
        end = time.time() + 120
        while time.time() < end and not os.path.exists(holding) and holder.poll() is None:
            time.sleep(0.1)
        if not os.path.exists(holding):
            fail("the holding client did not load its record", "".join(holder.communicate(timeout=60)))
        holder.kill()
        holder.wait()
        killed = time.time()
        freed = None
        while time.time() - killed < 15:
            look = subprocess.run([qzdeskrun, "--connect", "127.0.0.1:%d" % port, "--transport", "legacy", "--user",
                                   "Bruno", "--remote-script", os.path.join(scripts, "look.txt")],
                                  capture_output=True, text=True, env=dict(env, QZ_PASSWORD="keller"), timeout=120)
            if look.returncode != 0:
                fail("a client over the legacy transport could not load invoice 5", look.stdout + look.stderr)
            if "locked by" not in look.stdout:
                freed = time.time() - killed
                break
            time.sleep(0.5)
        if freed is None or freed > 8:
            fail("a killed client's record stayed locked over the legacy transport", look.stdout)
        print("legacy transport: a killed client's record was free %d s after its death" % round(freed))
        server.send_signal(signal.SIGTERM)
        out, err = server.communicate(timeout=120)
        if server.returncode != 0 or "qzserver: stopped" not in out:
            fail("the legacy server did not stop in order", out + err)
        return section(ada_out, "results:")
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()


def quit_window_run(qzbuild, qzserver, source, work, display):
    """qzserver at a screen (headless with an event script, or X11): its Quit item asks how the
    server is to stop in a window of its own, where the script waits for the users to leave and
    leaves them a message; the server stops with that answer."""
    folder = os.path.join(work, "quit-" + display)
    os.makedirs(folder)
    structure = os.path.join(folder, "Shop.QZB")
    build_copy(qzbuild, source, structure)
    snaps = os.path.join(folder, "snaps")
    server = subprocess.run([qzserver, structure, os.path.join(folder, "Shop.QZD"), "--port", "0",
                             "--display=" + display, "--events",
                             os.path.join(source, "scripts", "server-quit-window.txt"), "--snapshots", snaps],
                            capture_output=True, text=True, timeout=300)
    if server.returncode != 0 or "qzserver: stopped" not in server.stdout:
        fail("the server did not stop from its quit window", server.stdout + server.stderr)
    asked = 'qzserver: shutdown asked at the server, once the users have left, telling them "Back at noon"'
    if asked not in server.stdout:
        fail("the quit window's answer is not the one the script gave", server.stdout + server.stderr)
    if not os.path.isfile(os.path.join(snaps, "server-quit.png")):
        fail("the quit window was not snapshot", server.stderr)
    print(display + " quit window: " + asked.split(", ", 1)[1])


def build_plist(version, lowest=None, highest=None):
    """A built application's settings: its build, and for a server the range of client builds it
    accepts."""
    keys = "<key>BuildName</key><string>Shop</string><key>BuildCurrentVers</key><string>%d</string>" % version
    if lowest is not None:
        keys += ("<key>BuildRangeVersMin</key><string>%d</string><key>BuildRangeVersMax</key><string>%d</string>"
                 % (lowest, highest))
    return '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>' + keys + "</dict></plist>\n"


def built_folder(qzbuild, source, folder, plist, updater=None, note=None):
    """A built application's folder: Database/Shop.QZB, Resources/Info.plist, and for a client
    its updater's version and a note file of its own."""
    for inside in ("Resources", "Database"):
        os.makedirs(os.path.join(folder, inside))
    build_copy(qzbuild, source, os.path.join(folder, "Database", "Shop.QZB"))
    with open(os.path.join(folder, "Resources", "Info.plist"), "w") as f:
        f.write(plist)
    if updater:
        contents = os.path.join(folder, "Resources", "Updater", "Contents")
        os.makedirs(contents)
        with open(os.path.join(contents, "Info.plist"), "w") as f:
            f.write("<plist><dict><key>CFBundleShortVersionString</key><string>%s</string></dict></plist>\n" % updater)
    if note:
        with open(os.path.join(folder, note), "w") as f:
            f.write(note + "\n")


def update_run(qzbuild, qzdeskrun, qzserver, source, work, display, accept):
    """A client of build 2, started from its built folder, meets a server that takes build 3 alone
    and offers it, signed. At its screen it asks in a window whether to update. Not now: it is
    refused and nothing is downloaded. Agreed: it downloads and expands the update, quits, and
    qzupdater swaps the new folder in and starts it again, connecting at build 3; that start sends
    the replaced folder to the trash. Headless, a client of a bare structure refuses the update
    without asking, and a folder named with quotes and backslashes is offered as readable JSON.
    Another client beside it, in the middle of its own update, keeps its update and replaced
    files; a client the last updater left in the update folder goes to the trash, not away."""
    folder = os.path.join(work, "update-%s-%s" % (display, "accept" if accept else "not-now"))
    built_folder(qzbuild, source, os.path.join(folder, "server"), build_plist(3, 3, 3))
    client = os.path.join(folder, "clients", "Shop")
    built_folder(qzbuild, source, client, build_plist(2), "15.2", "notes-2.txt")
    built_folder(qzbuild, source, os.path.join(folder, "offer", "Shop"), build_plist(3), "15.1", "notes-3.txt")
    if accept:
        for planted in (("$TempoQzClient", "Till", "Client PC"), ("$TrashQz", "Till", "Till"),
                        ("$TempoQzClient", "Shop", "Client PC")):
            os.makedirs(os.path.join(folder, "clients", *planted))
            with open(os.path.join(folder, "clients", *planted, "left.txt"), "w") as f:
                f.write("left\n")
    env = dict(os.environ, QZ_PASSWORD="lovelace", XDG_DATA_HOME=os.path.join(folder, "data-home"),
               XDG_CONFIG_HOME=os.path.join(folder, "config-home"))
    snaps = os.path.join(folder, "snaps")
    # The offered update lies in the server program's folder, which the network tests share.
    bin_folder = os.path.dirname(os.path.abspath(qzserver))
    offered = os.path.join(bin_folder, "UpgradeQzClient")
    with open(os.path.join(bin_folder, "UpgradeQzClient.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        shutil.rmtree(offered, ignore_errors=True)
        try:
            if accept and display == "headless":
                odd = os.path.join(folder, "offer-odd", 'Shop "3" \\ x')
                built_folder(qzbuild, source, odd, build_plist(3), "15.1")
                offer = subprocess.run([qzserver, os.path.join(folder, "server"), "--offer-update", odd],
                                       capture_output=True, text=True)
                try:
                    with open(os.path.join(offered, "info.json")) as f:
                        named = json.load(f).get("winUpdate")
                except (OSError, ValueError) as error:
                    named = str(error)
                if offer.returncode != 0 or named != os.path.basename(odd) + ".qzac":
                    fail("a folder named with quotes was not offered as readable JSON: " + str(named),
                         offer.stdout + offer.stderr)
                shutil.rmtree(offered, ignore_errors=True)
            if accept:
                offer = subprocess.run([qzserver, os.path.join(folder, "server"), "--offer-update",
                                        os.path.join(folder, "offer", "Shop")], capture_output=True, text=True)
                if offer.returncode != 0 or "qzserver: signed Shop.qzac" not in offer.stdout:
                    fail("the server did not offer the new client", offer.stdout + offer.stderr)
            server, port, fingerprint = start_server(qzserver, os.path.join(folder, "server"))
            address = "^127.0.0.1:" + port
            try:
                if display == "headless" and accept:
                    bare_structure = os.path.join(folder, "bare", "Shop.QZB")
                    os.makedirs(os.path.dirname(bare_structure))
                    build_copy(qzbuild, source, bare_structure)
                    bare = subprocess.run([qzdeskrun, bare_structure,
                                           "--connect", address, "--user", "Ada", "--pin", fingerprint],
                                          capture_output=True, text=True, env=env, timeout=300)
                    if bare.returncode == 0 or "was not started from a built application folder" not in bare.stderr:
                        fail("a client of a bare structure did not refuse the update", bare.stdout + bare.stderr)
                run = subprocess.run([qzdeskrun, client, "--connect", address, "--user", "Ada", "--pin", fingerprint,
                                      "--display=" + display, "--events",
                                      os.path.join(source, "scripts", "update-accept.txt" if accept else "update-window.txt"),
                                      "--snapshots", snaps], capture_output=True, text=True, env=env, timeout=300)
            finally:
                server.kill()
                server.wait()
        finally:
            shutil.rmtree(offered, ignore_errors=True)
    out = run.stdout + run.stderr
    if "ended before the event script did" in run.stderr or not os.path.isfile(
            os.path.join(snaps, "update-question.png")):
        fail("the client did not ask in a window whether to update", out)
    if not accept:
        if run.returncode == 0 or "this client's version is not one the server accepts" not in run.stderr:
            fail("a client of another build was not refused once it did not update", out)
        if os.path.exists(os.path.join(folder, "clients", "$TempoQzClient")):
            fail("an update refused downloaded something", out)
        print(display + " update window: asked, not now, refused")
        return
    if "the client is being updated" not in run.stdout or "qzupdater: " + client + " replaced" not in run.stdout:
        fail("the client was not updated", out)
    if "qzdeskrun: build 3 accepted by " + address not in run.stderr:
        fail("the updated client did not come back at build 3", out)
    if len(section(run.stdout, "results:")) != 6:
        fail("the updated client did not run its application on the server", out)
    if not os.path.isfile(os.path.join(client, "notes-3.txt")) or os.path.exists(os.path.join(client, "notes-2.txt")):
        fail("the client's folder is not the new build's", out)
    trashed = os.path.join(glob.escape(os.path.join(folder, "data-home", "Trash", "files")), "$TrashQz*", "Shop")
    if not glob.glob(os.path.join(trashed, "notes-2.txt")) or \
            os.path.exists(os.path.join(folder, "clients", "$TrashQz", "Shop")):
        fail("the replaced client was not sent to the trash at the next start", out)
    if not glob.glob(os.path.join(trashed, "left.txt")):
        fail("the client left in the update folder was not sent to the trash", out)
    if os.path.exists(os.path.join(folder, "clients", "$TempoQzClient", "Shop")):
        fail("the update folder was left after the next start", out)
    for planted in (("$TempoQzClient", "Till", "Client PC"), ("$TrashQz", "Till", "Till")):
        if not os.path.isfile(os.path.join(folder, "clients", *planted, "left.txt")):
            fail("another client's update was touched: " + "/".join(planted), out)
    print(display + " update: asked, accepted, downloaded, expanded, replaced, back at build 3")


def kill_once_connected(server, client, marks):
    """The server killed once the client's script is connected (or the client ended), and the
    script told so by its mark."""
    try:
        for _ in range(1200):
            if os.path.exists(os.path.join(marks, "connected")) or client.poll() is not None:
                break
            time.sleep(0.1)
    finally:
        os.kill(server.pid, signal.SIGKILL)
        server.wait()
    open(os.path.join(marks, "server-killed"), "w").close()


def connect_window_run(qzbuild, qzdeskrun, qzserver, source, work, display):
    """A client at a screen (headless with an event script, or X11) without a server named: its
    connect dialog lists the server found on loopback, the script picks it and the client
    connects; once the server is killed, the client asks in a window whether to reconnect, and
    the script quits."""
    folder = os.path.join(work, "connect-" + display)
    marks = os.path.join(folder, "marks")
    os.makedirs(marks)
    structure = os.path.join(folder, "Shop.QZB")
    build_copy(qzbuild, source, structure)
    # The server answers the dialog on its discovery port and serves on another, which the
    # client is told.
    discovery_port = str(free_port())
    server, port, fingerprint = start_server(qzserver, structure, "--discovery-port", discovery_port)
    snaps = os.path.join(folder, "snaps")
    client = None
    try:
        client = subprocess.Popen([qzdeskrun, "--connect-dialog", "--discovery-port", discovery_port,
                                   "--discovery-interface", "127.0.0.1", "--port", port, "--user", "Ada", "--pin", fingerprint, "--display=" + display,
                                   "--events", os.path.join(source, "scripts", "connect-window.txt"), "--snapshots",
                                   snaps, "--remote-script", os.path.join(source, "scripts", "server-gone.txt")],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  env=dict(os.environ, QZ_PASSWORD="lovelace", MARKS=marks))
    finally:
        if client is None:
            os.kill(server.pid, signal.SIGKILL)
            server.wait()
    kill_once_connected(server, client, marks)
    out, err = client.communicate(timeout=300)
    if "qzdeskrun: connecting to ^Shop at ^127.0.0.1:" + port not in out or "connected to ^127.0.0.1:" + port not in err:
        fail("the connect dialog did not connect to the server it listed", out + err)
    if "the connection to the server failed" not in out or client.returncode == 0:
        fail("the lost server did not end the client", out + err)
    if "ended before the event script did" in err:
        fail("the client asked nothing in a window once the server was gone", out + err)
    for name in ("connect", "connection-lost"):
        if not os.path.isfile(os.path.join(snaps, name + ".png")):
            fail("the client's window was not snapshot: " + name, err)
    print(display + " connect window: ^Shop chosen and connected, the lost connection asked")


def main():
    if sys.argv[1] == "--x11":
        qzbuild, qzserver, source = sys.argv[2], sys.argv[4], sys.argv[5]
        work = tempfile.mkdtemp(prefix="qzcs-x11-")
        try:
            quit_window_run(qzbuild, qzserver, source, work, "x11")
            connect_window_run(qzbuild, sys.argv[3], qzserver, source, work, "x11")
            update_run(qzbuild, sys.argv[3], qzserver, source, work, "x11", False)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print("client/server x11 run done")
        return
    qzbuild, qzdeskrun, qzserver, source = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="qzcs-")
    server = None
    try:
        # The served copy also publishes its SQL server, on loopback, to its Administrator.
        served_source = os.path.join(work, "served-source")
        shutil.copytree(source, served_source, ignore=shutil.ignore_patterns("tests"))
        sql_port = free_port()
        sql_password = "pw-" + os.urandom(8).hex()
        with open(os.path.join(served_source, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences><sql>'
                    '<publication launch_at_startup="true" port_number="%d" ip_address="2130706433"/>'
                    '<access administrator_password_hash="%s"/></sql></preferences>\n'
                    % (sql_port, password_hash_setting(sql_password)))
        for name in ("local", "served", "client"):
            os.makedirs(os.path.join(work, name))
            build = subprocess.run([qzbuild, served_source if name == "served" else source,
                                    os.path.join(work, name, "Shop.QZB")], capture_output=True, text=True)
            if build.returncode != 0:
                fail("qzbuild failed", build.stdout + build.stderr)
        local = subprocess.run([qzdeskrun, os.path.join(work, "local", "Shop.QZB")], capture_output=True, text=True,
                               timeout=300)
        if local.returncode != 0:
            fail("the local run failed", local.stdout + local.stderr)
        expected = section(local.stdout, "results:")
        if len(expected) != 6:
            fail("the local run listed no results", local.stdout)
        print("local run:", " | ".join(expected))

        server, port, fingerprint, address, marks, client = serve_sample(
            qzserver, qzdeskrun, os.path.join(work, "served", "Shop.QZB"), work, source)
        scripts = os.path.join(source, "scripts")

        refused = client("Ada", "not her password", "ada.txt")
        out, err = refused.communicate(timeout=120)
        if refused.returncode == 0 or "user name or password refused" not in err:
            fail("a wrong password was not refused", out + err)
        print("wrong password: refused")

        ada = client("Ada", "lovelace", "ada.txt")
        bruno = client("Bruno", "keller", "bruno.txt")
        ada_out, ada_err = ada.communicate(timeout=300)
        bruno_out, bruno_err = bruno.communicate(timeout=300)
        if ada.returncode != 0:
            fail("Ada's client failed", ada_out + ada_err)
        if bruno.returncode != 0:
            fail("Bruno's client failed", bruno_out + bruno_err)
        print(bruno_out.strip())
        if not re.search(r"load: record \d+ 6, locked by Ada", bruno_out):
            fail("Bruno did not see invoice 6 locked by Ada", bruno_out)
        if "save: refused, the record is locked" not in bruno_out:
            fail("Bruno's change of a locked record was not refused", bruno_out)
        remote = section(ada_out, "results:")
        print("remote run:", " | ".join(remote))
        if remote != expected:
            fail("the remote results differ from the local run", ada_out)

        # A failed request names its cause and its status.
        dup = client("Ada", "lovelace", "duplicate.txt")
        dup_out, dup_err = dup.communicate(timeout=120)
        if dup.returncode == 0 or "error: save failed: a unique field's value is already used (error -9998) (status -10005)" not in dup_out:
            fail("a duplicate number was not refused with its cause", dup_out + dup_err)
        print(dup_out.strip().splitlines()[-1])
        refused = client("Ada", "lovelace", "refused.txt")
        refused_out, refused_err = refused.communicate(timeout=120)
        if refused.returncode == 0 or "The trigger of table Customer refused the save, answering 7." not in refused_out:
            fail("the trigger's refusal did not reach the client with its cause", refused_out + refused_err)
        print(refused_out.strip().splitlines()[-1])

        # The application itself on a client: its start-up method runs here, its tables are the
        # server's (the client's own copy of the structure holds no records of them).
        env = dict(os.environ, QZ_PASSWORD="lovelace")
        methods = subprocess.run([qzdeskrun, "--connect", address, "--user", "Ada", "--pin", fingerprint,
                                  os.path.join(work, "client", "Shop.QZB")],
                                 capture_output=True, text=True, env=env, timeout=300)
        if methods.returncode != 0:
            fail("the application run as a client failed", methods.stdout + methods.stderr)
        ran = section(methods.stdout, "results:")
        print("methods on the client:", " | ".join(ran))
        if ran != expected:
            fail("the client's methods saw other results than the local run", methods.stdout + methods.stderr)
        # Sets and named selections kept on the server give what the local ones give.
        local_sets = [l for l in local.stdout.splitlines() if l.startswith("sets: ")]
        remote_sets = [l for l in methods.stdout.splitlines() if l.startswith("sets: ")]
        print("sets on the client:", " | ".join(remote_sets))
        if len(local_sets) != 6 or remote_sets != local_sets:
            fail("the client's sets differ from the local ones", local.stdout + methods.stdout + methods.stderr)
        # The lines' table, linked to its invoices, read on the server as here.
        local_lines = [l for l in local.stdout.splitlines() if l.startswith("lines: ")]
        remote_lines = [l for l in methods.stdout.splitlines() if l.startswith("lines: ")]
        print("lines on the client:", " | ".join(remote_lines))
        if len(local_lines) != 1 or remote_lines != local_lines:
            fail("the client's lines differ from the local ones", local.stdout + methods.stdout + methods.stderr)
        # A process the client started on the server wrote what the client then reads.
        if "server process: started 1, document found 1: stamped The Shop server holds" not in methods.stdout:
            fail("the process started on the server did not run there", methods.stdout + methods.stderr)
        if "server process: started 1, document found 1: stamped This desktop holds" not in local.stdout:
            fail("the local run's process did not write its document", local.stdout)
        # The client registers, sends itself a call, runs it in a process of its own, then leaves.
        if "clients: registered 1, sent 1, ran Invoice 2 is due, listed shopdesk(0), left 1" not in methods.stdout:
            fail("the client's registration commands did not reach the server", methods.stdout + methods.stderr)
        if "greeting: The Shop server holds 6 invoices for Ada" not in methods.stdout:
            fail("the method marked to run on the server did not run there", methods.stdout + methods.stderr)
        if "greeting: This desktop holds 6 invoices for Ada" not in local.stdout:
            fail("the local run did not run the method itself", local.stdout)
        # Stopping the SQL server: the local run's does not run; the client asks its server's,
        # which refuses a user.
        if "sql server: stop OK 0, start OK 0\n" not in local.stdout:
            fail("the local run's SQL server stop", local.stdout)
        refusal = re.search(r"sql server: stop OK 0, start OK 0, refused: .*", methods.stdout)
        if not refusal or "designer and administrator" not in refusal.group(0):
            fail("the client's stop of the server's SQL server was not refused", methods.stdout + methods.stderr)
        print(refusal.group(0))
        # A report run while a record is entered loses nothing of the entry, on the server too, nor
        # the customer of an invoice being entered, changed before the run.
        for kept, what in (
                ("entry: report 1, kept Entered 70, stored 1 Entered 70; unchanged: stored checked",
                 "a record entered during a report"),
                ("related: report 1, kept 9 Chloe Dubois, 1 Chloe Dubois Lyon, saved 1, stored Lyon",
                 "the related record of an entry during a report")):
            if kept not in local.stdout:
                fail("the local run lost " + what, local.stdout + local.stderr)
            if kept not in methods.stdout:
                fail("the client lost " + what, methods.stdout + methods.stderr)
            print(kept)
        query = re.search(r"query: \d+ records", local.stdout)
        if not query or query.group(0) not in methods.stdout:
            fail("the client's query did not find what the local one found", methods.stdout)

        # Another structure than the one served is refused, both named.
        other = os.path.join(work, "other")
        os.makedirs(other)
        build = subprocess.run([qzbuild, os.path.join(os.path.dirname(source), "sql"), os.path.join(other, "People.QZB")],
                               capture_output=True, text=True)
        if build.returncode != 0:
            fail("qzbuild of another structure failed", build.stdout + build.stderr)
        wrong = subprocess.run([qzdeskrun, "--connect", address, "--user", "Ada", "--pin", fingerprint,
                                os.path.join(other, "People.QZB")], capture_output=True, text=True, env=env, timeout=300)
        said = wrong.stdout + wrong.stderr
        if wrong.returncode == 0 or "is not the one the server serves" not in said or "People" not in said \
                or "Shop" not in said:
            fail("a client of another structure was not refused naming both", said)
        # Told once, and nothing of the refused application runs: its start-up method would meet
        # only refusals.
        if said.count("is not the one the server serves") != 1 or "onStartup" in said or "Runtime error" in said:
            fail("a client of another structure ran its start-up method or was told more than once", said)
        print("another structure: refused, told once, nothing of it ran")

        # The server's services: discovery, client-to-client calls, files, shutdown notices.
        found = subprocess.run([qzdeskrun, "--discover", "--discovery-port", port, "--discovery-interface",
                                "127.0.0.1"], capture_output=True, text=True, timeout=120)
        if found.returncode != 0 or not re.search(r"^server: \^Shop \S+ 127\.0\.0\.1$", found.stdout, re.M):
            fail("discovery did not find the server", found.stdout + found.stderr)
        print(found.stdout.strip())
        # Another application's method reaches the Shop's SQL server by the name the server
        # publishes; a name nobody publishes fails within the login's wait.
        finder = os.path.join(work, "finder")
        os.makedirs(os.path.join(finder, "database-methods"))
        with open(os.path.join(finder, "structure.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<base name="Finder" uuid="5A1E0C0DE0000000000000000000C5F1">'
                    '<table name="Note"><field name="text" type="10" limiting_length="40"/></table></base>\n')
        with open(os.path.join(finder, "database-methods", "onStartup.txt"), "w") as f:
            f.write(FINDER_STARTUP % {"port": sql_port, "password": sql_password})
        os.makedirs(os.path.join(finder, "methods"))
        with open(os.path.join(finder, "methods", "Finder_error.txt"), "w") as f:
            f.write('Last error stack($codes;$components;$texts)\nAlert("error "+$components{1}+" "+String($codes{1}))\n')
        os.makedirs(os.path.join(work, "finder-app"))
        build = subprocess.run([qzbuild, finder, os.path.join(work, "finder-app", "Finder.QZB")], capture_output=True,
                               text=True)
        if build.returncode != 0:
            fail("qzbuild of the finder failed", build.stdout + build.stderr)
        finding = subprocess.run([qzdeskrun, "--discovery-port", port, "--discovery-interface", "127.0.0.1",
                                  os.path.join(work, "finder-app", "Finder.QZB")], capture_output=True, text=True,
                                 timeout=120)
        print(finding.stdout.strip())
        if "by name: OK 1, Shop holds 6 invoices" not in finding.stdout:
            fail("SQL login by the published name did not reach the Shop", finding.stdout + finding.stderr)
        unknown = re.search(r"unknown name: OK 0 after (\d+) ms", finding.stdout)
        if not unknown or int(unknown.group(1)) > 6000:
            fail("a name nobody publishes was not refused within the wait", finding.stdout + finding.stderr)
        with open(os.path.join(marks, "prices.txt"), "wb") as prices:
            prices.write(bytes(range(256)) * 40)
        desk = client("Ada", "lovelace", "ada-desk.txt")
        caller = client("Bruno", "keller", "bruno-call.txt")
        admin = client("Administrator", "counter-admin", "admin-shutdown.txt")
        desk_out, desk_err = desk.communicate(timeout=300)
        caller_out, caller_err = caller.communicate(timeout=300)
        admin_out, admin_err = admin.communicate(timeout=300)
        for name, proc, out, err in (("desk", desk, desk_out, desk_err), ("caller", caller, caller_out, caller_err),
                                     ("administrator", admin, admin_out, admin_err)):
            if proc.returncode != 0:
                fail(name + "'s client failed", out + err)
        print(desk_out.strip())
        if "call: Show_note Invoice 6 is paid" not in desk_out or "fetch: nothing waits" not in desk_out:
            fail("the desk did not get Bruno's call once", desk_out)
        with open(os.path.join(marks, "prices.txt"), "rb") as a, open(os.path.join(marks, "prices-back.txt"), "rb") as b:
            if a.read() != b.read():
                fail("the price list came back changed")
        if "wait-message server_shutdown: received" not in desk_out:
            fail("the desk was not told of the shutdown", desk_out)
        if "registered: desk(0)" not in caller_out:
            fail("Bruno did not see the desk registered", caller_out)
        # The server's SQL server, stopped and started again by its administrator only.
        for line in ("sql-server state: running", "sql-server stop: stopped", "sql-server start: running"):
            if line not in admin_out:
                fail("the administrator's SQL server line is missing: " + line, admin_out + admin_err)
        if "sql-server stop: refused, the administrators only" not in caller_out:
            fail("a user stopped the server's SQL server", caller_out)
        # The cancelled shutdown lets clients in again: this one's attempts wait until it does.
        again = client("Bruno", "keller", "after-cancel.txt")
        again_out, again_err = again.communicate(timeout=300)
        if again.returncode != 0 or "the server listens again" not in again_out:
            fail("the server did not listen again after the cancel", again_out + again_err)

        # The debugger on a client, at a stop: the sets and the named selection kept in its session
        # on the server show under their headings beside the client's own "$" set, which the
        # client keeps and reads itself. Last on this server: the catch it sets is stored in the
        # user's lists there.
        watched = subprocess.run([qzdeskrun, "--connect", address, "--user", "Ada", "--pin", fingerprint,
                                  "--debug-script", os.path.join(scripts, "watch-sets.txt"),
                                  os.path.join(work, "client", "Shop.QZB")],
                                 capture_output=True, text=True, env=env, timeout=300)
        shown = watched.stdout

        def rows_under(heading):
            """The rows one level below a heading of the printed watches, name to value."""
            lines = shown.splitlines()
            if heading not in lines:
                return {}
            rows = {}
            for line in lines[lines.index(heading) + 1:]:
                if not line.startswith("    "):
                    break
                name, _, value = line.strip().partition(" = ")
                rows[name] = value
            return rows

        sets = rows_under("  Sets")
        selections = rows_under("  Named Selections")
        print("watched on the client: sets", " ".join(sets), "| named selections", " ".join(selections))
        if watched.returncode != 0 or "stop onStartup 55 Catch: Use named selection" not in shown \
                or sorted(sets) != ["$Every", "Big", "Both", "Small"] or list(selections) != ["Low"]:
            fail("the client's watch panes did not list the session's sets from the server", shown + watched.stderr)
        # Each row reads its set where it is kept: the session's on the server, the "$" one in
        # the client, listed with its "$".
        print("watched on the client:", ", ".join("%s = %s" % row for row in {**sets, **selections}.items()))
        if sets != {"Big": "5 records of [Invoice]", "Both": "3 records of [Invoice]",
                    "Small": "3 records of [Invoice]", "$Every": "6 records of [Invoice]"} \
                or selections != {"Low": "3 records of [Invoice]"}:
            fail("the client's watch panes did not read the sets where they are kept", shown + watched.stderr)

        # A server killed under a connected client: the client's next request says the connection is lost.
        os.makedirs(os.path.join(work, "doomed"))
        build = subprocess.run([qzbuild, source, os.path.join(work, "doomed", "Shop.QZB")], capture_output=True, text=True)
        if build.returncode != 0:
            fail("qzbuild failed", build.stdout + build.stderr)
        doomed, doomed_port, doomed_print = start_server(qzserver, os.path.join(work, "doomed", "Shop.QZB"))
        try:
            lost = subprocess.Popen([qzdeskrun, "--connect", "^127.0.0.1:" + doomed_port, "--user", "Ada", "--pin",
                                     doomed_print, "--remote-script", os.path.join(scripts, "server-gone.txt")],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                    env=dict(os.environ, QZ_PASSWORD="lovelace", MARKS=marks))
            kill_once_connected(doomed, lost, marks)
            lost_out, lost_err = lost.communicate(timeout=120)
        finally:
            if doomed.poll() is None:
                os.kill(doomed.pid, signal.SIGKILL)
                doomed.wait()
        if lost.returncode == 0 or not re.search(r"error: begin failed: the connection to the server was lost", lost_out):
            fail("a lost server was not named as such", lost_out + lost_err)
        print(lost_out.strip().splitlines()[-1])

        # The application run as a client by the server's administrator stops the server's SQL
        # server and starts it again.
        admin_app = subprocess.run([qzdeskrun, "--connect", address, "--user", "Administrator", "--pin", fingerprint,
                                    os.path.join(work, "client", "Shop.QZB")], capture_output=True, text=True,
                                   env=dict(os.environ, QZ_PASSWORD="counter-admin"), timeout=300)
        if "sql server: stop OK 1, start OK 1\n" not in admin_app.stdout:
            fail("the administrator's client did not stop and start the server's SQL server",
                 admin_app.stdout + admin_app.stderr)
        print("the administrator's client: sql server stopped and started")

        server.send_signal(signal.SIGTERM)
        out, err = server.communicate(timeout=120)
        if "qzserver: shutdown: cancelled" not in out or "qzserver: shutdown: listening again" not in out:
            fail("the shutdown was not cancelled", out + err)
        if server.returncode != 0 or "qzserver: stopped" not in out:
            fail("the server did not stop in order", out + err)
        legacy = legacy_run(qzbuild, qzserver, qzdeskrun, source, work)
        print("legacy transport run:", " | ".join(legacy))
        if legacy != expected:
            fail("the run over the legacy transport differs from the local run")
        quit_window_run(qzbuild, qzserver, source, work, "headless")
        connect_window_run(qzbuild, qzdeskrun, qzserver, source, work, "headless")
        update_run(qzbuild, qzdeskrun, qzserver, source, work, "headless", True)
        print("client/server run done")
    finally:
        # A failed run leaves no server behind.
        stop_left_running(server)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
