#!/usr/bin/env bash
# The real program as a user runs it: korvane copied into a folder of packages,
# started on a virtual X display, "Scan" and "Save list" pressed with the mouse.
# Checks the caption, the icon, the opening placement (maximised under a window manager,
# centred on the desktop without one), the error box of a list file that cannot be
# created, and the list file's bytes. Then korvane started elsewhere with a folder as
# its argument: "Save list" before "Scan" leaves a kept list alone, and after "Scan"
# writes that folder's list there, also with a game named by --game; "Copy newest to..."
# puts the newest update for a folder of games in place. Last, two
# arguments bring up the usage in the error box.
#   tests/window_end_to_end.sh KORVANE KORVANE-MKPKG
# Exit 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
[ -n "${KORVANE_E2E_TRACE:-}" ] && set -x

korvane=$(realpath "$1")
mkpkg=$(realpath "$2")
screen_width=1280
screen_height=800

if [ -z "${KORVANE_E2E_DISPLAY_READY:-}" ]; then
    for tool in xvfb-run Xvfb xdotool xprop xwininfo; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed (scripts/setup gui installs it)"
            exit 77
        fi
    done
    export KORVANE_E2E_DISPLAY_READY=1
    # A display number of its own, away from other X servers started at the same moment.
    exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 ${screen_width}x${screen_height}x24" "$0" "$@"
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits for a condition (a command) for up to 20 seconds.
wait_for() {
    local tries=100
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
}

work=$(mktemp -d)
# The settings the window remembers go to a store of the test's own.
export XDG_CONFIG_HOME=$work/config
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A window manager, when there is one, so the window can open maximised
# (KORVANE_E2E_NO_WM=1 tries the program without one).
window_manager=""
if [ -z "${KORVANE_E2E_NO_WM:-}" ] && command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    if wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
        window_manager=openbox
    else
        # A loaded machine can keep the window manager from coming up in time; the
        # window is then checked as it opens without one.
        echo "note: openbox did not start; going on without a window manager"
        kill "${pids[-1]}" 2>/dev/null || true
    fi
fi

# A folder of packages that the repository does not hold.
folder=$work/folder
mkdir "$folder"
cp "$korvane" "$folder/korvane"
"$mkpkg" package "$folder/zeta_patch" --media 0BADCAFE --name "Zeta Patch 7" --xex 20:CAFEF00D:000000FF
"$mkpkg" package "$folder/with blank.bin" --media 12345678 --name " Spaced Name " \
    --xex 20:01010101:00FE0000 --xex 30:02020202:FFFFFFFF
"$mkpkg" package "$folder/no_xex" --media ABCDEF01 --name "No Xex"
"$mkpkg" package "$folder/not_an_update" --media 11111111 --name "Not TU" --no-tupd
printf 'not a package\n' > "$folder/readme.txt"

declare -A line_of=(
    ["zeta_patch"]="zeta_patch - Zeta Patch 7 [0BADCAFE] [CAFEF00D] - 000000FF - NTSC/U"
    ["with blank.bin"]="with blank.bin -  Spaced Name  [12345678] [01010101 02020202] - FFFFFFFF - Region Free"
    ["no_xex"]="no_xex - No Xex [ABCDEF01] [] - "
)
# The list follows the names' order (ASCII letters compared as upper case), whatever
# order the directory yields them in.
expected=$work/expected.txt
: > "$expected"
for name in "no_xex" "with blank.bin" "zeta_patch"; do
    printf '%s\r\n' "${line_of[$name]}" >> "$expected"
done

(cd "$folder" && exec ./korvane) &
pids+=($!)
korvane_pid=$!

# The client area's place on the screen: X, Y, WIDTH, HEIGHT. (xwininfo, since
# xdotool's geometry counts a window manager's frame twice.)
read_geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<< "$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<< "$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<< "$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<< "$info")
}

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
window=""
has_window() { window=$(find_window '^Korvane 0\.4 Test$'); [ -n "$window" ]; }
no_window() { [ -z "$(find_window '^Korvane 0\.4 Test$')" ]; }
wait_for has_window || fail "the window did not appear"

caption=$(xdotool getwindowname "$window")
[ "$caption" = "Korvane 0.4 Test" ] || fail "caption is '$caption'"
xprop -id "$window" _NET_WM_NAME | grep -qx '_NET_WM_NAME(UTF8_STRING) = "Korvane 0.4 Test"' \
    || fail "_NET_WM_NAME is $(xprop -id "$window" _NET_WM_NAME)"
xprop -id "$window" _NET_WM_ICON | grep -qa 'Icon (32 x 32)' || fail "the window has no 32 x 32 icon"

# Waits until the window is maximised and has taken its maximised size.
wait_maximised() {
    maximised() { xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED_VERT &&
                  xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED_HORZ; }
    wait_for maximised || fail "the window is not maximised: $(xprop -id "$window" _NET_WM_STATE)"
    sized() { read_geometry "$window"; [ "$WIDTH" -gt 881 ]; }
    wait_for sized || fail "the window kept its restored size"
}

if [ -n "$window_manager" ]; then
    wait_maximised
else
    # No window manager to maximise it: it stays at its restored size, centred.
    read_geometry "$window"
    [ "$X,$Y,$WIDTH,$HEIGHT" = "$(((screen_width - 881) / 2)),$(((screen_height - 522) / 2)),881,522" ] \
        || fail "restored window at $X,$Y size ${WIDTH}x$HEIGHT, not centred at 881x522"
fi
read_geometry "$window"
echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT (window manager: ${window_manager:-none})"

# The layout rule puts both buttons 50 pixels above the client's bottom edge,
# "Scan" at 33 from the left and "Save list" 120 from the right; press their middles.
press() {
    xdotool mousemove "$1" "$2" click 1
}
# Presses at $1 $2 until the condition (a command) holds, up to 20 seconds: the scan
# runs on its own thread and "Save list" stays off until it has ended.
press_until() {
    local x=$1 y=$2 tries=100
    shift 2
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        press "$x" "$y"
        sleep 0.2
    done
}
button_positions() {
    button_y=$((Y + HEIGHT - 50 + 12))
    scan_x=$((X + 33 + 37))
    save_x=$((X + WIDTH - 120 + 37))
}
button_positions
list=$folder/Title_Update_List.txt

press "$scan_x" "$button_y"

# A folder in the list file's place: "Save list" shows the error box.
mkdir "$list"
box=""
has_box() { box=$(find_window "^${box_caption}\$"); [ -n "$box" ]; }
box_caption=KRV04  # the list file's error box
press_until "$save_x" "$button_y" has_box || fail "no error box captioned KRV04 appeared"
xdotool windowactivate "$box" 2>/dev/null || xdotool windowfocus "$box"
sleep 0.3
xdotool key Return
box_gone() { [ -z "$(find_window "^${box_caption}\$")" ]; }
wait_for box_gone || fail "the error box did not close"
kill -0 "$korvane_pid" || fail "korvane ended after the error box"

# The program goes on: "Save list" again writes the list.
rmdir "$list"
list_written() { [ -f "$list" ] && cmp -s "$list" "$expected"; }
if ! press_until "$save_x" "$button_y" list_written; then
    echo "expected:" >&2; od -c "$expected" >&2
    echo "written:" >&2; [ -f "$list" ] && od -c "$list" >&2
    fail "the list file differs"
fi

if [ -z "$window_manager" ]; then
    echo "ok: caption, placement, error box, Scan and Save list (the folder argument needs a window manager)"
    exit 0
fi

# Closes the window as a user closes it; the program ends with 0.
close_window() {
    xdotool windowactivate "$window" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
    local status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "korvane ended with $status"
    wait_for no_window || fail "the window stayed after its program ended"
}
close_window "$korvane_pid"

# korvane started elsewhere, with a folder as its argument.
other=$work/other
mkdir "$other"
"$mkpkg" package "$other/argument_patch" --media 0A0B0C0D --name "Argument Patch" --xex 20:0D0C0B0A:00FE0000
printf 'argument_patch - Argument Patch [0A0B0C0D] [0D0C0B0A] - 00FE0000 - PAL(E)\r\n' > "$expected"
other_list=$other/Title_Update_List.txt
printf 'a list the user kept\r\n' > "$other_list"
start_with_argument() {
    (cd "$work" && exec "$korvane" "$@" other) &  # relative to where it starts
    pids+=($!)
    korvane_pid=$!
    wait_for has_window || fail "the window did not appear with a folder argument"
    wait_maximised
    read_geometry "$window"
    button_positions
}

# "Save list" before any scan does nothing: once the program has ended, every click
# has been handled, and the kept list is still there.
start_with_argument
press "$save_x" "$button_y"
close_window "$korvane_pid"
[ "$(cat "$other_list")" = "$(printf 'a list the user kept\r\n')" ] || fail "\"Save list\" before \"Scan\" touched the list"

# With a game to match the rows against, too: the list is the same.
"$mkpkg" demo "$work/demo" >/dev/null
start_with_argument --game "$work/demo/games/Frontier Racing.iso"
press "$scan_x" "$button_y"
other_written() { cmp -s "$other_list" "$expected"; }
if ! press_until "$save_x" "$button_y" other_written; then
    echo "expected:" >&2; od -c "$expected" >&2
    echo "written:" >&2; od -c "$other_list" >&2
    fail "the list file of the folder argument differs"
fi
[ ! -e "$work/Title_Update_List.txt" ] || fail "the list went into the working folder"
close_window "$korvane_pid"

# "Copy newest to..." from the Games menu (its last item that can be chosen), a folder
# typed into the folder dialog, the plan confirmed: the newest update that fits one of
# the games lands where a console looks for it, whole and alone, and the report says so.
box_caption=Korvane
target=$work/usb
mkdir "$target"
(cd "$work" && exec "$korvane" --game "$work/demo/games" "$work/demo") &
pids+=($!)
korvane_pid=$!
wait_for has_window || fail "the window did not appear with a game library"
xdotool windowactivate "$window" 2>/dev/null || true
sleep 0.3
xdotool key --clearmodifiers alt+s
sleep 2  # the scan of a few files; the copy stays off until it has ended
xdotool key --clearmodifiers alt+g
sleep 0.7
xdotool key Up Return
dialog=""
has_dialog() { dialog=$(find_window '^Korvane: copy the newest updates to$'); [ -n "$dialog" ]; }
wait_for has_dialog || fail "\"Copy newest to...\" brought no folder dialog"
xdotool windowactivate "$dialog" 2>/dev/null || true
sleep 0.3
xdotool type --delay 20 "$target"
xdotool key Return
wait_for has_box || fail "no plan box before the copy"
xdotool windowactivate "$box" 2>/dev/null || xdotool windowfocus "$box"
sleep 0.3
xdotool key Return  # Yes, the default
copy=$target/Content/0000000000000000/4D5307E6/000B0000/tu_frontier_racing.bin
wait_for test -f "$copy" || fail "the newest update was not copied: $(find "$target")"
cmp -s "$copy" "$work/demo/tu_frontier_racing.bin" || fail "the copy differs from its package"
[ "$(find "$target" -type f | wc -l)" -eq 1 ] || fail "the target holds more than the copy: $(find "$target")"
sleep 1  # the progress box, also captioned Korvane, closes before the report opens
wait_for has_box || fail "no report box after the copy"
xdotool windowactivate "$box" 2>/dev/null || xdotool windowfocus "$box"
sleep 0.3
xdotool key Return
wait_for box_gone || fail "the report box did not close"
close_window "$korvane_pid"

# More than one argument: the error box (captioned "Korvane", as every box but the list
# file's) says how to start it, and the program ends with 2.
box_caption=Korvane
(cd "$work" && exec "$korvane" one two) &
pids+=($!)
korvane_pid=$!
wait_for has_box || fail "no error box for two arguments"
xdotool windowactivate "$box" 2>/dev/null || xdotool windowfocus "$box"
sleep 0.3
xdotool key Return
status=0
wait "$korvane_pid" || status=$?
[ "$status" -eq 2 ] || fail "korvane one two ended with $status, not 2"
# --help and --version answer on stdout and end with 0, with no display needed.
help=$(env -u DISPLAY "$korvane" --help) || fail "korvane --help ended with $?"
case "$help" in "Usage: korvane [--game PATH]... [FOLDER]"*) ;; *) fail "korvane --help printed: $help" ;; esac
[ "$(env -u DISPLAY "$korvane" --version)" = "korvane 0.4" ] || fail "korvane --version"

# Closed on the folder argument, the window remembered it with the game.
grep -q "^UpdatesFolder=" "$XDG_CONFIG_HOME/Korvane/korvane.conf" || fail "the folder was not remembered"
echo "ok: caption, placement, error box, Scan and Save list, the folder and game arguments, copy newest, the usage box, help, version"
