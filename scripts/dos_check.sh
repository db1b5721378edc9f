#!/usr/bin/env bash
# The DOS stage: builds the dos preset (MSGSWEEP.COM and the in-DOS test program
# DOSTEST.COM) and runs both in DOSBox, headless, each on a host folder mounted as C: and
# on a FAT disk image made with mtools: DOSTEST.COM's cases (its last line must say
# "0 failed"), then MSGSWEEP.COM end to end, every console byte and every file compared;
# the cases on which the POSIX host agrees are swept by the POSIX build as well.
#
# Installs nothing. Needs cmake, ninja, python3, g++, g++-i686-linux-gnu, dosbox and mtools.
# Run as root, it starts DOSBox as the user nobody (see tests/dos/dosbox.py).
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

echo "--- the POSIX program"
cmake -S . -B "$posix" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DMSGSWEEP_WERROR=ON >/dev/null
cmake --build "$posix" --target msgsweep >/dev/null

echo "--- in DOSBox"
python3 tests/dos/dos_tests.py "$build" --posix "$posix/msgsweep"
