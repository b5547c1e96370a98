#!/usr/bin/python3
# Writes the dBASE tables other programs make, with their memo files, through python3-dbf
# (Debian's package): dBASE III (.dbt) and FoxPro (.fpt). Run from this folder.
import dbf

for name, kind in (("notes-db3", "db3"), ("notes-fox", "fp")):
    table = dbf.Table(name + ".dbf", "notes M; age N(3,0); score N(6,2)", dbf_type=kind)
    table.open(dbf.READ_WRITE)
    table.append(("first note", 1, 1.5))
    table.append(("second, longer one", 2, 2.25))
    table.append(("", 3, 0))
    table.close()
