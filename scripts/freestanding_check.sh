#!/usr/bin/env bash
# Compiles the core (the sweep, the DOS file services and the DOS name rules) as a
# freestanding 16-bit DOS compiler would, and fails on any symbol left undefined other
# than memcpy, memset, memmove, memcmp and the platform's own functions.
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
flags=(-std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pic
       -fno-pie -Os -DMSGSWEEP_HOST_DOS -Wall -Wextra -Werror -Isrc)
status=0
for f in src/sweep/*.cpp src/dosfile/*.cpp src/platform/dos_names.cpp; do
  if ! i686-linux-gnu-g++ "${flags[@]}" -c "$f" -o "$out/$(echo "$f" | tr / _).o"; then
    echo "freestanding: $f does not compile" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
nm -u "$out"/*.o | awk 'NF == 2 {print $2}' | sort -u >"$out/undefined"
nm --defined-only "$out"/*.o | awk 'NF == 3 {print $3}' | sort -u >"$out/defined"
left=$(comm -23 "$out/undefined" "$out/defined" | c++filt |
  grep -vE '^(memcpy|memset|memmove|memcmp)$|^platform::|^vtable for platform' || true)
if [ -n "$left" ]; then
  echo "freestanding: undefined symbols:" >&2
  echo "$left" >&2
  exit 1
fi
size -t "$out"/*.o | tail -1 | awk '{printf "freestanding: core builds, %d bytes of code, %d of data, %d of bss\n", $1, $2, $3}'
