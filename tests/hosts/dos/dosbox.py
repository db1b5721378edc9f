"""DOSBox, headless, and FAT disk images made and read back with mtools: what the DOS
tests (dos_tests.py) run on.

DOSBox's own exit status says nothing of the programs it ran, so every program writes its
console output to a file on drive E:, which the caller reads afterwards. One DOSBox runs
a whole batch file (drive D: holds the programs and the batch file). Run as root, DOSBox
is started as the user nobody, so that a file without write permission on a mounted
folder is read-only to DOS as it would be to any user.
"""
# SPDX-License-Identifier: MIT
import os
import pathlib
import shutil
import subprocess
import sys

CONF = pathlib.Path(__file__).with_name("dosbox.conf")

# The disk geometry of an image: 16 heads, 63 sectors of 512 bytes per track, one FAT16
# partition from sector 63 (the first track holds the partition table).
HEADS, SECTORS = 16, 63
PARTITION_START = SECTORS * 512


def _mtools_env(extra=None):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
    env.update(extra or {})
    return env


def _quiet(command, env):
    """Runs an mtools command, showing its output only when it fails (mtools warns that
    the partition is not bootable)."""
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True)
    if done.returncode != 0:
        sys.stderr.write(done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace"))
        raise RuntimeError(f"{command[0]} failed with status {done.returncode}")


class Folder:
    """A host folder mounted as drive C:."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        self.path.mkdir(parents=True, exist_ok=True)

    def mount_command(self):
        return f"mount c {self.path}"


class FatImage:
    """A partitioned hard disk image holding one FAT16 file system, attached as drive C:
    with imgmount, so that DOSBox's own FAT code serves every request."""

    def __init__(self, path, cylinders=20):
        self.path = pathlib.Path(path)
        self.cylinders = cylinders
        with open(self.path, "wb") as f:
            f.truncate(512 * HEADS * SECTORS * cylinders)
        rc = self.path.with_suffix(".mtoolsrc")
        rc.write_text(f'drive c: file="{self.path}" partition=1\n')
        env = _mtools_env({"MTOOLSRC": str(rc)})
        _quiet(["mpartition", "-I", "c:"], env)
        _quiet(["mpartition", "-c", "-t", str(cylinders), "-h", str(HEADS), "-s",
                str(SECTORS), "c:"], env)
        rc.unlink()
        sectors = HEADS * SECTORS * cylinders - SECTORS
        self._mtools("mformat", "-T", str(sectors), "-h", str(HEADS), "-s", str(SECTORS),
                     "-H", str(SECTORS), "-c", "1", "-v", "NETMAIL", "::")

    def _mtools(self, tool, *args):
        _quiet([tool, "-i", f"{self.path}@@{PARTITION_START}", *args], _mtools_env())

    def mount_command(self):
        return (f"imgmount c {self.path} -size 512,{SECTORS},{HEADS},{self.cylinders}"
                " -t hdd -fs fat")

    def make_directory(self, dos_path):
        self._mtools("mmd", "::/" + dos_path)

    def copy_in(self, host_files, dos_dir):
        """Copies `host_files` into `dos_dir` in their order, which is then the order of
        their directory entries and so of a search."""
        for start in range(0, len(host_files), 200):
            self._mtools("mcopy", "-n", *map(str, host_files[start:start + 200]),
                         "::/" + dos_dir + "/")

    def set_read_only(self, dos_path):
        self._mtools("mattrib", "+r", "::/" + dos_path)

    def copy_out(self, dos_dir, host_dir):
        host_dir = pathlib.Path(host_dir)
        host_dir.mkdir(parents=True, exist_ok=True)
        self._mtools("mcopy", "-s", "-n", "::/" + dos_dir, str(host_dir))


def _unprivileged(paths):
    """The command prefix that runs DOSBox as nobody when this runs as root, after
    giving nobody the files it must reach."""
    if os.geteuid() != 0:
        return []
    for top in paths:
        os.chown(top, 65534, 65534)
        for root, dirs, files in os.walk(top):
            for name in dirs + files:
                os.chown(os.path.join(root, name), 65534, 65534, follow_symlinks=False)
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def run(drive_c, programs, output, lines, home, timeout=240):
    """Runs the batch `lines` in one DOSBox with `drive_c` (a Folder or a FatImage) as C:,
    the folder `programs` as D: and the folder `output` as E:, starting on C:. `home` is
    a scratch folder for DOSBox's own files."""
    programs, output, home = map(pathlib.Path, (programs, output, home))
    batch = ["@echo off"] + list(lines)
    (programs / "RUN.BAT").write_bytes("".join(line + "\r\n" for line in batch).encode("ascii"))
    reach = [programs, output, home, drive_c.path]
    command = _unprivileged(reach) + [
        shutil.which("dosbox") or "dosbox", "-conf", str(CONF), "-exit",
        "-c", drive_c.mount_command(), "-c", f"mount d {programs}", "-c", f"mount e {output}",
        "-c", "c:", "-c", "call D:\\RUN.BAT", "-c", "exit"]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=str(home))
    log = home / "dosbox.log"
    with open(log, "wb") as f:
        try:
            subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=f,
                           stderr=subprocess.STDOUT, timeout=timeout, check=False)
        except subprocess.TimeoutExpired:
            raise RuntimeError(f"DOSBox did not end within {timeout} s; see {log}") from None
