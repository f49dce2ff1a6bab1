#!/bin/bash
# The companion programs run as a user runs them: answers piped in, no
# display (headless host); their text, files and exit codes are checked.
set -u
build=$(cd "$1" && pwd)
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run <program> <answers>: stdout to out.txt, stderr to err.txt, code in $code.
run() {
    printf '%b' "$2" | timeout 20 "$build/$1" >out.txt 2>err.txt
    code=$?
}

expect_code() {
    [ "$code" -eq "$1" ] || fail "$2: exit code $code, expected $1 ($(cat err.txt))"
}

expect_out() {
    grep -qxF -- "$1" out.txt || fail "$2: no line '$1' in: $(cat out.txt)"
}

# The test files of tests/support/test_files.h (pixels differing between
# neighbours): makedat W H name, and makebmp W H bits name for an 8-bit (or
# other) BMP.
makedat() { "$build/testfile" dat "$3" "$1" "$2"; }
makebmp() { "$build/testfile" bmp "$4" "$1" "$2" "bits=$3"; }

# dat2bmp: a full-screen picture, its header and length.
makedat 320 200 pic.dat
run dat2bmp 'pic.dat\nout.bmp\n'
expect_code 0 "dat2bmp 320 x 200"
expect_out "                       Konwerter plikow DAT do Plikow BMP " "dat2bmp title"
grep -qF "Podaj nazwe pliku DAT do odczytu :Wymiary pliku DAT : X 319 Y 199" out.txt ||
    fail "dat2bmp size line: $(cat out.txt)"
grep -qF "Podaj nazwe pliku BMP do zapisu :" out.txt || fail "dat2bmp second question"
[ "$(stat -c %s out.bmp 2>/dev/null)" = 65078 ] || fail "dat2bmp: out.bmp is not 65078 bytes"
header=$(od -An -tx1 -N54 out.bmp | tr -s ' \n' ' ')
want=" 42 4d 36 fe 00 00 00 00 00 00 36 04 00 00 28 00 00 00 40 01 00 00 c8 00 00 00 01 00 08 00 00 00 00 00 00 fa 00 00 61 0f 00 00 61 0f 00 00 00 00 00 00 00 00 00 00 "
[ "$header" = "$want" ] || fail "dat2bmp header: $header"

# dat2bmp: nothing typed, or no such file: it ends at once, without a file.
run dat2bmp ''
expect_code 0 "dat2bmp without answers"
grep -q "BMP do zapisu" out.txt && fail "dat2bmp asked for the BMP name without a DAT file"
run dat2bmp 'nothing.dat\nnone.bmp\n'
expect_code 0 "dat2bmp missing file"
[ -e none.bmp ] && fail "dat2bmp made a BMP from a missing file"

# dat2bmp: a short file stops with the run-time error.
head -c 100 pic.dat >short.dat
run dat2bmp 'short.dat\nx.bmp\n'
expect_code 100 "dat2bmp short file"
grep -q "^Runtime error 100" err.txt || fail "dat2bmp short file: no run-time error line"

# bmp2dat: back to the DAT picture byte for byte.
run bmp2dat 'out.bmp\nback.dat\n'
expect_code 0 "bmp2dat 320 x 200"
expect_out "                       Konwerter plikow BMP do Plikow DAT " "bmp2dat title"
grep -qF "x 319 y 199 size 4" out.txt || fail "bmp2dat size line: $(cat out.txt)"
cmp -s pic.dat back.dat || fail "bmp2dat: round trip differs"

# bmp2dat: padded rows, and the pictures it refuses.
makebmp 30 10 8 padded.bmp
run bmp2dat 'padded.bmp\npadded.dat\n'
expect_code 0 "bmp2dat 30 x 10"
[ "$(stat -c %s padded.dat 2>/dev/null)" = 304 ] || fail "bmp2dat: padded.dat is not 304 bytes"
for bad in "640 400 8" "321 1 8" "4 4 24"; do
    makebmp $bad bad.bmp
    run bmp2dat 'bad.bmp\nbad.dat\n'
    expect_code 1 "bmp2dat refusing $bad"
    grep -qF "Error: Niewlasciwy plik BMP !!!" out.txt || fail "bmp2dat $bad: no refusal message"
    grep -q "nawa nazwe" out.txt && fail "bmp2dat $bad: asked for a DAT name"
    [ -e bad.dat ] && fail "bmp2dat $bad: made a DAT file"
done

# datview: the size line, two waits.
run datview 'pic.dat\n\n\n'
expect_code 0 "datview"
grep -qF "Wymiary pliku DAT : X 319 Y 199" out.txt || fail "datview size line: $(cat out.txt)"
LC_ALL=C.UTF-8 run datview ''
grep -qF "Przeglądarka plików DAT" out.txt || fail "datview title in UTF-8: $(cat out.txt)"
LC_ALL=C run datview ''
grep -qF "Przegladarka plikow DAT" out.txt || fail "datview title in ASCII: $(cat out.txt)"

# bmpinfo: the listing, input ended before its key waits.
cp out.bmp Test.bmp
run bmpinfo ''
expect_code 0 "bmpinfo"
for line in 'Naglowek BMP pliku "Test.bmp" :' 'Sygnatura pliku BMP: 4D42h ("BM") : 19778' \
    'Dlugosc calego pliku : 65078' 'Szerokosc obrazka : 320' 'Wysokosc obrazka : 200' \
    'Wielkosc rysunku : 64000' 'Rozdzielczosc pionowa : 3937' \
    'Nacisnij jakis klawisz, aby zobaczyc obrazek...'; do
    expect_out "$line" "bmpinfo"
done
timeout 20 "$build/bmpinfo" </dev/null >out.txt 2>err.txt
code=$?
expect_code 0 "bmpinfo < /dev/null"

# bmpshow: c:\test.bmp is test.bmp here, found whatever its case.
rm Test.bmp
makebmp 30 10 8 TEST.BMP
run bmpshow ''
expect_code 0 "bmpshow"
[ -s out.txt ] && fail "bmpshow wrote text: $(cat out.txt)"
makebmp 4 4 24 TEST.BMP
run bmpshow ''
expect_code 0 "bmpshow 24 bits"
expect_out "Za duza liczba kolorow na piksel!!!!" "bmpshow 24 bits"
rm TEST.BMP
run bmpshow ''
expect_code 2 "bmpshow without its file"

# plot: one Enter.
run plot '\n'
expect_code 0 "plot"

# On a terminal: the screen cleared, the title in red (colour 4), the
# questions in light grey (colour 7).
if command -v script >/dev/null; then
    for case in "dat2bmp:Konwerter plikow DAT do Plikow BMP :pic.dat\nt.bmp\n" \
        "bmp2dat:Konwerter plikow BMP do Plikow DAT :out.bmp\nt.dat\n" \
        "datview:Przegladarka plikow DAT:pic.dat\n\n"; do
        program=${case%%:*}
        rest=${case#*:}
        title=${rest%%:*}
        answers=${rest#*:}
        LC_ALL=C script -qec "printf '$answers\n' | '$build/$program'" /dev/null >tty.txt 2>&1
        "$py" - "$title" <<'PY' || fail "$program on a terminal: $(od -c tty.txt | head -8)"
import sys
text = open("tty.txt", "rb").read().replace(b"\r", b"")
start = b"\x1b[2J\x1b[H\x1b[31m" + b" " * 23 + sys.argv[1].encode()
sys.exit(0 if text.startswith(start) and b"\n\n\x1b[37mPodaj nazwe pliku" in text else 1)
PY
    done
fi

# Files that are only read open read-only: a user who may not write them
# still converts and views them.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    mkdir -p ro
    cp "$build/dat2bmp" "$build/bmp2dat" "$build/datview" "$build/bmpinfo" "$build/bmpshow" ro/
    cp pic.dat out.bmp ro/
    cp out.bmp ro/Test.bmp
    cp out.bmp ro/test.bmp
    chmod 444 ro/pic.dat ro/out.bmp ro/Test.bmp ro/test.bmp
    chmod 755 "$work"
    chown 65534 ro
    as_nobody() {
        (cd ro && printf '%b' "$2" | timeout 20 setpriv --reuid=65534 --regid=65534 --clear-groups \
            "./$1" >../out.txt 2>../err.txt)
        code=$?
    }
    as_nobody dat2bmp 'pic.dat\nnew.bmp\n'
    expect_code 0 "dat2bmp reading a read-only file"
    cmp -s ro/new.bmp out.bmp || fail "dat2bmp from a read-only file: the BMP differs"
    as_nobody bmp2dat 'out.bmp\nnew.dat\n'
    expect_code 0 "bmp2dat reading a read-only file"
    cmp -s ro/new.dat pic.dat || fail "bmp2dat from a read-only file: the DAT differs"
    as_nobody datview 'pic.dat\n\n\n'
    expect_code 0 "datview reading a read-only file"
    grep -qF "X 319 Y 199" out.txt || fail "datview did not read the read-only file"
    as_nobody bmpinfo ''
    expect_code 0 "bmpinfo reading a read-only file"
    as_nobody bmpshow ''
    expect_code 0 "bmpshow reading a read-only file"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all companion program runs passed"
