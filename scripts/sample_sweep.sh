#!/usr/bin/env bash
# Runs a msgsweep program on a copy of the sample netmail (scripts/make_samples.py) and
# checks every console byte and every file it leaves.
# SPDX-License-Identifier: MIT
#
#   scripts/sample_sweep.sh PROGRAM [RUNNER...]
#   scripts/sample_sweep.sh --empty-root PROGRAM
#
# With RUNNER (qemu-user and its words, for another machine's program) the program is
# started through it. The console must be the banner, `Processing  ...`, the lines
# `Stripping #1`, `Stripping #5` and `Stripping #0012` in any order (the directory's), and
# `End of Scan `, every line ended in CR LF, standard error empty and the exit status 0;
# 1.MSG, 5.MSG and 0012.MSG must differ from the samples at offset 186 alone, every other
# file not at all.
#
# --empty-root: a static program in a root holding nothing but itself (/msgsweep) and the
# netmail (/netmail): no /dev, no /etc, no C library. Three runs, each on fresh samples:
# in /netmail; from / with a MSGSWEEP.CFG that names /netmail (`Processing /netmail\ ...`);
# and in /netmail with standard input and error closed, which the program cannot fill with
# /dev/null there. The root is entered with unshare(1) (util-linux): as root directly,
# otherwise in a user namespace of its own; where neither is allowed the check is skipped
# with exit status 77.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"

empty_root=0
if [ "${1:-}" = --empty-root ]; then
  empty_root=1
  shift
fi
[ $# -ge 1 ] || {
  sed -n '5,6p' "$0" >&2
  exit 2
}
program=$(realpath "$1")
shift
[ -f "$program" ] || fail "no program $program"

work=$(mktemp -d "${TMPDIR:-/tmp}/msgsweep-sample.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/samples"
python3 "$here/make_samples.py" "$work/samples"

# check_run OUT ERR STATUS NETMAIL PROCESSING: the console of a run and the files it left.
check_run() {
  local out=$1 err=$2 status=$3 netmail=$4 processing=$5 f name diff
  [ "$status" = 0 ] || fail "exit status $status: $(od -c "$out" | head -20)"
  [ ! -s "$err" ] || fail "standard error: $(cat "$err")"
  printf 'MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing %s ...\r\n\r\n' "$processing" \
    >"$work/head"
  printf '\r\nEnd of Scan \r\n' >"$work/tail"
  cmp -s "$work/head" <(head -c "$(stat -c %s "$work/head")" "$out") ||
    fail "the banner and Processing lines differ: $(od -c "$out" | head -20)"
  cmp -s "$work/tail" <(tail -c "$(stat -c %s "$work/tail")" "$out") ||
    fail "the closing lines differ: $(od -c "$out" | tail -5)"
  printf 'Stripping #%s\r\n' 0012 1 5 >"$work/stripped"
  diff <(sed -n '5,7p' "$out" | sort) "$work/stripped" >/dev/null ||
    fail "the Stripping lines differ: $(od -c "$out")"
  [ "$(wc -l <"$out")" = 9 ] || fail "$(wc -l <"$out") lines: $(od -c "$out")"
  for f in "$work/samples"/*; do
    name=$(basename "$f")
    diff=$(cmp -l "$f" "$netmail/$name" || true)
    case $name in
      1.MSG | 5.MSG | 0012.MSG) [ "$(awk '{print $1}' <<<"$diff")" = 187 ] ||
        fail "$name: expected a change at offset 186 alone, got: $diff" ;;
      *) [ -z "$diff" ] || fail "$name changed: $diff" ;;
    esac
  done
}

if [ $empty_root = 0 ]; then
  cp -a "$work/samples" "$work/netmail"
  status=0
  (cd "$work/netmail" && "$@" "$program" </dev/null >"$work/out" 2>"$work/err") ||
    status=$?
  check_run "$work/out" "$work/err" "$status" "$work/netmail" ""
  echo "sample_sweep: $program${*:+ (under $*)} swept the samples" >&2
  exit 0
fi

command -v unshare >/dev/null || {
  echo "sample_sweep: no unshare(1): the empty root is skipped" >&2
  exit 77
}
enter=(unshare)
[ "$(id -u)" = 0 ] || enter+=(--map-root-user)
if ! "${enter[@]}" true 2>/dev/null; then
  echo "sample_sweep: this machine allows no root of our own (${enter[*]}): skipped" >&2
  exit 77
fi

# run_in_root NAME WD PROCESSING [REDIRECTIONS]: a fresh root, one run in it, its check.
run_in_root() {
  local name=$1 wd=$2 processing=$3 closed=${4:-} root=$work/$1 status=0
  mkdir "$root"
  cp "$program" "$root/msgsweep"
  chmod 755 "$root/msgsweep"
  cp -a "$work/samples" "$root/netmail"
  [ "$wd" = /netmail ] || printf '/netmail\r\n' >"$root/MSGSWEEP.CFG"
  case $closed in
    closed) "${enter[@]}" --root="$root" --wd="$wd" /msgsweep <&- >"$work/$name.out" 2>&- ||
      status=$? ;;
    *) "${enter[@]}" --root="$root" --wd="$wd" /msgsweep </dev/null >"$work/$name.out" \
      2>"$work/$name.err" || status=$? ;;
  esac
  touch "$work/$name.err"
  check_run "$work/$name.out" "$work/$name.err" "$status" "$root/netmail" "$processing"
  [ "$(find "$root" -mindepth 1 -maxdepth 1 | wc -l)" = "$([ "$wd" = /netmail ] && echo 2 || echo 3)" ] ||
    fail "$name: the run left files in its root: $(ls -a "$root")"
  echo "sample_sweep: $name: swept the samples in an empty root" >&2
}
run_in_root "in-netmail" /netmail ""
run_in_root "with-cfg" / "/netmail\\"
run_in_root "streams-closed" /netmail "" closed
echo "sample_sweep: $program swept the samples in an empty root, three ways" >&2
