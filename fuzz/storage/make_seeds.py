#!/usr/bin/env python3
"""Writes the seed inputs of storage_fuzz into seeds/ (byte 0 = what to do, then a storage file)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "seeds")
os.makedirs(out, exist_ok=True)


def storage(entries):
    """entries: (name, data, deleted)"""
    body = b""
    records = b""
    off = 16
    for name, data, deleted in entries:
        rec = bytes([1 if deleted else 0]) + name.encode("cp1252").ljust(261, b"\0")
        rec += struct.pack("<ddqq", 45000.5, 45001.25, off, len(data))
        records += rec
        body += data
        off += len(data)
    if not entries:
        return b"\0" * 16
    directory = struct.pack("<i", len(entries)) + records
    return struct.pack("<qq", off, len(directory)) + body + directory


cases = {
    "empty": storage([]),
    "one": storage([("a.bmp", b"0123456789", False)]),
    "three": storage([("a.bmp", b"x" * 40, False), ("B.txt", b"hello", True), ("c.png", b"\x89PNG", False)]),
    "dup": storage([("same", b"first", False), ("SAME", b"second", False)]),
    "accents": storage([("\u00c9t\u00e9.txt", b"e", False), ("\u0160x", b"s", False)]),
}
for name, blob in cases.items():
    for what in range(3):
        with open(os.path.join(out, f"{name}-{what}"), "wb") as f:
            f.write(bytes([what]) + blob)
# A short header, and a directory one byte short.
with open(os.path.join(out, "short"), "wb") as f:
    f.write(b"\x01" + cases["one"][:-1])
# With a journal: storage part length, storage, journal header of a 324-byte original.
j = b"RZSTJNL1" + struct.pack("<qQ", 324, 12345) + b"\0" * 8
blob = cases["one"]
with open(os.path.join(out, "journal"), "wb") as f:
    f.write(bytes([4 | 1]) + struct.pack("<H", len(blob)) + blob + j)
