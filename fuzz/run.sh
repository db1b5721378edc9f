#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and fuzzes them side by side,
# each for a bounded time from a copy of its seed corpus; the seeds in the repository are never
# changed. Exits non-zero when any target finds an input that fails a property, crashes, leaks
# or times out; such an input is kept under the build directory and the log's end is shown.
#
#   FUZZ_SECONDS    fuzzing time per target (default 60)
#   FUZZ_BUILD_DIR  build directory (default build/fuzz)
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
targets=(config_field number_reader dos_names)

generator=()
if command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DMSGSWEEP_FUZZ=ON -DBUILD_TESTING=OFF -DMSGSWEEP_WERROR=ON >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}"

# The targets fuzz side by side; each writes its own log.
pids=()
for target in "${targets[@]}"; do
  work="$build/fuzz-run/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  echo "fuzz: $target for ${seconds} s"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  work="$build/fuzz-run/$target"
  if wait "${pids[$i]}"; then
    echo "fuzz: $target clean: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/log")"
  else
    status=1
    grep -E -A4 'property failed|ERROR:|runtime error' "$work/log" | head -n 30 || true
    tail -n 12 "$work/log"
    echo "fuzz: $target FAILED; log $work/log; inputs:"
    ls -l "$work/findings"
  fi
done
exit "$status"
