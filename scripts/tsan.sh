#!/usr/bin/env bash
# Builds the bridge and its protocol tests with ThreadSanitizer into
# build-tsan/ and runs the tests where threads race for the bridge's output:
# any data race the sanitizer sees in the bridge fails them.
# Usage: scripts/tsan.sh   (after scripts/setup.sh has installed the packages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build-tsan
flags="-fsanitize=thread -g -O1"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIREVALE_WINDOW=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target command_bridge_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build/tests/command_bridge_test" --gtest_filter='BridgePipelining.*:RequestLimits.*'
