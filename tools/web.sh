#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The game in a web browser: installs what is missing, builds it out of tree into
# build/web (index.html with its index.js and index.wasm, nothing else needed) and serves
# that folder on 127.0.0.1. Open the address it prints; Ctrl+C stops the server.
# Usage: tools/web.sh [--build-only] [--port N]   (N: 0, the default, takes a free port)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

serve=1
port=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=0 ;;
    --port)
      [ $# -ge 2 ] || { echo "usage: $0 [--build-only] [--port N]" >&2; exit 2; }
      port=$2
      shift ;;
    *) echo "usage: $0 [--build-only] [--port N]" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in
  ''|*[!0-9]*) echo "$0: the port must be a number" >&2; exit 2 ;;
esac

"$here/tools/deps.sh" web

# Debian's emcc runs its JavaScript optimiser with the node on the PATH, which finds
# Debian's own modules (acorn) only through NODE_PATH when it is not Debian's node.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

out="$here/build/web"
emcmake cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)"

[ "$serve" -eq 1 ] || exit 0
echo "Serving $out; open the address below in a browser (Ctrl+C stops):" >&2
exec python3 "$here/tools/web_serve.py" "$out" "$port"
