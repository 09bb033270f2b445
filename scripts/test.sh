#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite: the host's
# unit and bridge tests (ctest), the page's tests (vitest) and the
# end-to-end journeys in the real window under Xvfb.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" || { echo "set-up failed"; exit 1; }

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed_suites=()
run_suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@" 2>&1 | tee "$logs/$name.log"; then
    echo "=== $name: passed"
  else
    echo "=== $name: FAILED"
    failed_suites+=("$name")
  fi
}

run_suite host ctest --test-dir build --output-on-failure -j2 --timeout 300
run_suite thread-sanitizer scripts/tsan.sh
run_suite page bash -c "cd ui && npx vitest run --reporter=default"
if [ -x scripts/e2e.sh ]; then
  run_suite end-to-end scripts/e2e.sh
fi

# One closing line over every suite, counted from each runner's own summary.
strip() { sed 's/\x1b\[[0-9;]*m//g' "$1" 2>/dev/null; }
passed=0 failed=0
if [ -f "$logs/host.log" ]; then
  total=$(strip "$logs/host.log" | sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' | tail -1)
  bad=$(strip "$logs/host.log" | sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' | tail -1)
  passed=$((passed + ${total:-0} - ${bad:-0})); failed=$((failed + ${bad:-0}))
fi
if [ -f "$logs/page.log" ]; then
  line=$(strip "$logs/page.log" | grep -E '^ +Tests ' | tail -1)
  p=$(echo "$line" | sed -n 's/.* \([0-9]*\) passed.*/\1/p'); f=$(echo "$line" | sed -n 's/.* \([0-9]*\) failed.*/\1/p')
  passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0}))
fi
if [ -f "$logs/end-to-end.log" ]; then
  line=$(strip "$logs/end-to-end.log" | grep -E '^[0-9]+ passed, [0-9]+ failed' | tail -1)
  p=$(echo "$line" | sed -n 's/^\([0-9]*\) passed.*/\1/p'); f=$(echo "$line" | sed -n 's/.* \([0-9]*\) failed.*/\1/p')
  passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0}))
fi

if [ ${#failed_suites[@]} -gt 0 ]; then
  echo "Failed suites: ${failed_suites[*]}"
  echo "total: $passed passed, $failed failed"
  [ "$failed" -gt 0 ] || echo "(a suite failed before its runner could count)"
  exit 1
fi
echo "total: $passed passed, $failed failed"
