#!/usr/bin/env python3
"""Writes the command catalog resources from commands.txt.

Outputs committed to the tree (rewritten when run without options):
  app/Resources/gram.qzsyntax             one line per command number, 1 to 1312
  app/Resources/en.lproj/QzLanguage.xlf   theme names (string list 4) and keywords (list 34)
  app/Resources/en.lproj/QzConstants.xlf  the language's built-in constant groups

  --table FILE   writes only the dispatcher's command table (the build runs this)
  --check        writes nothing; fails when a committed output is not what commands.txt gives

Run from anywhere: python3 tools/catalog/make_gram.py [--table FILE | --check]
"""
import os
import re
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RESOURCES = os.path.join(ROOT, "app", "Resources")

COMMAND_COUNT = 1312

# Themes in the order of string list 4: the theme number of a command is its 1-based place here.
THEMES = [
    ("ARR", "Arrays"),
    ("BACK", "Backup"),
    ("BLOB", "BLOB"),
    ("BOOL", "Boolean"),
    ("CLIP", "Clipboard"),
    ("CS", "Client and Server"),
    ("COMM", "Communications"),
    ("DECL", "Variable Declarations"),
    ("ENTRY", "Data Entry"),
    ("DATA", "Data File and Engine"),
    ("DATE", "Date and Time"),
    ("DBG", "Debugging"),
    ("DESIGN", "Design Objects"),
    ("DOC", "Documents"),
    ("DRAG", "Drag and Drop"),
    ("EVT", "Events"),
    ("FORM", "Forms"),
    ("OBJ", "Form Objects"),
    ("GRAPH", "Graphs"),
    ("HL", "Hierarchical Lists"),
    ("HTTP", "HTTP Client"),
    ("IO", "Import and Export"),
    ("LANG", "Language"),
    ("LB", "List Boxes"),
    ("MATH", "Math"),
    ("MENU", "Menus"),
    ("MSG", "Messages"),
    ("NSEL", "Named Selections"),
    ("JSON", "Objects"),
    ("PHP", "PHP"),
    ("PICT", "Pictures"),
    ("PRINT", "Printing"),
    ("PROC", "Processes"),
    ("QRY", "Queries"),
    ("QR", "Quick Reports"),
    ("LOCK", "Record Locking"),
    ("REC", "Records"),
    ("REL", "Relations"),
    ("RES", "Resources"),
    ("SEC", "Security"),
    ("SEL", "Selection"),
    ("SET", "Sets"),
    ("SORT", "Sorting"),
    ("SPELL", "Spell Checking"),
    ("SQL", "SQL"),
    ("STAT", "Statistics"),
    ("STR", "Strings"),
    ("STRUCT", "Structure Access"),
    ("STXT", "Styled Text"),
    ("SYS", "System Environment"),
    ("TABLE", "Tables"),
    ("TRANS", "Transactions"),
    ("TRIG", "Triggers"),
    ("USER", "Users and Groups"),
    ("VAR", "Variables and Pointers"),
    ("SOAP", "Web Services"),
    ("WA", "Web Areas"),
    ("WEB", "Web Server"),
    ("WIN", "Windows"),
    ("XML", "XML"),
]

# Words of string list 34 in item order: the keywords the line parser recognises.
KEYWORDS = ["If", "Else", "End if", "While", "End while", "Case of", ":", "End case",
            "For", "End for", "Repeat", "Until"]

# Numbers without a command of their own: refused by the dispatcher, or kept as no operation.
REFUSED = [69, 92, 115] + list(range(123, 140)) + [141, 142, 170, 171, 173, 183, 196, 216, 217,
           272, 296, 337, 374, 406, 407, 409, 410] + list(range(414, 422)) + [427, 429, 451, 455,
           518] + list(range(568, 600)) + [800, 801, 802, 828, 838, 839, 840, 848, 885, 886, 930,
           931, 932, 945, 974, 1062, 1063, 1311]
NO_OPERATION = [64, 211, 311, 318, 662, 935, 936, 941, 943, 944, 997, 998, 1275, 1276]

# Built-in constant groups: (identifier, name, [(constant name, value text)]). A value text is
# the number or text and a type letter after a colon: L longint, R real, S text.
CONSTANT_GROUPS = [
    (1, "Field and Variable Types", [
        ("Is alpha field", "0:L"), ("Is real", "1:L"), ("Is text", "2:L"), ("Is picture", "3:L"),
        ("Is date", "4:L"), ("Is undefined", "5:L"), ("Is boolean", "6:L"),
        ("Is integer", "8:L"), ("Is longint", "9:L"), ("Is time", "11:L"),
        ("Is two dimensional array", "13:L"), ("Is real array", "14:L"),
        ("Is integer array", "15:L"), ("Is longint array", "16:L"), ("Is date array", "17:L"),
        ("Is text array", "18:L"), ("Is picture array", "19:L"), ("Is pointer array", "20:L"),
        ("Is string array", "21:L"), ("Is boolean array", "22:L"), ("Is pointer", "23:L"),
        ("Is string variable", "24:L"), ("Is big integer", "25:L"), ("Is BLOB", "30:L"),
        ("Is BLOB array", "31:L"), ("Is time array", "32:L"), ("Is object", "38:L"),
        ("Is object array", "39:L"),
    ]),
    (2, "Form Events", [
        ("On load", "1:L"), ("On validate", "3:L"), ("On clicked", "4:L"),
        ("On printing header", "5:L"), ("On printing break", "6:L"),
        ("On printing footer", "7:L"), ("On display detail", "8:L"),
        ("On outside call", "10:L"), ("On activate", "11:L"), ("On deactivate", "12:L"),
        ("On double clicked", "13:L"), ("On losing focus", "14:L"),
        ("On getting focus", "15:L"), ("On drop", "16:L"), ("On before keystroke", "17:L"),
        ("On menu selected", "18:L"), ("On plugin area", "19:L"), ("On data change", "20:L"),
        ("On drag over", "21:L"), ("On close box", "22:L"), ("On printing detail", "23:L"),
        ("On unload", "24:L"), ("On open detail", "25:L"), ("On close detail", "26:L"),
        ("On timer", "27:L"), ("On after keystroke", "28:L"), ("On resize", "29:L"),
        ("On selection change", "31:L"), ("On mouse enter", "35:L"),
        ("On mouse leave", "36:L"), ("On mouse move", "37:L"), ("On after edit", "45:L"),
        ("On begin drag", "46:L"), ("On page change", "56:L"), ("On picture scroll", "59:L"),
    ]),
    (3, "Math", [
        ("Pi", "3.14159265358979:R"), ("Degree", "0.0174532925199433:R"),
        ("Radian", "57.2957795130823:R"), ("Euler number", "2.71828182845905:R"),
    ]),
    (48, "Web Services Client", [
        ("SOAP arguments by client", "0:L"), ("SOAP arguments as XML", "1:L"),
        ("SOAP answer as XML", "2:L"), ("SOAP arguments and answer as XML", "3:L"),
    ]),
]

# LST designates a hierarchical list: its reference, a number of any expression, or "*" and the
# name of the form object that shows it.
MACROS = {"OBJ": "*';Y|A", "LST": "*';Y|L|A", "TBL": "F'"}
RESULT_LETTERS = set("LRABDTUoe")
PARAM_SYMBOLS = set("XLlRaADBToUeEVCYFfW$yvZ*<>=#&!%")


def fail(message):
    sys.exit("make_gram: " + message)


def top_level_items(syntax):
    depth, item, items = 0, "", []
    for ch in syntax:
        if ch in "({":
            depth += 1
        elif ch in ")}":
            depth -= 1
        if ch == ";" and depth == 0:
            items.append(item)
            item = ""
        else:
            item += ch
    items.append(item)
    return items


def expand(syntax):
    for key, value in MACROS.items():
        syntax = re.sub(r"\b%s\b" % key, value, syntax)
    if not syntax:
        return syntax
    # A command whose parameters may all be left out starts with the end-of-parameters state,
    # so that it may be written without parentheses.
    items = top_level_items(syntax)
    if all(item.endswith("'") or item.startswith("{") for item in items):
        syntax = "X|" + syntax
    return syntax


def check_syntax(number, syntax):
    depth = 0
    for ch in syntax:
        if ch in "({":
            depth += 1
        elif ch in ")}":
            depth -= 1
            if depth < 0:
                fail("command %d: unbalanced syntax %r" % (number, syntax))
        elif ch not in "';|" and ch not in PARAM_SYMBOLS:
            fail("command %d: unknown symbol %r in %r" % (number, ch, syntax))
    if depth != 0:
        fail("command %d: unbalanced syntax %r" % (number, syntax))


def check_name(number, name, seen):
    if len(name) > 31:
        fail("command %d: name longer than 31 characters: %r" % (number, name))
    if not re.fullmatch(r"[A-Za-z][A-Za-z0-9 ,.]*[A-Za-z0-9]", name):
        fail("command %d: name %r holds characters that end a word" % (number, name))
    if name.lower() in (k.lower() for k in KEYWORDS):
        fail("command %d: name %r is a keyword" % (number, name))
    key = name.lower()
    if key in seen:
        fail("command %d: name %r already used by command %d" % (number, name, seen[key]))
    seen[key] = number


def read_commands():
    theme_numbers = {key: index + 1 for index, (key, _) in enumerate(THEMES)}
    commands, seen, implementations = {}, {}, {}
    with open(os.path.join(HERE, "commands.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            line, arrow, implementation = line.partition(" => ")
            if not arrow:
                fail("no implementation after ' => ': %r" % line)
            fields = line.split("|", 4)
            if len(fields) != 5:
                fail("bad line: %r" % line)
            number, theme, result, name, syntax = fields
            number = int(number)
            if not 1 <= number <= COMMAND_COUNT or number in commands:
                fail("bad or repeated number %d" % number)
            if theme not in theme_numbers:
                fail("command %d: unknown theme %r" % (number, theme))
            if result and result not in RESULT_LETTERS:
                fail("command %d: unknown result %r" % (number, result))
            check_name(number, name, seen)
            syntax = expand(syntax)
            check_syntax(number, syntax)
            commands[number] = (theme_numbers[theme], result, name, syntax)
            implementations[number] = check_implementation(number, implementation.strip())
    missing = sorted(set(range(1, COMMAND_COUNT + 1)) - set(commands))
    if missing != sorted(REFUSED + NO_OPERATION):
        fail("numbers without a line differ from the refused and no-operation numbers: %s"
             % sorted(set(missing) ^ set(REFUSED + NO_OPERATION)))
    for number in REFUSED:
        commands[number] = (0, "", "@unused %d" % number, "")
    for number in NO_OPERATION:
        commands[number] = (0, "", "@no operation %d" % number, "")
    return commands, implementations


def check_implementation(number, text):
    """'inline', or a handler name with an optional ':selector' for handlers shared by numbers."""
    if text == "inline":
        return ("kCommandInline", None, -1)
    m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)(?::(-?[0-9]+))?", text)
    if not m:
        fail("command %d: bad implementation %r" % (number, text))
    return ("kCommandHandler", m.group(1), int(m.group(2)) if m.group(2) else -1)


def command_table(implementations):
    lines = ["// Generated by tools/catalog/make_gram.py from tools/catalog/commands.txt: do not edit.\n",
             "// One row per command number 1..%d: form, handler name, selector (-1: none).\n"
             % COMMAND_COUNT]
    for number in range(1, COMMAND_COUNT + 1):
        if number in REFUSED:
            row = ("kCommandRefused", None, -1)
        elif number in NO_OPERATION:
            row = ("kCommandNoOperation", None, -1)
        else:
            row = implementations[number]
        form, handler, selector = row
        name = '"%s"' % handler if handler else "nullptr"
        lines.append("{%s, %s, %d},  // %d\n" % (form, name, selector, number))
    return "".join(lines)


def syntax_file(commands):
    lines = []
    for number in range(1, COMMAND_COUNT + 1):
        theme, result, name, syntax = commands[number]
        prefix = result + "<==" if result else ""
        lines.append("%s%s:%d:%s\n" % (prefix, name, theme, syntax))
    return "".join(lines)


def string_list_group(list_id, strings):
    out = ['    <group restype="x-STR#" resname="%d">\n' % list_id]
    for index, text in enumerate(strings, 1):
        out.append('      <trans-unit id="STR#%d.%d" resname="%d">\n' % (list_id, index, index))
        out.append("        <source>%s</source>\n" % escape(text))
        out.append("        <target>%s</target>\n" % escape(text))
        out.append("      </trans-unit>\n")
    out.append("    </group>\n")
    return "".join(out)


def language_strings():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">\n'
            '  <file original="QzLanguage" source-language="en" target-language="en" '
            'datatype="plaintext">\n'
            "  <body>\n"
            + string_list_group(4, [name for _, name in THEMES])
            + string_list_group(34, KEYWORDS)
            + "  </body>\n  </file>\n</xliff>\n")


def constants(commands):
    command_names = {name.lower() for _, _, name, _ in commands.values()}
    keywords = {k.lower() for k in KEYWORDS}
    units = []
    seen = set()
    for group_id, group_name, constants in CONSTANT_GROUPS:
        units.append('    <group restype="x-QzK#" kx:groupID="%d">\n' % group_id)
        # A first unit with a target and no value names the group.
        units.append('      <trans-unit id="K%d.name">\n' % group_id)
        units.append("        <source>%s</source>\n" % escape(group_name))
        units.append("        <target>%s</target>\n" % escape(group_name))
        units.append("      </trans-unit>\n")
        for index, (name, value) in enumerate(constants, 1):
            key = name.lower()
            if key in command_names or key in keywords or key in seen:
                fail("constant %r hides or repeats another name" % name)
            seen.add(key)
            units.append('      <trans-unit id="K%d.%d" kx:value="%s">\n'
                         % (group_id, index, escape(value)))
            units.append("        <source>%s</source>\n" % escape(name))
            units.append("        <target>%s</target>\n" % escape(name))
            units.append("      </trans-unit>\n")
        units.append("    </group>\n")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2" '
            'xmlns:kx="urn:qz:xliff:constants">\n'
            '  <file original="QzConstants" source-language="en" target-language="en" '
            'datatype="plaintext">\n'
            "  <body>\n" + "".join(units) + "  </body>\n  </file>\n</xliff>\n")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return  # unchanged: keep the time stamp, so nothing rebuilds for nothing
    except OSError:
        pass
    temp = path + ".tmp"
    with open(temp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(temp, path)


def main():
    commands, implementations = read_commands()
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--table":
        write(args[1], command_table(implementations))
        return
    outputs = {
        os.path.join(RESOURCES, "gram.qzsyntax"): syntax_file(commands),
        os.path.join(RESOURCES, "en.lproj", "QzLanguage.xlf"): language_strings(),
        os.path.join(RESOURCES, "en.lproj", "QzConstants.xlf"): constants(commands),
    }
    if args == ["--check"]:
        for path, text in outputs.items():
            with open(path, encoding="utf-8", newline="") as f:
                if f.read() != text:
                    fail("%s is not what commands.txt gives: run tools/catalog/make_gram.py"
                         % os.path.relpath(path, ROOT))
        return
    if args:
        fail("usage: make_gram.py [--table FILE | --check]")
    for path, text in outputs.items():
        write(path, text)


if __name__ == "__main__":
    main()
