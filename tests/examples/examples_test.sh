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
# event       examples/msgsweep-event is the event script of README.md, byte for byte; run
#             after the toss and scan, it appends each sweep to the log.
# refuse      both scripts refuse a log that is not a regular file (a FIFO, a directory, a
#             device) or is a symbolic link (to a file, to a FIFO, to nothing), and one
#             whose folder is missing, with a word on standard error and status 1, never
#             waiting, writing or running msgsweep.
# full        both scripts fail with a word on standard error and status 1 when the log
#             cannot be written: its disk full (a full tmpfs, mounted in a namespace of
#             the test's own where one can be made) or its file-size limit reached.
# install     both scripts, installed by `cmake --install BUILD_DIR` (MSGSWEEP_BUILD_DIR),
#             run the msgsweep of that install, from their installed place or copied
#             anywhere; from the source, the msgsweep beside them, else the first on PATH;
#             none at all is status 127 with a word on standard error.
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

# The tools the scripts use, alone on PATH (no msgsweep among them but where a case puts
# one), and a crashmail that does nothing.
tools=$work/tools
mkdir "$tools"
for tool in date tr sed cat timeout; do
  ln -s "$(command -v "$tool")" "$tools/$tool"
done
printf '#!/bin/sh\nexit 0\n' >"$tools/crashmail"
chmod +x "$tools/crashmail"

# A program that stands in for msgsweep: it notes its name in $work/ran, prints one line
# and ends with status 3.
fake_program() {
  printf '#!/bin/sh\necho %s >>"%s/ran"\nprintf "line\\r\\n"\nexit 3\n' "$2" "$work" >"$1"
  chmod +x "$1"
}

# The event script, copied to FILE with its log and netmail directory those of the test.
event_copy() {
  local from=$1 file=$2 log=$3
  sed -e "s|^log=/var/log/ftn/msgsweep.log\$|log=$log|" \
    -e "s|^cd /var/spool/ftn/netmail |cd $work/netmail |" "$from" >"$file"
  chmod +x "$file"
  grep -qx "log=$log" "$file" || fail "$from names its log otherwise"
}

# Runs one of the scripts (log or event) on LOG with the program PROGRAM, under the
# file-size limit LIMIT (512-byte blocks) if given: msgsweep-log given LOG and MSGSWEEP,
# or a copy of the event script beside PROGRAM named msgsweep. Its standard error goes to
# $work/err; the status is the script's.
run_script() {
  local script=$1 log=$2 program=$3 limit=${4:-unlimited}
  mkdir -p "$work/netmail"
  case $script in
    log)
      (cd "$work/netmail" && ulimit -f "$limit" &&
        PATH=$tools MSGSWEEP=$program timeout 20 "$examples/msgsweep-log" "$log") 2>"$work/err"
      ;;
    event)
      rm -rf "$work/event"
      mkdir "$work/event"
      ln -s "$program" "$work/event/msgsweep"
      event_copy "$examples/msgsweep-event" "$work/event/msgsweep-event" "$log"
      (ulimit -f "$limit" && PATH=$tools timeout 20 "$work/event/msgsweep-event") 2>"$work/err"
      ;;
  esac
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
    # Run as the mailer runs it, twice: the toss and scan, then each sweep appended whole.
    printf '#!/bin/sh\necho "$1" >>"%s/crashmail"\n' "$work" >"$tools/crashmail"
    mkdir "$work/netmail"
    stuck_message "$work/netmail/7.MSG"
    log=$work/msgsweep.log
    for run in 1 2; do
      run_script event "$log" "$msgsweep" || fail "run $run ended with $?: $(cat "$work/err")"
      [ ! -s "$work/err" ] || fail "run $run wrote to standard error: $(cat "$work/err")"
    done
    [ "$(cat "$work/crashmail")" = "$(printf 'TOSS\nSCAN\nTOSS\nSCAN')" ] ||
      fail "crashmail was run as: $(cat "$work/crashmail")"
    {
      printf 'MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n'
      printf 'Stripping #7\r\n\r\nEnd of Scan \r\n'
      printf 'MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n'
      printf '\r\nEnd of Scan \r\n'
    } >"$work/expected"
    cmp "$work/expected" "$log" || fail "the log: $(od -c "$log")"
    ;;
  refuse)
    # Each kind of log in the log's place: the log's path, what it points to, made here.
    kinds=(fifo directory device link-to-file link-to-fifo link-to-nothing no-folder)
    for script in log event; do
      for kind in "${kinds[@]}"; do
        rm -rf "$work/place" "$work/ran"
        mkdir "$work/place"
        log=$work/place/msgsweep.log
        case $kind in
          fifo) mkfifo "$log" ;;
          directory) mkdir "$log" ;;
          device) log=/dev/null ;;
          link-to-file)
            echo "kept" >"$work/place/target"
            ln -s target "$log"
            ;;
          link-to-fifo)
            mkfifo "$work/place/target"
            ln -s target "$log"
            ;;
          link-to-nothing) ln -s target "$log" ;;
          no-folder) log=$work/place/none/msgsweep.log ;;
        esac
        fake_program "$work/fake" fake
        status=0
        run_script "$script" "$log" "$work/fake" || status=$?
        [ $status = 1 ] || fail "$script, $kind: status $status, not 1 ($(cat "$work/err"))"
        grep -qF "$log" "$work/err" || fail "$script, $kind: no word of $log: $(cat "$work/err")"
        [ ! -e "$work/ran" ] || fail "$script, $kind: the program ran"
        case $kind in
          link-to-file) [ "$(cat "$work/place/target")" = kept ] || fail "$script: the link's target was written" ;;
          link-to-nothing) [ ! -e "$work/place/target" ] || fail "$script: the link's target was made" ;;
        esac
      done
    done
    ;;
  full)
    # A log on a full disk: a tmpfs of 64 KiB filled up, in a mount namespace of the test's
    # own (a user namespace too when the test is not root); a log past the file-size limit.
    # The program is msgsweep itself, which drops a line it cannot write and ends with 0.
    cat >"$work/full.sh" <<'EOF_FULL'
#!/usr/bin/env bash
set -euo pipefail
disk=$1
shift
mount -t tmpfs -o size=64k tmpfs "$disk"
head -c 1M /dev/zero >"$disk/fill" 2>/dev/null || true
"$@"
EOF_FULL
    chmod +x "$work/full.sh"
    mkdir "$work/disk"
    full_disk=1
    if ! unshare -rm true 2>/dev/null; then
      echo "SKIP: no mount namespace can be made here: the full disk is left out" >&2
      full_disk=0
    fi
    export -f run_script event_copy fail
    export work examples tools msgsweep
    for script in log event; do
      ways=()
      [ $full_disk = 0 ] || ways+=(full-disk)
      ways+=(file-size-limit)
      for way in "${ways[@]}"; do
        status=0
        case $way in
          full-disk)
            log=$work/disk/msgsweep.log
            unshare -rm "$work/full.sh" "$work/disk" bash -c \
              'run_script "$1" "$2" "$3"' - "$script" "$log" "$msgsweep" || status=$?
            ;;
          file-size-limit)
            log=$work/limited.log
            head -c 1024 /dev/zero >"$log"
            run_script "$script" "$log" "$msgsweep" 1 || status=$?
            ;;
        esac
        [ $status = 1 ] || fail "$script, $way: status $status, not 1 ($(cat "$work/err"))"
        grep -qF "cannot write to $log" "$work/err" ||
          fail "$script, $way: no word on standard error: $(cat "$work/err")"
      done
    done
    ;;
  install)
    build=${MSGSWEEP_BUILD_DIR:?the build directory to install from}
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "the install failed"
    installed=$prefix/share/doc/msgsweep/examples
    grep -qx "bindir='$prefix/bin'" "$installed/msgsweep-log" ||
      fail "the installed msgsweep-log: $(grep '^bindir=' "$installed/msgsweep-log")"
    grep -q "^bindir='$prefix/bin' " "$installed/msgsweep-event" ||
      fail "the installed msgsweep-event: $(grep '^bindir=' "$installed/msgsweep-event")"
    # Which program runs is told by its name: the install's, one beside the script, one on
    # PATH. (The install's is swapped for a stand-in: a cross build's cannot run here.)
    fake_program "$prefix/bin/msgsweep" prefix
    mkdir "$work/beside" "$work/elsewhere" "$work/alone" "$work/onpath"
    fake_program "$work/beside/msgsweep" beside
    fake_program "$work/onpath/msgsweep" path
    mkdir "$work/netmail"
    for script in log event; do
      cp "$installed/msgsweep-$script" "$work/installed-$script"
      rows=("installed:$installed:prefix" "copied:$work/elsewhere:prefix"
        "source-beside:$work/beside:beside" "source-on-path:$work/alone:path"
        "source-alone:$work/alone:")
      for row in "${rows[@]}"; do
        IFS=: read -r where dir ran <<<"$row"
        from=$examples/msgsweep-$script
        case $where in installed | copied) from=$work/installed-$script ;; esac
        file=$dir/msgsweep-$script
        log=$work/$script-$where.log
        args=()
        if [ $script = event ]; then
          event_copy "$from" "$file" "$log"
        else
          cp "$from" "$file"
          args=("$log")
        fi
        path=$tools
        [ "$where" != source-on-path ] || path=$work/onpath:$tools
        rm -f "$work/ran"
        status=0
        (cd "$work/netmail" && PATH=$path timeout 20 "$file" "${args[@]}") 2>"$work/err" || status=$?
        if [ -z "$ran" ]; then
          [ $status = 127 ] || fail "$script, $where: status $status without a msgsweep, not 127"
          grep -q "not found" "$work/err" ||
            fail "$script, $where: no word on standard error: $(cat "$work/err")"
          [ ! -e "$work/ran" ] || fail "$script, $where: $(cat "$work/ran") ran"
        else
          [ "$(cat "$work/ran" 2>/dev/null)" = "$ran" ] ||
            fail "$script, $where: ran $(cat "$work/ran" 2>/dev/null || echo nothing), not the $ran msgsweep"
        fi
      done
    done
    ;;
  *)
    fail "no case $case_name"
    ;;
esac
echo "OK: $case_name"
