#!/usr/bin/env bash
# The programs' host without a display, run as real processes: paint finds
# no mouse and ends with its message; the console reads pipes and a
# terminal (raw mode restored on every way out); the run-time error stop;
# DOS names and the installed interface art.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
# (print_suppressions=0: the leak checker's list of what it suppressed would
# add lines to the standard error that the checks below read.)
export LSAN_OPTIONS="suppressions=$source_dir/tests/lib/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
probe="$build/hostprobe"
pty_run="$source_dir/tests/lib/pty_run.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/lib/checks.sh"

headless() { env -u DISPLAY -u WAYLAND_DISPLAY "$@"; }

cd "$work"
no_mouse=$'Loading...\nloading...Error: Brak zainstalowanej myszki !!!'
out=$(headless "$build/paint" </dev/null 2>"$work/err")
check "paint without a display: exit code" "0" "$?"
check "paint without a display: its lines" "$no_mouse" "$out"
out=$(DISPLAY=:4077 "$build/paint" </dev/null 2>/dev/null)
check "paint when the display cannot be opened: exit code" "0" "$?"
check "paint when the display cannot be opened: its lines" "$no_mouse" "$out"
DISPLAY=:4077 "$build/paint" </dev/null >/dev/null 2>"$work/paint.err"
check "paint when the display cannot be opened: why, in one line" "1 1" \
    "$(grep -c '' "$work/paint.err") $(grep -c '^paint: no window (SDL: ..*)$' "$work/paint.err")"

# No program links a display library, and none loads one when it shows no
# window: the loader names every library it loads under LD_DEBUG=libs.
for program in paint bmpinfo dat2bmp bmp2dat datview bmpshow plot picconv; do
    check "$program links no display library" 0 "$(ldd "$build/$program" | grep -cE 'libSDL2|libX11|libwayland')"
done
"$build/testfile" dat "$work/tiny.dat" 2 2
loaded=$(headless env LD_DEBUG=libs "$build/paint" </dev/null 2>&1 >/dev/null | grep -cE 'libSDL2|libX11')
check "paint without a display loads no display library" 0 "$loaded"
loaded=$(printf 'tiny.dat\ntiny.bmp\n\n' | headless env LD_DEBUG=libs "$build/dat2bmp" 2>&1 >/dev/null |
    grep -cE 'libSDL2|libX11')
check "dat2bmp without a display loads no display library" 0 "$loaded"
check "dat2bmp without a display converts" "yes" "$([ -s tiny.bmp ] && echo yes)"
# A tool whose display cannot be opened says why once and goes on headless.
printf 'tiny.dat\nagain.bmp\n\n' | DISPLAY=:4077 "$build/dat2bmp" >/dev/null 2>"$work/tool.err"
check "dat2bmp when the display cannot be opened: exit code" "0" "$?"
check "dat2bmp when the display cannot be opened: why, in one line" "1 1" \
    "$(grep -c '' "$work/tool.err") $(grep -c '^dat2bmp: no window (SDL: ..*)$' "$work/tool.err")"
check "dat2bmp when the display cannot be opened: the same BMP" "yes" "$(cmp -s tiny.bmp again.bmp && echo yes)"

# The console from a pipe: lines, Enter at the end of input, empty lines after it.
out=$(printf 'a.dat\nb.bmp\r\nx' | headless "$probe" console line line key key line key)
check "lines and keys from a pipe" $'line [a.dat]\nline [b.bmp]\nkey 120\nkey 13\nline []\nkey 13' "$out"
out=$(headless "$probe" console line key </dev/null)
check "empty input" $'line []\nkey 13' "$out"
out=$(printf '\033[A\033OP' | headless "$probe" console key key key key)
check "escape sequences from a pipe" $'key 0\nkey 72\nkey 0\nkey 59' "$out"
out=$(printf 'x' | headless "$probe" console colour)
check "no colours into a pipe" "blue" "$out"

# The console on a terminal: raw single keys, echoed lines, colours, and the
# terminal restored at the end, at a signal and at a run-time error stop.
out=$(headless "$python" "$pty_run" 'ab\x7fc\r\x1b[A\x1b[15~q' -- "$probe" console line key key key key key colour)
check "terminal dialogue" $'ab\b \bc\nline [ac]\nkey 0\nkey 72\nkey 0\nkey 63\nkey 113\n\033[94mblue\033[0m\n[pty] exit=0 restored=yes' "$out"
# (SIGPIPE is ignored: a write into a closed pipe fails with EPIPE instead.)
for signal_name in TERM INT HUP QUIT USR1 USR2 ALRM; do
    out=$(headless "$python" "$pty_run" --signal $signal_name '' -- "$probe" console key)
    check "terminal restored at SIG$signal_name" "yes" "${out##*restored=}"
done
# Ctrl+Z under a shell with job control: the terminal is the shell's again
# while the tool is stopped, and raw again when it continues.
out=$(headless "$python" "$pty_run" '\x1a\pq' -- bash -c \
    "set -m; '$probe' console key; echo \"status \$?\"; stty -a | tr ' ;' '\n\n' | grep -x -- '-\?icanon'; fg >/dev/null")
check "Ctrl+Z: stopped" "yes" "$(grep -q '^status 148$' <<<"$out" && echo yes)"
check "Ctrl+Z: line mode while stopped" "icanon" "$(grep -x -- '-\?icanon' <<<"$out")"
check "Ctrl+Z: single keys again after fg" "key 113" "$(grep '^key' <<<"$out")"
out=$(headless "$python" "$pty_run" '' -- "$probe" open missing.dat)
check "terminal restored at a run-time error" $'Runtime error 2: File not found\n[pty] exit=2 restored=yes' "$out"

# The run-time error stop: its line on standard error and its number as exit code.
mkdir -p "$work/folder"
printf 'x' >"$work/Short.DAT"
while read -r name code line; do
    err=$(headless "$probe" open "$name" 2>&1 >/dev/null </dev/null)
    check "open $name: exit code" "$code" "$?"
    check "open $name: line" "$line" "$err"
done <<'CASES'
missing.dat 2 Runtime error 2: File not found
nodir\x.dat 3 Runtime error 3: Path not found
folder 5 Runtime error 5: File access denied
CASES
out=$(headless "$probe" open 'SHORT.dat' </dev/null)
check "open a file under another case" "opened" "$out"

# The interface art: the working directory's dat, else beside the program,
# else in the install's share/farbix/dat.
mkdir -p inst/bin inst/share/farbix/dat elsewhere
cp "$probe" inst/bin/hostprobe
printf 'm' >inst/share/farbix/dat/MENU.DAT
cd elsewhere
check "art from the install's data directory" "$work/inst/bin/../share/farbix/dat/MENU.DAT" \
    "$(headless ../inst/bin/hostprobe path 'dat\menu.dat')"
mkdir -p ../inst/bin/dat
printf 'm' >../inst/bin/dat/menu.dat
check "art beside the program" "$work/inst/bin/dat/menu.dat" "$(headless ../inst/bin/hostprobe path 'dat\MENU.DAT')"
mkdir -p Dat
check "art from the working directory" "Dat/menu.dat" "$(headless ../inst/bin/hostprobe path 'dat\menu.dat')"
check "pictures stay in the working directory" "pho/a.bmp" "$(headless ../inst/bin/hostprobe path 'pho\a.bmp')"
cd "$work"

[ $failures -eq 0 ] && echo "headless host: all checks passed" || echo "headless host: $failures checks failed"
[ $failures -eq 0 ]
