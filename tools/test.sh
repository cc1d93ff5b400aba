#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds everything (installing what it needs) and runs every test: once in a normal
# build (unit, backend and end-to-end tests under Xvfb, the web build in Chromium), once
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the replay reader's fuzz
# target (clang, libFuzzer) for a fixed number of inputs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh" test
jobs=$(nproc)

# The page for the web tests (build/web), and playwright-core from the committed lock file.
"$here/tools/web.sh" --build-only
(cd "$here" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)

normal="$here/build/test"
cmake -S "$here" -B "$normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSK_WEB_TESTS=ON -DSK_WEB_BUILD_DIR="$here/build/web" >/dev/null
cmake --build "$normal" -j"$jobs"

sanitized="$here/build/sanitize"
cmake -S "$here" -B "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DSK_SANITIZE=ON >/dev/null
cmake --build "$sanitized" -j"$jobs"

fuzz="$here/build/fuzz"
cmake -S "$here" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DSK_FUZZ=ON >/dev/null
cmake --build "$fuzz" -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Third-party leaks only, each named in the file; none of ours.
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
echo "== sanitized build: unit and backend tests, the real program under the sanitizers =="
ctest --test-dir "$sanitized" -L 'unit|sdl|soak|sanitized' --output-on-failure -j"$jobs"
echo "== fuzz target: the replay reader =="
ctest --test-dir "$fuzz" --output-on-failure
echo "== normal build: all tests =="
ctest --test-dir "$normal" --output-on-failure -j"$jobs"
