#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages a task needs, only those that are missing.
# Usage: tools/deps.sh play|package|test|web|bench
set -euo pipefail

# libboost-dev: Beast and Asio, the WebSocket of network play and of sk-server;
# zlib1g-dev: sk-server --page compresses the page once at its start.
play_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libx11-dev libboost-dev zlib1g-dev)
# The Debian package: debhelper builds it, dpkg-shlibdeps finds its dependencies, file
# tells it what to look at; it builds the page too, with Debian's Emscripten.
package_packages=("${play_packages[@]}" dpkg-dev debhelper file emscripten)
test_packages=("${play_packages[@]}" googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps x11-utils x11-xkb-utils openbox tmux python3  # xauth: xvfb-run
  dpkg-dev debhelper file lintian desktop-file-utils appstream
  clang-14 libclang-rt-14-dev  # libFuzzer and the sanitizers' runtimes for the fuzz target
  libxext-dev libxtst-dev libxrandr-dev  # the window probe of bench/, a refresh rate for Xvfb
  gdb  # a program that hangs in an end-to-end test shows its threads' stacks
  python3-websockets  # the well-behaved clients of the server's tests
  nginx openssl  # the wss:// reverse proxy in front of sk-server, with a certificate made in the test
  # network play over delayed, lossy links, cut and healed (tests/e2e/netns_link.py)
  vde-switch vde-wirefilter nftables iproute2)
# The page: Debian's Emscripten (no ports, nothing downloaded); the tests drive Chromium.
web_packages=(cmake make python3 emscripten g++ libpng-dev)
test_packages+=(emscripten chromium firefox-esr libfirefox-marionette-perl)

case "${1:-}" in
  play) wanted=("${play_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  # The benchmarks: the tests' packages, and ImageMagick's import, a whole-screen
  # screenshot as a load on the display server (bench/present_under_load.sh).
  bench) wanted=("${test_packages[@]}" imagemagick) ;;
  *) echo "usage: $0 play|package|test|web|bench" >&2; exit 2 ;;
esac
# The web tests run playwright-core under node; a node of any origin will do.
if { [ "$1" = test ] || [ "$1" = bench ]; } && ! { command -v node && command -v npm; } >/dev/null; then
  wanted+=(nodejs npm)
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "These packages are needed but this is not a Debian-like system: ${missing[*]}" >&2
  exit 1
fi
# apt-get's own lines go to a log; the terminal sees one line of progress.
here=$(cd "$(dirname "$0")/.." && pwd)
log="$here/build/deps.log"
install_command="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${missing[*]}"

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    as_root=(sudo sh -c)
  elif command -v su >/dev/null && [ -t 0 ]; then
    # No sudo: root's password, asked by su on this terminal.
    echo "No sudo here: su asks for root's password to install ${missing[*]}"
    as_root=(su root -c)
  else
    {
      echo "Installing needs root, and there is neither sudo nor a terminal for su's password."
      echo "Run as root:  $install_command"
      echo "or ask your administrator for these packages: ${missing[*]}"
    } >&2
    exit 1
  fi
fi
mkdir -p "$here/build"
: >"$log"
echo "Installing ${missing[*]} (apt-get's output: $log) ..."
# The log stays the user's: root only appends to it.
if [ ${#as_root[@]} -eq 0 ]; then
  sh -c "$install_command" >>"$log" 2>&1 || status=$?
else
  "${as_root[@]}" "($install_command) >>'$log' 2>&1" || status=$?
fi
if [ "${status:-0}" -ne 0 ]; then
  tail -n 20 "$log" >&2
  echo "Installing failed (exit ${status}); the whole output is in $log." >&2
  echo "As root the same is:  $install_command" >&2
  exit 1
fi
echo "Installed."
