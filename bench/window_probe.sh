#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window probe (bench_window_probe) at the screens a player meets: Xvfb at
# 1024x768, 1920x1080 and 3840x2160, the window at its largest whole multiple (1x, 2x,
# 4x), and 3840x2160 in full screen (Alt+Enter under openbox).
# Usage: bench/window_probe.sh [BUILD_DIR] [PROBE ARGUMENTS...]
#   e.g. bench/window_probe.sh build/test --what pace --speeds 5
# BUILD_DIR defaults to build/test (tools/test.sh builds it); the rest goes to the probe.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/test}
[ $# -gt 0 ] && shift
probe="$build/bench/bench_window_probe"
sk="$build/sk"
if [ ! -x "$probe" ] || [ ! -x "$sk" ]; then
  echo "no $probe or $sk: build first (tools/deps.sh test installs the X11 headers the probe needs)" >&2
  exit 1
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

status=0
run() {
  local size=$1 full=$2
  shift 2
  rm -f "$tmp/display"
  # The probe reads the screen from Xvfb's frame buffer file (-fbdir): it asks the server nothing.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset -fbdir "$tmp" 3>"$tmp/display" 2>/dev/null &
  local xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  local display=":$(cat "$tmp/display")"
  local wm=""
  if [ -n "$full" ]; then
    DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    pids+=("$wm")
    sleep 1
  fi
  DISPLAY=$display PROBE_FBDIR=$tmp "$probe" "$sk" ${full:+--fullscreen} "$@" || status=1
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
}

for size in 1024x768 1920x1080 3840x2160; do run "$size" "" "$@"; done
run 3840x2160 full "$@"
exit $status
