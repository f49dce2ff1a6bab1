#!/usr/bin/env bash
# The installed suite: cmake --install puts the seven programs, the interface
# art and the manual pages under the prefix; the installed paint starts from
# a directory without dat/ (its start picture shows) and ends on Esc with
# exit code 0; every installed program answers --help and --version.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"
prefix="$work/prefix"
programs="paint bmpinfo dat2bmp bmp2dat datview bmpshow plot picconv"

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.out" 2>&1; then
    cat "$work/install.out"
    echo "FAIL cmake --install"
    exit 1
fi

# The usual places under the prefix.
for program in $programs; do
    if [ -x "$prefix/bin/$program" ]; then ok "bin/$program"; else fail "bin/$program missing"; fi
    page="$prefix/share/man/man1/$program.1"
    if [ -s "$page" ] && grep -q '^\.TH' "$page"; then ok "man1/$program.1"; else fail "man1/$program.1 missing"; fi
done
missing_art=0
for art in "$source_dir"/dat/*.dat; do
    cmp -s "$art" "$prefix/share/farbix/dat/$(basename "$art")" || missing_art=$((missing_art + 1))
done
check "interface art in share/farbix/dat ($(ls "$source_dir"/dat/*.dat | wc -l) files)" 0 "$missing_art"

# --help and --version, with nothing on standard input and no display.
for program in $programs; do
    for option in --help --version; do
        out=$(cd "$work" && DISPLAY= timeout 10 "$prefix/bin/$program" "$option" </dev/null 2>&1)
        code=$?
        if [ "$code" -ne 0 ]; then
            fail "$program $option: exit code $code"
        elif ! grep -q "$program" <<<"$out"; then
            fail "$program $option: the answer does not name the program: $(head -c 200 <<<"$out")"
        elif [ "$option" == "--version" ] && ! grep -qE '[0-9]+\.[0-9]+' <<<"$out"; then
            fail "$program --version: no version number: $(head -c 200 <<<"$out")"
        else
            ok "$program $option"
        fi
    done
done

# The installed converters from another directory: the installed start
# picture to BMP and back gives the same DAT bytes; bmpinfo reads the BMP.
mkdir "$work/tools"
cp "$prefix/share/farbix/dat/new.dat" "$work/tools/start.dat"
(
    cd "$work/tools" || exit 1
    export DISPLAY=
    printf 'start.dat\nstart.bmp\n\n' | timeout 20 "$prefix/bin/dat2bmp" >dat2bmp.out 2>&1 &&
        printf 'start.bmp\nback.dat\n\n' | timeout 20 "$prefix/bin/bmp2dat" >bmp2dat.out 2>&1 &&
        cp start.bmp Test.bmp && timeout 20 "$prefix/bin/bmpinfo" </dev/null >bmpinfo.out 2>&1
) && cmp -s "$work/tools/start.dat" "$work/tools/back.dat"
check "installed dat2bmp and bmp2dat: the start picture there and back" 0 "$?"
check "installed bmpinfo: the width of the converted picture" 1 \
    "$(grep -c 'Szerokosc obrazka : 320' "$work/tools/bmpinfo.out" 2>/dev/null)"

# The installed paint from a directory without dat/.
xvfb_start || exit 1
mkdir "$work/elsewhere"
cd "$work/elsewhere" || exit 1
paint_start "$prefix/bin/paint"
pointer_to $(window_to_root $((WIN_W / 2)) $((WIN_H / 2)))

# The start picture: most of a grid of points over the screen is not black.
lit=0
points=$(for y in $(seq 5 10 195); do for x in $(seq 5 10 315); do screen_to_root "$x" "$y"; done; done)
start_picture_lit() {
    sleep 0.2
    screenshot "$work/shot.xwd"
    # shellcheck disable=SC2086
    lit=$(python3 "$xwd" "$work/shot.xwd" $points | grep -vc '^0 0 0$')
    [ "$lit" -ge 100 ]
}
wait_seconds "$SHOW_WAIT" start_picture_lit
if [ "$lit" -ge 100 ]; then ok "start picture shown ($lit of 640 points not black)"; else fail "start picture: only $lit of 640 points not black"; fi

# Esc at the start picture chooses the plain colours; Esc in the editor ends it.
xdotool key Escape
sleep 1
paint_end "Esc ends the installed paint with exit code 0"
check "nothing on standard error" "" "$(cat "$work/err")"
if [ -e "$work/elsewhere/dat" ]; then fail "paint made a dat/ in the working directory"; else ok "no dat/ made in the working directory"; fi

paint_report
