#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The game in a web browser: installs what is missing, builds it out of tree into
# build/web (index.html with its index.js and index.wasm, the manifest, the service
# worker and the icons) and serves that folder, on 127.0.0.1 unless --listen says
# otherwise. Open the address it prints; Ctrl+C stops the server. The port is checked
# before the build, so a taken or wrong one is said at once.
# Usage: tools/web.sh [--build-only] [--port N] [--listen ADDR]
#   N: 8431 unless given (0 takes a free port); ADDR: an address of this machine to
#   serve on instead of 127.0.0.1, such as 0.0.0.0 for every network it is on.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: $0 [--build-only] [--port N] [--listen ADDR]"

default_port=8431
serve=1
port=$default_port
listen=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=0 ;;
    --port|--listen)
      [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      if [ "$1" = --port ]; then port=$2; else listen=$2; fi
      shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in
  ''|*[!0-9]*) echo "$0: the port must be a number from 0 to 65535, not '$port'" >&2; exit 2 ;;
esac
if [ "${#port}" -gt 5 ] || [ "$port" -gt 65535 ]; then
  echo "$0: the port must be a number from 0 to 65535, not '$port'" >&2
  exit 2
fi

if [ "$serve" -eq 1 ]; then
  case "$listen" in
    127.*|::1) ;;
    *) echo "$0: warning: serving on $listen: anyone on that network can reach the page (and this server)." >&2 ;;
  esac
  # Said now, not after the build: a port that is taken, an address not of this machine.
  if ! python3 "$here/tools/web_serve.py" --check --listen "$listen" "$port"; then
    [ "$port" = "$default_port" ] && echo "$0: another port: --port N (0 takes a free one)" >&2
    exit 1
  fi
fi

"$here/tools/deps.sh" web

# Debian's emcc runs its JavaScript optimiser with the node on the PATH, which finds
# Debian's own modules (acorn) only through NODE_PATH when it is not Debian's node.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

out="$here/build/web"
emcmake cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)"

[ "$serve" -eq 1 ] || exit 0
echo "Serving $out; open the address below in a browser (Ctrl+C stops):" >&2
exec python3 "$here/tools/web_serve.py" --listen "$listen" "$out" "$port"
