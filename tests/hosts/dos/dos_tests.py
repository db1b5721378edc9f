#!/usr/bin/env python3
"""The DOS tests, in DOSBox: DOSTEST.COM (the host and the file services through real
INT 21h) and MSGSWEEP.COM end to end, each on a host folder mounted as C: and on a FAT
disk image attached as C:; then MSGSWEEP.COM as README.md and doc/MSGSWEEP.TXT tell a
DOS user to run it.

Usage: dos_tests.py BUILD_DIR [--posix MSGSWEEP] [--keep]
  BUILD_DIR  the dos preset's build directory, holding MSGSWEEP.COM and DOSTEST.COM
  --posix    also sweep every case on which the hosts agree with this POSIX build
  --keep     keep the work directory
Exit status 0 when every check passed.
"""
# SPDX-License-Identifier: MIT
import argparse
import os
import pathlib
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import doc_cases  # noqa: E402
import dosbox  # noqa: E402
import sweep_cases  # noqa: E402

SUMMARY = re.compile(rb"^(\d+) passed, (\d+) failed\r\n\Z", re.M)


def check_runner(label, text, failures):
    """The in-DOS runner's output: every line shown, the last one must say 0 failed."""
    print(f"--- DOSTEST {label}")
    sys.stdout.write(text.decode("latin-1").replace("\r\n", "\n"))
    match = SUMMARY.search(text)
    if not match or match.group(2) != b"0" or match.group(1) == b"0":
        failures.append(f"DOSTEST {label}")


def in_dos_tests(build, work, failures):
    """DOSTEST.COM on a mounted folder under several DOS versions, and on a FAT image."""
    programs = work / "programs"
    programs.mkdir()
    shutil.copy(build / "DOSTEST.COM", programs)
    # Each with the break setting it starts from: its case BreakSetting switches it away
    # and back from either state. DOSTEST BREAK stands in for DOS's BREAK command.
    # 3.10 and 3.09: the first version whose critical-error answer is Fail, and the last
    # before it.
    runs = [("5.00", "5 0", "ON"), ("3.30", "3 30", "OFF"), ("3.10", "3 10", "ON"),
            ("3.09", "3 9", "OFF"), ("3.00", "3 0", "ON"), ("2.10", "2 10", "OFF")]

    folder = dosbox.Folder(work / "hostdir")
    read_only = folder.path / "RO.DAT"
    read_only.write_bytes(b"read-only")
    read_only.chmod(0o444)
    out = work / "out-folder"
    out.mkdir()
    lines = []
    for number, (version, setting, state) in enumerate(runs):
        lines += [f"ver set {setting}", f"D:\\DOSTEST.COM BREAK {state}",
                  f"D:\\DOSTEST.COM {version} < NUL > E:\\HOST{number}.TXT"]
    lines.append("ver set 5 0")
    dosbox.run(folder, programs, out, lines, work / "home")
    for number, (version, _, _) in enumerate(runs):
        check_runner(f"mounted folder, DOS {version}", (out / f"HOST{number}.TXT").read_bytes(),
                     failures)

    image = dosbox.FatImage(work / "host.img")
    image.copy_in([read_only], "")
    image.set_read_only("RO.DAT")
    out = work / "out-image"
    out.mkdir()
    dosbox.run(image, programs, out, ["D:\\DOSTEST.COM 5.00 FAT < NUL > E:\\HOST.TXT"],
               work / "home")
    check_runner("FAT image, DOS 5.00", (out / "HOST.TXT").read_bytes(), failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--posix", type=pathlib.Path)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    build = args.build.resolve()
    work = pathlib.Path(tempfile.mkdtemp(prefix="msgsweep-dos."))
    os.chmod(work, 0o755)  # DOSBox may run as nobody
    (work / "home").mkdir()
    failures = []
    try:
        start = time.monotonic()
        in_dos_tests(build, work, failures)
        print(f"--- in-DOS tests: {time.monotonic() - start:.1f} s")
        if (build / "MSGSWEEP.COM").exists():
            start = time.monotonic()
            posix = args.posix.resolve() if args.posix else None
            sweep_cases.run_all(build, work, posix, failures)
            print(f"--- MSGSWEEP.COM end to end: {time.monotonic() - start:.1f} s")
            start = time.monotonic()
            doc_cases.run_all(build, work, failures)
            print(f"--- MSGSWEEP.COM as the documents tell it: {time.monotonic() - start:.1f} s")
    finally:
        if args.keep:
            print(f"work directory kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    print("all DOS tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
