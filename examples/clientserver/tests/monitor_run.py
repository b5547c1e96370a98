#!/usr/bin/env python3
"""The Shop served by qzserver on loopback, watched by its administrator through the monitor.

Ada and Bruno log in; the Administrator's client opens the monitor (requests 84 and 85): the
processor graph gathers points, both users are listed from 127.0.0.1, the server's processes
are listed; disconnecting Bruno ends his session and drops him from the list; a verification
of the data, then its log brought into the client's "Logs" folder. A user (Ada) is refused the
monitor and her kill reaches nothing.

Then, on a fresh copy served with its web server, the administrator's maintenance: the request
log on and off, the web server off and on, web services withdrawn and published, the cache emptied, an
action the server cannot carry out answered with its error, a backup,
a compaction refused while Ada could lose her data and done once she left (the server compacts
and comes back on the compacted data), and a restart. An administrator left alone inside the shutdown
another session asked for may not compact.

usage: monitor_run.py QZBUILD QZDESKRUN QZSERVER SAMPLE_SOURCE
"""
import calendar
import glob
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail, free_port, password_hash_setting, post_soap  # noqa: E402
from clientserver_run import serve_sample, start_server  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from png_pixels import read_png  # noqa: E402


class WaitMarks(threading.Thread):
    """Lays Ada's and Bruno's wait marks (monitor-ada.txt, monitor-bruno.txt) one every 30 s, so
    that each client's minute-long wait for a mark never runs out while the administrator works;
    all of a client's marks at once when its end mark (admin-done, bruno-out) is there, or at stop."""
    WAITS = 8

    def __init__(self, marks):
        super().__init__(daemon=True)
        self.marks = marks
        self.done = threading.Event()
        self.start()

    def lay(self, who, upto):
        for n in range(1, upto + 1):
            path = os.path.join(self.marks, "%s-wait-%d" % (who, n))
            if not os.path.exists(path):
                open(path, "w").close()

    def run(self):
        begun = time.time()
        while not self.done.wait(0.1):
            due = min(self.WAITS, int((time.time() - begun) / 30))
            for who, end in (("ada", "admin-done"), ("bruno", "bruno-out")):
                self.lay(who, self.WAITS if os.path.exists(os.path.join(self.marks, end)) else due)
        for who in ("ada", "bruno"):
            self.lay(who, self.WAITS)

    def stop(self):
        self.done.set()
        self.join()


def http_status(port, path):
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (port, path), timeout=10) as answer:
            return answer.status
    except urllib.error.HTTPError as e:
        return e.code
    except OSError:
        return None


def wait_server_line(server, pattern, seen, timeout=300):
    """The first line of the server's output matching the pattern (read on, kept in seen)."""
    end = time.time() + timeout
    while time.time() < end:
        line = server.stdout.readline()
        if not line:
            break
        seen.append(line)
        m = re.search(pattern, line)
        if m:
            return m
    fail("the server did not say: " + pattern, "".join(seen))


SOAP_CALL = ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
             '<m:Shop_stock xmlns:m="urn:shop"><item>pen</item></m:Shop_stock></s:Body></s:Envelope>')


def maintenance_run(qzbuild, qzdeskrun, qzserver, source, work):
    folder = os.path.join(work, "maintenance")
    os.makedirs(os.path.join(folder, "served"))
    structure = os.path.join(folder, "served", "Shop.QZB")
    # The Shop with a web service of its own, for the monitor to count its calls.
    shop = os.path.join(folder, "source")
    shutil.copytree(source, shop)
    with open(os.path.join(shop, "methods", "Shop_stock.txt"), "w") as f:
        f.write('//%attributes = {"publishedSoap":true,"publishedWsdl":true}\n'
                'Declare text($0;$1)\nWeb service declaration($1;Is text;1;"item")\n$0:="in stock: "+$1\n')
    source = shop
    build = subprocess.run([qzbuild, source, structure], capture_output=True, text=True)
    if build.returncode != 0:
        fail("qzbuild failed", build.stdout + build.stderr)
    web = free_port()
    launched = time.time()
    server = subprocess.Popen([qzserver, structure, "--port", "0", "--web", str(web)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = []
    marks = os.path.join(folder, "marks")
    os.makedirs(marks)
    waits = WaitMarks(marks)
    try:
        port = wait_server_line(server, r"listening on port (\d+) with TLS", seen).group(1)
        fingerprint = wait_server_line(server, r"certificate sha256 ([0-9a-f]{64})", seen).group(1)
        listening = time.time()
        # The server runs a while before anyone looks at its figures: its uptime counts from its
        # start, not from the monitor's first look.
        time.sleep(4)

        def client(user, password, script, at):
            env = dict(os.environ, QZ_PASSWORD=password, MARKS=marks)
            return subprocess.Popen([qzdeskrun, "--connect", "^127.0.0.1:" + at, "--user", user, "--pin", fingerprint,
                                     "--remote-script", os.path.join(source, "scripts", script)],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)

        ada = client("Ada", "lovelace", "monitor-ada.txt", port)
        admin = client("Administrator", "counter-admin", "monitor-maintenance.txt", port)
        # The web server goes off and comes back: seen from outside while the script runs.
        # Web services withdrawn, then published again: what a SOAP client gets at each mark.
        states = set()
        wsdl = {}
        answers = []
        while admin.poll() is None and len(wsdl) < 2:
            if len(states) < 2:
                states.add(http_status(web, "/") is not None)
            for mark in ("soap-off", "soap-on"):
                if mark not in wsdl and os.path.exists(os.path.join(marks, mark)):
                    wsdl[mark] = http_status(web, "/qzwsdl")
                    if mark == "soap-on":
                        answers = [post_soap(web, "/qzsoap", SOAP_CALL, "Shop_stock") for _ in range(25)]
                    open(os.path.join(marks, mark + "-checked"), "w").close()
            time.sleep(0.05)
        admin_out, admin_err = admin.communicate(timeout=300)
        # An administrator who stopped short never said he was done: Ada is let go all the same.
        open(os.path.join(marks, "admin-done"), "w").close()
        try:
            ada.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            ada.kill()
            ada.communicate()
            fail("Ada's client did not end after the administrator's maintenance", admin_out + admin_err)
        print(admin_out.strip())
        if admin.returncode != 0:
            fail("the administrator's maintenance failed", admin_out + admin_err)
        for line in ("monitor action 26: sent", "monitor until-figure 93 1: reached", "monitor until-figure 93 0: reached",
                     "monitor until-figure 62 0: reached", "monitor until-figure 62 1: reached",
                     "monitor until-figure 79 0: reached", "monitor until-figure 79 1: reached", "monitor action 5: sent", "monitor action 3: failed (error 3)",
                     "monitor action 10: sent",
                     "monitor until-idle: reached", "monitor until-users 1: reached",
                     "monitor until-process 4: reached", "monitor until-process 9: reached",
                     "monitor console: Shutdown asked by a client", "monitor command 9: done"):
            if line not in admin_out:
                fail("the administrator's line is missing: " + line, admin_out + admin_err)
        if sum("in stock: pen" in answer for answer in answers) != 25:
            fail("the Shop's web service did not answer its 25 calls", answers[0])
        if "monitor until-figure 68 25: reached" not in admin_out:
            fail("the monitor did not count the 25 web service calls", admin_out)
        started = re.search(r"monitor figure 41: (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)", admin_out)
        if not started:
            fail("the monitor shows no start time of the server", admin_out)
        start = calendar.timegm(time.strptime(started.group(1), "%Y-%m-%dT%H:%M:%S"))
        if not launched - 2 <= start <= listening + 2:
            fail("the server's start time %s is not when it started" % started.group(1), admin_out)
        # The uptime is gathered at the monitor's first look, four seconds at least after the
        # start (then once a minute).
        uptime = re.search(r"monitor figure 42: (\d+)", admin_out)
        if not uptime or int(uptime.group(1)) < 3:
            fail("the server's uptime does not count from its start (%s s)" % (uptime.group(1) if uptime else "none"),
                 admin_out)
        refusals = admin_out.count("monitor command 9: refused (error 3)")
        if refusals != 2:
            fail("the compaction was not refused before the shutdown and while Ada was there", admin_out)
        if states != {True, False}:
            fail("the web server was not seen off and on again from outside")
        if wsdl != {"soap-off": 503, "soap-on": 200}:
            fail("web services did not follow the monitor's withdrawal and publication: %s" % wsdl)
        logs = os.path.join(folder, "served", "Logs")
        if not glob.glob(os.path.join(logs, "QzRequestsLog_*")):
            fail("the request log wrote no file")
        if not glob.glob(os.path.join(folder, "served", "*.QBK")):
            fail("the backup made no archive")
        wait_server_line(server, r"compacted the data file, the old one filed in Compact \d{4}-\d\d-\d\d", seen)
        port = wait_server_line(server, r"listening on port (\d+) with TLS", seen).group(1)
        compacted = glob.glob(os.path.join(folder, "served", "Compact *", "Shop.QZD"))
        if len(compacted) != 1 or not os.path.isfile(os.path.join(folder, "served", "Shop.QZD")):
            fail("the compaction did not file the old data and keep the new at its path", "".join(seen))
        if not os.path.isfile(os.path.join(logs, "Shop_Compact_Log.xml")):
            fail("the compaction wrote no log")
        print("maintenance: compacted, the old data filed in", os.path.basename(os.path.dirname(compacted[0])))
        # The restarted server serves the compacted data; the administrator restarts it again.
        restart = client("Administrator", "counter-admin", "monitor-restart.txt", port)
        restart_out, restart_err = restart.communicate(timeout=300)
        print(restart_out.strip())
        if "monitor command 11: done" not in restart_out:
            fail("the restart was not taken", restart_out + restart_err)
        wait_server_line(server, r"qzserver: restarting", seen)
        wait_server_line(server, r"listening on port (\d+) with TLS", seen)
        print("maintenance: restarted")
    finally:
        waits.stop()
        server.terminate()
        try:
            server.wait(timeout=60)
        except subprocess.TimeoutExpired:
            server.kill()


def foreign_shutdown_run(qzbuild, qzdeskrun, qzserver, source, work):
    """A compaction asked by an administrator left alone inside another session's shutdown is
    refused: the server knows who asked for the shutdown from the session that asked."""
    folder = os.path.join(work, "foreign")
    os.makedirs(os.path.join(folder, "served"))
    marks = os.path.join(folder, "marks")
    os.makedirs(marks)
    structure = os.path.join(folder, "served", "Shop.QZB")
    build = subprocess.run([qzbuild, source, structure], capture_output=True, text=True)
    if build.returncode != 0:
        fail("qzbuild failed", build.stdout + build.stderr)
    server = subprocess.Popen([qzserver, structure, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
    seen = []
    try:
        port = wait_server_line(server, r"listening on port (\d+) with TLS", seen).group(1)
        fingerprint = wait_server_line(server, r"certificate sha256 ([0-9a-f]{64})", seen).group(1)
        env = dict(os.environ, QZ_PASSWORD="counter-admin", MARKS=marks)
        admins = [subprocess.Popen([qzdeskrun, "--connect", "^127.0.0.1:" + port, "--user", "Administrator", "--pin",
                                    fingerprint, "--remote-script", os.path.join(source, "scripts", script)],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
                  for script in ("monitor-shutdown-other.txt", "monitor-shutdown-ask.txt")]
        outs = [admin.communicate(timeout=300) for admin in admins]
        print(outs[0][0].strip())
        if "shutdown-server: the server stops" not in outs[1][0]:
            fail("the first administrator's shutdown was not taken", outs[1][0] + outs[1][1])
        if "monitor until-users 1: reached" not in outs[0][0] or "monitor command 9: refused (error 3)" not in outs[0][0]:
            fail("a compaction inside another session's shutdown was not refused", outs[0][0] + outs[0][1])
        server.wait(timeout=120)
        if glob.glob(os.path.join(folder, "served", "Compact *")):
            fail("the data were compacted inside another session's shutdown")
        print("foreign shutdown: the compaction refused, the server quit without compacting")
    finally:
        if server.poll() is None:
            server.terminate()
            try:
                server.wait(timeout=60)
            except subprocess.TimeoutExpired:
                server.kill()


def text_rows(snapshot, top, left, right, rows, height=20):
    """How many of the list's first rows hold dark (text) pixels between left and right."""
    width, _, channels, lines = read_png(snapshot)
    filled = 0
    for n in range(rows):
        y0 = top + n * height
        dark = 0
        for line in lines[y0 + 4:y0 + height - 4]:
            for x in range(left, right):
                r, g, b = line[x * channels:x * channels + 3]
                dark += r + g + b < 300
        filled += dark > 10
    return filled


def ink_pixels(snapshot, top, left, bottom, right):
    """How many pixels of the rectangle are in the main graph's blue."""
    _, _, channels, lines = read_png(snapshot)
    count = 0
    for line in lines[top:bottom]:
        for x in range(left, right):
            r, g, b = line[x * channels:x * channels + 3]
            count += r < 60 and 60 <= g <= 120 and b > 150
    return count


def end_run(clients, server):
    """The clients that are still on end by themselves (else they are killed), then the server."""
    for client in clients:
        if client.returncode is not None:
            continue
        try:
            client.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            client.kill()
    stop_process(server)


def stop_process(process, timeout=60):
    """Asked to end, killed when it does not within the timeout."""
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()


def window_run(qzbuild, qzdeskrun, qzserver, source, work, display):
    """qzserver on a screen (headless with an event script, or X11): its administration window
    opens at start-up; Ada and Bruno log in; the window's pages list them and the processes."""
    folder = os.path.join(work, "window-" + display)
    os.makedirs(os.path.join(folder, "served"))
    structure = os.path.join(folder, "served", "Shop.QZB")
    build = subprocess.run([qzbuild, source, structure], capture_output=True, text=True)
    if build.returncode != 0:
        fail("qzbuild failed", build.stdout + build.stderr)
    snaps = os.path.join(folder, "snaps")
    marks = os.path.join(folder, "marks")
    os.makedirs(snaps)
    os.makedirs(marks)
    server = subprocess.Popen([qzserver, structure, os.path.join(folder, "served", "Shop.QZD"), "--port", "0",
                               "--display=" + display, "--events", os.path.join(source, "scripts", "monitor-window.txt"),
                               "--snapshots", snaps], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = []
    clients = []
    waits = WaitMarks(marks)
    try:
        port = wait_server_line(server, r"listening on port (\d+) with TLS", seen).group(1)
        fingerprint = wait_server_line(server, r"certificate sha256 ([0-9a-f]{64})", seen).group(1)
        wait_server_line(server, r"administration window open", seen)
        # Ada first, then Bruno: the users page lists them in that order.
        for user, password, script in (("Ada", "lovelace", "monitor-ada.txt"), ("Bruno", "keller", "monitor-bruno.txt")):
            env = dict(os.environ, QZ_PASSWORD=password, MARKS=marks)
            clients.append(subprocess.Popen([qzdeskrun, "--connect", "^127.0.0.1:" + port, "--user", user, "--pin",
                                             fingerprint, "--remote-script", os.path.join(source, "scripts", script)],
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env))
            mark = os.path.join(marks, user.lower() + "-in")
            end = time.time() + 120
            while not os.path.exists(mark) and time.time() < end and clients[-1].poll() is None:
                time.sleep(0.1)
        after = os.path.join(snaps, "users-after.png")
        last = os.path.join(snaps, "reopened.png")
        end = time.time() + 240
        while not os.path.exists(last) and time.time() < end and server.poll() is None:
            time.sleep(0.2)
        time.sleep(1)
        for name in ("overview", "overview-graph", "users", "processes", "console", "users-search",
                     "disconnect-question", "users-after", "cache-refused", "reopened"):
            if not os.path.isfile(os.path.join(snaps, name + ".png")):
                fail("the window's page was not snapshot: " + name, "".join(seen) + server.stderr.read())
        # The users' list box (its first column) holds Ada and Bruno, and nobody else.
        users = text_rows(os.path.join(snaps, "users.png"), 97, 24, 130, 4)
        if users != 2:
            fail("the users page does not list Ada and Bruno alone (%d rows)" % users)
        # Their processes, and the server's own, on the processes page.
        processes = text_rows(os.path.join(snaps, "processes.png"), 117, 24, 130, 3)
        if processes < 2:
            fail("the processes page lists no processes (%d rows)" % processes)
        overview = text_rows(os.path.join(snaps, "overview.png"), 48, 234, 470, 3, 24)
        if overview != 3:
            fail("the overview does not show the served files and the version (%d)" % overview)
        # The processor graph of the first page draws its line.
        if ink_pixels(os.path.join(snaps, "overview-graph.png"), 52, 602, 328, 998) < 50:
            fail("the overview's processor graph shows no line")
        # Typed in the search field, "bru" leaves Bruno alone on the page.
        users = text_rows(os.path.join(snaps, "users-search.png"), 97, 24, 130, 4)
        if users != 1:
            fail("the users page does not show Bruno alone for the search typed (%d rows)" % users)
        # Disconnected from the window, Bruno is gone from the list and his session has ended.
        users = text_rows(after, 97, 24, 130, 4)
        if users != 1:
            fail("the users page still lists Bruno after his disconnection (%d rows)" % users)
        open(os.path.join(marks, "bruno-out"), "w").close()
        bruno = clients[1]
        try:
            bruno_out, bruno_err = bruno.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            bruno.kill()
            fail("Bruno's client did not end after his disconnection from the window")
        if bruno.returncode == 0:
            fail("Bruno's client went on after his disconnection from the window", bruno_out + bruno_err)
        # Ada, hidden by the search, was not the one acted on: her session went on to the end.
        open(os.path.join(marks, "admin-done"), "w").close()
        ada = clients[0]
        try:
            ada_out, ada_err = ada.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            ada.kill()
            fail("Ada's client did not end")
        if ada.returncode != 0:
            fail("Ada's session ended although Bruno was the one disconnected", ada_out + ada_err)
        print("window (%s): the overview, Ada and Bruno on the users page, %d processes shown, Bruno disconnected"
              % (display, processes))
        # Closed, then opened again from the server's menu bar: the window shows its page again.
        width, height, _, _ = read_png(os.path.join(snaps, "reopened.png"))
        if (width, height) != read_png(os.path.join(snaps, "overview.png"))[:2]:
            fail("the window opened again from the menu bar is not the administration window (%dx%d)" % (width, height))
        print("window (%s): closed, then opened again from the server's Window menu" % display)
        # Closed by the administrator at the end of the script: the next start keeps it closed.
        time.sleep(5)
        # A loaded machine may take its time to stop the server: three minutes, then it is killed
        # (what the next start reads was written when the window closed).
        stop_process(server, 180)
        again = subprocess.Popen([qzserver, structure, os.path.join(folder, "served", "Shop.QZD"), "--port", "0",
                                  "--display=" + display, "--events",
                                  os.path.join(source, "scripts", "monitor-window-again.txt")],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # A server that says neither is ended, so that the read below does not wait for ever.
        watchdog = threading.Timer(120, again.kill)
        watchdog.start()
        try:
            state = wait_server_line(again, r"administration window (open|left closed)", seen, 120).group(1)
        finally:
            watchdog.cancel()
            stop_process(again)
        if state != "left closed":
            fail("the administration window closed by the administrator opened again at the next start")
        print("window (%s): closed by the administrator, left closed at the next start" % display)
    finally:
        for mark in ("bruno-out", "admin-done"):
            open(os.path.join(marks, mark), "w").close()
        waits.stop()
        end_run(clients, server)


def region(snapshot, top, left, bottom, right):
    """The pixels of the rectangle, line by line."""
    _, _, channels, lines = read_png(snapshot)
    return [bytes(line[left * channels:right * channels]) for line in lines[top:bottom]]


def same_rows(snapshot, top, left, right, first, second, height=20):
    """Whether two rows of a list hold the same dark pixels between left and right (the same text)."""
    _, _, channels, lines = read_png(snapshot)

    def row(n):
        y0 = top + n * height
        return [tuple(x for x in range(left, right) if sum(line[x * channels:x * channels + 3]) < 300)
                for line in lines[y0 + 4:y0 + height - 4]]
    return row(first) == row(second) and any(row(first))


def client_window_run(qzbuild, qzdeskrun, qzserver, source, work, display="headless"):
    """The application run as a client by the Administrator, its start-up opening the
    administration window on the server's figures: the processor graph moves, Ada and Bruno are
    listed from the same address, their processes shown; Bruno, disconnected from the window, is
    gone; a verification asked there brings its log into the client's "Logs"."""
    folder = os.path.join(work, "client-window-" + display)
    snaps = os.path.join(folder, "snaps")
    marks = os.path.join(folder, "marks")
    for name in ("served", "client", "snaps", "marks"):
        os.makedirs(os.path.join(folder, name))
    for name in ("served", "client"):
        build = subprocess.run([qzbuild, source, os.path.join(folder, name, "Shop.QZB")], capture_output=True, text=True)
        if build.returncode != 0:
            fail("qzbuild failed", build.stdout + build.stderr)
    open(os.path.join(folder, "client", "watch-server"), "w").close()
    server, port, fingerprint = start_server(qzserver, os.path.join(folder, "served", "Shop.QZB"))
    clients = []
    waits = WaitMarks(marks)
    try:
        # Ada first, then Bruno: the users page lists them in that order, ahead of the administrator.
        for user, password, script in (("Ada", "lovelace", "monitor-ada.txt"), ("Bruno", "keller", "monitor-bruno.txt")):
            clients.append(subprocess.Popen([qzdeskrun, "--connect", "^127.0.0.1:" + port, "--user", user, "--pin",
                                             fingerprint, "--remote-script", os.path.join(source, "scripts", script)],
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                            env=dict(os.environ, QZ_PASSWORD=password, MARKS=marks)))
            end = time.time() + 120
            while not os.path.exists(os.path.join(marks, user.lower() + "-in")) and time.time() < end \
                    and clients[-1].poll() is None:
                time.sleep(0.1)
        admin = subprocess.run([qzdeskrun, "--connect", "^127.0.0.1:" + port, "--user", "Administrator", "--pin",
                                fingerprint, "--display=" + display, "--events",
                                os.path.join(source, "scripts", "monitor-client-window.txt"), "--snapshots", snaps,
                                os.path.join(folder, "client", "Shop.QZB")],
                               capture_output=True, text=True, env=dict(os.environ, QZ_PASSWORD="counter-admin"),
                               timeout=400)
        said = admin.stdout + admin.stderr
        for name in ("client-overview", "client-overview-later", "client-users", "client-processes",
                     "client-users-after", "client-maintenance"):
            if not os.path.isfile(os.path.join(snaps, name + ".png")):
                fail("the client's administration window was not snapshot: " + name, said)
        # The processor graph of the first page draws its line, and it moved meanwhile.
        graph = (52, 602, 328, 998)
        earlier = ink_pixels(os.path.join(snaps, "client-overview.png"), *graph)
        later = ink_pixels(os.path.join(snaps, "client-overview-later.png"), *graph)
        if later < 50:
            fail("the client's overview shows no processor graph (%d pixels)" % later, said)
        if region(os.path.join(snaps, "client-overview.png"), *graph) == \
                region(os.path.join(snaps, "client-overview-later.png"), *graph):
            fail("the client's processor graph did not move (%d then %d pixels)" % (earlier, later), said)
        # Ada, Bruno, then the administrator, from the server's figures; Ada's
        # and Bruno's address column shows the same text (127.0.0.1).
        users = os.path.join(snaps, "client-users.png")
        listed = text_rows(users, 97, 24, 130, 8)
        # The administrator once, however many connections his program keeps (the window's own
        # among them).
        if listed != 3:
            fail("the client's window does not list Ada, Bruno and the administrator once each (%d rows)" % listed,
                 said)
        if not same_rows(users, 97, 262, 378, 0, 1):
            fail("Ada's and Bruno's addresses differ in the client's window", said)
        # Ada's and Bruno's processes, on the processes page.
        processes = text_rows(os.path.join(snaps, "client-processes.png"), 117, 24, 130, 4)
        if processes < 2:
            fail("the client's processes page does not show Ada's and Bruno's processes (%d rows)" % processes, said)
        # Disconnected from the window, Bruno is gone from the list and his session has ended.
        after = text_rows(os.path.join(snaps, "client-users-after.png"), 97, 24, 130, 8)
        if after != listed - 1:
            fail("the client's window still lists Bruno after his disconnection (%d rows)" % after, said)
        open(os.path.join(marks, "bruno-out"), "w").close()
        try:
            bruno_out, bruno_err = clients[1].communicate(timeout=120)
        except subprocess.TimeoutExpired:
            clients[1].kill()
            fail("Bruno's client did not end after his disconnection from the client's window")
        if clients[1].returncode == 0:
            fail("Bruno's session went on after his disconnection from the client's window", bruno_out + bruno_err)
        if admin.returncode != 0:
            fail("the administrator's client failed", said)
        logs = [name for _, _, files in os.walk(os.path.join(folder, "client")) for name in files
                if name.endswith("_Verify_Log.xml")]
        if not logs:
            fail("the verification asked from the client's window left no log in the client's Logs folder", said)
        print("client window (%s): the processor graph moving, Ada, Bruno and the administrator listed from one"
              " address, %d of their processes shown" % (display, processes))
        print("client window (%s): Bruno disconnected from the window and gone from its list" % display)
        print("client window (%s): a verification asked there ran on the server, its log brought to the client" % display)
    finally:
        for mark in ("bruno-out", "admin-done"):
            open(os.path.join(marks, mark), "w").close()
        waits.stop()
        end_run(clients, server)


def main():
    if sys.argv[1] == "--x11":
        qzbuild, qzdeskrun, qzserver, source = sys.argv[2:6]
        work = tempfile.mkdtemp(prefix="qzmonx-")
        try:
            window_run(qzbuild, qzdeskrun, qzserver, source, work, "x11")
            client_window_run(qzbuild, qzdeskrun, qzserver, source, work, "x11")
            print("monitor x11 run done")
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return
    qzbuild, qzdeskrun, qzserver, source = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="qzmon-")
    server = None
    waits = None
    try:
        # The served copy runs its SQL server too, on loopback: its tasks are listed as one row.
        served_source = os.path.join(work, "served-source")
        sql_port = free_port()
        shutil.copytree(source, served_source, ignore=shutil.ignore_patterns("tests"))
        with open(os.path.join(served_source, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<preferences><sql>'
                    '<publication launch_at_startup="true" port_number="%d" ip_address="2130706433"/>'
                    '<access administrator_password_hash="%s"/></sql></preferences>\n'
                    % (sql_port, password_hash_setting("pw-" + os.urandom(8).hex())))
        os.makedirs(os.path.join(work, "served"))
        build = subprocess.run([qzbuild, served_source, os.path.join(work, "served", "Shop.QZB")],
                               capture_output=True, text=True)
        if build.returncode != 0:
            fail("qzbuild failed", build.stdout + build.stderr)
        server, _, _, _, marks, client = serve_sample(qzserver, qzdeskrun, os.path.join(work, "served", "Shop.QZB"),
                                                      work, source)
        waits = WaitMarks(marks)

        guest = client("Ada", "lovelace", "monitor-user.txt")
        guest_out, guest_err = guest.communicate(timeout=120)
        print(guest_out.strip())
        if "monitor: refused, the administrators only" not in guest_out:
            fail("a user outside the administrators opened the monitor", guest_out + guest_err)
        if "monitor kill: refused, the administrators only" not in guest_out:
            fail("a user's kill was not refused", guest_out + guest_err)

        ada = client("Ada", "lovelace", "monitor-ada.txt")
        bruno = client("Bruno", "keller", "monitor-bruno.txt")
        # A connection to the SQL server, held while the administrator watches: its task joins
        # the SQL server's row.
        sql_peer = None
        for _ in range(600):
            try:
                sql_peer = socket.create_connection(("127.0.0.1", sql_port), timeout=5)
                break
            except OSError:
                time.sleep(0.1)
        if sql_peer is None:
            fail("the served copy's SQL server does not listen")
        admin = client("Administrator", "counter-admin", "monitor-admin.txt")
        admin_out, admin_err = admin.communicate(timeout=300)
        sql_peer.close()
        # An administrator who stopped short never said he was done: the users are let go all the
        # same, and his failure is the one told.
        for mark in ("bruno-out", "admin-done"):
            open(os.path.join(marks, mark), "w").close()
        if admin.returncode != 0:
            fail("the administrator's client failed", admin_out + admin_err)
        ada_out, ada_err = ada.communicate(timeout=120)
        bruno_out, bruno_err = bruno.communicate(timeout=120)
        print(admin_out.strip())
        if admin.returncode != 0:
            fail("the administrator's client failed", admin_out + admin_err)
        for line in ("monitor: open", "monitor until-users 3: reached", "monitor until-cpu 3: reached",
                     "monitor user: Ada from 127.0.0.1", "monitor user: Bruno from 127.0.0.1",
                     "monitor disconnect: sent", "monitor until-users 2: reached",
                     "monitor verify-log: Shop_Verify_Log.xml"):
            if line not in admin_out:
                fail("the administrator's line is missing: " + line, admin_out + admin_err)
        after = admin_out.split("monitor until-users 2: reached", 1)[1]
        if "monitor user: Bruno" in after or "monitor user: Ada from 127.0.0.1" not in after:
            fail("the users after the disconnection are not Ada alone", admin_out)
        for line in ("monitor console: Serving Shop", "monitor console: Ada (127.0.0.1) connected",
                     "monitor console: Bruno disconnected"):
            if line not in admin_out:
                fail("the console line is missing: " + line, admin_out)
        if "monitor process:" not in admin_out:
            fail("the server's processes were not listed", admin_out)
        # Beside the language processes, the server's network listener and its connection
        # workers, which wait for the next connection as spare rows once they handed theirs over;
        # each session process under the user it serves.
        # The SQL server's listener and the connection held: one row, the other behind it.
        sql_rows = re.findall(r"monitor process: \d+ type (?:2|10) (.*)", admin_out)
        if len(sql_rows) != 1 or not re.fullmatch(r"SQL processes \[\+\d+ merged\]", sql_rows[0]):
            fail("the SQL server's tasks are not one \"SQL processes\" row: %s" % sql_rows, admin_out)
        for pattern in (r"monitor process: \d+ type 26 TCP listener", r"monitor process: \d+ type 9 Spare",
                        r"monitor process: \d+ type 21 Remote client \(Ada\)",
                        r"monitor process: \d+ type 21 Remote client \(Bruno\)"):
            if not re.search(pattern, admin_out):
                fail("the processes page lacks a row like: " + pattern, admin_out)
        log = os.path.join(marks, "Logs", "Shop_Verify_Log.xml")
        if not os.path.isfile(log) or os.path.getsize(log) == 0:
            fail("the verify log did not come into the client's Logs folder")
        if ada.returncode != 0:
            fail("Ada's client failed", ada_out + ada_err)
        if bruno.returncode == 0:
            fail("Bruno's client went on after his disconnection", bruno_out + bruno_err)
        maintenance_run(qzbuild, qzdeskrun, qzserver, source, work)
        foreign_shutdown_run(qzbuild, qzdeskrun, qzserver, source, work)
        window_run(qzbuild, qzdeskrun, qzserver, source, work, "headless")
        client_window_run(qzbuild, qzdeskrun, qzserver, source, work)
        print("monitor run done")
    finally:
        if waits is not None:
            waits.stop()
        if server is not None:
            server.terminate()
            try:
                server.wait(timeout=60)
            except subprocess.TimeoutExpired:
                server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
