#!/usr/bin/env bash
# One entry point for newcomers and CI:
#   ./dev.sh run            install what is missing, build, sweep a copy of the sample netmail
#   ./dev.sh test [preset]  install what is missing, build and run every test
#                           (presets: release, asan; both when none is given)
#   ./dev.sh packages       print the Debian packages that run and test install when missing
# Installing uses apt-get, as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ clang libclang-rt-14-dev cmake ninja-build libgtest-dev libgmock-dev python3 crashmail)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "dev.sh: installing ${missing[*]} with apt-get" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

cmd=${1:-}
shift || true
case "$cmd" in
  run)
    install_missing
    cmake --preset release >/dev/null
    cmake --build --preset release
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    python3 scripts/make_samples.py "$work"
    echo "dev.sh: sweeping a copy of the sample netmail in $work" >&2
    (cd "$work" && "$OLDPWD/build/release/msgsweep" </dev/null)
    ;;
  test)
    install_missing
    presets=("$@")
    [ ${#presets[@]} -gt 0 ] || presets=(release asan)
    for preset in "${presets[@]}"; do
      echo "dev.sh: test preset $preset" >&2
      cmake --workflow --preset "$preset"
    done
    ;;
  packages)
    echo "${packages[*]}"
    ;;
  *)
    sed -n '2,7p' "$0" >&2
    exit 2
    ;;
esac
