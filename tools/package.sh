#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package (debian/, debhelper, dpkg-buildpackage -b) from a scratch copy
# of the source, so that the checkout stays clean and what dpkg-buildpackage writes beside
# the source lands in OUTDIR. Reproducible: unless SOURCE_DATE_EPOCH is set, every file's
# time in the package is the last commit's (outside git: the changelog's date).
# Usage: tools/package.sh [OUTDIR]   (default build/package; prints the .deb's path)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$here/build/package}" && cd "${1:-$here/build/package}" && pwd)
"$here/tools/deps.sh" package

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$here/debian/changelog" -STimestamp)
  fi
fi
export SOURCE_DATE_EPOCH
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"

scratch=$(mktemp -d "$out/.scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
source_copy="$scratch/stezkovka"
mkdir "$source_copy"
# The files of the checkout as they stand (committed or not), never its build trees.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
     tar --null -T - -cf -) | tar -C "$source_copy" -xf -
else
  tar -C "$here" --exclude='./build*' --exclude=./node_modules -cf - . | tar -C "$source_copy" -xf -
fi

# dpkg-deb only clamps times newer than SOURCE_DATE_EPOCH: the copied sources get it too,
# whenever they were checked out or edited.
find "$source_copy" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

log="$out/build.log"
echo "Building the package (the build's output goes to $log) ..."
if ! (cd "$source_copy" && dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The package did not build; the whole output is in $log" >&2
  exit 1
fi
rm -f "$out"/stezkovka*_*.deb "$out"/stezkovka_*.buildinfo "$out"/stezkovka_*.changes
mv "$scratch"/stezkovka*_*.deb "$scratch"/stezkovka_*.buildinfo "$scratch"/stezkovka_*.changes "$out"/
ls "$out"/stezkovka_*.deb
