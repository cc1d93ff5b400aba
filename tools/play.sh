#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the game (installing what it needs) and starts it. The farewell screen says to
# type sk to play again: when ~/.local/bin is on the PATH and no other sk is, sk is linked
# there; otherwise the last line says where sk is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh" play
build="$here/build/release"
log="$build/build.log"
mkdir -p "$build"
echo "Building the game (the build's output goes to $log) ..."
if ! { cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSK_BUILD_TESTS=OFF -DSK_BUILD_BENCH=OFF &&
       cmake --build "$build" --target sk -j"$(nproc)"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "The build failed; the whole output is in $log" >&2
  exit 1
fi

user_bin="$HOME/.local/bin"
found=$(command -v sk || true)
case ":$PATH:" in
  *":$user_bin:"*)
    if [ -z "$found" ] || [ "$found" = "$user_bin/sk" ]; then
      if [ ! -e "$user_bin/sk" ] || [ -L "$user_bin/sk" ]; then
        mkdir -p "$user_bin"
        ln -sfn "$build/sk" "$user_bin/sk"
        found="$user_bin/sk"
      fi
    fi ;;
esac
status=0
"$build/sk" "$@" || status=$?
if [ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$build/sk")" ]; then
  echo "sk ($found) starts this build again."
elif [ -n "$found" ]; then
  echo "sk on your PATH is $found; this build's is $build/sk."
else
  echo "This build's sk is $build/sk (not on your PATH; the README says how to install it)."
fi
exit "$status"
