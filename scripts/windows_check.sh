#!/usr/bin/env bash
# The Windows stage: cross-builds msgsweep.exe and the test suite with mingw-w64, runs
# the tests under Wine, then sweeps one netmail folder with msgsweep.exe and with the
# POSIX build and checks that both leave the same files and print the same lines.
# SPDX-License-Identifier: MIT
#
#   scripts/windows_check.sh          64-bit Windows (the windows preset), under wine64
#   scripts/windows_check.sh win32    32-bit Windows (the win32 preset), under Wine's
#                                     32-bit part
#
# Installs nothing. Needs cmake, ninja, python3, the host compiler, wine, and for 64 bits
# g++-mingw-w64-x86-64-posix and wine64, for 32 bits g++-mingw-w64-i686-posix and wine32
# (which needs the i386 architecture in dpkg); all installed without recommends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
preset=${1:-windows}
case $preset in
  windows) loader=wine64 ;;
  win32) loader=wine ;;
  *)
    sed -n '6,8p' "$0" >&2
    exit 2
    ;;
esac
build=${MSGSWEEP_WINDOWS_BUILD:-$root/build/$preset}  # the preset's own directory

work=$(mktemp -d "${TMPDIR:-/tmp}/msgsweep-windows.XXXXXX")
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer at the first start
if [[ -x /usr/lib/wine/$loader ]]; then
  wine=/usr/lib/wine/$loader
else
  wine=$(command -v "$loader" || command -v wine)
fi

cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# One persistent server for the whole stage, warmed up once: without it every test
# process starts its own, which costs seconds, and a server left holding a pipe open can
# hang the caller. Its streams go to /dev/null for the same reason.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1

echo "--- cross-build"
cmake --preset "$preset" -B "$build" >/dev/null
cmake --build "$build"

echo "--- tests under Wine"
# A test process that Wine fails to start ends in no time with no output at all; such a
# test gets one more try. A test that fails in earnest fails twice.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j 4 --repeat until-pass:2 \
  </dev/null

echo "--- the Win32 call sweep"
# Each instance of the sweep prints the calls of its run and the faults it injected; the
# stage fails without them, as it would if the sweep had not run.
sweep=$(tr -d '\r' <"$build/Testing/Temporary/LastTest.log" |
  grep -aE '^[A-Za-z]+: [0-9]+ calls, [0-9]+ faults, [0-9]+ violations$' | sort -u)
if [[ -z $sweep ]]; then
  echo "FAILED: no Win32 call sweep ran" >&2
  exit 1
fi
printf '%s\n' "$sweep"
printf '%s\n' "$sweep" | awk '{ n += $4 } END { print n " faults injected in all" }'

echo "--- msgsweep.exe against the POSIX build"
cmake -S . -B "$work/posix" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DMSGSWEEP_WERROR=ON >/dev/null
cmake --build "$work/posix" --target msgsweep >/dev/null

# A netmail folder with the samples, a few hundred numbered messages in every attribute
# state, and the entries that must never be treated: names that only Windows' short
# names would match, long names, a read-only message, a directory and links.
make_tree() {
  local dir=$1
  mkdir -p "$dir/mail"
  python3 scripts/make_samples.py "$dir/mail"
  python3 - "$dir/mail" <<'EOF'
import os, random, shutil, sys
out = sys.argv[1]
rng = random.Random(8)
def message(low, high):
    header = bytes((65 + i % 26) for i in range(186)) + bytes([low, high, 0x5A, 0xA5])
    return header + b"body\r\0"
for n in range(100, 400):
    low = rng.choice([0x20, 0x21, 0x24, 0x28, 0x2C, 0x00, 0x01, 0xFF, 0xDF, 0x23])
    with open(os.path.join(out, f"{n}.MSG"), "wb") as f:
        f.write(message(low, rng.randrange(256)))
stuck = message(0x21, 0x01)
for name in ["12.msgx", "12.msg~", "LONGNAME1.MSG", "1 2.MSG", "12..MSG", "13.MSGS",
             "7.msg", "8.MSG"]:
    with open(os.path.join(out, name), "wb") as f:
        f.write(stuck)
os.chmod(os.path.join(out, "8.MSG"), 0o444)
os.mkdir(os.path.join(out, "9.MSG"))
# Links: dangling, and to a directory. (Wine shows a link to a file as the file itself,
# where Windows has a reparse point, so the two builds part there.)
os.symlink("nowhere.MSG", os.path.join(out, "10.MSG"))
os.symlink("/etc", os.path.join(out, "11.MSG"))
EOF
  printf 'mail\r\n' >"$dir/MSGSWEEP.CFG"
}

make_tree "$work/posix-run"
make_tree "$work/windows-run"
cp -a "$work/windows-run" "$work/drive-run"
# The same folder named by drive letter: Wine's drive Z: is the root directory.
printf '%s\r\n' "Z:${work//\//\\}\\drive-run\\mail\\" >"$work/drive-run/MSGSWEEP.CFG"

(cd "$work/posix-run" && "$work/posix/msgsweep" </dev/null | cat >"$work/posix.out")
(cd "$work/windows-run" && "$wine" "$build/msgsweep.exe" </dev/null | cat \
  >"$work/windows.out")
(cd "$work/drive-run" && "$wine" "$build/msgsweep.exe" </dev/null | cat \
  >"$work/drive.out")

failed=0
check() {
  if ! "$@"; then
    echo "FAILED: $*"
    failed=1
  fi
}
# Wine lists a folder sorted, POSIX in directory order: the "Stripping #" lines are
# compared as a set, every other line in order, and the bytes (CR LF) exactly.
strips() { grep -a '^Stripping #' "$1" | sort; }
others() { grep -av '^Stripping #' "$1"; }
check cmp -s <(strips "$work/posix.out") <(strips "$work/windows.out")
check cmp -s <(others "$work/posix.out") <(others "$work/windows.out")
check cmp -s <(strips "$work/posix.out") <(strips "$work/drive.out")
check test "$(strips "$work/posix.out" | wc -l)" -gt 50
check diff -r --no-dereference "$work/posix-run/mail" "$work/windows-run/mail"
check diff -r --no-dereference "$work/posix-run/mail" "$work/drive-run/mail"
check grep -aq $'^End of Scan \r$' "$work/drive.out"
if [[ $failed != 0 ]]; then
  echo "--- POSIX output"
  cat -A "$work/posix.out" | head -40
  echo "--- Windows output"
  cat -A "$work/windows.out" | head -40
  exit 1
fi
echo "msgsweep.exe: $(strips "$work/windows.out" | wc -l) messages stripped, as the POSIX build"
