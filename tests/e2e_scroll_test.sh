#!/usr/bin/env bash
# A second session of paint in a real window under Xvfb (pictures under the
# directory argument, a scrolled view, the palette keys and button), checked
# pixel by pixel (tests/lib/e2e_scroll.py).
exec bash "$(dirname "$0")/lib/e2e_run.sh" e2e_scroll.py "$@"
