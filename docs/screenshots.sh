#!/bin/bash
# Rebuilds the screenshots of docs/ from a built tree:
#   bash docs/screenshots.sh [build-dir]
# The editor runs in the repository (so it reads the art in dat/) on the
# scripted host; the frames are written as PNG at twice their size.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -I"$repo" "$repo/docs/screenshots.cpp" \
    "$build/CMakeFiles/host_script.dir/devices/host_script.cpp.o" \
    "$build/libeditor.a" "$build/libdialogs.a" "$build/libcanvas.a" "$build/libsprites.a" "$build/libeditor_state.a" "$build/libformats.a" "$build/libdevices.a" -o "$work/screenshots"
# The painting is not saved: its rescue at the end goes to the scratch directory.
(cd "$repo" && XDG_STATE_HOME="$work/state" "$work/screenshots" "$work" >/dev/null)
for ppm in "$work"/*.ppm; do
    name=$(basename "$ppm" .ppm)
    /usr/bin/python3 -c "import sys; from PIL import Image; Image.open(sys.argv[1]).resize((640, 400), Image.NEAREST).save(sys.argv[2])" \
        "$ppm" "$repo/docs/$name.png"
done
ls "$repo"/docs/*.png
