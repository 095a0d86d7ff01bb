#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, and the browser test's
# Chromium, Node.js and driver (npm, as viewer/tests/browser/package-lock.json says).
#
#   bash scripts/deps.sh [--no-browser | --browser-driver]
#
# --no-browser leaves out the browser test's needs; --browser-driver installs its driver alone.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
browser_driver() {
  local folder=viewer/tests/browser
  if [ ! -f "$folder/node_modules/playwright-core/package.json" ]; then
    echo "Installing the browser test's driver (npm ci in $folder)"
    (cd "$folder" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
  fi
}
if [ "$mode" = --browser-driver ]; then
  browser_driver
  exit
fi
packages=(build-essential cmake libgtest-dev libgmock-dev nlohmann-json3-dev libcairo2-dev
          libfontconfig-dev libjpeg62-turbo-dev libpng-dev fonts-dejavu-core g++-powerpc-linux-gnu binutils-powerpc-linux-gnu python3)
if [ "$mode" != --no-browser ]; then
  packages+=(chromium)
  # Node.js from Debian, unless a node and npm of another source are there.
  command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[ "$mode" = --no-browser ] || browser_driver
