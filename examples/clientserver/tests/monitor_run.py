#!/usr/bin/env python3
"""The Shop served by qzserver on loopback, watched by its administrator through the monitor.

Ada and Bruno log in; the Administrator's client opens the monitor (requests 84 and 85): the
processor graph gathers points, both users are listed from 127.0.0.1, the server's processes
are listed; disconnecting Bruno ends his session and drops him from the list; a verification
of the data, then its log brought into the client's "Logs" folder. A user (Ada) is refused the
monitor and her kill reaches nothing.

usage: monitor_run.py QZBUILD QZDESKRUN QZSERVER SAMPLE_SOURCE
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail  # noqa: E402
from clientserver_run import serve_sample  # noqa: E402


def main():
    qzbuild, qzdeskrun, qzserver, source = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="qzmon-")
    server = None
    try:
        os.makedirs(os.path.join(work, "served"))
        build = subprocess.run([qzbuild, source, os.path.join(work, "served", "Shop.QZB")],
                               capture_output=True, text=True)
        if build.returncode != 0:
            fail("qzbuild failed", build.stdout + build.stderr)
        server, _, _, _, marks, client = serve_sample(qzserver, qzdeskrun, os.path.join(work, "served", "Shop.QZB"),
                                                      work, source)

        guest = client("Ada", "lovelace", "monitor-user.txt")
        guest_out, guest_err = guest.communicate(timeout=120)
        print(guest_out.strip())
        if "monitor: refused, the administrators only" not in guest_out:
            fail("a user outside the administrators opened the monitor", guest_out + guest_err)
        if "monitor kill: refused, the administrators only" not in guest_out:
            fail("a user's kill was not refused", guest_out + guest_err)

        ada = client("Ada", "lovelace", "monitor-ada.txt")
        bruno = client("Bruno", "keller", "monitor-bruno.txt")
        admin = client("Administrator", "counter-admin", "monitor-admin.txt")
        admin_out, admin_err = admin.communicate(timeout=300)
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
        log = os.path.join(marks, "Logs", "Shop_Verify_Log.xml")
        if not os.path.isfile(log) or os.path.getsize(log) == 0:
            fail("the verify log did not come into the client's Logs folder")
        if ada.returncode != 0:
            fail("Ada's client failed", ada_out + ada_err)
        if bruno.returncode == 0:
            fail("Bruno's client went on after his disconnection", bruno_out + bruno_err)
        print("monitor run done")
    finally:
        if server is not None:
            server.terminate()
            try:
                server.wait(timeout=60)
            except subprocess.TimeoutExpired:
                server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
