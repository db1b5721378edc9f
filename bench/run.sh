#!/usr/bin/env bash
# shellcheck disable=SC2016 # awk programs in single quotes
# msgsweep against the system-call floor: timing, system calls and peak memory per
# directory size, with every program's results checked after every run.
#
#   bench/run.sh [--smoke] [--deep] [--huge] [--runs K] [--sizes "N ..."] [--seed S]
#                [--keep] [--build-type T]
#
#   --smoke       N = 200, one run, both cases, correctness only (exit 1 on any mismatch);
#                 no strace
#   --deep        add the deep case: the tree six levels down, named by an absolute path
#                 in MSGSWEEP.CFG (msgsweep) or on the command line (the floor)
#   --huge        add N = 1,000,000 (about 1.3 GB per copy, four copies at a time)
#   --runs K      timed runs per size and kind of run (default 5)
#   --sizes "..." the sizes to run (default "1000 10000 100000")
#   --seed S      the generator's seed (default 1)
#   --keep        keep the work directory
#   --build-type  CMake build type (default Release)
#
# Builds into $MSGSWEEP_BENCH_BUILD (default build/bench of the repository), and the static
# program (-DMSGSWEEP_STATIC=ON) beside it, into that folder's name with -static; works in a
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
deep=0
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
    --deep) deep=1 ;;
    -h | --help) sed -n '3,22p' "$0"; exit 0 ;;
    *) die "unknown option $1 (try --help)" ;;
  esac
  shift
done
if [ $smoke -eq 1 ]; then
  sizes=(200)
  runs=1
  deep=1
elif [ $huge -eq 1 ]; then
  sizes+=(1000000)
fi
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs wants a positive count"
# The cases: flat, each program run in the netmail directory itself (msgsweep without
# MSGSWEEP.CFG); deep, the netmail directory six levels down and named by its absolute
# path, each program run from a directory of its own (msgsweep's holds MSGSWEEP.CFG).
cases=(flat)
[ $deep -eq 0 ] || cases+=(deep)

tools=(cmake ninja c++ cp diff cmp sort join awk sync)
[ $smoke -eq 1 ] || tools+=(strace)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || die "$tool is missing (packages: g++ cmake ninja-build strace)"
done

# Build --------------------------------------------------------------------------------
echo "run.sh: building into $build" >&2
mkdir -p "$build"
if ! { cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DBUILD_TESTING=OFF -DMSGSWEEP_BENCH=ON -DMSGSWEEP_WERROR=ON &&
  cmake --build "$build" --target msgsweep bench_gen_netmail bench_floor bench_measure \
    bench_trivial; } >"$build/bench-build.log" 2>&1; then
  tail -30 "$build/bench-build.log" >&2
  die "the build failed (log: $build/bench-build.log)"
fi
gen=$build/bench/gen_netmail
measure=$build/bench/measure
# The static program, the downloads' form of this build: the same sources and flags, linked
# with -DMSGSWEEP_STATIC=ON.
static_build=$build-static
mkdir -p "$static_build"
if ! { cmake -S "$repo" -B "$static_build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DBUILD_TESTING=OFF -DMSGSWEEP_STATIC=ON -DMSGSWEEP_WERROR=ON &&
  cmake --build "$static_build" --target msgsweep; } >"$static_build/bench-build.log" 2>&1; then
  tail -30 "$static_build/bench-build.log" >&2
  die "the static build failed (log: $static_build/bench-build.log)"
fi
static_link=$(sed -n 's/^-- The program is linked //p' "$static_build/bench-build.log" | tail -1)

# The programs timed: msgsweep, the floor, the floor with msgsweep's status query after
# every open (what that one query costs), and the static msgsweep.
programs=(ms fl fx st)
declare -A title=([ms]=msgsweep [fl]=floor [fx]="floor --fstat-each" [st]="static msgsweep")
deep_path=a/b/c/d/e/netmail
# tree_of P CASE, run_dir_of P CASE: where program P's copy of the tree lives in CASE, and
# the directory it runs in.
tree_of() {
  case $2 in
    flat) echo "$dir/$1" ;;
    deep) echo "$dir/deep/$1/$deep_path" ;;
  esac
}
run_dir_of() {
  case $2 in
    flat) echo "$dir/$1" ;;
    deep) echo "$dir/deep/$1/run" ;;
  esac
}
# set_cmd P CASE: the command line of program P in CASE into the array cmd.
set_cmd() {
  local arg=()
  [ "$2" = flat ] || arg=("$(tree_of "$1" "$2")")
  case $1 in
    ms) cmd=("$build/msgsweep") ;;
    st) cmd=("$static_build/msgsweep") ;;
    fl) cmd=("$build/bench/floor" "${arg[@]}") ;;
    fx) cmd=("$build/bench/floor" --fstat-each "${arg[@]}") ;;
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
# banner_of P CASE: the lines before the report, into banner.
banner_of() {
  local where=
  [ "$2" = flat ] || where="$(tree_of "$1" "$2")\\"
  banner=$'MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing '"$where"$' ...\r\n\r\n'
}
ending=$'\r\nEnd of Scan \r\n'
failures=0
identical=0
reordered=0

fail() {
  echo "MISMATCH: $*" >&2
  failures=$((failures + 1))
}

# check_output OUT EXPECT LABEL: the banner (in the variable banner), the report lines in
# any order, the ending.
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

# check_trees CASE LABEL: every tree like msgsweep's, and msgsweep's as a correct sweep
# leaves it.
check_trees() {
  local c=$1 label=$2 p ms_tree
  ms_tree=$(tree_of ms "$c")
  "$gen" check "$seed" "$n" "$ms_tree" || fail "N=$n $label: msgsweep's tree is not a correct sweep"
  for p in fl fx st; do
    diff -r --no-dereference "$ms_tree" "$(tree_of "$p" "$c")" >/dev/null ||
      fail "N=$n $label: the trees differ (diff -r $ms_tree $(tree_of "$p" "$c"))"
  done
}

# check_run CASE KIND LABEL: outputs and trees after a run of KIND (first, steady) in CASE.
# In the deep case each program names its own copy in its banner, so the outputs are
# compared past the banner. Copies of one tree may list their entries in different orders,
# so outputs that differ are compared as sets of lines.
check_run() {
  local c=$1 kind=$2 label=$3 expect=$dir/expect p
  [ "$kind" = first ] || expect=/dev/null
  for p in "${programs[@]}"; do
    [ "${code[$p]}" = 0 ] || fail "N=$n $label: ${title[$p]} exit status ${code[$p]}"
    banner_of "$p" "$c"
    check_output "$dir/$p.out" "$expect" "N=$n $label ${title[$p]}"
    tail -n +4 "$dir/$p.out" >"$dir/$p.body"
  done
  for p in fl fx st; do
    if cmp -s "$dir/ms.body" "$dir/$p.body"; then
      identical=$((identical + 1))
    else
      reordered=$((reordered + 1))
      cmp -s <(sort "$dir/ms.body") <(sort "$dir/$p.body") ||
        fail "N=$n $label: the console outputs of msgsweep and ${title[$p]} differ"
    fi
  done
  check_trees "$c" "$label"
}

# fresh_copies CASE: a fresh copy of the master tree per program, laid out for CASE; the
# copies of the other case go first.
fresh_copies() {
  local c=$1 p tree run
  for p in "${programs[@]}"; do
    rm -rf "${dir:?}/$p" "${dir:?}/deep/$p"
    tree=$(tree_of "$p" "$c")
    run=$(run_dir_of "$p" "$c")
    mkdir -p "$(dirname "$tree")"
    cp -a "$dir/master" "$tree"
    mkdir -p "$run"
    if { [ "$p" = ms ] || [ "$p" = st ]; } && [ "$c" = deep ]; then
      printf '%s\r\n' "$tree" >"$run/MSGSWEEP.CFG"
    fi
  done
  sync
}

# row_of CASE KIND: the row's name: first, steady; deep-first, deep-steady.
row_of() {
  if [ "$1" = flat ]; then
    echo "$2"
  else
    echo "$1-$2"
  fi
}

# run_all CASE KIND P...: one timed run of each program, in the order given; appends one
# line to ROW.times: wall ns, peak KiB, user us, system us, each as ms fl fx; then the
# static program's four.
declare -A code ns rss user sys
run_all() {
  local c=$1 kind=$2 p row
  shift 2
  row=$(row_of "$c" "$kind")
  for p in "$@"; do
    set_cmd "$p" "$c"
    read -r "ns[$p]" "rss[$p]" "code[$p]" _ "user[$p]" "sys[$p]" \
      < <("$measure" "$dir/$p.out" "$(run_dir_of "$p" "$c")" "${cmd[@]}")
  done
  echo "${ns[ms]} ${ns[fl]} ${ns[fx]} ${rss[ms]} ${rss[fl]} ${rss[fx]}" \
    "${user[ms]} ${user[fl]} ${user[fx]} ${sys[ms]} ${sys[fl]} ${sys[fx]}" \
    "${ns[st]} ${rss[st]} ${user[st]} ${sys[st]}" >>"$dir/$row.times"
  check_run "$c" "$kind" "$row"
}

# stats EXPRESSION: "median min max" of an awk expression over the lines of stdin.
stats() {
  awk "{ print $1 }" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4f %.4f %.4f\n", m, v[1], v[NR] }'
}

# syscalls PROGRAM CASE FILE: strace -c counts, "name calls" lines, into FILE.
syscalls() {
  set_cmd "$1" "$2"
  (cd "$(run_dir_of "$1" "$2")" && strace -c -f -o "$3.raw" "${cmd[@]}" </dev/null >/dev/null)
  awk '$4 ~ /^[0-9]+$/ && $NF ~ /^[a-z_0-9]+$/ && $NF != "total" { print $NF, $4 }' \
    "$3.raw" | sort >"$3"
}

per_message() { awk -v n="$2" '{ s += $2 } END { printf "%.3f", s / n }' "$1"; }

# Runs ---------------------------------------------------------------------------------
summary=$work/summary
static_summary=$work/static
: >"$summary"
: >"$static_summary"
: >"$work/deep"
for n in "${sizes[@]}"; do
  dir=$work/$n
  mkdir -p "$dir"
  echo "run.sh: N=$n: generating" >&2
  "$gen" make "$seed" "$n" "$dir/master" "$dir/expect" || die "the generator failed at N=$n"
  rows=()
  for c in "${cases[@]}"; do
    for kind in first steady; do
      rows+=("$(row_of "$c" "$kind")")
      : >"$dir/${rows[-1]}.times"
    done
  done
  for ((r = 0; r < runs; r++)); do
    echo "run.sh: N=$n: run $((r + 1)) of $runs" >&2
    case $((r % 4)) in
      0) order=(ms fl fx st) ;;
      1) order=(fl fx st ms) ;;
      2) order=(fx st ms fl) ;;
      3) order=(st ms fl fx) ;;
    esac
    for c in "${cases[@]}"; do
      fresh_copies "$c"
      run_all "$c" first "${order[@]}"
      sync
      run_all "$c" steady "${order[@]}"
    done
  done
  if [ $smoke -eq 0 ]; then
    echo "run.sh: N=$n: strace" >&2
    for c in "${cases[@]}"; do
      fresh_copies "$c"
      for kind in first steady; do
        for p in "${programs[@]}"; do
          syscalls "$p" "$c" "$dir/$p.$(row_of "$c" "$kind").sc"
        done
      done
      check_trees "$c" "$(row_of "$c" strace)"
    done
  fi
  [ $keep -eq 1 ] || rm -rf "${dir:?}/ms" "${dir:?}/fl" "${dir:?}/fx" "${dir:?}/st" "${dir:?}/deep"
  for kind in "${rows[@]}"; do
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
    read -r rss_ratio _ _ < <(stats '$4 / $5' <"$t")
    sc_ms=- sc_fl=-
    if [ $smoke -eq 0 ]; then
      sc_ms=$(per_message "$dir/ms.$kind.sc" "$n")
      sc_fl=$(per_message "$dir/fl.$kind.sc" "$n")
    fi
    # 1 N, 2 row, 3-5 us/msg ms fl fx, 6-8 ratio ms/fl median min max, 9 ratio fx/fl,
    # 10-12 gap us/msg in all, fstat, rest, 13-14 calls/msg, 15-16 KiB, 17-20 user/sys us/msg,
    # 21 peak ratio ms/fl
    echo "$n $kind $ms_us $fl_us $fx_us $r_med $r_min $r_max $rx_med $gap $gap_fstat $gap_rest" \
      "$sc_ms $sc_fl $rss_ms $rss_fl $ms_user $ms_sys $fl_user $fl_sys $rss_ratio" >>"$summary"
    # The static program beside msgsweep: 1 N, 2 row, 3 us/msg, 4-6 ratio st/fl median min
    # max, 7 ratio ms/fl, 8 ratio st/ms, 9 calls/msg, 10-12 KiB st ms fl, 13 peak ratio st/fl
    read -r st_us _ _ < <(stats "\$13 / $n / 1000" <"$t")
    read -r rs_med rs_min rs_max < <(stats '$13 / $2' <"$t")
    read -r sm_med _ _ < <(stats '$13 / $1' <"$t")
    read -r rss_st _ _ < <(stats '$14' <"$t")
    read -r rss_st_ratio _ _ < <(stats '$14 / $5' <"$t")
    sc_st=-
    [ $smoke -eq 1 ] || sc_st=$(per_message "$dir/st.$kind.sc" "$n")
    echo "$n $kind $st_us $rs_med $rs_min $rs_max $r_med $sm_med $sc_st $rss_st $rss_ms $rss_fl" \
      "$rss_st_ratio" >>"$static_summary"
  done
  if [ $deep -eq 1 ]; then
    # The deep path against the flat one, run by run (same run, same order of programs).
    for kind in first steady; do
      read -r dm_med dm_min dm_max < <(paste -d ' ' "$dir/deep-$kind.times" "$dir/$kind.times" |
        stats '$1 / $17')
      read -r df_med df_min df_max < <(paste -d ' ' "$dir/deep-$kind.times" "$dir/$kind.times" |
        stats '$2 / $18')
      read -r dm_gap _ _ < <(paste -d ' ' "$dir/deep-$kind.times" "$dir/$kind.times" |
        stats "(\$1 - \$17) / $n / 1000")
      read -r df_gap _ _ < <(paste -d ' ' "$dir/deep-$kind.times" "$dir/$kind.times" |
        stats "(\$2 - \$18) / $n / 1000")
      echo "$n $kind $dm_med $dm_min $dm_max $df_med $df_min $df_max $dm_gap $df_gap" >>"$work/deep"
    done
  fi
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
printf '%-7s %-11s | %8s %8s | %-21s | %8s %8s | %7s %7s %6s\n' N run "ms us" "fl us" \
  "ms/fl median (spread)" "ms calls" "fl calls" "ms KiB" "fl KiB" "ms/fl"
printf '%s\n' "-----------------------------------------------------------------------------------------------------------"
while read -r n kind ms_us fl_us _ r_med r_min r_max _ _ _ _ sc_ms sc_fl rss_ms rss_fl _ _ _ _ rss_ratio; do
  printf '%-7s %-11s | %8.3f %8.3f | %5.2f (%4.2f..%4.2f)    | %8s %8s | %7.0f %7.0f %6.3f\n' "$n" \
    "$kind" "$ms_us" "$fl_us" "$r_med" "$r_min" "$r_max" "$sc_ms" "$sc_fl" "$rss_ms" "$rss_fl" "$rss_ratio"
done <"$summary"
echo
echo "us = median wall microseconds per numbered message, start-up included"
echo "ms/fl = msgsweep's time over the floor's, run by run: median (min..max)"
echo "calls = system calls per message (strace -c -f, one untimed run each, start-up included)"
echo "KiB = median peak resident set, ms/fl the median of the run-by-run ratios; the trivial"
echo "C++ program: $trivial_rss KiB; the timing wrapper's resident set at its fork (the most it"
echo "adds to a small child's figure): $wrapper_rss KiB"
echo "deep-* = the deep case: the tree at <copy>/$deep_path, named by its absolute path"
echo
echo "the static program (st: the same build linked with -DMSGSWEEP_STATIC=ON, ${static_link:-static})"
echo "beside msgsweep as the package ships it (ms, dynamic), both against the floor:"
printf '  %-7s %-11s | %8s | %-21s | %5s | %5s | %8s | %7s %7s %7s %6s\n' N run "st us" \
  "st/fl median (spread)" "ms/fl" "st/ms" "st calls" "st KiB" "ms KiB" "fl KiB" "st/fl"
while read -r n kind st_us rs_med rs_min rs_max r_med sm_med sc_st rss_st rss_ms rss_fl rss_st_ratio; do
  printf '  %-7s %-11s | %8.3f | %5.2f (%4.2f..%4.2f)    | %5.2f | %5.2f | %8s | %7.0f %7.0f %7.0f %6.3f\n' \
    "$n" "$kind" "$st_us" "$rs_med" "$rs_min" "$rs_max" "$r_med" "$sm_med" "$sc_st" "$rss_st" \
    "$rss_ms" "$rss_fl" "$rss_st_ratio"
done <"$static_summary"
echo "(st/ms = the static program's time over msgsweep's, run by run, median)"
if [ -s "$work/deep" ]; then
  echo
  echo "the deep case against the flat one, run by run: time deep/flat, median (min..max), and"
  echo "the median difference in microseconds per message"
  printf '  %-7s %-6s | %-27s | %s\n' N run "msgsweep deep/flat, diff" "floor deep/flat, diff"
  while read -r n kind dm_med dm_min dm_max df_med df_min df_max dm_gap df_gap; do
    printf '  %-7s %-6s | %5.3f (%5.3f..%5.3f) %+6.3f | %5.3f (%5.3f..%5.3f) %+6.3f\n' "$n" "$kind" \
      "$dm_med" "$dm_min" "$dm_max" "$dm_gap" "$df_med" "$df_min" "$df_max" "$df_gap"
  done <"$work/deep"
fi

echo
echo "where the difference goes, microseconds per message (medians of run-by-run differences):"
echo "fx = the floor plus msgsweep's status query after every open"
printf '  %-7s %-11s | %8s | %13s %8s | %10s | %17s\n' N run "ms - fl" "fstat: fx - fl" "fx/fl" \
  "rest: ms-fx" "CPU ms user/sys"
while read -r n kind _ _ _ _ _ _ rx_med gap gap_fstat gap_rest _ _ _ _ ms_user ms_sys fl_user fl_sys _; do
  printf '  %-7s %-11s | %8.3f | %13.3f  %8.2f | %10.3f | %7.3f/%-7.3f (fl %.3f/%.3f)\n' "$n" "$kind" \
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

# Targets, on the rows of the flat case: the time ratios (steady at N = 1,000, both runs at
# N = 100,000), the peak memory against the floor's at N = 1,000 and 100,000, and the peak
# over every size run.
echo
while read -r n kind _ _ _ r_med _ _ _ _ _ _ _ _ _ _ _ _ _ _ rss_ratio; do
  limit=
  case $n.$kind in
    1000.steady | 100000.first) limit=1.15 ;;
    100000.steady) limit=1.25 ;;
  esac
  if [ -n "$limit" ]; then
    verdict=$(awk -v r="$r_med" -v l="$limit" 'BEGIN { print (r <= l) ? "met" : "MISSED" }')
    echo "target $kind run at N=$n: median time ratio $r_med <= $limit: $verdict"
  fi
  case $n.$kind in
    1000.first | 1000.steady | 100000.first | 100000.steady)
      verdict=$(awk -v r="$rss_ratio" 'BEGIN { print (r <= 1.15) ? "met" : "MISSED" }')
      echo "target $kind run at N=$n: median peak memory ratio $rss_ratio <= 1.15: $verdict"
      ;;
  esac
done <"$summary"
awk -v t="$trivial_rss" '$2 ~ /^(first|steady)$/ { if (min == "" || $15 < min) min = $15; if ($15 > max) max = $15 }
  END { if (min == "") exit
    printf "target memory flat: msgsweep median peak %d..%d KiB over the sizes run, max/min %.3f <= 1.05: %s\n",
      min, max, max / min, (max <= min * 1.05) ? "met" : "MISSED"
    printf "target memory near trivial: %+d KiB against the trivial C++ program, <= 1024: %s\n",
      max - t, (max - t <= 1024) ? "met" : "MISSED" }' "$summary"
