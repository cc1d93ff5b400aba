#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a fuzz target for a fixed number of inputs, from its committed
# corpus. New inputs go to a scratch folder in the build tree, never into
# the corpus; an input that fails is left there as crash-*. Usage:
# run_fuzz.sh FUZZER CORPUS SCRATCH RUNS
set -euo pipefail
fuzzer=$1 corpus=$2 scratch=$3 runs=$4
rm -rf "$scratch"
mkdir -p "$scratch"
exec "$fuzzer" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch" "$corpus"
