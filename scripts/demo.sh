#!/usr/bin/env bash
# Installs what is missing, builds what publishing needs, publishes the sample model into out/site/
# and tells how to browse the site. Options are passed on to hostsim publish (see
# build/bin/hostsim publish --help), for instance: bash scripts/demo.sh --detail basic
# Each run starts clean: the new site is written into an empty out/site/, and the demo's own
# settings (Full, PNG, inherited members listed) stand wherever the options given do not say
# otherwise, whatever earlier runs left in the host's store. The last site stays until a new one is
# published: it waits in out/site.last while the new one is written, and comes back as it was when
# the options do not fit or the run does not come to its end. The exit status is hostsim's.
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

site=out/site
last=out/site.last
# The demo moves and empties only folders of its own; a symbolic link in their place is not followed.
for folder in "$site" "$last"; do
    if [ -L "$folder" ]; then
        echo "$folder is a symbolic link: the demo keeps only a folder of its own there; remove the link" >&2
        exit 1
    fi
done
# The last site back in its place, and out/site.last gone.
restore() {
    if [ -e "$last" ]; then
        rm -rf -- "$site"
        mv -- "$last" "$site"
    fi
}
restore # a demo stopped while it published left the last site waiting
had_site=false
if [ -e "$site" ]; then
    mv -- "$site" "$last"
    had_site=true
fi
trap 'restore; exit 130' INT TERM HUP
mkdir -p "$site"
status=0
"$bin/hostsim" publish host/models/junction.json --root "$PWD/$site/index.html" --yes \
    --detail full --diagrams png --inherited "$@" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    # The options did not fit (2) or the run did not come to its end (1): nothing new to show.
    rm -rf -- "$site"
    restore
    trap - INT TERM HUP
    if $had_site; then
        echo "The site published before is kept in $PWD/$site/." >&2
    fi
    exit "$status"
fi
rm -rf -- "$last"
trap - INT TERM HUP
printf 'The site is in %s/ (root page: index.html).\n' "$PWD/$site"
printf 'Browse it over a web server: python3 -m http.server 8000 --bind 127.0.0.1 --directory %q\n' "$PWD/$site"
echo "then open http://127.0.0.1:8000/"
exit "$status"
