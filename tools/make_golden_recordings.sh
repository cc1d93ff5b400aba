#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the golden recordings of tests/replay/golden anew: a deliberate step, after a
# change of the game that changes how they play (and a raised rules version). Review
# the new .expected files with git diff before committing them. They are written in
# the current format (tests/replay/golden/v2); the version 1 files beside them were made
# by the program that wrote version 1 and stay as they are, so that version 1 keeps
# playing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/golden"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target sk_make_golden
mkdir -p "$here/tests/replay/golden/v2"
"$build/tests/sk_make_golden" "$here/tests/replay/golden/v2"
