#!/usr/bin/env bash
# The DOS stage: builds the dos preset (MSGSWEEP.COM and the in-DOS test program
# DOSTEST.COM) and runs both in DOSBox, headless, each on a host folder mounted as C: and
# on a FAT disk image made with mtools: DOSTEST.COM's cases (its last line must say
# "0 failed"), then MSGSWEEP.COM end to end, every console byte and every file compared;
# the cases on which the POSIX host agrees are swept by the POSIX build as well.
#
# Installs nothing. Needs cmake, ninja, python3, g++, g++-i686-linux-gnu, dosbox and mtools.
# Run as root, it starts DOSBox as the user nobody (see tests/hosts/dos/dosbox.py).
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/dos               # the preset's own directory
posix=build/dos-posix         # the POSIX program the cases are held against

echo "--- doc/MSGSWEEP.TXT"
# The DOS text of the release zip: ASCII, every line ended by CR LF.
if LC_ALL=C grep -qv $'\r$' doc/MSGSWEEP.TXT || LC_ALL=C grep -q '[^ -~'$'\r'']' doc/MSGSWEEP.TXT; then
  echo "doc/MSGSWEEP.TXT: a line without CR LF, or a byte that is not printable ASCII" >&2
  exit 1
fi

echo "--- build"
cmake --preset dos >/dev/null
cmake --build --preset dos

echo "--- the figures of the build in README.md and doc/MSGSWEEP.TXT"
# The build prints "MSGSWEEP.COM: N bytes, string space M bytes"; the same script prints it
# here again, from the program just built. Both texts give the size, the string space, and
# the first-field lengths that follow from it: the directory with its backslash, the
# Processing text and that line with its CR LF are live at once, each a block with a 6-byte
# header, so a field of L bytes runs while 3L + 53 bytes fit; when only the field and the
# directory fit (2L + 13 bytes) the banner is printed, then error 14; beyond that, 14 comes
# before the banner. The DOS tests try those lengths in DOSBox.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tool() { sed -n "s/^$1:FILEPATH=//p" "$build/CMakeCache.txt"; }
figures=$(cmake -DELF="$build/MSGSWEEP.elf" -DCOM="$scratch/MSGSWEEP.COM" \
  -DOBJCOPY="$(tool CMAKE_OBJCOPY)" -DNM="$(tool CMAKE_NM)" -P cmake/dos_com.cmake)
echo "$figures"
if ! [[ $figures =~ MSGSWEEP\.COM:\ ([0-9]+)\ bytes,\ string\ space\ ([0-9]+)\ bytes ]]; then
  echo "cmake/dos_com.cmake printed no figures" >&2
  exit 1
fi
size=${BASH_REMATCH[1]}
space=${BASH_REMATCH[2]}
runs=$(((space - 53) / 3))
early=$(((space - 13) / 2 + 1))
grouped() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
wanted=(
  "It is $(grouped "$size") bytes."
  "$(grouped "$space") bytes"
  "up to $(grouped "$runs") bytes runs"
  "$(grouped $((runs + 1))) to $(grouped $((early - 1))) bytes"
  "$(grouped "$early") bytes or more"
)
stale=0
for text in README.md doc/MSGSWEEP.TXT; do
  flat=$(tr -d '\r' <"$text" | tr -s ' \n' '  ')
  for phrase in "${wanted[@]}"; do
    if [[ $flat != *"$phrase"* ]]; then
      echo "$text: \"$phrase\" not found (the build's figures)" >&2
      stale=1
    fi
  done
done
[[ $stale == 0 ]] || exit 1

echo "--- the POSIX program"
cmake -S . -B "$posix" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DMSGSWEEP_WERROR=ON >/dev/null
cmake --build "$posix" --target msgsweep >/dev/null

echo "--- in DOSBox"
python3 tests/hosts/dos/dos_tests.py "$build" --posix "$posix/msgsweep"
