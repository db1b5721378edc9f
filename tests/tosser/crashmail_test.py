#!/usr/bin/env python3
"""End to end with a real tosser: crashmail tosses a packet into *.msg areas, msgsweep
sweeps them, crashmail reads them again.

Usage: crashmail_test.py MSGSWEEP_BINARY [EMULATOR...]
(the emulator's words, for a program built for another machine: qemu-aarch64, say).
Exit status: 0 passed, 1 failed, 77 skipped (crashmail is not installed).
"""
# SPDX-License-Identifier: MIT
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77
TIMEOUT = 60

PRIVATE, RECEIVED, SENT, IN_TRANSIT, KILL_SENT, LOCAL = 1, 4, 8, 32, 128, 256

ZONE, NET = 2, 200
THIS_NODE, SENDER, ONWARD = 1, 2, 3
SYSOP = "Test Sysop"

# (destination node, attribute word in the packet). Netmail for this node lands in
# NETMAIL; netmail routed onward is copied by the filter into ROUTED.
FIRST_PACKET = [
    (THIS_NODE, 0),
    (THIS_NODE, IN_TRANSIT),
    (THIS_NODE, PRIVATE | IN_TRANSIT),
    (THIS_NODE, RECEIVED | IN_TRANSIT),
    (ONWARD, 0),
    (ONWARD, IN_TRANSIT),
    (ONWARD, PRIVATE | IN_TRANSIT),
    (ONWARD, SENT | IN_TRANSIT),
    (ONWARD, RECEIVED | IN_TRANSIT),
    (ONWARD, LOCAL | KILL_SENT | IN_TRANSIT | PRIVATE),
]
SECOND_PACKET = [(THIS_NODE, IN_TRANSIT), (ONWARD, IN_TRANSIT)]

MSG_NAME = re.compile(rb"[1-9][0-9]*\.msg")


def asciz(text):
    return text.encode("ascii") + b"\0"


def packed_message(serial, dest_node, attr):
    """One packed message of a type-2 packet, its subject naming the case."""
    to = SYSOP if dest_node == THIS_NODE else "Onward User"
    text = (
        f"\x01INTL {ZONE}:{NET}/{dest_node} {ZONE}:{NET}/{SENDER}\r"
        f"\x01MSGID: {ZONE}:{NET}/{SENDER} {serial:08x}\r"
        f"Message {serial}.\r"
    )
    return (
        struct.pack("<7H", 2, SENDER, dest_node, NET, NET, attr, 0)
        + asciz("24 Dec 24  02:15:00")
        + asciz(to)
        + asciz(f"From {serial}")
        + asciz(subject(serial, attr))
        + asciz(text)
    )


def subject(serial, attr):
    return f"case {serial} attr {attr:04x}"


def packet(first_serial, cases):
    header = (
        struct.pack("<12H", SENDER, THIS_NODE, 2024, 11, 24, 2, 15, 0, 0, 2, NET, NET)
        + bytes([0, 0])  # product code, serial number
        + b"\0" * 8  # password
        + struct.pack("<2H", ZONE, ZONE)
        + b"\0" * 20
    )
    assert len(header) == 58
    body = b"".join(
        packed_message(first_serial + i, node, attr) for i, (node, attr) in enumerate(cases)
    )
    return header + body + b"\0\0"


def prefs(root, netmail_dir, routed_dir, log):
    """A crashmail configuration; routed_dir None leaves out the filter and its area."""

    def q(name):
        return '"' + os.path.join(root, name) + '"'

    lines = [
        f'SYSOP "{SYSOP}"',
        f"LOGFILE {q(log)}",
        "LOGLEVEL 6",
        f"DUPEFILE {q('dupes')} 200",
        "DUPEMODE IGNORE",
        f"DEFAULTZONE {ZONE}",
        "MSG_HIGHWATER",
        f"INBOUND {q('inbound')}",
        f"OUTBOUND {q('outbound')}",
        f"TEMPDIR {q('tmp')}",
        f"CREATEPKTDIR {q('tmp')}",
        f"PACKETDIR {q('outbound')}",
        f"STATSFILE {q('stats')}",
        f"AKA {ZONE}:{NET}/{THIS_NODE}.0",
        'DOMAIN "FidoNet"',
        f'NODE {ZONE}:{NET}/{SENDER}.0 "" ""',
        f'ROUTE "*:*/*.*" "*:*/*.*" {ZONE}:{NET}/{THIS_NODE}.0',
    ]
    if routed_dir:
        lines += ["FILTER TYPE=NETMAIL and SOURCE=TOSSED and NOT TOLOCALAKA", "COPY ROUTED"]
    lines += [
        f'NETMAIL "NETMAIL" {ZONE}:{NET}/{THIS_NODE}.0 MSG {q(netmail_dir)}',
        f'AREA "BAD" {ZONE}:{NET}/{THIS_NODE}.0 MSG {q("bad")}',
    ]
    if routed_dir:
        lines.append(f'LOCALAREA "ROUTED" {ZONE}:{NET}/{THIS_NODE}.0 MSG {q(routed_dir)}')
    return "\n".join(lines) + "\n"


def run(argv, cwd):
    """Runs without a terminal, standard input from /dev/null, under a time limit."""
    env = {k: v for k, v in os.environ.items() if k != "CMCONFIGFILE"}
    try:
        done = subprocess.run(
            argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True,
            timeout=TIMEOUT, start_new_session=True,
        )
    except subprocess.TimeoutExpired:
        raise Failed(f"{' '.join(argv)}: still running after {TIMEOUT} s")
    except OSError as error:
        raise Failed(f"{argv[0]}: {error}")
    return done


class Failed(Exception):
    pass


def crashmail(root, config, *command):
    done = run(["crashmail", "SETTINGS", os.path.join(root, config), *command], root)
    output = done.stdout.decode("latin-1")
    if done.returncode != 0:
        raise Failed(f"crashmail {' '.join(command)}: exit {done.returncode}\n{output}")
    return output


def snapshot(root):
    """Every file under root: relative path -> bytes."""
    files = {}
    for top, _, names in os.walk(root):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


def stored_messages(area):
    """The messages crashmail stored in an area: number text -> file bytes."""
    messages = {}
    for name in os.listdir(os.fsencode(area)):
        if not MSG_NAME.fullmatch(name):
            raise Failed(f"{area}: crashmail wrote {name!r}, not a lower-case numbered *.msg")
        with open(os.path.join(os.fsencode(area), name), "rb") as f:
            messages[name[: -len(b".msg")].decode()] = f.read()
    return messages


def attribute(data):
    return data[186] | data[187] << 8


def eligible(data):
    """For a message whose name is a number of 1 or more, as stored_messages checks."""
    return len(data) >= 190 and attribute(data) & IN_TRANSIT and not attribute(data) & (
        RECEIVED | SENT
    )


def header_subject(data):
    return data[72:144].split(b"\0")[0].decode("latin-1")


def describe(area_name, messages):
    for number in sorted(messages, key=int):
        data = messages[number]
        mark = "eligible" if eligible(data) else ""
        print(f"  {area_name}/{number}.msg  attr {attribute(data):04x}  "
              f"{header_subject(data)!r:28} {mark}")


def sweep(program, root, area_rel, cwd_rel, processing_dir):
    """Runs msgsweep in cwd_rel and checks it changed exactly the eligible messages of
    area_rel, each only at offset 186, and named exactly those."""
    before = snapshot(root)
    area = stored_messages(os.path.join(root, area_rel))
    expected = {number for number, data in area.items() if eligible(data)}
    done = run(program, os.path.join(root, cwd_rel))
    after = snapshot(root)
    problems = []
    if done.returncode != 0 or done.stderr:
        problems.append(f"exit {done.returncode}, stderr {done.stderr!r}")

    if before.keys() != after.keys():
        problems.append(f"files added or removed: {sorted(before.keys() ^ after.keys())}")
    for rel in sorted(before.keys() & after.keys()):
        old, new = before[rel], after[rel]
        number = os.path.basename(rel)[: -len(".msg")]
        should_change = os.path.dirname(rel) == area_rel and number in expected
        if not should_change:
            if old != new:
                problems.append(f"{rel} changed, but was not eligible")
            continue
        want = bytearray(old)
        want[186] &= 0xDF
        if new != bytes(want):
            diff = [i for i in range(min(len(old), len(new))) if old[i] != new[i]]
            problems.append(f"{rel}: want only offset 186 {old[186]:02x} -> {want[186]:02x}; "
                            f"length {len(old)} -> {len(new)}, changed offsets {diff[:8]}")

    lines = done.stdout.split(b"\r\n")
    prefix = [b"", b"Processing " + processing_dir + b" ...", b""]
    stripped = [line[len(b"Stripping #"):].decode("latin-1") for line in lines[4:-3]
                if line.startswith(b"Stripping #")]
    if (len(lines) < 7 or not lines[0].startswith(b"MSGSWEEP 1.0 ") or lines[1:4] != prefix
            or lines[-3:] != [b"", b"End of Scan ", b""] or len(stripped) != len(lines) - 7):
        problems.append(f"unexpected output {done.stdout!r}")
    elif sorted(stripped) != sorted(expected):
        problems.append(f"Stripping # lines for {sorted(stripped)}, want {sorted(expected)}")
    if problems:
        raise Failed(f"msgsweep in {cwd_rel} on {area_rel}:\n  " + "\n  ".join(problems))
    print(f"msgsweep in {cwd_rel}: stripped {sorted(stripped, key=int)}")


def check_scan(output, numbers):
    """crashmail's scan inspected each of these messages."""
    missing = set(numbers) - set(re.findall(r"Inspecting message (\d+)", output))
    if missing:
        raise Failed(f"crashmail SCAN did not inspect {sorted(missing, key=int)}:\n{output}")


def test(program, root):
    for d in ("inbound", "outbound", "tmp", "netmail", "routed", "bad", "sweep-routed"):
        os.mkdir(os.path.join(root, d))
    with open(os.path.join(root, "crashmail.prefs"), "w") as f:
        f.write(prefs(root, "netmail", "routed", "crashmail.log"))
    with open(os.path.join(root, "inbound", "00000001.pkt"), "wb") as f:
        f.write(packet(1, FIRST_PACKET))

    # The sysop's event: toss, then scan (which writes the highwater mark 1.msg).
    crashmail(root, "crashmail.prefs", "TOSS")
    crashmail(root, "crashmail.prefs", "SCAN")
    if os.listdir(os.path.join(root, "inbound")) or os.listdir(os.path.join(root, "bad")):
        raise Failed("crashmail left the packet in the inbound or wrote to BAD; see its log:\n"
                     + open(os.path.join(root, "crashmail.log"), encoding="latin-1").read())
    netmail = stored_messages(os.path.join(root, "netmail"))
    routed = stored_messages(os.path.join(root, "routed"))
    print("crashmail stored:")
    describe("netmail", netmail)
    describe("routed", routed)

    everything = list(netmail.values()) + list(routed.values())
    stored_subjects = [header_subject(d) for d in everything]
    for serial, (_, attr) in enumerate(FIRST_PACKET, 1):
        if stored_subjects.count(subject(serial, attr)) != 1:
            raise Failed(f"packet message {subject(serial, attr)!r} not stored exactly once")
    if not any(eligible(d) for d in everything):
        raise Failed("crashmail stored no eligible message: the sweep would prove nothing")
    if not any(attribute(d) & IN_TRANSIT and not eligible(d) for d in everything):
        raise Failed("crashmail stored no In-transit message that must be left alone")

    # NETMAIL from inside the area without a configuration file; ROUTED through one.
    sweep(program, root, "netmail", "netmail", b"")
    routed_dir = os.fsencode(os.path.join(root, "routed")) + b"\\"
    with open(os.path.join(root, "sweep-routed", "MSGSWEEP.CFG"), "wb") as f:
        f.write(b'"' + os.fsencode(os.path.join(root, "routed")) + b'"\r\n')
    sweep(program, root, "routed", "sweep-routed", routed_dir)

    # crashmail carries on with the swept areas: a second toss numbers on after them
    # and leaves the swept files alone, and its scan reads every message.
    swept = snapshot(root)
    with open(os.path.join(root, "inbound", "00000002.pkt"), "wb") as f:
        f.write(packet(len(FIRST_PACKET) + 1, SECOND_PACKET))
    crashmail(root, "crashmail.prefs", "TOSS")
    added = {}
    for area_rel, old in (("netmail", netmail), ("routed", routed)):
        now = stored_messages(os.path.join(root, area_rel))
        new = sorted(set(now) - set(old), key=int)
        if len(new) != 1 or int(new[0]) <= max(map(int, old)):
            raise Failed(f"second toss into {area_rel}: new messages {new}, old {sorted(old)}")
        for number in old:
            rel = os.path.join(area_rel, number + ".msg")
            if swept[rel] != now[number]:
                raise Failed(f"second toss rewrote the swept {rel}")
        added[area_rel] = new[0]
        print(f"second toss: {area_rel}/{new[0]}.msg")
    # The scan of NETMAIL looks only above its highwater mark, at the new message.
    check_scan(crashmail(root, "crashmail.prefs", "SCAN"), [added["netmail"]])
    # ROUTED is a local area, which crashmail does not scan: scan it as a netmail area.
    # It has no highwater mark, so every message from 2 on is inspected.
    everyone = [n for n in stored_messages(os.path.join(root, "routed")) if int(n) >= 2]
    with open(os.path.join(root, "scan-routed.prefs"), "w") as f:
        f.write(prefs(root, "routed", None, "scan-routed.log"))
    check_scan(crashmail(root, "scan-routed.prefs", "SCAN"), everyone)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if shutil.which("crashmail") is None:
        print("SKIPPED: crashmail is not installed (apt-get install crashmail)")
        return SKIP
    program = sys.argv[2:] + [os.path.abspath(sys.argv[1])]
    with tempfile.TemporaryDirectory(prefix="crashmail-") as root:
        try:
            test(program, root)
        except Failed as failure:
            print(f"FAILED: {failure}")
            return 1
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
