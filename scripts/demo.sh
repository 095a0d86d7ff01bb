#!/usr/bin/env bash
# Installs what is missing, builds, and publishes the sample model to out/site/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p out
export VHY_CLASS_REGISTRY="$PWD/out/registry.json"
bin=build/bin
"$bin/hostsim" register
# The sample model names its file documents relative to its own folder.
(cd host/models && "$OLDPWD/$bin/hostsim" publish junction.json --root "$OLDPWD/out/site/index.html" --yes "$@")
echo
echo "Browse it: (cd out/site && python3 -m http.server 8000), then open http://localhost:8000/index.html"
