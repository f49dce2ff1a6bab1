#!/usr/bin/env bash
# The converters' batch form and the viewers' FILE argument, run as a user
# runs them, without a display: the files they write (byte for byte those
# of the dialogues), their error lines, exit codes and empty standard
# output, -j, -o, the progress line on a terminal and its absence in a pipe.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
pty_run="$source_dir/tests/lib/pty_run.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/lib/checks.sh"
unset DISPLAY WAYLAND_DISPLAY
cd "$work"

makedat() { "$build/testfile" dat "$3" "$1" "$2" "${@:4}"; }
makebmp() { "$build/testfile" bmp "$4" "$1" "$2" "bits=$3"; }

# run <program> <args...>: stdout to out.txt, stderr to err.txt (sorted:
# the order of the files is not fixed), exit code in $code.
run() {
    timeout 60 "$build/$1" "${@:2}" </dev/null >out.txt 2>err.raw
    code=$?
    sort err.raw >err.txt
}
no_output() { check "$1: nothing on standard output" "" "$(cat out.txt)"; }

# What the dialogues write for a file: the reference for every batch output.
dialogue() {   # dialogue <program> <input> <output>
    printf '%s\n%s\n\n' "$2" "$3" | timeout 20 "$build/$1" >/dev/null 2>&1
}

# Names beside their files, capitals kept, a name without an extension, and
# outputs byte for byte those of the dialogues; nothing on either stream.
mkdir beside
makedat 320 200 beside/pic.dat
makedat 33 7 beside/SMALL.DAT colour=9
makedat 5 3 beside/plain
makedat 4 4 beside/dots.v2.dat
run dat2bmp beside/pic.dat beside/SMALL.DAT beside/plain beside/dots.v2.dat
check "dat2bmp beside: exit code" 0 "$code"
no_output "dat2bmp beside"
check "dat2bmp beside: nothing on standard error" "" "$(cat err.txt)"
check "dat2bmp beside: the names" "SMALL.BMP SMALL.DAT dots.v2.bmp dots.v2.dat pic.bmp pic.dat plain plain.bmp" \
    "$(ls beside | tr '\n' ' ' | sed 's/ $//')"
for pair in pic.dat:pic.bmp SMALL.DAT:SMALL.BMP plain:plain.bmp dots.v2.dat:dots.v2.bmp; do
    cp "beside/${pair%%:*}" in.dat
    dialogue dat2bmp in.dat dialogue.bmp
    cmp -s dialogue.bmp "beside/${pair#*:}" && ok "dat2bmp ${pair#*:}: as the dialogue writes it" ||
        fail "dat2bmp ${pair#*:} differs from the dialogue's BMP"
done

run bmp2dat beside/pic.bmp beside/SMALL.BMP
check "bmp2dat beside: exit code" 0 "$code"
no_output "bmp2dat beside"
for pair in pic.bmp:pic.dat SMALL.BMP:SMALL.DAT; do
    cp "beside/${pair%%:*}" in.bmp
    dialogue bmp2dat in.bmp dialogue.dat
    cmp -s dialogue.dat "beside/${pair#*:}" && ok "bmp2dat ${pair#*:}: as the dialogue writes it" ||
        fail "bmp2dat ${pair#*:} differs from the dialogue's DAT"
done
makedat 33 7 small.ref colour=9
cmp -s small.ref beside/SMALL.DAT && ok "bmp2dat SMALL.DAT: the picture back" || fail "bmp2dat SMALL.DAT differs"

# -o DIR, with and without its final "/", and the files beside untouched.
mkdir out out2
run dat2bmp -o out beside/pic.dat beside/SMALL.DAT
check "dat2bmp -o: exit code" 0 "$code"
check "dat2bmp -o: the names" "SMALL.BMP pic.bmp" "$(ls out | tr '\n' ' ' | sed 's/ $//')"
cmp -s out/pic.bmp beside/pic.bmp && ok "dat2bmp -o: the same BMP" || fail "dat2bmp -o: the BMP differs"
run bmp2dat -j 2 -oout2/ out/pic.bmp
check "bmp2dat -oDIR/: exit code" 0 "$code"
cmp -s out2/pic.dat beside/pic.dat && ok "bmp2dat -oDIR/: the DAT picture" || fail "bmp2dat -oDIR/: the DAT differs"

# A missing -o directory, or a file in its place: one line, nothing written.
run dat2bmp -o nowhere beside/pic.dat
check "missing -o directory: exit code" 1 "$code"
check "missing -o directory: the line" "dat2bmp: -o nowhere: No such file or directory" "$(cat err.txt)"
no_output "missing -o directory"
run bmp2dat -o beside/plain beside/pic.bmp
check "-o naming a file: the line" "bmp2dat: -o beside/plain: Not a directory" "$(cat err.txt)"

# Good and bad files mixed: every bad one named once with its reason, the
# good ones converted all the same, exit code 1, on 1 and on 4 processes.
mkdir mixed
for n in 1 2 3 4 5 6; do makedat $((n * 13)) $((n * 7)) "mixed/good$n.dat"; done
head -c 100 beside/pic.dat >mixed/short.dat
printf 'ab' >mixed/tiny.dat
mkdir mixed/folder.dat
mkfifo mixed/pipe.dat
makedat 2 2 mixed/taken.dat
mkdir mixed/taken.bmp
makedat 2 2 mixed/kept.dat
printf 'old' >mixed/kept.bmp
chmod 444 mixed/kept.bmp
cat >mixed.want <<'WANT'
dat2bmp: mixed/folder.dat: Is a directory
dat2bmp: mixed/kept.dat: cannot write mixed/kept.bmp: Permission denied
dat2bmp: mixed/missing.dat: No such file or directory
dat2bmp: mixed/pipe.dat: not a regular file
dat2bmp: mixed/short.dat: not a DAT picture (cut short)
dat2bmp: mixed/taken.dat: cannot write mixed/taken.bmp: Is a directory
dat2bmp: mixed/tiny.dat: not a DAT picture (cut short)
WANT
names=(mixed/good1.dat mixed/short.dat mixed/good2.dat mixed/missing.dat mixed/folder.dat mixed/good3.dat
    mixed/pipe.dat mixed/tiny.dat mixed/good4.dat mixed/taken.dat mixed/kept.dat mixed/good5.dat mixed/good6.dat)
for jobs in 1 4; do
    rm -f mixed/good*.bmp
    run dat2bmp -j $jobs "${names[@]}"
    check "mixed files, -j $jobs: exit code" 1 "$code"
    check "mixed files, -j $jobs: one line for each bad file" "$(cat mixed.want)" "$(cat err.txt)"
    no_output "mixed files, -j $jobs"
    check "mixed files, -j $jobs: the good ones converted" 6 "$(ls mixed/good*.bmp 2>/dev/null | wc -l)"
    check "mixed files, -j $jobs: the read-only file kept" "old" "$(cat mixed/kept.bmp)"
done
check "mixed files: no BMP for the bad ones" "" "$(ls mixed | grep -E '^(short|tiny|missing|pipe)\.bmp')"
check "mixed files: nothing left half-written" "" "$(ls -A mixed | grep bmpsave)"

# bmp2dat refuses what the dialogue refuses, with the reason.
mkdir refused
makebmp 640 400 8 refused/big.bmp
makebmp 321 1 8 refused/wide.bmp
makebmp 10 201 8 refused/tall.bmp
makebmp 4 4 24 refused/deep.bmp
makebmp 30 10 8 refused/fine.bmp
printf 'BM' >refused/stub.bmp
printf 'XX%052d' 0 >refused/text.bmp
run bmp2dat refused/big.bmp refused/wide.bmp refused/tall.bmp refused/deep.bmp refused/fine.bmp \
    refused/stub.bmp refused/text.bmp
check "bmp2dat refusals: exit code" 1 "$code"
check "bmp2dat refusals: the lines" "bmp2dat: refused/big.bmp: wider than 320 pixels
bmp2dat: refused/deep.bmp: not 8 bits per pixel
bmp2dat: refused/stub.bmp: not a BMP picture (cut short)
bmp2dat: refused/tall.bmp: taller than 200 pixels
bmp2dat: refused/text.bmp: not an uncompressed BMP picture
bmp2dat: refused/wide.bmp: wider than 320 pixels" "$(cat err.txt)"
check "bmp2dat refusals: only the good one converted" "fine.dat" "$(ls refused | grep '\.dat$' | tr '\n' ' ' | sed 's/ $//')"

# An output that would be the input itself, however the directory is
# written, and two files for one output: refused, the input untouched.
cp beside/pic.dat same.bmp
run dat2bmp same.bmp
check "output over its input: the line" "dat2bmp: same.bmp: its output same.bmp is the file itself" "$(cat err.txt)"
run dat2bmp -o "$work" same.bmp
check "output over its input, another spelling: exit code" 1 "$code"
cmp -s same.bmp beside/pic.dat && ok "output over its input: the input untouched" || fail "the input was replaced"
mkdir -p twin/a twin/b twin/out
makedat 3 3 twin/a/x.dat
makedat 4 4 twin/b/x.dat
run dat2bmp -o twin/out twin/a/x.dat twin/b/x.dat
check "two files for one output: the line" \
    "dat2bmp: twin/b/x.dat: its output twin/out/x.bmp is already that of twin/a/x.dat" "$(cat err.txt)"
check "two files for one output: the first converted" 3 "$(od -An -tu4 -j18 -N4 twin/out/x.bmp | tr -d ' ')"

# -j 1 and -j 4 write the same files; "--" ends the options.
mkdir many one four
for n in $(seq 1 40); do makedat $((n * 3)) $((n % 7 + 1)) "many/p$n.dat"; done
makedat 2 2 ./-dash.dat
run dat2bmp -j 1 -o one -- many/*.dat -dash.dat
check "-j 1: exit code" 0 "$code"
run dat2bmp -j 4 -o four many/*.dat -- -dash.dat
check "-j 4: exit code" 0 "$code"
diff -r one four >/dev/null && ok "-j 1 and -j 4 write the same files" || fail "-j 1 and -j 4 differ"
check "-j 4: every file" 41 "$(ls four | wc -l)"

# Command lines that cannot be used: exit code 2, a line and the usage.
while IFS='|' read -r args line; do
    read -r -a argv <<<"$args"
    run dat2bmp "${argv[@]}"
    check "dat2bmp $args: exit code" 2 "$code"
    check "dat2bmp $args: the line" "$line" "$(head -1 err.raw)"
    no_output "dat2bmp $args"
done <<'CASES'
-x a.dat|dat2bmp: unknown option -x
-j 0 a.dat|dat2bmp: -j takes a number of processes from 1 to 1024, not 0
-j two a.dat|dat2bmp: -j takes a number of processes from 1 to 1024, not two
-j 4|dat2bmp: no files named
-o|dat2bmp: option -o needs a value
CASES

# The progress line: on a terminal for more than 200 files, rewritten and
# cleared at the end, with the error lines on lines of their own; never
# into a pipe, and not for 200 files.
mkdir progress
makedat 8 8 progress/p0.dat
for n in $(seq 1 200); do cp progress/p0.dat "progress/p$n.dat"; done
printf 'x' >progress/bad.dat
out=$("$python" "$pty_run" --wait 0 '' -- "$build/dat2bmp" -j 2 progress/p*.dat progress/bad.dat)
grep -q "dat2bmp: [0-9]* of 202 files" <<<"$out" && ok "progress line on a terminal" ||
    fail "no progress line on a terminal: $(head -c 300 <<<"$out" | od -c | head -5)"
grep -qF $'\e[Kdat2bmp: progress/bad.dat: not a DAT picture (cut short)' <<<"$out" &&
    ok "progress: the error line on a line of its own" || fail "progress: the error line: $(od -c <<<"$out" | head)"
case "$out" in
    *$'\e[K[pty] exit=1 restored=yes') ok "progress line cleared at the end, exit code 1" ;;
    *) fail "progress line not cleared at the end: $(tail -c 60 <<<"$out" | od -c)" ;;
esac
run dat2bmp -j 2 progress/p*.dat progress/bad.dat
check "no progress into a pipe" "dat2bmp: progress/bad.dat: not a DAT picture (cut short)" "$(cat err.raw)"
rm progress/bad.dat progress/p200.dat
out=$("$python" "$pty_run" --wait 0 '' -- "$build/dat2bmp" progress/p*.dat)
check "no progress for 200 files" "[pty] exit=0 restored=yes" "$out"

# --help names the batch form and the viewers' FILE.
for program in dat2bmp bmp2dat; do
    help=$("$build/$program" --help)
    grep -qF "or: $program [-o DIR] [-j N] FILE." <<<"$help" && ok "$program --help: the batch form" ||
        fail "$program --help: no batch form: $help"
done
for program in bmpinfo bmpshow datview; do
    help=$("$build/$program" --help)
    grep -qF "or: $program FILE" <<<"$help" && ok "$program --help: FILE" || fail "$program --help: no FILE: $help"
done

# The viewers' FILE, in place of their own name or question; the rest as
# without it. One FILE at most.
mkdir view
cp beside/pic.bmp view/shown.bmp
out=$(cd view && timeout 20 "$build/bmpinfo" shown.bmp </dev/null)
check "bmpinfo FILE: exit code" 0 "$?"
check "bmpinfo FILE: its name in the first line" 'Naglowek BMP pliku "shown.bmp" :' "$(head -1 <<<"$out")"
grep -qxF "Szerokosc obrazka : 320" <<<"$out" && ok "bmpinfo FILE: its header" || fail "bmpinfo FILE: $out"
grep -qxF "Nacisnij jakis klawisz, aby zobaczyc obrazek..." <<<"$out" && ok "bmpinfo FILE: the key wait" ||
    fail "bmpinfo FILE: no key wait"
(cd view && timeout 20 "$build/bmpinfo" missing.bmp </dev/null >/dev/null 2>../err.txt)
check "bmpinfo FILE missing: exit code" 2 "$?"
out=$(cd view && timeout 20 "$build/bmpshow" shown.bmp </dev/null 2>&1)
check "bmpshow FILE: exit code" 0 "$?"
check "bmpshow FILE: no text" "" "$out"
makebmp 4 4 24 view/deep.bmp
check "bmpshow FILE: its refusal" "Za duza liczba kolorow na piksel!!!!" \
    "$(cd view && timeout 20 "$build/bmpshow" deep.bmp </dev/null)"
(cd view && timeout 20 "$build/bmpshow" missing.bmp </dev/null >/dev/null 2>&1)
check "bmpshow FILE missing: exit code" 2 "$?"
cp beside/pic.dat view/long-name-of-a-picture.dat
out=$(cd view && printf '\n\n' | LC_ALL=C timeout 20 "$build/datview" long-name-of-a-picture.dat)
check "datview FILE: exit code" 0 "$?"
check "datview FILE: the title and the size, no question" \
    "$(printf '%23sPrzegladarka plikow DAT\n\nWymiary pliku DAT : X 319 Y 199' '')" "$out"
out=$(cd view && LC_ALL=C timeout 20 "$build/datview" missing.dat </dev/null)
check "datview FILE missing: exit code" "0" "$?"
check "datview FILE missing: the title only" "$(printf '%23sPrzegladarka plikow DAT' '')" "$out"
for program in bmpinfo bmpshow datview; do
    timeout 20 "$build/$program" a b </dev/null >out.txt 2>err.txt
    check "$program with two files: exit code" 2 "$?"
    check "$program with two files: the line" "$program: one FILE at most (see $program --help)" "$(cat err.txt)"
done

[ "$failures" -eq 0 ] && echo "batch and FILE: all checks passed" || echo "batch and FILE: $failures checks failed"
[ "$failures" -eq 0 ]
