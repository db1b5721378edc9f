# What the scripts share, sourced by each: `say` writes a line on standard error under
# the script's name, `fail` says FAIL and ends the script with status 1.
# SPDX-License-Identifier: MIT
# shellcheck shell=bash
script_name=$(basename "$0" .sh)
say() { echo "$script_name: $*" >&2; }
fail() {
  say "FAIL: $*"
  exit 1
}
