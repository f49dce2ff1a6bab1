#!/bin/bash
# The programs' files under hostile conditions, run as real processes: a
# full disk (a file-size limit), a signal while a file is written, FIFOs and
# devices where a picture should be, a set-user-ID file saved over, closed
# standard descriptors and a picture too large for a BMP header. Whatever
# happens, an earlier file of the target's name is left byte for byte and
# no partial or temporary file is left behind.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
py=/usr/bin/python3
[ -x "$py" ] || py=python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/lib/checks.sh"
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
export LC_ALL=C

makedat() { "$build/testfile" dat "$3" "$1" "$2"; }
makebmp() { "$build/testfile" bmp "$3" "$1" "$2"; }

# run PROGRAM ANSWERS: answers on standard input, output in out.txt and
# err.txt, the exit code in $code.
run() {
    printf '%b' "$2" | timeout 60 "$build/$1" >out.txt 2>err.txt
    code=$?
}

# The names in a directory, hidden ones included, on one line.
entries() { ls -A "${1:-.}" | tr '\n' ' ' | sed 's/ $//'; }

makedat 320 200 pic.dat
makebmp 320 200 pic.bmp
printf 'an earlier file' >old
# The files the converters make of them when nothing goes wrong.
mkdir -p expected
cp pic.bmp pic.dat expected/
(cd expected && printf 'pic.bmp\nout.dat\n\n' | "$build/bmp2dat" >/dev/null 2>&1 &&
    printf 'pic.dat\nout.bmp\n\n' | "$build/dat2bmp" >/dev/null 2>&1)
check "the reference conversions" "out.bmp out.dat pic.bmp pic.dat" "$(entries expected)"

# --- a full disk: the file-size limit (ulimit -f counts 1024-byte blocks) ---
for program in bmp2dat dat2bmp; do
    if [ $program = bmp2dat ]; then input=pic.bmp target=out.dat; else input=pic.dat target=out.bmp; fi
    cp old "$target"
    (ulimit -f 40; run $program "$input\n$target\n\n"; exit $code)
    code=$?
    check "$program over the file-size limit: run-time error 101, not SIGXFSZ" 101 "$code"
    check "$program over the file-size limit: its line" "Runtime error 101: Disk write error" "$(cat err.txt)"
    check "$program over the file-size limit: the earlier $target kept" "an earlier file" "$(cat "$target")"
    check "$program over the file-size limit: nothing else left" \
        "$(echo err.txt expected old out.txt $target pic.bmp pic.dat | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')" "$(entries)"
    rm -f "$target"
done
(ulimit -f 40; run bmp2dat 'pic.bmp\nnew.dat\n\n'; exit $code)
check "bmp2dat over the limit without an earlier file: error 101" 101 "$?"
check "bmp2dat over the limit: the size line came before the error" "x 319 y 199 size 4" "$(grep -o 'x 319 y 199 size 4' out.txt)"
check "bmp2dat over the limit: no DAT at all" "no" "$([ -e new.dat ] && echo yes || echo no)"

# The art generator writes its DAT files the same way: under the limit the
# sprites fit, the start picture does not, and dat/ stays as it was.
mkdir art && cp -r "$source_dir/dat" art/dat
(ulimit -f 40 && exec "$build/artgen" "$source_dir/art/src" art/dat >art.out 2>art.err)
check "artgen over the file-size limit: run-time error 101" 101 "$?"
check "artgen over the file-size limit: its line" "Runtime error 101: Disk write error" "$(cat art.err)"
check "artgen over the file-size limit: dat/ as it was, no temporary file" "" "$(diff -r "$source_dir/dat" art/dat 2>&1)"
"$build/artgen" "$source_dir/art/src" art/dat
check "artgen without a limit: exit code" 0 "$?"
check "artgen without a limit: the committed art" "" "$(diff -r "$source_dir/dat" art/dat 2>&1)"

# --- a signal while the file is written -------------------------------------
# Each replaces an earlier file, which goes through a temporary name (a new
# name is written unnamed and cannot be left behind). bmp2dat begins its DAT
# before the size line; with its standard output a full pipe it waits in
# that line's write, where the signal comes. dat2bmp, as a dialogue and in
# its batch form, is stopped (SIGSTOP) as soon as its temporary file shows,
# the signal sent, and let go.
makedat 8192 4096 big.dat
for signal_name in TERM INT HUP; do
    cp old out.dat
    cp old big.bmp
    result=$("$py" - "$build" "$signal_name" <<'PY'
import fcntl, os, signal, subprocess, sys, time
build, name = sys.argv[1], sys.argv[2]
number = getattr(signal, "SIG" + name)

def temporary(prefix):
    return [n for n in os.listdir(".") if n.startswith(prefix)]

def wait_for(what, seconds=60):
    end = time.time() + seconds
    while not what():
        if time.time() > end:
            return False
        time.sleep(0.001)
    return True

# bmp2dat: what it writes before the size line, then a pipe with just that room.
before = subprocess.run([build + "/bmp2dat"], input=b"pic.bmp\nsizes.dat\n\n",
                        capture_output=True).stdout
before = before[:before.index(b"x 319")]
read_end, write_end = os.pipe()
room = fcntl.fcntl(write_end, 1031, 4096)   # F_SETPIPE_SZ: one page
os.write(write_end, b"." * (room - len(before)))
p = subprocess.Popen([build + "/bmp2dat"], stdin=subprocess.PIPE, stdout=write_end,
                     stderr=subprocess.DEVNULL)
p.stdin.write(b"pic.bmp\nout.dat\n\n")
p.stdin.close()
began = wait_for(lambda: temporary(".datsave."))
time.sleep(0.3)   # in the size line's write now
p.send_signal(number)
p.wait()
os.remove("sizes.dat")
print("bmp2dat", "began" if began else "never-began", p.returncode)

# dat2bmp, as a dialogue and in its batch form: caught while its temporary
# file exists.
def caught(argv, answers):
    for attempt in range(5):
        p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        p.stdin.write(answers)
        p.stdin.close()
        wait_for(lambda: temporary(".bmpsave.") or p.poll() is not None)
        if p.poll() is None:
            p.send_signal(signal.SIGSTOP)
            # Once it is stopped, what is there stays there.
            wait_for(lambda: open(f"/proc/{p.pid}/stat").read().rsplit(")", 1)[1].split()[0] in "TZ")
            if temporary(".bmpsave."):
                p.send_signal(number)
                p.send_signal(signal.SIGCONT)
                p.wait()
                return f"caught {p.returncode}"
            p.send_signal(signal.SIGCONT)
        p.wait()
        with open("big.bmp", "w") as f:
            f.write("an earlier file")
    return "never-caught"

print("dat2bmp", caught([build + "/dat2bmp"], b"big.dat\nbig.bmp\n\n"))
print("batch", caught([build + "/dat2bmp", "-j", "1", "big.dat"], b""))
PY
)
    number=$(kill -l "$signal_name")
    check "SIG$signal_name during bmp2dat's write" "bmp2dat began -$number" "$(sed -n 1p <<<"$result")"
    check "SIG$signal_name during dat2bmp's write" "dat2bmp caught -$number" "$(sed -n 2p <<<"$result")"
    check "SIG$signal_name during a batch conversion's write" "batch caught -$number" "$(sed -n 3p <<<"$result")"
    check "SIG$signal_name: the earlier DAT kept" "an earlier file" "$(cat out.dat)"
    check "SIG$signal_name: the earlier BMP kept" "an earlier file" "$(cat big.bmp)"
    check "SIG$signal_name: no temporary file left" "" "$(ls -A | grep -E '^\.(dat|bmp)save\.')"
done
rm -f big.dat big.bmp out.dat

# --- FIFOs and devices where a file should be --------------------------------
# Each program refuses at once what is not a regular file: the readers stop
# with run-time error 5, FileExists makes the DAT readers end as without a
# file, and neither converter writes into a FIFO or a device or replaces it.
mkdir fifo && cd fifo || exit 1
for name in Test.bmp test.bmp in.bmp in.dat; do mkfifo "$name"; done
while read -r program answers want; do
    [ "$answers" = - ] && answers=""
    run "$program" "$answers"
    check "$program on a FIFO: exit code (124: it waited)" "$want" "$code"
done <<'CASES'
bmpinfo - 5
bmpshow - 5
bmp2dat in.bmp\nout.dat\n\n 5
dat2bmp in.dat\nout.bmp\n\n 0
datview in.dat\n\n\n 0
CASES
check "dat2bmp on a FIFO: no second question" "" "$(grep -o 'BMP do zapisu' out.txt)"
rm -f Test.bmp test.bmp in.bmp in.dat
ln -s /dev/zero Test.bmp
run bmpinfo ''
check "bmpinfo on a device: run-time error 5" 5 "$code"
cp ../pic.bmp ../pic.dat .
mkfifo out.dat out.bmp
run bmp2dat 'pic.bmp\nout.dat\n\n'
check "bmp2dat into a FIFO: refused with error 5" 5 "$code"
check "bmp2dat into a FIFO: refused before the size line" "" "$(grep -o 'size 4' out.txt)"
run dat2bmp 'pic.dat\nout.bmp\n\n'
check "dat2bmp into a FIFO: refused with error 5" 5 "$code"
check "the FIFOs are still FIFOs" "p p" "$(stat -c %A out.dat out.bmp | cut -c1 | tr '\n' ' ' | sed 's/ $//')"
cd "$work" || exit 1

# --- saving over a set-user-ID file ------------------------------------------
# Only the read and write bits are kept, as the umask allows.
for mode_case in "4755 644" "6775 664" "0600 600" "0666 664"; do
    set -- $mode_case
    cp old out.dat
    cp old out.bmp
    chmod "$1" out.dat out.bmp
    (umask 002 && run bmp2dat 'pic.bmp\nout.dat\n\n' && run dat2bmp 'pic.dat\nout.bmp\n\n')
    check "bmp2dat over a $1 file: mode" "$2" "$(stat -c %a out.dat)"
    check "dat2bmp over a $1 file: mode" "$2" "$(stat -c %a out.bmp)"
    cmp -s out.dat expected/out.dat || fail "bmp2dat over a $1 file: the DAT differs"
    cmp -s out.bmp expected/out.bmp || fail "dat2bmp over a $1 file: the BMP differs"
done
rm -f out.dat out.bmp

# --- closed standard descriptors ---------------------------------------------
# A closed descriptor 0, 1 or 2 is /dev/null to the program, so no file it
# opens takes its place: bmpinfo's key wait does not eat Test.bmp, and
# bmp2dat's lines do not land in the DAT it writes.
cp pic.bmp Test.bmp
timeout 60 "$build/bmpinfo" <&- >out.txt 2>err.txt
code=$?
check "bmpinfo with standard input closed: exit code" 0 "$code"
check "bmpinfo with standard input closed: the listing" "Szerokosc obrazka : 320" "$(grep -o 'Szerokosc obrazka : 320' out.txt)"
rm Test.bmp
printf 'pic.bmp\nout.dat\n\n' | timeout 60 "$build/bmp2dat" >&- 2>err.txt
check "bmp2dat with standard output closed: exit code" 0 "$?"
cmp -s out.dat expected/out.dat || fail "bmp2dat with standard output closed: the DAT holds more than the picture"
printf 'pic.dat\nout.bmp\n\n' | timeout 60 "$build/dat2bmp" >&- 2>&-
check "dat2bmp with standard output and error closed: exit code" 0 "$?"
cmp -s out.bmp expected/out.bmp || fail "dat2bmp with standard output and error closed: the BMP differs"
head -c 100 pic.dat >short.dat
printf 'short.dat\nx.bmp\n' | timeout 60 "$build/dat2bmp" >&- 2>&-
check "dat2bmp with both closed: the run-time error number still" 100 "$?"
timeout 60 "$build/paint" <&- >&- 2>&-
check "paint with every standard descriptor closed: exit code" 0 "$?"
rm -f out.dat out.bmp short.dat

# --- a header larger than any picture taken ---------------------------------
# 65536 x 65536 (MaxX = MaxY = 65535) on a sparse file of 4 GiB that holds
# a few blocks: refused before anything is allocated (no room: 203), in
# well under the memory such a picture would take (ulimit -v 1 GiB).
printf '\377\377\377\377' >huge.dat
truncate -s $((4 + 65536 * 65536)) huge.dat
limit=""
(ulimit -v 1048576 && "$build/dat2bmp" --version) >/dev/null 2>&1 && limit=1048576   # not under a sanitizer
(ulimit -v "${limit:-unlimited}" && printf 'huge.dat\nhuge.bmp\n\n' | timeout 60 "$build/dat2bmp" >out.txt 2>err.txt)
code=$?
check "dat2bmp of 65536 x 65536: run-time error 203" 203 "$code"
check "dat2bmp of 65536 x 65536: its size line" "Wymiary pliku DAT : X 65535 Y 65535" "$(grep -o 'Wymiary pliku DAT : X 65535 Y 65535' out.txt)"
check "dat2bmp of 65536 x 65536: the stop's line" "Runtime error 203: Heap overflow error" "$(cat err.txt)"
check "dat2bmp of 65536 x 65536: no BMP and no temporary file" "" "$(ls -A | grep -E 'huge.bmp|bmpsave')"
rm -f huge.dat out.txt err.txt

# --- a directory that takes no new file -------------------------------------
# As a user who may write the file but not its directory: the file is never
# written in place, so it stays as it was.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    mkdir locked bin
    cp "$build/bmp2dat" bin/
    cp pic.bmp locked/
    cp old locked/out.dat
    chown 65534 locked/out.dat
    chmod 755 locked bin "$work"
    (cd locked && printf 'pic.bmp\nout.dat\n\n' |
        timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups ../bin/bmp2dat >../out.txt 2>../err.txt)
    check "bmp2dat into a locked directory: access denied" 5 "$?"
    check "bmp2dat into a locked directory: the file as it was" "an earlier file" "$(cat locked/out.dat)"
    check "bmp2dat into a locked directory: nothing made" "out.dat pic.bmp" "$(entries locked)"
elif [ "$(id -u)" -ne 0 ]; then
    mkdir locked
    cp old locked/out.dat
    cp pic.bmp locked/
    chmod 555 locked
    (cd locked && run bmp2dat 'pic.bmp\nout.dat\n\n')
    chmod 755 locked
    check "bmp2dat into a locked directory: the file as it was" "an earlier file" "$(cat locked/out.dat)"
    check "bmp2dat into a locked directory: nothing made" "out.dat pic.bmp" "$(entries locked)"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the programs' files stay whole"
