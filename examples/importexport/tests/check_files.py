"""Reads the files the sample wrote with outside programs and prints what they found."""
import csv
import os
import subprocess
import sys
from xml.etree import ElementTree

import dbfread

folder = sys.argv[1]


def show(label, rows):
    print(f"{label}: {len(rows)} rows, row 3 {rows[2]}")


with open(f"{folder}/people.txt", encoding="utf-8-sig", newline="") as f:
    show("csv tab text", list(csv.reader(f, delimiter="\t")))
with open(f"{folder}/legacy.txt", encoding="cp1252", newline="") as f:
    data = f.read()
    print("legacy: LF only" if "\r" not in data and data.endswith("\n") else "legacy: other line ends")
    show("csv legacy", list(csv.reader(data.splitlines(), delimiter=",")))
with open(f"{folder}/people-form.txt", encoding="utf-8-sig", newline="") as f:
    show("csv form labels", list(csv.reader(f, delimiter="\t")))
with open(f"{folder}/people-fixed.txt", encoding="utf-8-sig", newline="") as f:
    lines = f.read().split("\r\n")[:-1]
    print(f"fixed: {len(lines)} lines of {sorted(set(len(l) for l in lines))} characters")
for name in ("people.dif", "people.slk"):
    out = subprocess.run(["ssconvert", "-T", "Gnumeric_stf:stf_csv", f"{folder}/{name}", f"{folder}/{name}.csv"],
                         capture_output=True, env={**os.environ, "HOME": folder})
    with open(f"{folder}/{name}.csv", encoding="utf-8", newline="") as f:
        show(f"ssconvert {name}", list(csv.reader(f)))
table = dbfread.DBF(f"{folder}/people.dbf")
print("dbfread fields:", [(f.name, f.type, f.length) for f in table.fields])
show("dbfread", [list(r.values()) for r in table])
valid = subprocess.run(["xmllint", "--noout", "--dtdvalid", f"{folder}/people.dtd", f"{folder}/people.xml"],
                       capture_output=True, text=True)
print("xmllint:", "valid" if valid.returncode == 0 else valid.stderr)
root = ElementTree.parse(f"{folder}/people.xml").getroot()
show("xml", [[field.text for field in record] for record in root])
print("files checked")
