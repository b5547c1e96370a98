#!/usr/bin/env python3
"""Checks the wizard's resource generator: the sources give a file whose map lists every record
once, in the sources' order; a bad source is refused with its place named and leaves an existing
output as it was.

Run: python3 tools/formwizard/check_wizard_resources.py [WORK_FOLDER]
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "make_wizard_resources.py")
SOURCE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "app", "Resources", "Dialogs", "wizard")


def read_map(path):
    """(type, id, name, data) of every resource, in the file's order."""
    data = open(path, "rb").read()
    data_offset, map_offset, data_length, map_length = struct.unpack(">IIII", data[:16])
    assert data[map_offset:map_offset + 16] == data[:16], "the map starts with a copy of the header"
    m = data[map_offset:map_offset + map_length]
    type_list, name_list = struct.unpack(">HH", m[24:28])
    types = struct.unpack(">h", m[type_list:type_list + 2])[0] + 1
    out = []
    for t in range(types):
        entry = m[type_list + 2 + 8 * t:type_list + 10 + 8 * t]
        count = struct.unpack(">h", entry[4:6])[0] + 1
        refs = struct.unpack(">H", entry[6:8])[0]
        for r in range(count):
            ref = m[type_list + refs + 12 * r:type_list + refs + 12 * r + 12]
            rid, name_at, word = struct.unpack(">hHI", ref[:8])
            at = data_offset + (word & 0xFFFFFF)
            length = struct.unpack(">I", data[at:at + 4])[0]
            assert at + 4 + length <= data_offset + data_length
            name = ""
            if name_at != 0xFFFF:
                n = m[name_list + name_at]
                name = m[name_list + name_at + 1:name_list + name_at + 1 + n].decode("mac_roman")
            out.append((entry[:4].decode(), rid, name, data[at + 4:at + 4 + length]))
    return out


def run(source, out):
    return subprocess.run([sys.executable, GENERATOR, "--source", source, "--out", out], capture_output=True, text=True)


def main(argv):
    work = tempfile.mkdtemp(prefix="wizard-resources-", dir=argv[0] if argv else None)
    try:
        out = os.path.join(work, "dialQz.RSR")
        result = run(SOURCE, out)
        assert result.returncode == 0, result.stderr
        resources = read_map(out)
        keys = [(t, i) for t, i, _, _ in resources]
        assert len(keys) == len(set(keys)), "a record is listed twice"
        samples = [i for t, i, _, _ in resources if t == "FGps"]
        order = [s["id"] for s in json.load(open(os.path.join(SOURCE, "samples.json")))["samples"] if s["kind"] == 1]
        assert samples == order, (samples, order)
        families = [(i, n) for t, i, n, _ in resources if t == "FGb#"]
        assert families[0] == (852, "Regular"), families
        good = open(out, "rb").read()

        # Bad sources: each refused with its place, the output left as it was.
        cases = [
            ("samples.json", lambda d: d["samples"][0].update(name="A sample name of thirty-two char"),
             "sample 861 of kind 1"),
            ("styles.json", lambda d: d["style_sets"][0]["styles"][1]["numbers"].append(1), "style 1 is given twice"),
            ("families.json", lambda d: d["families"][0]["buttons"][0].pop("action"), "\"action\" is missing"),
            ("actions.json", lambda d: d["actions"][0].update(kinds=[5]), "kind 5 is not 1 to 4"),
            ("screens.json", lambda d: d["screen_sizes"]["851"][0].update(height=70000),
             "screens.json: screen size Full screen: 70000 does not fit in 16 bits"),
            ("screens.json", lambda d: d["form_styles"]["851"][0]["pairs"].append([1]), "screens.json: not laid out as expected"),
            ("samples.json", lambda d: d["samples"][0].update(width="wide"), "\'wide\' is not a whole number"),
            ("styles.json", lambda d: d["style_sets"][0].update(id=40000), "StyS 40000: an id is a 16-bit number"),
        ]
        for name, change, message in cases:
            bad = os.path.join(work, "bad")
            shutil.rmtree(bad, ignore_errors=True)
            shutil.copytree(SOURCE, bad)
            path = os.path.join(bad, name)
            doc = json.load(open(path))
            change(doc)
            json.dump(doc, open(path, "w"))
            result = run(bad, out)
            assert result.returncode == 1, (name, result.returncode, result.stderr)
            assert message in result.stderr, (name, result.stderr)
            assert open(out, "rb").read() == good, name + ": the output changed"
        open(os.path.join(bad, "samples.json"), "w").write("{ not json")
        result = run(bad, out)
        assert result.returncode == 1 and "samples.json" in result.stderr, result.stderr
        print("wizard resources checked")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
