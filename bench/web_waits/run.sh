#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Benchmark: the page's two ways of waiting, Asyncify (paced, and a plain sleep for
# comparison) and a Worker in Atomics.wait, at 1 ms and 20 ms ticks in Chromium.
# Usage: bench/web_waits/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$out"' EXIT
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcc -O2 "$here/waits.cpp" --js-library "$here/waits.js" -sASYNCIFY "-sASYNCIFY_IMPORTS=[\"js_wait_until\"]" \
  "-sEXPORTED_RUNTIME_METHODS=[\"ccall\"]" -sENVIRONMENT=web,worker -o "$out/waits_bench.js"
cp "$here/index.html" "$here/worker.js" "$out/"
python3 "$here/serve_isolated.py" "$out" > "$out/address" &
server=$!
for _ in $(seq 50); do [ -s "$out/address" ] && break; sleep 0.1; done
node "$here/drive.mjs" "$(head -1 "$out/address")"
