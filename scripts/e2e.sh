#!/usr/bin/env bash
# End-to-end tests: the real quirevale window under Xvfb, driven through
# WebKitWebDriver, plus the test programs that need a display (the web-view
# bridge, the window's pictures). Works without a
# display and as root (CI). Expects scripts/setup.sh to have built build/.
# Usage: scripts/e2e.sh [filter: part of a case's or a suite's name]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${QUIREVALE_BUILD_DIR:-$root/build}
for needed in "$build/quirevale" "$build/tests/web_view_bridge_test" "$build/tests/window_pictures_test"; do
  [ -x "$needed" ] || { echo "missing $needed: run scripts/setup.sh first"; exit 1; }
done
export QUIREVALE_BINARY="$build/quirevale"
export QUIREVALE_TEST_PROGRAMS="$build/tests"

# Nothing the tests start may touch the real home folders.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qv-e2e-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
  XDG_DATA_HOME="$scratch/home/.local/share" XDG_STATE_HOME="$scratch/home/.local/state" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The accessibility bus is not needed and only adds noise under Xvfb.
export NO_AT_BRIDGE=1

command=(node ui/e2e/run.mjs "$@")
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  command=(dbus-run-session -- "${command[@]}")
fi
if [ -z "${DISPLAY:-}" ]; then
  command=(xvfb-run -a -s "-screen 0 1600x1000x24" "${command[@]}")
fi
exec "${command[@]}"
