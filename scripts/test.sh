#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite: the host's
# unit and bridge tests (ctest), the page's tests (vitest) and the
# end-to-end journeys in the real window under Xvfb.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" || { echo "set-up failed"; exit 1; }

failed=()
run_suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: passed"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

run_suite host ctest --test-dir build --output-on-failure -j2 --timeout 300
run_suite page bash -c "cd ui && npx vitest run"
if [ -x scripts/e2e.sh ]; then
  run_suite end-to-end scripts/e2e.sh
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
