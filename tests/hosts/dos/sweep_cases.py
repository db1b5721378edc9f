"""MSGSWEEP.COM end to end in DOSBox: every case a folder of its own on drive C:, swept
with that folder as the current directory and the console output on drive E:; then every
console byte and every file of C: compared with what the case expects.

The cases run twice: on a host folder mounted as C: and on a FAT disk image, where
DOSBox's own FAT code serves the requests. The expectations are DOS's: where DOSBox's
mounted folder shows a host file as DOS would see it (upper-case names, a long name by its
short alias), so do the expectations. The cases on which the POSIX host agrees run under
the POSIX build too, against the same expectations.

The search order of a mounted folder is the host's, that of the FAT image the order in
which the files were copied in: on the image every byte is compared in order, elsewhere a
run of "Stripping #" lines is compared as a set.
"""
# SPDX-License-Identifier: MIT
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "scripts"))
import dosbox  # noqa: E402
import make_samples  # noqa: E402

RECEIVED, SENT, IN_TRANSIT = 4, 8, 32

BANNER = b"MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\n"
END_OF_SCAN = b"\r\nEnd of Scan \r\n"
NO_FILES = b"\r\n\x07** No Files **\r\n\r\n"

MOUNT, IMAGE = "mounted folder", "FAT image"
BOTH = (MOUNT, IMAGE)
DIRECTORY = object()  # a configuration "file" that is a directory


def header(mail_dir=b""):
    return BANNER + b"Processing " + mail_dir + b" ...\r\n\r\n"


def strips(*numbers):
    return b"".join(b"Stripping #" + n.encode("latin-1") + b"\r\n" for n in numbers)


def report(number, line, bell):
    return (b"\r\n" + (b"\x07" if bell else b"") + b" Unexpected Error  %d at  %d\r\n\r\n"
            % (number, line))


def message(low, high=0, body=64):
    """A stored message: a 190-byte header whose attribute word is `low`, `high`, every
    other byte distinct from its neighbours, then `body` bytes of text."""
    head = bytearray((i * 7 + 3) & 0xFF for i in range(190))
    head[186], head[187] = low, high
    return bytes(head) + bytes(65 + i % 26 for i in range(body))


def swept(data):
    """A message as a rewrite leaves it: byte 186 AND 0xDF, every other byte kept."""
    return data[:186] + bytes([data[186] & 0xDF]) + data[187:]


class Case:
    """One folder on C:.

    files     (path, bytes) in the order the files are made; paths below the folder,
              "/" between parts
    console   the whole console output, "Stripping #" lines in the order of `files`
    stripped  the paths whose byte 186 the sweep clears; every other file stays as it was
    config    the bytes of MSGSWEEP.CFG in the folder, DIRECTORY, or None for none
    where     the drives the case runs on
    posix     whether the POSIX build agrees
    read_only paths made read-only before the run
    command   how the batch file starts the program; `before` and `after`: batch lines
              around it
    break_at_start  "ON" or "OFF": DOS's break setting is set so before the run, and must
              be so again after it; None: neither set nor looked at
    """

    def __init__(self, name, files, console, stripped=(), config=None, where=BOTH, posix=True,
                 read_only=(), command="D:\\MSGSWEEP.COM", before=(), after=(),
                 break_at_start=None):
        assert len(name) <= 8 and name.isupper()
        self.name = name
        self.files = list(files)
        self.console = console
        self.stripped = set(stripped)
        self.config = config
        self.where = where
        self.posix = posix
        self.read_only = set(read_only)
        self.command = command
        self.before = list(before)
        self.after = list(after)
        self.break_at_start = break_at_start

    def expected_files(self):
        files = {path: swept(data) if path in self.stripped else data for path, data in self.files}
        if isinstance(self.config, bytes):
            files["MSGSWEEP.CFG"] = self.config
        return files


def stuck(path):
    return (path, message(IN_TRANSIT))


# A directory of 150 bytes that no case has, each part named apart from the others.
LONG_DIR = b"".join(b"NOWHERE%d\\" % n for n in range(16))


def config_case(name, config, console, stripped=("NET/7.MSG",), **options):
    """A folder with 1.MSG in it and 7.MSG in its subfolder NET, both stuck."""
    return Case(name, [stuck("1.MSG"), stuck("NET/7.MSG")], console, stripped, config, **options)


def netmail_2000():
    rng = random.Random(12)
    files, numbers, stripped = [], [], []
    for n in range(1, 2001):
        low = rng.choice([0x20, 0x21, 0x24, 0x28, 0x2C, 0x00, 0x01, 0xE3, 0xDF, 0x30])
        path = f"{n}.MSG"
        files.append((path, message(low, rng.randrange(256), body=rng.randrange(0, 300))))
        if low & IN_TRANSIT and not low & (RECEIVED | SENT):
            numbers.append(str(n))
            stripped.append(path)
    return Case("BIG", files, header() + strips(*numbers) + END_OF_SCAN, stripped)


def samples():
    files = list(make_samples.SAMPLES.items())
    return Case("SAMPLES", files, header() + strips("1", "5", "0012") + END_OF_SCAN,
                ["1.MSG", "5.MSG", "0012.MSG"])


CASES = [
    # Before the first step: the DOS version, and the one segment the program needs.
    Case("DOS209", [stuck("1.MSG")], b"\r\nRequires DOS 2.10 or later\r\n",
         before=["ver set 2 9"], after=["ver set 5 0"], posix=False),
    Case("DOS1", [stuck("1.MSG")], b"", before=["ver set 1 0"], after=["ver set 5 0"],
         posix=False),
    Case("DOS210", [stuck("1.MSG")], header() + strips("1") + END_OF_SCAN, ["1.MSG"],
         before=["ver set 2 10"], after=["ver set 5 0"], posix=False),
    # DOSBox's LOADFIX takes 580 KiB of its 632 and says so on the same output.
    Case("NOMEMORY", [stuck("1.MSG")],
         b"580 kb allocated.\r\nNot enough memory\r\n580 kb freed.\r\n",
         command="loadfix -580 D:\\MSGSWEEP.COM", posix=False),
    # Where the netmail is: MSGSWEEP.CFG and its first field.
    config_case("NOCFG", None, header() + strips("1") + END_OF_SCAN, ["1.MSG"]),
    config_case("CRLF", b"NET\r\n", header(b"NET\\") + strips("7") + END_OF_SCAN),
    config_case("BSLASH", b"NET\\\r\nX\r\n", header(b"NET\\") + strips("7") + END_OF_SCAN),
    config_case("COMMA", b"  NET , more\r\n", header(b"NET\\") + strips("7") + END_OF_SCAN),
    config_case("QUOTED", b'"NET"\r\n', header(b"NET\\") + strips("7") + END_OF_SCAN),
    config_case("QCOMMA", b'"NET,X"\r\n', header(b"NET,X\\") + NO_FILES, ()),
    config_case("LFONLY", b"N\nET\n", header(b"NET\\") + strips("7") + END_OF_SCAN),
    config_case("CTRLZ", b"NET\x1A,X\r\n", header(b"NET\\") + strips("7") + END_OF_SCAN),
    config_case("CTRLZ1", b"\x1ANET\r\n", report(62, 2, False), ()),
    config_case("EMPTY", b"", report(62, 2, False), ()),
    config_case("BLANKS", b"     ", report(62, 2, False), ()),
    config_case("EMPTYLN", b"\r\nNET\r\n", report(5, 2, False), ()),
    config_case("COMMA1", b",NET\r\n", report(5, 2, False), ()),
    config_case("CFGDIR", DIRECTORY, report(75, 2, False), ()),
    config_case("MISSING", b"NOWHERE\r\n", header(b"NOWHERE\\") + NO_FILES, ()),
    # The string space is what the 64 KiB segment leaves: the field and the directory
    # made from it do not fit twice 24000 bytes (on POSIX only 32767 bytes are the limit).
    config_case("FIELD14", b"A" * 24000 + b"\r\n", report(14, 2, False), (), posix=False),
    # Drive letters are real on DOS.
    config_case("DRIVE", b"C:\\DRIVE\\NET\r\n",
                header(b"C:\\DRIVE\\NET\\") + strips("7") + END_OF_SCAN, posix=False),
    config_case("ROOT", b"C:\r\n", header(b"C:\\") + NO_FILES, ()),
    # The break setting is put back as the run found it, on or off, after a report too.
    # DOSBox's shell has no BREAK command: DOSTEST.COM stands in for it.
    Case("BRKON", [stuck("1.MSG")], header() + strips("1") + END_OF_SCAN, ["1.MSG"],
         break_at_start="ON", posix=False),
    Case("BRKOFF", [stuck("1.MSG")], header() + strips("1") + END_OF_SCAN, ["1.MSG"],
         break_at_start="OFF", posix=False),
    config_case("BRKERR", b"", report(62, 2, False), (), break_at_start="OFF", posix=False),
    # Names: the number before the dot, as written.
    Case("NAMES",
         [stuck("0012.MSG"), stuck("&H10.MSG"), stuck("ABC.MSG"), stuck("0.MSG"),
          stuck("-5.MSG"), stuck("12ABC.MSG"), stuck("1E3.MSG"), stuck("32768%.MSG"),
          stuck("12%.MSG"), stuck("&HFFFF.MSG"), stuck("5E-1.MSG")],
         header() + strips("0012", "&H10", "12ABC", "1E3", "12%") + END_OF_SCAN,
         ["0012.MSG", "&H10.MSG", "12ABC.MSG", "1E3.MSG", "12%.MSG"]),
    # 32768.MSG ends the run with error 6 after the entries found before it.
    Case("OVERFLOW", [stuck("1.MSG"), stuck("2.MSG"), stuck("32768.MSG"), stuck("3.MSG")],
         header() + strips("1", "2") + report(6, 2, True), ["1.MSG", "2.MSG"],
         where=(IMAGE,), posix=False),
    # The header: only byte 186, only In transit, only without Received and Sent.
    Case("ATTRS",
         [("1.MSG", message(0x24)), ("2.MSG", message(0x28)), ("3.MSG", message(0x2C)),
          ("4.MSG", message(0x00)), ("5.MSG", message(0x10)), ("6.MSG", message(0xE3, 0x01)),
          ("7.MSG", message(0x20, 0xFF, body=810)), ("8.MSG", message(0xFF, 0xFF))],
         header() + strips("6", "7") + END_OF_SCAN, ["6.MSG", "7.MSG"]),
    # A message shorter than its header is never written; one of exactly 190 bytes is.
    Case("SHORT",
         [("1.MSG", message(IN_TRANSIT)[:120]), ("2.MSG", message(IN_TRANSIT)[:189]),
          ("3.MSG", message(IN_TRANSIT)[:190]), ("4.MSG", b"")],
         header() + strips("3") + END_OF_SCAN, ["3.MSG"]),
    samples(),
    netmail_2000(),
    # A read-only message is left alone: DOSBox's FAT code would open it for writing, so
    # this one runs on the mounted folder, where DOSBox (not run as root) cannot.
    Case("READONLY", [stuck("1.MSG"), stuck("2.MSG")], header() + strips("2") + END_OF_SCAN,
         ["2.MSG"], where=(MOUNT,), read_only=["1.MSG"]),
    # A byte 0xFF in a name goes out as a blank: the console request would take it as a
    # request for a key.
    Case("BYTEFF", [stuck("1\udcff.MSG")], header() + b"Stripping #1 \r\n" + END_OF_SCAN,
         ["1\udcff.MSG"], where=(MOUNT,)),
    # A "Processing" line with 0xFF, longer than the console writer's 128-byte piece: every
    # piece once, in order.
    config_case("FFLONG", b"\xFF" + LONG_DIR + b"\r\n",
                header(b" " + LONG_DIR) + NO_FILES, ()),
    # As a mounted folder shows host names: in upper case, a long name by its alias.
    Case("HOSTNAME", [stuck("1.msg"), stuck("12.msgx")],
         header() + strips("1", "12~1") + END_OF_SCAN, ["1.msg", "12.msgx"], where=(MOUNT,),
         posix=False),
]


def make_tree(case, top):
    """The case's folder below `top`, as the host sees it."""
    folder = top / case.name
    folder.mkdir()
    for path, data in case.files:
        target = folder / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    if case.config is DIRECTORY:
        (folder / "MSGSWEEP.CFG").mkdir()
    elif case.config is not None:
        (folder / "MSGSWEEP.CFG").write_bytes(case.config)
    for path in case.read_only:
        (folder / path).chmod(0o444)


def put_on_image(case, tree, image):
    """The case's folder, made by make_tree in `tree`, copied onto the image in the order
    of its files."""
    image.make_directory(case.name)
    made = set()
    for path, _ in case.files:
        parent = os.path.dirname(path)
        if parent and parent not in made:
            image.make_directory(f"{case.name}/{parent}")
            made.add(parent)
    by_folder = {}
    for path, _ in case.files:
        by_folder.setdefault(os.path.dirname(path), []).append(tree / case.name / path)
    for parent, files in by_folder.items():
        image.copy_in(files, f"{case.name}/{parent}" if parent else case.name)
    if case.config is DIRECTORY:
        image.make_directory(f"{case.name}/MSGSWEEP.CFG")
    elif case.config is not None:
        image.copy_in([tree / case.name / "MSGSWEEP.CFG"], case.name)
    for path in case.read_only:
        image.set_read_only(f"{case.name}/{path}")


def snapshot(folder):
    """Every regular file below `folder`, by its path relative to it."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = pathlib.Path(root) / name
            files[path.relative_to(folder).as_posix()] = path.read_bytes()
    return files


STRIP_RUN = re.compile(rb"(?:Stripping #[^\r\n]*\r\n)+")


def unordered(console):
    """The console output with each run of "Stripping #" lines sorted."""
    return STRIP_RUN.sub(lambda m: b"".join(sorted(m.group(0).splitlines(True))), console)


def compare(label, case, console, files, ordered, failures):
    problems = []
    want = case.console if ordered else unordered(case.console)
    got = console if ordered else unordered(console)
    if got != want:
        problems.append(f"console\n      got  {got!r}\n      want {want!r}")
    expected = case.expected_files()
    if files.keys() != expected.keys():
        problems.append(f"files {sorted(files)}, want {sorted(expected)}")
    for path in sorted(files.keys() & expected.keys()):
        if files[path] != expected[path]:
            problems.append(f"{path} is not as expected")
    if problems:
        failures.append(f"{case.name} on the {label}")
        print(f"FAILED {case.name} on the {label}:")
        for problem in problems[:5]:
            print(f"    {problem}")
    return not problems


def compare_break(label, case, output, failures):
    """The break setting after the run, as DOSTEST BREAK printed it."""
    got = output.read_bytes() if output.exists() else b"(no output file)"
    want = b"BREAK is " + case.break_at_start.lower().encode("ascii") + b"\r\n"
    if got == want:
        return True
    failures.append(f"{case.name} on the {label}")
    print(f"FAILED {case.name} on the {label}: the break setting afterwards\n"
          f"      got  {got!r}\n      want {want!r}")
    return False


def run_dos(label, drive, cases, tree, programs, work, failures):
    out = work / f"out-{len(os.listdir(work))}"
    out.mkdir()
    lines = []
    for case in cases:
        state = case.break_at_start
        lines += [f"CD \\{case.name}", *case.before,
                  *([f"D:\\DOSTEST.COM BREAK {state}"] if state else []),
                  f"{case.command} < NUL > E:\\{case.name}.TXT",
                  *([f"D:\\DOSTEST.COM BREAK > E:\\{case.name}.BRK"] if state else []),
                  *case.after]
    start = time.monotonic()
    dosbox.run(drive, programs, out, lines, work / "home")
    print(f"DOSBox on the {label}: {time.monotonic() - start:.1f} s")
    if isinstance(drive, dosbox.FatImage):
        back = work / "image-back"
        drive.copy_out("*", back)
        after = back
    else:
        after = drive.path
    extra = set(os.listdir(after)) - {case.name for case in cases}
    if extra:
        failures.append(f"new files on the {label}")
        print(f"FAILED new files on the {label}: {sorted(extra)}")
    passed = 0
    for case in cases:
        output = out / f"{case.name}.TXT"
        console = output.read_bytes() if output.exists() else b"(no output file)"
        ordered = isinstance(drive, dosbox.FatImage)
        ok = compare(label, case, console, snapshot(after / case.name), ordered, failures)
        if case.break_at_start and ok:
            ok = compare_break(label, case, out / f"{case.name}.BRK", failures)
        passed += ok
    print(f"MSGSWEEP.COM on the {label}: {passed} of {len(cases)} cases as expected")


def run_posix(binary, cases, work, failures):
    top = work / "posix"
    top.mkdir()
    passed = 0
    for case in cases:
        make_tree(case, top)
        done = subprocess.run([str(binary)], cwd=top / case.name, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60, check=False)
        passed += compare("POSIX build", case, done.stdout, snapshot(top / case.name), False,
                          failures)
    print(f"the POSIX build: {passed} of {len(cases)} cases as expected")


def run_all(build, work, posix, failures):
    programs = work / "sweep-programs"
    programs.mkdir()
    shutil.copy(build / "MSGSWEEP.COM", programs)
    shutil.copy(build / "DOSTEST.COM", programs)  # its BREAK command

    mounted = [case for case in CASES if MOUNT in case.where]
    folder = dosbox.Folder(work / "netmail")
    for case in mounted:
        make_tree(case, folder.path)
    run_dos(MOUNT, folder, mounted, folder.path, programs, work, failures)

    on_image = [case for case in CASES if IMAGE in case.where]
    tree = work / "image-tree"
    tree.mkdir()
    image = dosbox.FatImage(work / "netmail.img")
    for case in on_image:
        make_tree(case, tree)
        put_on_image(case, tree, image)
    run_dos(IMAGE, image, on_image, tree, programs, work, failures)

    if posix is not None:
        run_posix(posix, [case for case in CASES if case.posix], work, failures)
