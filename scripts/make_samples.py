#!/usr/bin/env python3
"""Writes a small netmail directory showing each case msgsweep meets.

Usage: make_samples.py DIR   (DIR is created if needed; existing files are replaced)
"""
# SPDX-License-Identifier: MIT
import os
import struct
import sys


def message(attr, to="Sysop", frm="Point 1", subject="Test", body="Hello.\r"):
    """A stored message: the 190-byte header, then the body with its NUL."""
    def field(text, size):
        data = text.encode("ascii")[: size - 1]
        return data + b"\0" * (size - len(data))

    header = (
        field(frm, 36) + field(to, 36) + field(subject, 72)
        + field("24 Dec 26  02:15:00", 20)
        + struct.pack("<10H", 0, 2, 1, 1, 1, 1, 0, 0, 0, 0)  # times read .. orig point
        + struct.pack("<H", 0)  # reply to
        + struct.pack("<H", attr)  # the attribute word, at offset 186
        + struct.pack("<H", 0)  # next reply
    )
    assert len(header) == 190
    return header + body.encode("ascii") + b"\0"


PRIVATE, RECEIVED, SENT, IN_TRANSIT, LOCAL = 1, 4, 8, 32, 256

SAMPLES = {
    "1.MSG": message(PRIVATE | IN_TRANSIT, subject="stuck: In transit only"),
    "2.MSG": message(IN_TRANSIT | SENT, subject="In transit and Sent: left alone"),
    "3.MSG": message(IN_TRANSIT | RECEIVED, subject="In transit and Received: left alone"),
    "4.MSG": message(PRIVATE | LOCAL, subject="not in transit: left alone"),
    "5.MSG": message(PRIVATE | IN_TRANSIT | LOCAL, subject="stuck, other bits kept"),
    "6.MSG": message(IN_TRANSIT)[:120],  # shorter than a header: never written
    "0012.MSG": message(IN_TRANSIT, subject="leading zeros: reported as #0012"),
    "README.MSG": message(IN_TRANSIT, subject="not numbered: never opened"),
}

def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in SAMPLES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
