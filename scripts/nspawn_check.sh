#!/usr/bin/env bash
# Runs the example systemd units under a real systemd: a minimal Debian tree made with
# debootstrap, booted with systemd-nspawn, set up as README.md tells a sysop after a source
# install under /usr/local. Not part of CI: it needs root, the Debian mirror and a host
# that can boot a container; about a minute, most of it debootstrap's the first time.
# SPDX-License-Identifier: MIT
#
#   scripts/nspawn_check.sh [TREE]      TREE defaults to build/nspawn/root, made when it
#                                       holds no systemd, reused (and set up anew) when it does
#   MIRROR=URL                          the Debian mirror (default http://deb.debian.org/debian)
#
# In the container, as the mail user ftn: the timer is enabled and waits for a quarter
# past; a start of msgsweep.service sweeps the sample netmail into the log (only offset
# 186 of the stuck messages changes), twice; its exposure (systemd-analyze security) is
# 2.0 or below; under its sandbox the netmail is written and nothing outside it and the
# log folder; a run that outlasts TimeoutStartSec= fails the unit; and so does a missing
# log folder, with the wrapper's reason in the journal. Needs cmake, g++, python3,
# debootstrap and systemd-container (systemd-nspawn), and nsenter (util-linux).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"
[ "$(id -u)" -eq 0 ] || fail "run it as root"
for tool in debootstrap systemd-nspawn nsenter cmake python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
tree=$(realpath -m "${1:-build/nspawn/root}")
build=$repo/build/nspawn/build
mirror=${MIRROR:-http://deb.debian.org/debian}
suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
[ -n "$suite" ] || fail "no VERSION_CODENAME in /etc/os-release"

if [ ! -x "$tree/lib/systemd/systemd" ]; then
  say "debootstrap $suite into $tree"
  mkdir -p "$tree"
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus "$suite" "$tree" \
    "$mirror" >"$tree.debootstrap.log" 2>&1 || {
    tail -20 "$tree.debootstrap.log" >&2
    fail "debootstrap failed (log above)"
  }
fi

say "building the program in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build "$build" >/dev/null

# The sysop's set-up after a source install under /usr/local: the mail user, the netmail
# and the log folder, the wrapper copied to /usr/local/bin, the units to /etc/systemd/system.
say "installing into the tree"
in_tree() { chroot "$tree" "$@"; }
in_tree id ftn >/dev/null 2>&1 ||
  in_tree useradd --system --user-group --home-dir /var/spool/ftn --shell /usr/sbin/nologin ftn
rm -rf "$tree/var/spool/ftn/netmail" "$tree/var/log/ftn" "$tree/var/log/ftn.away"
mkdir -p "$tree/var/spool/ftn/netmail" "$tree/var/log/ftn"
python3 scripts/make_samples.py "$tree/var/spool/ftn/netmail" >/dev/null
in_tree chown -R ftn:ftn /var/spool/ftn/netmail /var/log/ftn
samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
python3 scripts/make_samples.py "$samples" >/dev/null
DESTDIR=$tree cmake --install "$build" --prefix /usr/local --strip >/dev/null
cp "$tree/usr/local/share/doc/msgsweep/examples/msgsweep-log" "$tree/usr/local/bin/"
units=$tree/etc/systemd/system
cp examples/msgsweep.service examples/msgsweep.timer "$units/"
systemctl --root="$tree" enable msgsweep.timer >/dev/null 2>&1
# Two units of the service's own settings: one whose command tries to write where the
# sandbox allows it and where it does not, one whose program outlasts a short timeout.
probe="for p in /var/spool/ftn/netmail/probe /var/log/ftn/probe /var/spool/ftn/probe /etc/probe /usr/local/bin/probe /root/probe; do if true >\"\$p\" 2>/dev/null; then echo \"written \$p\"; rm -f \"\$p\"; else echo \"refused \$p\"; fi; done"
sed "s|^ExecStart=.*|ExecStart=/bin/sh -c '$probe'|" examples/msgsweep.service \
  >"$units/msgsweep-probe.service"
printf '#!/bin/sh\nsleep 600\n' >"$tree/usr/local/bin/msgsweep-slow"
chmod 755 "$tree/usr/local/bin/msgsweep-slow"
sed -e 's|^TimeoutStartSec=.*|TimeoutStartSec=3s|' \
  -e 's|^ExecStart=|Environment=MSGSWEEP=/usr/local/bin/msgsweep-slow\nExecStart=|' \
  examples/msgsweep.service >"$units/msgsweep-slow.service"

# The container's own network (no network at all but its loopback), and no system bus
# of the host's to register with: this host's PID 1 need not be systemd.
say "booting the tree"
console=$tree.console.log
systemd-nspawn -q -D "$tree" -b --console=read-only --register=no --keep-unit \
  --private-network --machine=msgsweep-check >"$console" 2>&1 &
nspawn=$!
leader=
stop() {
  if [ -n "$leader" ]; then
    nsenter -t "$leader" -a systemctl poweroff >/dev/null 2>&1 || true
  fi
  local _
  for _ in $(seq 30); do
    kill -0 "$nspawn" 2>/dev/null || break
    sleep 1
  done
  kill "$nspawn" 2>/dev/null || true
  wait "$nspawn" 2>/dev/null || true
  rm -rf "$samples"
}
trap stop EXIT
for _ in $(seq 60); do
  leader=$(pgrep -P "$nspawn" | head -1 || true)
  [ -n "$leader" ] && break
  kill -0 "$nspawn" 2>/dev/null || {
    cat "$console" >&2
    fail "systemd-nspawn ended (its output above)"
  }
  sleep 1
done
[ -n "$leader" ] || fail "no container after 60 s"
inside() { nsenter -t "$leader" -a "$@"; }
state=$(timeout 120 nsenter -t "$leader" -a systemctl is-system-running --wait || true)
say "systemd in the container: $(inside systemctl --version | head -1), $state"
case $state in
  running | degraded) ;;
  *) fail "the container's systemd is $state" ;;
esac

# The timer, enabled, waits for the next quarter past.
[ "$(inside systemctl is-active msgsweep.timer)" = active ] || fail "msgsweep.timer is not active"
next=$(inside systemctl list-timers --all --no-pager msgsweep.timer | sed -n 2p)
grep -q ':15:00 ' <<<"$next" || fail "msgsweep.timer does not wait for a quarter past: $next"
say "msgsweep.timer: $(awk '{print $1, $2, $3}' <<<"$next")"

# Two sweeps through the unit, as the timer starts it.
for run in 1 2; do
  inside systemctl start msgsweep.service || fail "run $run of msgsweep.service failed: $(
    inside journalctl -b -u msgsweep.service --no-pager -o cat | tail -5)"
done
log=$tree/var/log/ftn/msgsweep.log
[ "$(stat -c %U "$log" 2>/dev/null)" = "$(stat -c %U "$tree/var/spool/ftn/netmail")" ] ||
  fail "the log is not the mail user's"
text=$(sed -E 's/^[0-9-]{10} [0-9:]{8} ?//' "$log")
expected=$(printf '%s\n' "MSGSWEEP 1.0 (c) the msgsweep authors" "" "Processing  ..." "" \
  "Stripping #1" "Stripping #5" "Stripping #0012" "" "End of Scan " \
  "MSGSWEEP 1.0 (c) the msgsweep authors" "" "Processing  ..." "" "" "End of Scan ")
[ "$(sort <<<"$text")" = "$(sort <<<"$expected")" ] || fail "the log holds: $(cat "$log")"
for f in "$samples"/*; do
  name=$(basename "$f")
  diff=$(cmp -l "$f" "$tree/var/spool/ftn/netmail/$name" | awk '{print $1}' || true)
  case $name in
    1.MSG | 5.MSG | 0012.MSG) [ "$diff" = 187 ] || fail "$name: changed at $diff, not 186 alone" ;;
    *) [ -z "$diff" ] || fail "$name changed" ;;
  esac
done
say "msgsweep.service swept the netmail twice into the log"

exposure=$(inside systemd-analyze security --no-pager msgsweep.service |
  sed -n 's/.*Overall exposure level for msgsweep.service: \([0-9.]*\).*/\1/p')
awk -v e="$exposure" 'BEGIN {exit !(e != "" && e <= 2.0)}' ||
  fail "the loaded unit's exposure is ${exposure:-unknown}"
say "exposure of the loaded unit: $exposure"

inside systemctl start msgsweep-probe.service || fail "the probe unit failed"
written=$(inside journalctl -b -u msgsweep-probe.service --no-pager -o cat |
  sed -n 's/^written //p' | sort | tr '\n' ' ')
[ "$written" = "/var/log/ftn/probe /var/spool/ftn/netmail/probe " ] ||
  fail "under the sandbox the unit wrote: $written"
say "under the sandbox only the netmail and the log folder take a write"

start=$SECONDS
! inside systemctl start msgsweep-slow.service 2>/dev/null || fail "a run past its timeout succeeded"
[ "$(inside systemctl show -P Result msgsweep-slow.service)" = timeout ] ||
  fail "the slow unit ended as $(inside systemctl show -P Result msgsweep-slow.service)"
say "a run past TimeoutStartSec= fails the unit ($((SECONDS - start)) s)"

mv "$tree/var/log/ftn" "$tree/var/log/ftn.away"
! inside systemctl start msgsweep.service 2>/dev/null || fail "the unit ran without its log folder"
inside journalctl -b -u msgsweep.service --no-pager -o cat | grep -q 'msgsweep-log: cannot append' ||
  fail "no word of the missing log in the journal"
mv "$tree/var/log/ftn.away" "$tree/var/log/ftn"
say "a missing log folder fails the unit, the reason in the journal"
say "OK"
