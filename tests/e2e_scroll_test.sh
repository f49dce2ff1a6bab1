#!/usr/bin/env bash
# A second session of paint in a real window under Xvfb (pictures under the
# directory argument, a scrolled view, the palette keys and button), checked
# pixel by pixel (tests/lib/e2e_scroll.py).
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
xvfb_start || exit 1
python3 "$source_dir/tests/lib/e2e_scroll.py" "$build" "$source_dir" "$work"
