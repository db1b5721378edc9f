#!/usr/bin/env bash
# The example files as the program and a shell meet them.
# SPDX-License-Identifier: MIT
#
#   examples_test.sh CASE SOURCE_DIR MSGSWEEP [EMULATOR...]
#
# With an emulator (a cross build's qemu-user and its words), the program is started
# through it, by a small script that stands in for MSGSWEEP.
#
# config      examples/MSGSWEEP.CFG ends every line in CR LF, and the program reads its
#             first line alone: with that line pointed at a netmail directory of the test
#             (never at the real one it names), the notes after it change nothing.
# log         examples/msgsweep-log appends each run to the log, every line stamped with
#             the run's time and free of CR and BEL, keeps the program's exit status, and
#             runs nothing when the log cannot be opened.
# event       examples/msgsweep-event is the event script of README.md, byte for byte.
set -euo pipefail
case_name=$1
source_dir=$2
msgsweep=$3
shift 3
examples=$source_dir/examples

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -gt 0 ]; then
  {
    echo '#!/bin/sh'
    printf 'exec'
    printf " '%s'" "$@" "$msgsweep"
    printf ' "$@"\n'
  } >"$work/msgsweep"
  chmod +x "$work/msgsweep"
  msgsweep=$work/msgsweep
fi
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A stuck message: a 190-byte header whose attribute word (offset 186) is In transit alone.
stuck_message() {
  head -c 186 /dev/zero >"$1"
  printf '\040\000\000\000' >>"$1"
}

case $case_name in
  config)
    cfg=$examples/MSGSWEEP.CFG
    [ "$(grep -c $'[^\r]$' "$cfg" || true)" = 0 ] || fail "a line of $cfg does not end in CR LF"
    [ "$(tail -c 2 "$cfg" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$cfg does not end in CR LF"
    first=$(head -1 "$cfg" | tr -d '\r')
    [ "$first" = /var/spool/ftn/netmail ] || fail "the first line of $cfg is \"$first\""
    mkdir "$work/run" "$work/netmail"
    stuck_message "$work/netmail/7.MSG"
    { printf '%s\r\n' "$work/netmail"; tail -n +2 "$cfg"; } >"$work/run/MSGSWEEP.CFG"
    (cd "$work/run" && "$msgsweep" </dev/null >"$work/out" 2>"$work/err")
    printf 'MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing %s\\ ...\r\n\r\nStripping #7\r\n\r\nEnd of Scan \r\n' \
      "$work/netmail" >"$work/expected"
    cmp "$work/expected" "$work/out" || fail "output: $(od -c "$work/out")"
    [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
    [ "$(od -An -j 186 -N 1 -tu1 "$work/netmail/7.MSG" | tr -d ' ')" = 0 ] ||
      fail "7.MSG was not swept"
    ;;
  log)
    wrapper=$examples/msgsweep-log
    [ -x "$wrapper" ] || fail "$wrapper is not executable"
    mkdir "$work/netmail"
    stuck_message "$work/netmail/7.MSG"
    log=$work/msgsweep.log
    (cd "$work/netmail" && MSGSWEEP=$msgsweep "$wrapper" "$log") || fail "the first run ended with $?"
    (cd "$work/netmail" && MSGSWEEP=$msgsweep "$wrapper" "$log") || fail "the second run ended with $?"
    ! LC_ALL=C grep -q $'[\r\a]' "$log" || fail "the log keeps CR or BEL: $(od -c "$log")"
    stamp='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
    bad=$(grep -Evc "^$stamp( |\$)" "$log" || true)
    [ "$bad" = 0 ] || fail "$bad lines of the log have no time: $(cat "$log")"
    # Each run's lines carry one time; the first run swept 7.MSG, the second found it done.
    for run in 1 2; do
      lines=$(sed -n "$(((run - 1) * 7 + 1)),$((run * 7))p" "$log")
      [ "$(cut -c1-19 <<<"$lines" | sort -u | wc -l)" = 1 ] || fail "run $run has several times"
    done
    sed -E "s/^$stamp ?//" "$log" >"$work/text"
    printf '%s\n' "MSGSWEEP 1.0 (c) the msgsweep authors" "" "Processing  ..." "" \
      "Stripping #7" "" "End of Scan " \
      "MSGSWEEP 1.0 (c) the msgsweep authors" "" "Processing  ..." "" "" "End of Scan " \
      >"$work/expected"
    diff "$work/expected" "$work/text" || fail "the log's text differs"
    # The program's status, whatever it is; and nothing runs without the log.
    printf '#!/bin/sh\necho ran >"%s/ran"\nprintf "line\\r\\n"\nexit 3\n' "$work" >"$work/fake"
    chmod +x "$work/fake"
    status=0
    MSGSWEEP=$work/fake "$wrapper" "$work/fake.log" || status=$?
    [ $status = 3 ] || fail "the wrapper ended with $status, the program with 3"
    grep -Eqx "$stamp line" "$work/fake.log" || fail "fake.log: $(od -c "$work/fake.log")"
    rm "$work/ran"
    status=0
    MSGSWEEP=$work/fake "$wrapper" "$work/no/such/folder.log" 2>"$work/err" || status=$?
    [ $status = 1 ] || fail "without its log the wrapper ended with $status, not 1"
    [ ! -e "$work/ran" ] || fail "the program ran although the log could not be opened"
    grep -q "cannot append" "$work/err" || fail "no word on standard error: $(cat "$work/err")"
    ;;
  event)
    # The README's block starts at "#!/bin/sh" and runs crashmail TOSS.
    awk '/^```sh$/ {inside = 1; block = ""; next}
         /^```$/ && inside {inside = 0; if (block ~ /^#!\/bin\/sh\ncrashmail TOSS\n/) printf "%s", block; next}
         inside {block = block $0 "\n"}' "$source_dir/README.md" >"$work/readme-event"
    [ -s "$work/readme-event" ] || fail "README.md has no event script"
    cmp "$work/readme-event" "$examples/msgsweep-event" ||
      fail "examples/msgsweep-event is not README.md's: $(diff "$work/readme-event" "$examples/msgsweep-event")"
    [ -x "$examples/msgsweep-event" ] || fail "msgsweep-event is not executable"
    sh -n "$examples/msgsweep-event"
    ;;
  *)
    fail "no case $case_name"
    ;;
esac
echo "OK: $case_name"
