#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A program on an Xvfb of 3840x2160 while something else reads the whole screen:
#   none      nothing else
#   import    a whole-screen screenshot twice a second (ImageMagick's import -window root)
#   shm30     a recorder reading the root window 30 times a second through MIT-SHM
#   shm60     the same, 60 times a second
# Usage: bench/present_under_load.sh [BUILD_DIR] LOADS -- COMMAND [ARGS...]
#   LOADS: comma-separated, e.g. none,import,shm30,shm60; COMMAND runs once per load with
#   DISPLAY set (e.g. "$BUILD/bench/bench_sdl_present 5 1 2 4", or the window probe).
#   SK_LOAD_SCREEN=WxH changes the screen size; SK_LOAD_FULL=1 runs openbox (for the
#   probe's --fullscreen); SK_LOAD_AFTER=S starts the load S seconds after the command
#   (import grabs the server while it reads, and keys sent meanwhile to set a game up
#   can be lost: the window probe wants 8), or SK_LOAD_AFTER=measuring starts it when
#   the window probe has set its game up and begins to measure; SK_LOAD_REFRESH=HZ gives the screen a RandR
#   mode at HZ refreshes a second, which the program reads as the display's rate (Xvfb
#   reports none, read as 60).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build/test
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
loads=${1:-none,import,shm30,shm60}
shift || true
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 [BUILD_DIR] LOADS -- COMMAND [ARGS...]" >&2; exit 2; }
screen=${SK_LOAD_SCREEN:-3840x2160}
reader="$build/bench/bench_screen_load"
[ -x "$reader" ] || { echo "no $reader: build first" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset -fbdir "$tmp" 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"
# The probe reads the screen from Xvfb's frame buffer file: it asks the server nothing.
export PROBE_FBDIR=$tmp
export PROBE_MARK=$tmp/measuring
if [ -n "${SK_LOAD_REFRESH:-}" ]; then
  "$build/bench/bench_display_refresh" "$SK_LOAD_REFRESH" || exit 1
fi
if [ -n "${SK_LOAD_FULL:-}" ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

# Until the load is due: SK_LOAD_AFTER seconds, or the probe's mark (at most a minute).
load_waits() {
  if [ "${SK_LOAD_AFTER:-0}" = measuring ]; then
    for _ in $(seq 600); do [ -e "$PROBE_MARK" ] && return; sleep 0.1; done
  else
    sleep "${SK_LOAD_AFTER:-0}"
  fi
}

screenshots() {
  load_waits
  while :; do
    # Bounded: an import left behind by the loop's end must not outlive its display.
    timeout 10 import -silent -window root ppm:- >/dev/null 2>&1 || true
    sleep 0.5
  done
}

status=0
IFS=, read -ra each <<<"$loads"
for load in "${each[@]}"; do
  echo "== load: $load (screen $screen, $(uptime | sed 's/.*load average/load average/')) =="
  load_pid=""
  rm -f "$PROBE_MARK"
  case "$load" in
    none) ;;
    import)
      command -v import >/dev/null || { echo "no import (tools/deps.sh bench installs imagemagick)" >&2; exit 1; }
      screenshots &
      load_pid=$!
      ;;
    shm*)
      (load_waits; exec "$reader" "${load#shm}") &
      load_pid=$!
      ;;
    *) echo "unknown load: $load" >&2; exit 2 ;;
  esac
  [ -n "$load_pid" ] && pids+=("$load_pid")
  sleep 0.5
  "$@" || status=1
  if [ -n "$load_pid" ]; then
    pkill -P "$load_pid" 2>/dev/null || true
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
  fi
done
exit $status
