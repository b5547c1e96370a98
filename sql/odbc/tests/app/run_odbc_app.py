#!/usr/bin/env python3
"""Builds the ODBC shop application with qzbuild and runs it with qzdeskrun against the SQLite
ODBC driver, registered for this run only in a temporary odbcinst.ini / odbc.ini (the
machine's own ODBC files are not touched). Checks what the application reports."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

DRIVERS = ["/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
           "/usr/lib/odbc/libsqlite3odbc.so"]

EXPECTED = [
    "Connected to qzshop.",
    "Inserted 4 rows: OK=1.",
    "History: OK=1, 2000 days, sum 2900, last jour 999.",
    "A repeated day: OK=0, error 9922, 2002 days.",
    "Over 1.4: Croissant=1.45 Café crème ☕=2.5 Thé=3",
    "2 stocked items copied, 37 pieces.",
    r"Refused: error 9922, 9900, state [0-9A-Z]{5}, mentions the table: 1.",
    "Still connected: 4 prices.",
    "Stock out and back: OK=1 and 1, 2 items, members Croissant ; prices still 4.",
    "A table the source lacks: OK=0, error 9920, no such table: 1, language error: 0.",
    "Logged out: ;DBQZ_SQL_LOCAL;.",
]


def main():
    qzbuild, qzdeskrun, source, work = sys.argv[1:5]
    driver = next((d for d in DRIVERS if os.path.exists(d)), None)
    if not driver:
        print("the SQLite ODBC driver is not installed")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    odbc = tempfile.mkdtemp(prefix="qz-odbc-app-")
    try:
        with open(os.path.join(odbc, "odbcinst.ini"), "w") as f:
            f.write(f"[QzSQLite3]\nDriver={driver}\nDontDLClose=1\n")
        with open(os.path.join(odbc, "odbc.ini"), "w") as f:
            f.write(f"[qzshop]\nDriver=QzSQLite3\nDatabase={os.path.join(odbc, 'shop.db')}\n")
        env = dict(os.environ, ODBCSYSINI=odbc, ODBCINI=os.path.join(odbc, "odbc.ini"))
        structure = os.path.join(work, "Shop.QZB")
        subprocess.run([qzbuild, source, structure], check=True, env=env)
        run = subprocess.run([qzdeskrun, structure], env=env, capture_output=True, text=True, timeout=120)
        sys.stdout.write(run.stdout)
        sys.stderr.write(run.stderr)
        lines = [l for l in run.stdout.splitlines() if l.strip()]
        failures = []
        position = 0
        for pattern in EXPECTED:
            found = next((i for i in range(position, len(lines)) if re.fullmatch(pattern, lines[i])), None)
            if found is None:
                failures.append(pattern)
            else:
                position = found + 1
        if run.returncode != 0:
            failures.append(f"qzdeskrun exited with {run.returncode}")
        for f in failures:
            print("missing or out of order:", f)
        print(f"{len(EXPECTED) - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    finally:
        shutil.rmtree(odbc, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
