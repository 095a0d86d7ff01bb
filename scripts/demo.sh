#!/usr/bin/env bash
# Installs what is missing, builds, and publishes the sample model to out/site/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p out
# The demo keeps the class registry and the host's settings of the add-in under out/.
export VHY_CLASS_REGISTRY="$PWD/out/classes.json"
export VHY_HOST_SETTINGS="$PWD/out/settings.json"
bin=build/bin
"$bin/hostsim" register
"$bin/hostsim" publish host/models/junction.json --root "$PWD/out/site/index.html" --yes "$@"
echo
echo "Browse it: (cd out/site && python3 -m http.server 8000 --bind 127.0.0.1), then open http://127.0.0.1:8000/index.html"
