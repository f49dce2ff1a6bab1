#!/usr/bin/env bash
# The start picture in a real window (Xvfb) under the real clock: its
# colours blink between the plain palette and red and blue swapped, 899 ms
# plain and 901 ms swapped, counted from elapsed time (a loop of 1 ms sleeps
# drifts well past that); a key ends the wait at once, not at the next blink.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"
sample="$source_dir/tests/lib/xsample.py"

paint_session_begin
paint_start
point=$(screen_to_root 160 5)   # the sky: blue in the plain colours, red swapped
# The blinks as the sky shows them: every change over 4.2 s, checked. On a
# busy machine the sampler, the X server or paint may be kept from running
# for a moment, which makes one blink seem long and the next short; such a
# late sample does not recur, a clock that drifts does. So a watch whose
# times are off is watched again, up to three times in all, and the last
# watch is the one checked. The colours are checked on every watch: from
# the plain ones on the first, which starts with the picture, and from
# either on a later one, which starts where the blinking is then.
watch_blinks() {
    local i at r g b want previous lasted plain="0 65 255" swapped="255 65 0" first
    # shellcheck disable=SC2086
    python3 "$sample" watch $point 4.2 >"$work/blink"
    mapfile -t changes <"$work/blink"
    first=$(cut -d' ' -f2- <<<"${changes[0]}")
    if [ "$1" = 1 ]; then
        check "the sky shows the plain colours first" "$plain" "$first"
    elif [ "$first" = "$swapped" ]; then
        plain=$swapped swapped="0 65 255"   # the roles of the two as this watch sees them
    fi
    if [ ${#changes[@]} -ge 5 ]; then
        ok "the colours changed $((${#changes[@]} - 1)) times in 4.2 s"
    else
        fail "the colours changed only $((${#changes[@]} - 1)) times in 4.2 s: ${changes[*]}"
    fi
    blink_lengths=()
    for ((i = 1; i < ${#changes[@]}; i++)); do
        read -r at r g b <<<"${changes[$i]}"
        want=$([ $((i % 2)) == 1 ] && echo "$swapped" || echo "$plain")
        if [ "$1" = 1 ]; then
            check "blink $i shows the $([ $((i % 2)) == 1 ] && echo swapped || echo plain) colours" "$want" "$r $g $b"
        else
            check "watch $1, change $i: the other colours" "$want" "$r $g $b"
        fi
        if [ "$i" -ge 2 ]; then
            previous=$(cut -d' ' -f1 <<<"${changes[$((i - 1))]}")
            lasted=$(python3 -c "print(round($at - $previous))")
            blink_lengths+=("$lasted")
        fi
    done
}
# The blinks of the last watch about 900 ms long: on average within 15 ms
# (a clock that drifts is off on every blink, so its average is too) and
# each within 90 ms (a sample kept waiting on a busy machine makes one blink
# seem long and the next as much shorter, and does not move the average).
blinks_timed() {
    local lasted sum=0 each=0
    average=0
    [ ${#blink_lengths[@]} -gt 0 ] || return 1
    for lasted in "${blink_lengths[@]}"; do
        [ "$lasted" -ge 810 ] && [ "$lasted" -le 990 ] || each=1
        sum=$((sum + lasted))
    done
    average=$((sum / ${#blink_lengths[@]}))
    [ "$each" = 0 ] && [ "$average" -ge 885 ] && [ "$average" -le 915 ]
}
for watch in 1 2 3; do
    watch_blinks "$watch"
    blinks_timed && break
    echo "note: watch $watch saw blinks of ${blink_lengths[*]} ms; watching again"
done
if blinks_timed; then
    ok "the blinks lasted ${blink_lengths[*]} ms, $average ms on average (900)"
else
    fail "the blinks lasted ${blink_lengths[*]} ms, $average ms on average, not about 900"
fi

# A key just after a blink: the picture gives way to the splash long before
# the next blink would come.
# shellcheck disable=SC2086
took=$(python3 "$sample" key space $point 2)
if python3 -c "import sys; sys.exit(not 0 <= $took < 300)"; then
    ok "a key ends the start picture at once ($took ms)"
else
    fail "a key ended the start picture after $took ms"
fi
wait_for_colour 250 20 "$white" || fail "no splash after the key"
paint_end "Esc ends paint with exit code 0"
paint_report
