#!/usr/bin/env bash
# Installs what is missing, builds what publishing needs, publishes the sample model into out/site/
# and tells how to browse the site. Options are passed on to hostsim publish (see
# build/bin/hostsim publish --help), for instance: bash scripts/demo.sh --detail basic
# Each run starts clean: out/site/ is emptied, and the demo's own settings (Full, PNG, inherited
# members listed) stand wherever the options given do not say otherwise, whatever earlier runs
# left in the host's store.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Building the add-in, its resources, the viewer files and hostsim (log: build/build.log)"
bash scripts/build.sh veskelhyplexivo veskelhyplexivores vhy_viewer_files hostsim
mkdir -p out
# The demo keeps the class registry and the host's settings of the add-in under out/.
export VHY_CLASS_REGISTRY="$PWD/out/classes.json"
export VHY_HOST_SETTINGS="$PWD/out/settings.json"
bin=build/bin
"$bin/hostsim" register >/dev/null
# Only the site's folder is emptied; a symbolic link in its place is not followed.
if [ -L out/site ]; then
    echo "out/site is a symbolic link: the demo empties only a folder of its own there; remove the link" >&2
    exit 1
fi
rm -rf -- out/site
mkdir -p out/site
"$bin/hostsim" publish host/models/junction.json --root "$PWD/out/site/index.html" --yes \
    --detail full --diagrams png --inherited "$@"
echo "The site is in $PWD/out/site/ (root page: index.html)."
echo "Browse it over a web server: (cd out/site && python3 -m http.server 8000 --bind 127.0.0.1), then open http://127.0.0.1:8000/"
