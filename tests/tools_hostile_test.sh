#!/usr/bin/env bash
# The tools against hostile input, run as a user runs them, without a
# display: batch outputs that collide with each other or with an input
# however the names are written, a sparse file whose header claims a huge
# picture (under a memory limit), the batch's first process killed alone,
# a name with a newline in it, and output into a full device or a closed
# pipe.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/lib/checks.sh"
unset DISPLAY WAYLAND_DISPLAY
cd "$work"

makedat() { "$build/testfile" dat "$3" "$1" "$2" "${@:4}"; }
makebmp() { "$build/testfile" bmp "$4" "$1" "$2" "bits=$3"; }

# run <program> <args...>: stdout to out.txt, stderr to err.txt (sorted),
# exit code in $code.
run() {
    timeout 60 "$build/$1" "${@:2}" </dev/null >out.txt 2>err.raw
    code=$?
    sort err.raw >err.txt
}
listing() { ls -A "$@" | tr '\n' ' ' | sed 's/ $//'; }
# limited COMMAND...: runs the command with its address space limited to
# 1 GiB, where the programs run so at all (a sanitizer build reserves far
# more up front and runs without the limit).
if (ulimit -v 1048576 && "$build/dat2bmp" --version) >/dev/null 2>&1; then
    limited() { (ulimit -v 1048576 && "$@"); }
else
    echo "note: the programs cannot run under ulimit -v here (a sanitizer build): no memory limit"
    limited() { "$@"; }
fi

# --- two names of one output ------------------------------------------------
# "p.dat" and "./p" differ as strings and give the one output p.bmp: the
# second is refused, and p.bmp is the first's picture alone.
mkdir twice
makedat 4 2 twice/p.dat colour=1
makedat 6 3 twice/p colour=2
(cd twice && timeout 60 "$build/dat2bmp" p.dat ./p </dev/null >../out.txt 2>../err.txt)
code=$?
check "one output two ways: exit code" 1 "$code"
check "one output two ways: the line" "dat2bmp: ./p: its output ./p.bmp is already that of p.dat" "$(cat err.txt)"
makedat 4 2 first.dat colour=1
run dat2bmp first.dat
cmp -s first.bmp twice/p.bmp && ok "one output two ways: p.bmp is the first file's" ||
    fail "one output two ways: p.bmp is not the first file's picture"
# A directory written two ways with -o.
mkdir -p out/sub
run dat2bmp -o out twice/p.dat -o ./out/sub/.. twice/p
check "one -o directory two ways: exit code" 1 "$code"
check "one -o directory two ways: the line" "dat2bmp: twice/p: its output ./out/sub/../p.bmp is already that of twice/p.dat" \
    "$(cat err.txt)"
rm -rf out

# --- an output that is another input ----------------------------------------
# "c" would be written to c.bmp, which is the next input: both are refused
# up front and c.bmp stays as it was.
mkdir clash
makedat 3 3 clash/b.dat colour=5
cp clash/b.dat clash/c
cp clash/b.dat clash/c.bmp
(cd clash && timeout 60 "$build/dat2bmp" c c.bmp </dev/null >../out.txt 2>../err.raw)
code=$?
sort err.raw >err.txt
check "output over an input: exit code" 1 "$code"
check "output over an input: the lines" "dat2bmp: c.bmp: its output c.bmp is the file itself
dat2bmp: c: its output c.bmp is the input c.bmp" "$(cat err.txt)"
cmp -s clash/b.dat clash/c.bmp && ok "output over an input: the input is kept" ||
    fail "output over an input: the input c.bmp was replaced"
# The same through another spelling of the directory, with bmp2dat.
makebmp 4 4 8 clash/d.bmp
cp clash/d.bmp clash/d.dat
run bmp2dat clash/d.bmp ./clash/d.dat
check "bmp2dat output over an input: exit code" 1 "$code"
check "bmp2dat output over an input: the input is kept" "same" "$(cmp -s clash/d.bmp clash/d.dat && echo same)"

# An output that is an input's file under another name: a hard link, and a
# symbolic link that the write would follow.
mkdir linked
makedat 3 3 linked/a.dat colour=7
makedat 3 3 linked/b.dat colour=8
ln linked/a.dat linked/b.bmp
ln -s a.dat linked/c.bmp
cp linked/b.dat linked/c
run dat2bmp linked/a.dat linked/b.dat linked/c
check "output linked to an input: exit code" 1 "$code"
check "output linked to an input: the lines" "dat2bmp: linked/b.dat: its output linked/b.bmp is the input linked/a.dat
dat2bmp: linked/c: its output linked/c.bmp is the input linked/a.dat" "$(cat err.txt)"
check "output linked to an input: the input is kept" "same" "$(cmp -s linked/a.dat linked/b.bmp && echo same)"
check "output linked to an input: the link is kept" "a.dat" "$(readlink linked/c.bmp)"

# --- a sparse header under a memory limit -----------------------------------
# Two 4 GiB sparse DATs whose headers claim 65535 x 65535, on 2 processes
# limited to 1 GiB of address space each: both refused by their header
# before any room is taken (not by a failed allocation), and a real picture
# beside them still converted.
printf '\376\377\376\377' >huge1.dat
truncate -s $((4 + 65535 * 65535)) huge1.dat
cp --sparse=always huge1.dat huge2.dat
makedat 8 8 small.dat
limited timeout 60 "$build/dat2bmp" -j 2 huge1.dat huge2.dat small.dat </dev/null >out.txt 2>err.raw
code=$?
sort err.raw >err.txt
check "sparse headers: exit code" 1 "$code"
check "sparse headers: the lines" "dat2bmp: huge1.dat: a DAT picture too large (more than 16384 x 16384 pixels)
dat2bmp: huge2.dat: a DAT picture too large (more than 16384 x 16384 pixels)" "$(cat err.txt)"
check "sparse headers: only the real picture converted" "huge1.dat huge2.dat small.bmp small.dat" \
    "$(listing -- huge* small*)"
rm -f huge1.dat huge2.dat
# datview reads the same header the same way: the stop for no room.
printf '\376\377\376\377' >huge.dat
truncate -s $((4 + 65535 * 65535)) huge.dat
printf '\n\n' | limited timeout 60 "$build/datview" huge.dat >out.txt 2>err.txt
check "datview sparse header: run-time error 203" 203 "$?"
check "datview sparse header: the line" "Runtime error 203: Heap overflow error" "$(cat err.txt)"
rm -f huge.dat

# --- the first process killed alone -----------------------------------------
# Its workers end with it: no file appears after it has ended, no temporary
# file stays, and every output there is whole.
mkdir many out
python3 -c 'import sys
for n in range(2000):
    open(f"many/g{n}.dat", "wb").write(bytes([63, 1, 199, 0]) + bytes([n % 200]) * 64000)'
makedat 320 200 one.dat
run dat2bmp one.dat
whole=$(stat -c %s one.bmp)
"$build/dat2bmp" -j 4 -o out many/g*.dat </dev/null >/dev/null 2>err.txt &
main=$!
until [ -n "$(ls out)" ] || ! kill -0 "$main" 2>/dev/null; do sleep 0.001; done
kill "$main"
wait "$main"
code=$?
sleep 0.05
after=$(ls out | wc -l)
check "main killed: ends by SIGTERM" 143 "$code"
sleep 1
check "main killed: no file appears after it ended" "$after" "$(ls out | wc -l)"
check "main killed: no worker left" "" "$(pgrep -f "$build/dat2bmp -j 4 -o out" || true)"
check "main killed: no temporary file" "" "$(ls -A out | grep -v '\.bmp$' || true)"
broken=0
for f in out/*.bmp; do [ -e "$f" ] && [ "$(stat -c %s "$f")" != "$whole" ] && broken=$((broken + 1)); done
check "main killed: every output whole" 0 "$broken"
rm -rf many out

# --- a name with a newline --------------------------------------------------
# The error line stays one line: the name is quoted as a shell reads it.
name=$'bad\nname.dat'
printf 'xy' >"$name"
run dat2bmp "$name" missing$'\t'.dat
check "newline in a name: exit code" 1 "$code"
check "newline in a name: two lines, one per file" 2 "$(wc -l <err.txt)"
check "newline in a name: quoted" "dat2bmp: 'bad'\$'\\n''name.dat': not a DAT picture (cut short)" \
    "$(grep cut err.txt)"
check "a tab in a missing name: quoted" "dat2bmp: 'missing'\$'\\t''.dat': No such file or directory" \
    "$(grep missing err.txt)"
check "the quoted name reads back as the name" "$name" "$(eval "printf %s $(grep cut err.txt | sed 's/^dat2bmp: //; s/: not a DAT.*//')")"
rm -f "$name"

# --- output that cannot be written ------------------------------------------
# A full device or a closed pipe on standard output is an error: one line
# on standard error and exit code 1, not 0 and not the death by SIGPIPE.
makebmp 4 4 8 f.bmp
printf 'x\nx\n' | timeout 60 "$build/bmpinfo" f.bmp >/dev/full 2>err.txt
check "bmpinfo into /dev/full: exit code" 1 "$?"
check "bmpinfo into /dev/full: the line" "bmpinfo: cannot write standard output: No space left on device" "$(cat err.txt)"
timeout 60 "$build/dat2bmp" --help >/dev/full 2>err.txt
check "--help into /dev/full: exit code" 1 "$?"
check "--help into /dev/full: the line" "dat2bmp: cannot write standard output: No space left on device" "$(cat err.txt)"
printf 'small.dat\nsmall2.bmp\n\n' | timeout 60 "$build/dat2bmp" >/dev/full 2>err.txt
check "dat2bmp dialogue into /dev/full: exit code" 1 "$?"
check "dat2bmp dialogue into /dev/full: the file is written all the same" "yes" "$([ -s small2.bmp ] && echo yes)"
# (The pipe's reading end is closed before the program starts.)
closed_pipe() {
    python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
p = subprocess.run(sys.argv[1:], input=b"x\nx\n", stdout=w, stderr=open("err.txt", "wb"))
print(p.returncode)' "$@"
}
check "bmpinfo into a closed pipe: exit code" 1 "$(closed_pipe timeout 60 "$build/bmpinfo" f.bmp)"
check "bmpinfo into a closed pipe: the line" "bmpinfo: cannot write standard output: Broken pipe" "$(cat err.txt)"
printf 'x\nx\n' | timeout 60 "$build/bmpinfo" f.bmp >out.txt 2>err.txt
check "bmpinfo into a file: exit code" 0 "$?"

[ "$failures" -eq 0 ] && echo "all checks passed" || { echo "$failures failures"; exit 1; }
