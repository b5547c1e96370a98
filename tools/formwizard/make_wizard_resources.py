#!/usr/bin/env python3
"""Writes the form wizard's built-in resources from their JSON sources.

Sources: app/Resources/Dialogs/wizard/*.json (style sets, button actions and families, samples,
screen sizes and form styles). Output: one resource file in the resource-fork layout, which the
wizard adds to the dialog database's resource chain (the build writes it as bin/dialQz.RSR).

The wizard's records hold 16-bit values in the byte order of the machine that runs the program
(little-endian here) and texts as length-prefixed strings in the Mac character set; the
form-style list is big-endian.

Run: python3 tools/formwizard/make_wizard_resources.py [--source DIR] --out FILE
"""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SOURCE = os.path.join(ROOT, "app", "Resources", "Dialogs", "wizard")

SAMPLE_TYPES = {1: b"FGps", 2: b"FGls", 3: b"FGpp", 4: b"FGlp", 5: b"FGdl", 6: b"FGlb"}
PRINT_RECORD_SIZE = 120
BUTTON_ENTRY_SIZE = 68


class SourceError(Exception):
    pass


def pstring(text, limit=255, where=""):
    """A length-prefixed string of at most `limit` characters."""
    try:
        raw = text.encode("mac_roman")
    except UnicodeEncodeError:
        raise SourceError("%s: %r has a character outside the Mac character set" % (where, text))
    if len(raw) > limit:
        raise SourceError("%s: %r is longer than %d characters" % (where, text, limit))
    return bytes([len(raw)]) + raw


def field(text, size, where):
    """A length-prefixed string in a field of `size` bytes."""
    return pstring(text, size - 1, where).ljust(size, b"\0")


def words(*values, order="<", where=""):
    for v in values:
        if not isinstance(v, int) or isinstance(v, bool):
            raise SourceError("%s: %r is not a whole number" % (where, v))
        if not -32768 <= v <= 65535:
            raise SourceError("%s: %r does not fit in 16 bits" % (where, v))
    return b"".join(struct.pack(order + ("h" if v < 32768 else "H"), v) for v in values)


def need(entry, key, where):
    if key not in entry:
        raise SourceError("%s: \"%s\" is missing" % (where, key))
    return entry[key]


# --- style sets ('StyS') ---------------------------------------------------------------------------

def style_entry(number, style, font, where):
    own_font = style.get("font", font)
    face = style.get("face", (own_font or {}).get("face", 0))
    size = style.get("size", (own_font or {}).get("size", 12))
    if own_font is None:
        source, font_number, name = 0, 0, ""
    else:
        # -1: the font is given here; its number is looked up from the name when the set is read.
        source, font_number, name = -1, -1, need(own_font, "name", where)
    data = words(number, source, font_number, face, size, need(style, "justification", where), style.get("look", 0),
                 style.get("border", 0), style.get("foreground", 0), style.get("background", 0), where=where)
    data += pstring(name, 255, where)
    if len(name.encode("mac_roman")) % 2 == 0:
        data += b"\0"  # entries start at even offsets
    return data


def style_sets(doc):
    out = []
    for s in doc["style_sets"]:
        where = "style set %s" % s.get("id")
        entries = []
        seen = set()
        for style in need(s, "styles", where):
            for number in need(style, "numbers", where):
                if number in seen:
                    raise SourceError("%s: style %d is given twice" % (where, number))
                seen.add(number)
                entries.append((number, style_entry(number, style, s.get("font"), "%s style %d" % (where, number))))
        entries.sort(key=lambda e: e[0])
        data = words(1, 0, len(entries), where=where) + b"".join(e for _, e in entries)
        out.append((b"StyS", need(s, "id", where), need(s, "name", where), data))
    return out


# --- button actions ('FGa#') and families ('FGb#') ---------------------------------------------------

def actions(doc):
    entries = []
    for a in doc["actions"]:
        where = "action %s" % a.get("action")
        flags = 0
        for kind in need(a, "kinds", where):
            if not 1 <= kind <= 4:
                raise SourceError("%s: kind %d is not 1 to 4" % (where, kind))
            flags |= 1 << (kind - 1)
        if a.get("without_table"):
            flags |= 0x8000
        shortcut = a.get("shortcut", "").encode("mac_roman")
        if len(shortcut) > 1:
            raise SourceError("%s: a shortcut is one character" % where)
        source = "\r".join(a.get("source", "").splitlines()).encode("mac_roman")
        entry = words(need(a, "action", where), need(a, "code", where), a.get("method_code", 0), flags, where=where)
        entry += bytes([shortcut[0] if shortcut else 0, a.get("key_code", 0)])
        entry += words(a.get("modifiers", 0), len(source), where=where) + source
        entry += pstring(need(a, "object_name", where), 255, where) + pstring(need(a, "title", where), 255, where)
        entry += pstring(a.get("tip", ""), 255, where)
        entries.append(entry)
    data = b"\0" * 4 + words(len(entries), where="actions") + b"".join(entries)
    return [(b"FGa#", doc["id"], "Actions", data)]


def families(doc):
    out = []
    for f in doc["families"]:
        where = "family %s" % f.get("name")
        buttons = need(f, "buttons", where)
        data = words(need(f, "gap", where), need(f, "id", where), need(f, "font_source", where), need(f, "font_number", where),
                     need(f, "face", where), need(f, "size", where), need(f, "justification", where), f.get("look", 0),
                     f.get("border", 0), f.get("foreground", 0), f.get("background", 0), 0, 0x3000, 0x0101, len(buttons), 0,
                     where=where)
        for b in buttons:
            data += words(need(b, "action", where), need(b, "kind", where), where=where) + struct.pack("<i", b.get("number", 0))
            data += pstring(b.get("title", ""), 255, where) + pstring(b.get("format", ""), 255, where)
        out.append((b"FGb#", f["id"], pstring(f["name"], 31, where)[1:].decode("mac_roman"), data))
    return out


# --- samples ---------------------------------------------------------------------------------------

def button_layout(layout, where):
    entries = need(layout, "entries", where)
    data = words(need(layout, "family", where), need(layout, "placement", where), len(entries), where=where)
    for e in entries:
        title = e.get("text", "")
        data += (words(need(e, "action", where), 1 if e.get("title") else 0, where=where) + pstring(title, 63, where)).ljust(BUTTON_ENTRY_SIZE, b"\0")
    return data


def samples(doc):
    out = []
    for s in doc["samples"]:
        kind = s.get("kind")
        where = "sample %s of kind %s" % (s.get("id"), kind)
        if kind not in (1, 2, 3, 4):
            raise SourceError("%s: the kind is 1 to 4" % where)
        flags = s.get("flags", 0)
        head = words(0, need(s, "style", where), need(s, "style_set", where), flags, 0, s.get("extra", 0), where=where)
        if kind in (3, 4):
            # The printer's defaults replace the record when the sample is opened (flag 0x08).
            data = head + b"\0" * PRINT_RECORD_SIZE
        else:
            data = head + words(s.get("width", 0), s.get("height", 0), where=where)
            if kind == 1:
                data += words(s.get("header", 0), where=where)
            data += button_layout(need(s, "buttons", where), where)
        out.append((SAMPLE_TYPES[kind], need(s, "id", where), pstring(need(s, "name", where), 31, where)[1:].decode("mac_roman"), data))
    return out


# --- screen sizes ('SCD#') and form styles ('FSt#') -----------------------------------------------------

def screens(doc):
    out = []
    for rid, sizes in doc["screen_sizes"].items():
        data = words(len(sizes), where="screen sizes %s" % rid)
        for e in sizes:
            where = "screen size %s" % e.get("name")
            data += field(need(e, "name", where), 64, where) + words(need(e, "height", where), need(e, "width", where), where=where)
        out.append((b"SCD#", int(rid), "Screen sizes", data))
    for rid, groups in doc["form_styles"].items():
        data = words(len(groups), order=">", where="form styles %s" % rid)
        for g in groups:
            where = "form style %s" % g.get("name")
            pairs = need(g, "pairs", where)
            data += field(need(g, "name", where), 64, where) + words(len(pairs), order=">", where=where)
            for kind, value in pairs:
                data += words(kind, value, order=">", where=where)
        out.append((b"FSt#", int(rid), "Form styles", data))
    return out


# --- the resource file -------------------------------------------------------------------------------

def resource_file(resources):
    """The resource-fork layout: a 256-byte header block, the data, then the map."""
    by_type = {}
    for rtype, rid, name, data in resources:
        if not isinstance(rid, int) or not -32768 <= rid <= 32767:
            raise SourceError("%s %r: an id is a 16-bit number" % (rtype.decode(), rid))
        if any(i == rid for _, i, _ in by_type.get(rtype, [])):
            raise SourceError("%s %d is given twice" % (rtype.decode(), rid))
        by_type.setdefault(rtype, []).append((rtype, rid, (name, data)))
    data_block = b""
    names = b""
    type_list = b""
    references = b""
    types = sorted(by_type)
    ref_start = 2 + 8 * len(types)
    for rtype in types:
        entries = by_type[rtype]  # in the sources' order, which the wizard's lists follow
        type_list += rtype + struct.pack(">hH", len(entries) - 1, ref_start + len(references))
        for _, rid, (name, data) in entries:
            name_offset = 0xFFFF
            if name:
                name_offset = len(names)
                names += pstring(name, 255, "resource name")
            references += struct.pack(">hHI", rid, name_offset, len(data_block)) + b"\0" * 4
            data_block += struct.pack(">I", len(data)) + data
    type_list = struct.pack(">h", len(types) - 1) + type_list
    map_body = type_list + references
    map_header_size = 28
    data_offset = 256
    map_offset = data_offset + len(data_block)
    map_length = map_header_size + len(map_body) + len(names)
    header = struct.pack(">IIII", data_offset, map_offset, len(data_block), map_length)
    map_block = header + b"\0" * 4 + b"\0" * 2 + struct.pack(">HHH", 0, map_header_size, map_header_size + len(map_body))
    map_block += map_body + names
    return header.ljust(data_offset, b"\0") + data_block + map_block


def build(source):
    def load(name):
        path = os.path.join(source, name)
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError) as e:
            raise SourceError("%s: %s" % (path, e))

    resources = []
    for name, reader in (("styles.json", style_sets), ("actions.json", actions), ("families.json", families),
                         ("samples.json", samples), ("screens.json", screens)):
        try:
            resources += reader(load(name))
        except SourceError as e:
            raise SourceError("%s: %s" % (name, e))
        except (KeyError, TypeError, ValueError, IndexError, AttributeError, struct.error) as e:
            raise SourceError("%s: not laid out as expected (%s: %s)" % (name, type(e).__name__, e))
    return resource_file(resources)


def main(argv):
    source, out = SOURCE, None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--source" and args:
            source = args.pop(0)
        elif a == "--out" and args:
            out = args.pop(0)
        else:
            print(__doc__.strip(), file=sys.stderr)
            return 2
    if not out:
        print("make_wizard_resources: --out FILE is needed", file=sys.stderr)
        return 2
    try:
        data = build(source)
    except SourceError as e:
        print("make_wizard_resources: %s" % e, file=sys.stderr)
        return 1
    # A new file replaces the old only once written whole.
    temporary = out + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
