#!/usr/bin/env python3
"""Writes a resource file in the Macintosh resource-fork layout holding 'STR#' 2. Other samples
write theirs with write_resource_file."""
import struct
import sys


def write_resource_file(path, kind, resource_id, body, shared_by=None):
    """One resource of four-letter type kind (bytes) and id, no name; with shared_by, a second
    id whose reference names the same block (a damaged map)."""
    data = struct.pack(">I", len(body)) + body
    ids = [resource_id] + ([shared_by] if shared_by is not None else [])
    # Map: header copy (16), next map (4), file ref (2), attributes (2), type list and name list
    # offsets (2 each); one type with its references, no names.
    type_list = struct.pack(">H", 0) + kind + struct.pack(">HH", len(ids) - 1, 2 + 8)
    refs = b"".join(struct.pack(">hHB3sI", i, 0xFFFF, 0, (0).to_bytes(3, "big"), 0) for i in ids)
    map_size = 28 + len(type_list) + len(refs)
    header = struct.pack(">IIII", 256, 256 + len(data), len(data), map_size)
    resource_map = header + bytes(8) + struct.pack(">HH", 28, map_size) + type_list + refs
    with open(path, "wb") as out:
        out.write(header + bytes(240) + data + resource_map)


if __name__ == "__main__":
    # make_rsr.py PATH [shared]: "shared" gives string list 3 the bytes of list 2.
    strings = [b"From the resource file", b"Second"]
    write_resource_file(sys.argv[1], b"STR#", 2,
                        struct.pack(">H", len(strings)) + b"".join(bytes([len(s)]) + s for s in strings),
                        3 if sys.argv[2:] == ["shared"] else None)
