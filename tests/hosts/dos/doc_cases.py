"""What README.md and doc/MSGSWEEP.TXT tell a DOS user, done as they tell it, in DOSBox:

- "Try it in DOSBox": the shell steps run as printed (with a scratch HOME), then the
  DOSBox commands as printed, one by one; the messages (the samples, or those the zip's
  text makes) must be swept and the console must be the one the text shows.
- The event batch file, in the form the texts give for DOSBox (without the FIND lines),
  on drive C: as the texts lay it out; its log must hold the run's output.
- The string space: the first-field lengths the texts give for each form of error 14 on
  DOS, tried at both ends of each range.
"""
# SPDX-License-Identifier: MIT
import os
import pathlib
import re
import shutil
import subprocess

import dosbox
import sweep_cases
from sweep_cases import Case, header, report, strips, stuck, END_OF_SCAN, MOUNT

ROOT = pathlib.Path(__file__).resolve().parents[3]
README = ROOT / "README.md"
TEXT = ROOT / "doc" / "MSGSWEEP.TXT"
PROMPT = re.compile(r"^[A-Z]:\\[^>]*> (.*)$")


def section(text, start, end):
    """The text from the line `start` up to the next line that matches `end`."""
    begin = text.index(start)
    stop = re.compile(end, re.M).search(text, begin + len(start))
    return text[begin:stop.start() if stop else len(text)]


def fenced(text, language):
    """The fenced blocks of `language` in `text`, in order."""
    return re.findall(r"^```" + language + r"\n(.*?)^```$", text, re.M | re.S)


def indented(text):
    """The blocks of lines indented by two blanks in a plain text, in order, with the empty
    lines inside them."""
    return [block.rstrip("\n") + "\n"
            for block in re.findall(r"(^  \S.*\n(?:^(?:  .*)?\n)*)", text, re.M)]


def recipes():
    """(label, shell steps, DOSBox lines, where the shell steps run) of both texts."""
    readme = section(README.read_text(), "**Try it in DOSBox**", r"^\*\*Build and test")
    shell, = fenced(readme, "sh")
    box, = fenced(readme, "text")
    text = TEXT.read_bytes().decode("ascii").replace("\r\n", "\n")
    text = section(text, "Try it in DOSBox\n", r"^\S.*\n-+$")
    blocks = [re.sub(r"^  ", "", b, flags=re.M) for b in indented(text)]
    text_shell = next(b for b in blocks if "printf" in b)
    text_box = next(b for b in blocks if PROMPT.match(b.splitlines()[0]))
    return [("README.md", shell, box, "repository"), ("MSGSWEEP.TXT", text_shell, text_box, "zip")]


def dosbox_steps(box):
    """The commands typed at the prompts of a DOSBox block, and what the last one prints."""
    commands, shown = [], []
    for line in box.splitlines():
        match = PROMPT.match(line)
        if match:
            commands.append(match.group(1))
            shown = []
        else:
            shown.append(line)
    while shown and not shown[-1]:
        shown.pop()
    printed = "".join(line + "\r\n" for line in shown).encode("ascii")
    return commands, printed


def without_trailing_blanks(console):
    """A text shows no blank at the end of a line, as "End of Scan " has."""
    return re.sub(rb" +\r\n", b"\r\n", console)


def start_dosbox(home, commands):
    """DOSBox with HOME=`home`, the commands given as typed, then ended."""
    command = dosbox._unprivileged([home]) + [shutil.which("dosbox") or "dosbox", "-conf",
                                              str(dosbox.CONF)]
    for line in commands:
        command += ["-c", line]
    command += ["-c", "exit"]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=str(home))
    with open(home / "dosbox.log", "wb") as log:
        subprocess.run(command, env=env, cwd=home, stdin=subprocess.DEVNULL, stdout=log,
                       stderr=subprocess.STDOUT, timeout=240, check=False)


def try_recipe(label, shell, box, where, build, work, failures):
    commands, printed = dosbox_steps(box)
    samples = sweep_cases.samples()
    want = {path: sweep_cases.swept(data) if path in samples.stripped else data
            for path, data in samples.files}
    for run in ("as printed", "its output"):
        home = work / f"home-{label}-{run.split()[0]}"
        home.mkdir()
        if where == "repository":
            cwd = ROOT
        else:  # the unpacked zip
            cwd = work / f"zip-{label}-{run.split()[0]}"
            cwd.mkdir()
            shutil.copy(build / "MSGSWEEP.COM", cwd)
        env = dict(os.environ, HOME=str(home))
        subprocess.run(["bash", "-euo", "pipefail", "-c", shell], cwd=cwd, env=env, check=True)
        netmail = home / "fido" / "FD" / "NETMAIL"
        if where == "zip":  # the messages the text makes, swept as its console shows
            made = sweep_cases.snapshot(netmail)
            shown = {n.decode() + ".MSG" for n in re.findall(rb"Stripping #(\S+)\r", printed)}
            if not shown or not shown <= set(made):
                failures.append(f"{label}'s DOSBox recipe makes no messages it shows swept")
                print(f"FAILED {label}'s DOSBox recipe makes {sorted(made)}, shows {sorted(shown)}")
            want = {path: sweep_cases.swept(data) if path in shown else data
                    for path, data in made.items()}
        steps = list(commands)
        if run == "its output":
            out = home / "out"
            out.mkdir()
            steps[-1] += " > E:\\OUT.TXT"
            steps.insert(-1, f"mount e {out}")
        start_dosbox(home, steps)
        if run == "as printed":
            got = sweep_cases.snapshot(netmail)
            if got != want:
                failures.append(f"{label}'s DOSBox recipe")
                print(f"FAILED {label}'s DOSBox recipe: the netmail is not as swept")
                print(f"    files {sorted(got)}")
        else:
            console = (out / "OUT.TXT").read_bytes() if (out / "OUT.TXT").exists() else b""
            got = sweep_cases.unordered(without_trailing_blanks(console))
            if got != sweep_cases.unordered(without_trailing_blanks(printed)):
                failures.append(f"{label}'s DOSBox recipe output")
                print(f"FAILED {label}'s DOSBox recipe prints\n    {console!r}\n"
                      f"    where the text shows\n    {printed!r}")
    print(f"{label}: the DOSBox recipe checked")


def event_batch():
    """The README's event batch file without the FIND lines, as given for DOSBox."""
    readme = section(README.read_text(), "**Run it**", r"^\*\*What it prints")
    batch, = fenced(readme, "bat")
    lines = batch.splitlines()
    assert lines[-2].startswith("find ") and lines[-1].startswith("if not errorlevel 1")
    return lines[:-2]


def string_space_ranges():
    """From both texts: (runs up to, banner then 14 from, to) for a first field on DOS."""
    readme = section(README.read_text(), "## On DOS", r"^## ")
    text = TEXT.read_bytes().decode("ascii").replace("\r\n", "\n")
    found = []
    for name, body in (("README.md", readme), ("MSGSWEEP.TXT", text)):
        match = re.search(r"up to ([\d,]+) bytes runs.*?([\d,]+) to ([\d,]+) bytes (?:give|prints?)"
                          r"\s+the\s+banner", re.sub(r"\s+", " ", body))
        if not match:
            raise RuntimeError(f"{name}: the first-field lengths of error 14 on DOS not found")
        found.append(tuple(int(g.replace(",", "")) for g in match.groups()))
    if found[0] != found[1]:
        raise RuntimeError(f"README.md and MSGSWEEP.TXT differ on error 14: {found}")
    return found[0]


def field_case(name, length, console):
    config = b"A" * length + b"\r\n"
    return Case(name, [stuck("1.MSG")], console, (), config, where=(MOUNT,), posix=False)


def run_all(build, work, failures):
    for label, shell, box, where in recipes():
        try_recipe(label, shell, box, where, build, work, failures)

    runs, low, high = string_space_ranges()
    if runs + 1 != low:
        failures.append("the first-field ranges of error 14 leave a gap")
    cases = [
        field_case("RUNS", runs, header(b"A" * runs + b"\\") + sweep_cases.NO_FILES),
        field_case("BANNERLO", low, sweep_cases.BANNER + report(14, 2, False)),
        field_case("BANNERHI", high, sweep_cases.BANNER + report(14, 2, False)),
        field_case("EARLY14", high + 1, report(14, 2, False)),
    ]
    # The event batch file: MSGSWEEP.COM and MSGSWEEP.CFG in C:\FD, the netmail in
    # C:\FD\NETMAIL, the log folder C:\FD\LOG; run twice, its log holds both runs.
    drive = dosbox.Folder(work / "event-c")
    fd = drive.path / "FD"
    (fd / "LOG").mkdir(parents=True)
    (fd / "NETMAIL").mkdir()
    shutil.copy(build / "MSGSWEEP.COM", fd)
    (fd / "MSGSWEEP.CFG").write_bytes(b"C:\\FD\\NETMAIL\r\n")
    samples = sweep_cases.samples()
    for path, data in samples.files:
        (fd / "NETMAIL" / path).write_bytes(data)
    programs = work / "event-d"
    programs.mkdir()
    (programs / "EVENT.BAT").write_bytes("".join(l + "\r\n" for l in event_batch()).encode())
    out = work / "event-e"
    out.mkdir()
    mount = dosbox.Folder(work / "cases-c")
    for case in cases:
        sweep_cases.make_tree(case, mount.path)
    shutil.copy(build / "MSGSWEEP.COM", programs / "MSGSWEEP.COM")
    dosbox.run(drive, programs, out, ["call D:\\EVENT.BAT", "call D:\\EVENT.BAT"], work / "home")
    first = header(b"C:\\FD\\NETMAIL\\") + strips("1", "5", "0012") + END_OF_SCAN
    again = header(b"C:\\FD\\NETMAIL\\") + END_OF_SCAN
    log = fd / "LOG" / "MSGSWEEP.LOG"
    got = log.read_bytes() if log.exists() else b"(no log)"
    if sweep_cases.unordered(got) != sweep_cases.unordered(first + again):
        failures.append("the event batch file")
        print(f"FAILED the event batch file: its log holds\n    {got!r}")
    else:
        print("the event batch file: its log holds both runs")
    sweep_cases.run_dos(MOUNT + " (string space)", mount, cases, mount.path, programs, work,
                        failures)
