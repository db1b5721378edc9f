#!/usr/bin/env bash
# Prints the 8.3 name of the DOS zip of a version, as FidoNet file areas and BBSes carry
# DOS programs: MSGSW, then the major, minor and patch numbers, one digit each.
# SPDX-License-Identifier: MIT
#
#   scripts/dos_zip_name.sh VERSION     1.0.0 gives MSGSW100.ZIP
#
# Fails on a version that does not fit: anything but three numbers of one digit each.
set -euo pipefail
if [ $# -ne 1 ]; then
  sed -n '6p' "$0" >&2
  exit 2
fi
version=$1
if [[ ! $version =~ ^([0-9])\.([0-9])\.([0-9])$ ]]; then
  echo "dos_zip_name: version \"$version\" does not fit the DOS zip's 8.3 name, MSGSW and" \
    "one digit each of major, minor and patch" >&2
  exit 1
fi
echo "MSGSW${BASH_REMATCH[1]}${BASH_REMATCH[2]}${BASH_REMATCH[3]}.ZIP"
