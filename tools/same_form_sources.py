#!/usr/bin/env python3
"""Compares the forms of two source folders: the JSON descriptions as data, the method files as
text. Used to check that a structure's forms written back by qzbuild are their sources again."""
import json
import pathlib
import sys


def form_files(folder):
    root = pathlib.Path(folder)
    files = list(root.glob("forms/*")) + list(root.glob("tables/*/forms/*"))
    return {str(f.relative_to(root)): f for f in files if f.suffix in (".json", ".txt")}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: same_form_sources.py SOURCE_FOLDER WRITTEN_FOLDER")
    source, written = form_files(sys.argv[1]), form_files(sys.argv[2])
    problems = []
    for name in sorted(set(source) | set(written)):
        if name not in written:
            problems.append(f"{name}: not written")
        elif name not in source:
            problems.append(f"{name}: written but not in the sources")
        elif name.endswith(".json"):
            if json.loads(source[name].read_text()) != json.loads(written[name].read_text()):
                problems.append(f"{name}: differs")
        elif source[name].read_bytes() != written[name].read_bytes():
            problems.append(f"{name}: differs")
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
