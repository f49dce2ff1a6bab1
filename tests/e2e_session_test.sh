#!/usr/bin/env bash
# A whole working session of paint in a real window under Xvfb, driven with
# xdotool as a person would; the files it saves are checked pixel by pixel
# (tests/lib/e2e_session.py).
exec bash "$(dirname "$0")/lib/e2e_run.sh" e2e_session.py "$@"
