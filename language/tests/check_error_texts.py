#!/usr/bin/env python3
"""Every error code the program raises shows a text of its own: walks the error code constants
of the language, the commands, the database engine and the services methods reach, and requires
for each a non-empty text in the program's resources (key "ERR_QZRT_" and the code, else string
list 29, or list 35 for codes above 999), as the error localizer finds them.

    check_error_texts.py SOURCE_FOLDER
"""
import os
import re
import sys

FOLDERS = ["language", "commands", "database", "runtime", "maintenance", "web", "security", "plugins/host"]
CONSTANT = re.compile(r"\b(k\w*Err\w*)\s*=\s*(-?\d+)\b")
# Constants that are no codes: string list and item numbers, masks, compiled operation numbers.
NOT_A_CODE = re.compile(r"(Index|List|Item|Mask)\b|^kMisc")


def resource_texts(root):
    texts, empty = {}, set()
    path = os.path.join(root, "app", "Resources", "en.lproj", "QzErrors.xlf")
    with open(path, encoding="utf-8") as f:
        data = f.read()
    for m in re.finditer(r'<trans-unit id="([^"]+)"[^>]*>\s*<source>(.*?)</source>', data, re.S):
        key, text = m.group(1), m.group(2).strip()
        code = None
        if k := re.fullmatch(r"ERR_QZRT_(-?\d+)", key):
            code = ("key", int(k.group(1)))
        elif k := re.fullmatch(r"STR#29\.(-?\d+)", key):
            code = ("list", int(k.group(1)))
        elif k := re.fullmatch(r"STR#35\.(\d+)", key):
            code = ("list", 1000 + int(k.group(1)))
        if code:
            (texts.__setitem__(code, text) if text else empty.add(code))
    return texts, empty


def has_text(texts, code):
    if ("key", code) in texts:
        return True
    return ("list", code) in texts


def main():
    root = sys.argv[1]
    texts, _ = resource_texts(root)
    codes = {}
    for folder in FOLDERS:
        for path, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if d != "tests"]
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                    source = f.read()
                for m in CONSTANT.finditer(source):
                    code = int(m.group(2))
                    # Small negative numbers are the value and record operations' own results,
                    # turned into language errors before they are raised.
                    if NOT_A_CODE.search(m.group(1)) or -8 <= code <= 0 or not -32768 <= code <= 32767:
                        continue
                    codes.setdefault(code, []).append(m.group(1) + " in " + os.path.relpath(os.path.join(path, name), root))
    missing = sorted(c for c in codes if not has_text(texts, c))
    for code in missing:
        print(f"error {code} has no text ({', '.join(sorted(set(codes[code]))[:3])})")
    print(f"{len(codes)} codes walked, {len(missing)} without a text")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
