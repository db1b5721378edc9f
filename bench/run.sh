#!/usr/bin/env bash
# shellcheck disable=SC2016 # awk programs in single quotes
# msgsweep against the system-call floor: timing, system calls and peak memory per
# directory size, with every program's results checked after every run.
#
#   bench/run.sh [--smoke] [--huge] [--runs K] [--sizes "N ..."] [--seed S] [--keep]
#                [--build-type T]
#
#   --smoke       N = 200, one run, correctness only (exit 1 on any mismatch); no strace
#   --huge        add N = 1,000,000 (about 1.3 GB per copy, four copies at a time)
#   --runs K      timed runs per size and kind of run (default 5)
#   --sizes "..." the sizes to run (default "1000 10000 100000")
#   --seed S      the generator's seed (default 1)
#   --keep        keep the work directory
#   --build-type  CMake build type (default Release)
#
# Builds into $MSGSWEEP_BENCH_BUILD (default build/bench of the repository); works in a
# fresh directory under $TMPDIR (default /tmp).
# Needs g++, cmake, ninja-build, and strace unless --smoke; installs nothing.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${MSGSWEEP_BENCH_BUILD:-$repo/build/bench}
runs=5
sizes=(1000 10000 100000)
smoke=0
huge=0
seed=1
keep=0
build_type=Release

die() {
  echo "run.sh: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1 ;;
    --huge) huge=1 ;;
    --runs) runs=${2:?--runs needs a count}; shift ;;
    --sizes) read -r -a sizes <<<"${2:?--sizes needs a list}"; shift ;;
    --seed) seed=${2:?--seed needs a number}; shift ;;
    --keep) keep=1 ;;
    --build-type) build_type=${2:?--build-type needs a CMake build type}; shift ;;
    -h | --help) sed -n '3,19p' "$0"; exit 0 ;;
    *) die "unknown option $1 (try --help)" ;;
  esac
  shift
done
if [ $smoke -eq 1 ]; then
  sizes=(200)
  runs=1
elif [ $huge -eq 1 ]; then
  sizes+=(1000000)
fi
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs wants a positive count"

tools=(cmake ninja c++ cp diff cmp sort join awk sync)
[ $smoke -eq 1 ] || tools+=(strace)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || die "$tool is missing (packages: g++ cmake ninja-build strace)"
done

# Build --------------------------------------------------------------------------------
echo "run.sh: building into $build" >&2
mkdir -p "$build"
if ! { cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DBUILD_TESTING=OFF -DMSGSWEEP_BENCH=ON &&
  cmake --build "$build" --target msgsweep bench_gen_netmail bench_floor bench_measure \
    bench_trivial; } >"$build/bench-build.log" 2>&1; then
  tail -30 "$build/bench-build.log" >&2
  die "the build failed (log: $build/bench-build.log)"
fi
gen=$build/bench/gen_netmail
measure=$build/bench/measure

# The programs timed: msgsweep, the floor, and the floor with msgsweep's status query
# after every open (what that one query costs).
programs=(ms fl fx)
declare -A title=([ms]=msgsweep [fl]=floor [fx]="floor --fstat-each")
# set_cmd P: the command line of program P into the array cmd.
set_cmd() {
  case $1 in
    ms) cmd=("$build/msgsweep") ;;
    fl) cmd=("$build/bench/floor") ;;
    fx) cmd=("$build/bench/floor" --fstat-each) ;;
  esac
}

work=$(mktemp -d "${TMPDIR:-/tmp}/msgsweep-bench.XXXXXX")
cleanup() {
  if [ $keep -eq 1 ]; then
    echo "run.sh: work directory kept: $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# Checks -------------------------------------------------------------------------------
banner=$'MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n'
ending=$'\r\nEnd of Scan \r\n'
failures=0
identical=0
reordered=0

fail() {
  echo "MISMATCH: $*" >&2
  failures=$((failures + 1))
}

# check_output OUT EXPECT LABEL: the banner, the report lines in any order, the ending.
check_output() {
  local out=$1 expect=$2 label=$3 last
  cmp -s <(head -c ${#banner} "$out") <(printf '%s' "$banner") || fail "$label: the banner differs"
  cmp -s <(tail -c ${#ending} "$out") <(printf '%s' "$ending") || fail "$label: the ending differs"
  last=$(($(wc -l <"$out") - 2))
  if ! cmp -s <(awk -v last=$last 'NR >= 5 && NR <= last' "$out" | sort) "$expect"; then
    fail "$label: the report lines differ from the expected ones:"
    diff <(awk -v last=$last 'NR >= 5 && NR <= last' "$out" | sort) "$expect" | head -5 >&2 || true
  fi
}

# check_trees KIND: every tree like msgsweep's, and msgsweep's as a correct sweep leaves it.
check_trees() {
  local kind=$1 p
  "$gen" check "$seed" "$n" "$dir/ms" || fail "N=$n $kind: msgsweep's tree is not a correct sweep"
  for p in fl fx; do
    diff -r --no-dereference "$dir/ms" "$dir/$p" >/dev/null ||
      fail "N=$n $kind: the trees differ (diff -r $dir/ms $dir/$p)"
  done
}

# check_run KIND: outputs and trees after a run of KIND (first, steady). Copies of one tree
# may list their entries in different orders, so outputs that differ are compared as sets
# of lines.
check_run() {
  local kind=$1 expect=$dir/expect p
  [ "$kind" = first ] || expect=/dev/null
  for p in "${programs[@]}"; do
    [ "${code[$p]}" = 0 ] || fail "N=$n $kind: ${title[$p]} exit status ${code[$p]}"
    check_output "$dir/$p.out" "$expect" "N=$n $kind ${title[$p]}"
  done
  for p in fl fx; do
    if cmp -s "$dir/ms.out" "$dir/$p.out"; then
      identical=$((identical + 1))
    else
      reordered=$((reordered + 1))
      cmp -s <(sort "$dir/ms.out") <(sort "$dir/$p.out") ||
        fail "N=$n $kind: the console outputs of msgsweep and ${title[$p]} differ"
    fi
  done
  check_trees "$kind"
}

fresh_copies() {
  local p
  for p in "${programs[@]}"; do
    rm -rf "${dir:?}/$p"
    cp -a "$dir/master" "$dir/$p"
  done
  sync
}

# One timed run of each program, in the order given; appends one line to KIND.times:
# wall ns, peak KiB, user us, system us, each as ms fl fx.
declare -A code ns rss user sys
run_all() {
  local kind=$1 p
  shift
  for p in "$@"; do
    set_cmd "$p"
    read -r "ns[$p]" "rss[$p]" "code[$p]" _ "user[$p]" "sys[$p]" \
      < <("$measure" "$dir/$p.out" "$dir/$p" "${cmd[@]}")
  done
  echo "${ns[ms]} ${ns[fl]} ${ns[fx]} ${rss[ms]} ${rss[fl]} ${rss[fx]}" \
    "${user[ms]} ${user[fl]} ${user[fx]} ${sys[ms]} ${sys[fl]} ${sys[fx]}" >>"$dir/$kind.times"
  check_run "$kind"
}

# stats EXPRESSION: "median min max" of an awk expression over the lines of stdin.
stats() {
  awk "{ print $1 }" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4f %.4f %.4f\n", m, v[1], v[NR] }'
}

# syscalls PROGRAM TREE FILE: strace -c counts, "name calls" lines, into FILE.
syscalls() {
  set_cmd "$1"
  (cd "$2" && strace -c -f -o "$3.raw" "${cmd[@]}" </dev/null >/dev/null)
  awk '$4 ~ /^[0-9]+$/ && $NF ~ /^[a-z_0-9]+$/ && $NF != "total" { print $NF, $4 }' \
    "$3.raw" | sort >"$3"
}

per_message() { awk -v n="$2" '{ s += $2 } END { printf "%.3f", s / n }' "$1"; }

# Runs ---------------------------------------------------------------------------------
summary=$work/summary
: >"$summary"
for n in "${sizes[@]}"; do
  dir=$work/$n
  mkdir -p "$dir"
  echo "run.sh: N=$n: generating" >&2
  "$gen" make "$seed" "$n" "$dir/master" "$dir/expect" || die "the generator failed at N=$n"
  : >"$dir/first.times"
  : >"$dir/steady.times"
  for ((r = 0; r < runs; r++)); do
    echo "run.sh: N=$n: run $((r + 1)) of $runs" >&2
    case $((r % 3)) in
      0) order=(ms fl fx) ;;
      1) order=(fl fx ms) ;;
      2) order=(fx ms fl) ;;
    esac
    fresh_copies
    run_all first "${order[@]}"
    sync
    run_all steady "${order[@]}"
  done
  if [ $smoke -eq 0 ]; then
    echo "run.sh: N=$n: strace" >&2
    fresh_copies
    for kind in first steady; do
      for p in "${programs[@]}"; do
        syscalls "$p" "$dir/$p" "$dir/$p.$kind.sc"
      done
    done
    check_trees strace
  fi
  for kind in first steady; do
    t=$dir/$kind.times
    read -r ms_us _ _ < <(stats "\$1 / $n / 1000" <"$t")
    read -r fl_us _ _ < <(stats "\$2 / $n / 1000" <"$t")
    read -r fx_us _ _ < <(stats "\$3 / $n / 1000" <"$t")
    read -r r_med r_min r_max < <(stats '$1 / $2' <"$t")
    read -r rx_med _ _ < <(stats '$3 / $2' <"$t")
    read -r gap _ _ < <(stats "(\$1 - \$2) / $n / 1000" <"$t")
    read -r gap_fstat _ _ < <(stats "(\$3 - \$2) / $n / 1000" <"$t")
    read -r gap_rest _ _ < <(stats "(\$1 - \$3) / $n / 1000" <"$t")
    read -r rss_ms _ _ < <(stats '$4' <"$t")
    read -r rss_fl _ _ < <(stats '$5' <"$t")
    read -r ms_user _ _ < <(stats "\$7 / $n" <"$t")
    read -r fl_user _ _ < <(stats "\$8 / $n" <"$t")
    read -r ms_sys _ _ < <(stats "\$10 / $n" <"$t")
    read -r fl_sys _ _ < <(stats "\$11 / $n" <"$t")
    sc_ms=- sc_fl=-
    if [ $smoke -eq 0 ]; then
      sc_ms=$(per_message "$dir/ms.$kind.sc" "$n")
      sc_fl=$(per_message "$dir/fl.$kind.sc" "$n")
    fi
    # 1 N, 2 kind, 3-5 us/msg ms fl fx, 6-8 ratio ms/fl median min max, 9 ratio fx/fl,
    # 10-12 gap us/msg in all, fstat, rest, 13-14 calls/msg, 15-16 KiB, 17-20 user/sys us/msg
    echo "$n $kind $ms_us $fl_us $fx_us $r_med $r_min $r_max $rx_med $gap $gap_fstat $gap_rest" \
      "$sc_ms $sc_fl $rss_ms $rss_fl $ms_user $ms_sys $fl_user $fl_sys" >>"$summary"
  done
done

if [ $failures -gt 0 ]; then
  echo "run.sh: $failures mismatches" >&2
  exit 1
fi
echo "run.sh: every run's trees and console lines agree with each other and with the" \
  "generator ($identical outputs byte-identical to msgsweep's, $reordered in another order)" >&2
[ $smoke -eq 0 ] || exit 0

# Report -------------------------------------------------------------------------------
for _ in 1 2 3 4 5; do
  "$measure" /dev/null "$work" "$build/bench/trivial" | awk '{ print $2 }'
done >"$work/trivial.rss"
read -r trivial_rss _ _ < <(stats '$1' <"$work/trivial.rss")
trivial_rss=${trivial_rss%.*}
wrapper_rss=$("$measure" /dev/null "$work" /bin/true | awk '{ print $4 }')

echo
echo "msgsweep (ms) against the floor (fl): $runs runs per row, warm cache, $build_type build"
echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), Linux $(uname -r)"
echo
printf '%-7s %-6s | %8s %8s | %-21s | %8s %8s | %7s %7s\n' N run "ms us" "fl us" \
  "ms/fl median (spread)" "ms calls" "fl calls" "ms KiB" "fl KiB"
printf '%s\n' "-----------------------------------------------------------------------------------------------"
while read -r n kind ms_us fl_us _ r_med r_min r_max _ _ _ _ sc_ms sc_fl rss_ms rss_fl _; do
  printf '%-7s %-6s | %8.3f %8.3f | %5.2f (%4.2f..%4.2f)    | %8s %8s | %7.0f %7.0f\n' "$n" \
    "$kind" "$ms_us" "$fl_us" "$r_med" "$r_min" "$r_max" "$sc_ms" "$sc_fl" "$rss_ms" "$rss_fl"
done <"$summary"
echo
echo "us = median wall microseconds per numbered message, start-up included"
echo "ms/fl = msgsweep's time over the floor's, run by run: median (min..max)"
echo "calls = system calls per message (strace -c -f, one untimed run each, start-up included)"
echo "KiB = median peak resident set; the trivial C++ program: $trivial_rss KiB; the timing"
echo "wrapper's resident set at its fork (the most it adds to a small child's figure): $wrapper_rss KiB"

echo
echo "where the difference goes, microseconds per message (medians of run-by-run differences):"
echo "fx = the floor plus msgsweep's status query after every open"
printf '  %-7s %-6s | %8s | %13s %8s | %10s | %17s\n' N run "ms - fl" "fstat: fx - fl" "fx/fl" \
  "rest: ms-fx" "CPU ms user/sys"
while read -r n kind _ _ _ _ _ _ rx_med gap gap_fstat gap_rest _ _ _ _ ms_user ms_sys fl_user fl_sys; do
  printf '  %-7s %-6s | %8.3f | %13.3f  %8.2f | %10.3f | %7.3f/%-7.3f (fl %.3f/%.3f)\n' "$n" "$kind" \
    "$gap" "$gap_fstat" "$rx_med" "$gap_rest" "$ms_user" "$ms_sys" "$fl_user" "$fl_sys"
done <"$summary"
echo "(CPU = user and system microseconds per message as the kernel splits them; coarse below ~10 ms)"

big=${sizes[-1]}
for kind in first steady; do
  echo
  echo "system calls per message at N=$big, $kind run (fx makes the calls of fl plus the extra fstat):"
  printf '  %-18s %10s %10s %10s %10s\n' syscall msgsweep floor extra fx
  join -a 1 -a 2 -e 0 -o 0,1.2,2.2 "$work/$big/ms.$kind.sc" "$work/$big/fl.$kind.sc" |
    join -a 1 -e 0 -o 0,1.2,1.3,2.2 - "$work/$big/fx.$kind.sc" >"$work/$kind.joined"
  awk -v n="$big" '$2 * 1000 >= n || $3 * 1000 >= n {
    printf "  %-18s %10.4f %10.4f %+10.4f %10.4f\n", $1, $2 / n, $3 / n, ($2 - $3) / n, $4 / n }' \
    "$work/$kind.joined" | sort -k4 -g -r
  awk -v n="$big" '$2 * 1000 < n && $3 * 1000 < n { ms += $2; fl += $3; fx += $4; kinds++ }
    END { printf "  %-18s %10d %10d %+10d %10d  (calls in all: start-up, end)\n",
            kinds " others", ms, fl, ms - fl, fx }' "$work/$kind.joined"
done

# Targets: the time ratios at N = 100,000, memory over every size run.
echo
while read -r n kind _ _ _ r_med _; do
  [ "$n" = 100000 ] || continue
  limit=1.20
  [ "$kind" = first ] || limit=1.25
  verdict=$(awk -v r="$r_med" -v l="$limit" 'BEGIN { print (r <= l) ? "met" : "MISSED" }')
  echo "target $kind run at N=100000: median ratio $r_med <= $limit: $verdict"
done <"$summary"
awk -v t="$trivial_rss" '{ if (min == "" || $15 < min) min = $15; if ($15 > max) max = $15 }
  END { if (min == "") exit
    printf "target memory flat: msgsweep median peak %d..%d KiB over the sizes run, max/min %.3f <= 1.05: %s\n",
      min, max, max / min, (max <= min * 1.05) ? "met" : "MISSED"
    printf "target memory near trivial: %+d KiB against the trivial C++ program, <= 1024: %s\n",
      max - t, (max - t <= 1024) ? "met" : "MISSED" }' "$summary"
