#!/usr/bin/env bash
# Installs whatever is missing (Debian packages from deps/debian-packages.txt,
# Node.js, the page's npm packages), then builds the page and the host into
# build/. Safe to run again: each step is skipped when already done.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
while read -r package; do
  [ -z "$package" ] || [ "${package#\#}" != "$package" ] && continue
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done < deps/debian-packages.txt
# Node.js may come from elsewhere with its own npm; Debian's npm would clash.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_if_needed apt-get update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=ui/node_modules/.qv-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
  (cd ui && npm ci --no-audit --no-fund)
  cp ui/package-lock.json "$stamp"
fi

# The Mermaid command-line renderer, for the sidecar's test with the real
# program; it drives Debian's Chromium, so Puppeteer downloads no browser.
mmdc_stamp=tools/mmdc/node_modules/.qv-lock-stamp
if [ ! -f "$mmdc_stamp" ] || ! cmp -s tools/mmdc/package-lock.json "$mmdc_stamp"; then
  (cd tools/mmdc && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
  cp tools/mmdc/package-lock.json "$mmdc_stamp"
fi

(cd ui && npm run --silent build)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
