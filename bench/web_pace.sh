#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Benchmark: the page's and the native window's ticks a second, side by side in the same
# run, at the fastest speed (1 ms) and at 20 ms. Needs build/web (tools/web.sh
# --build-only) and a native build (default build/test/sk).
# The native side finds sk_page_dump beside sk (tests/hosts/web/) or in SK_PAGE_DUMP.
# Usage: bench/web_pace.sh [PATH-TO-SK] [SECONDS=10]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sk=${1:-$here/build/test/sk}
seconds=${2:-10}
for delay in 1 20; do
  python3 "$here/bench/web_pace_native.py" "$sk" "$delay" "$seconds" &
  native=$!
  node "$here/bench/web_pace.mjs" "$delay" "$seconds"
  wait "$native"
done
