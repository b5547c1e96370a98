# The same work as bench/objects' methods in CPython, written as its users would, best of five
# rounds: one line "bench NAME MS RESULT" each. The records are rows of a sqlite3 file (argument 1),
# made once.
import sqlite3
import sys
import time

db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS Person(id INTEGER, name TEXT)")
count = db.execute("SELECT COUNT(*) FROM Person").fetchone()[0]
if count < 100000:
    db.executemany("INSERT INTO Person (id, name) VALUES (?, ?)",
                   ((i, "Person " + str(i)) for i in range(count + 1, 100001)))
    db.commit()


def object_work():
    o = {}
    for i in range(1, 200001):
        o["k" + str(i % 1000)] = i
    s = 0
    for i in range(1, 200001):
        s = s + o["k" + str(i % 1000)]
    return s


def digits_work():
    t = ""
    for i in range(1, 200001):
        t = t + str(i % 10)
    return len(t)


def records_work():
    t = ""
    for (name,) in db.execute("SELECT name FROM Person"):
        t += name + ","
    return len(t)


def line_work():
    t = ""
    for (id, name) in db.execute("SELECT id, name FROM Person"):
        t += name + "\t" + str(id) + "\r"
    return len(t)


for name, work in (("object", object_work), ("digits", digits_work), ("records", records_work),
                   ("line", line_work)):
    best = -1
    for _ in range(5):
        start = time.perf_counter()
        result = work()
        ms = (time.perf_counter() - start) * 1000
        if best < 0 or ms < best:
            best = ms
    print("bench", name, round(best, 2), result)
