# Counted checks for bash test scripts. Source this file, then:
#   ok NAME                 prints "ok   NAME"
#   fail TEXT               prints "FAIL TEXT" and counts a failure
#   check NAME WANT GOT     ok NAME when GOT is WANT, else fail with both
#   failures                the number of failures so far (a variable)

failures=0

ok() { echo "ok   $1"; }

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

check() {
    if [ "$2" == "$3" ]; then
        ok "$1"
    else
        fail "$1: expected [$2], got [$3]"
    fi
}
