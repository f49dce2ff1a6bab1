#!/usr/bin/env bash
# Runs one of the end-to-end drivers under Xvfb, the way the e2e_*_test.sh
# scripts do: a fresh display and scratch directory, both gone at the end.
#   bash tests/lib/e2e_run.sh DRIVER BUILD SOURCE
# DRIVER is a file of tests/lib (e2e_session.py); it is called as
#   python3 DRIVER BUILD SOURCE WORK
# and its exit code is the test's.
set -u
driver=$1
build=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
source "$source_dir/tests/lib/xvfb.sh"
work=$(mktemp -d)
# A picture that paint rescues at its end never reaches the real state directory.
export XDG_STATE_HOME="$work/state"
trap 'xvfb_stop; rm -rf "$work"' EXIT
xvfb_start || exit 1
python3 "$source_dir/tests/lib/$driver" "$build" "$source_dir" "$work"
