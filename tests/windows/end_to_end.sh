#!/usr/bin/env bash
# End-to-end tests of the Windows programs under Wine, on a folder of packages made
# outside the repository:
#   1. korvane-scan.exe --save writes the list file byte for byte, its lines in the
#      names' order, the same as on Linux; --xlsx writes every ID as a text cell (the
#      sheet unzipped here);
#   2. the real korvane.exe, started in Xvfb from that folder, is captioned
#      "Korvane 0.4 Test"; "Scan" and "Save list" pressed with the mouse (xdotool)
#      write the same list file; a list file that cannot be created brings up the
#      error box captioned "KRV04" and the window goes on;
#   3. korvane.exe started elsewhere with the folder as its argument scans that folder
#      and writes the list file there; with --game, "Copy newest to..." through the
#      folder dialog and the copy window puts the newest update in place; with two
#      arguments it shows the error box
#      captioned "Korvane" and ends with status 2; --help and --version show an
#      information box captioned "Korvane" and end with status 0;
#   4. names in Japanese, Cyrillic, Greek and accented Latin are listed by both.
# The expected lines come from the Linux korvane-scan (the same core, built natively),
# in its order.
#
#   tests/windows/end_to_end.sh BUILD_DIR     (BUILD_DIR holds the Windows build)
# Needs wine, Xvfb, xdotool and unzip; WINEPREFIX should point to an initialised prefix.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=$(cd "${1:-build-windows}" && pwd)
scan_exe=$build/cli/korvane-scan.exe
gui_exe=$build/gui/win32/korvane.exe
export WINEDEBUG=-all

fail() { echo "end_to_end: FAIL: $*" >&2; exit 1; }
pass() { echo "end_to_end: ok: $*"; }

# The Linux tools: the package writer and the scan that tells the expected lines.
# The Linux test build (scripts/test) has them; otherwise a small build of its own.
tools=$source_dir/build
if [ ! -f "$tools/CMakeCache.txt" ]; then
    tools=$source_dir/build-windows-tools
    [ -f "$tools/CMakeCache.txt" ] ||
        cmake -S "$source_dir" -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_GUI=OFF \
              -DKORVANE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$tools" --target korvane-mkpkg korvane-scan >/dev/null
mkpkg=$tools/tools/korvane-mkpkg
linux_scan=$tools/cli/korvane-scan

work=$(mktemp -d /tmp/korvane-e2e.XXXXXX)
xvfb_pid=""
wine_pid=""
cleanup() {
    [ -z "$wine_pid" ] || kill "$wine_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# ---- The folder of packages ---------------------------------------------------
folder=$work/packages
"$mkpkg" demo "$folder" >/dev/null
"$mkpkg" package "$folder/Mixed Case Name.BIN" --media 0BEEF000 --name "Spaces and Case" \
         --xex 1:76543210:000000FF >/dev/null
"$mkpkg" package "$folder/zz_last" --media 12345678 --name "Last" --xex 2:87654321:FFFFFFFF >/dev/null
"$mkpkg" package "$folder/aa first.tu" --media 00000001 --name "First" --xex 1:00000002:00FE0000 \
         --xex 3:00000003:00000100 >/dev/null

# Windows' path of a Linux path (Wine maps / to drive Z:).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The expected list file: the Linux scan's lines, in its order. Both systems list the
# packages by name, ASCII letters compared as upper case (on Windows the names
# compared ordinally, case ignored), which for these names is one order.
expected_list() {
    local dir=$1 out=$2
    "$linux_scan" "$dir" | sed 's/$/\r/' >"$out"
    [ -s "$out" ] || fail "no expected lines for $dir"
}

expected=$work/expected.txt
expected_list "$folder" "$expected"
echo "end_to_end: expected list file:"
sed 's/\r$//; s/^/    /' "$expected"

# ---- 1. korvane-scan.exe --save ------------------------------------------------
stdout=$(cd "$work" && wine "$scan_exe" --save "$(winpath "$folder")" 2>"$work/scan.err") ||
    fail "korvane-scan.exe --save failed: $(cat "$work/scan.err")"
cmp "$expected" "$folder/Title_Update_List.txt" || fail "korvane-scan.exe wrote a different list file"
[ "$stdout" = "$(sed 's/\r$//' "$expected")" ] || fail "korvane-scan.exe printed different lines"
pass "korvane-scan.exe --save writes the list file byte for byte, in the names' order"

# ---- 1b. korvane-scan.exe --xlsx: the spreadsheet read back here -----------------
# Where the Windows build has libxlsxwriter (scripts/setup windows builds it), every
# cell is a text cell: the IDs stay as written, "00000001" too.
if wine "$scan_exe" --xlsx="$(winpath "$work/rows.xlsx")" "$(winpath "$folder")" >/dev/null 2>"$work/xlsx.err"; then
    sheet=$(unzip -p "$work/rows.xlsx" xl/worksheets/sheet1.xml) || fail "the .xlsx holds no sheet"
    for cell in '#' 00000001 0BEEF000 12345678 "00000002 00000003" 87654321; do
        grep -qF "t=\"inlineStr\"><is><t>$cell</t>" <<< "$sheet" || fail "the .xlsx has no text cell \"$cell\""
    done
    ! grep -q '<v>' <<< "$sheet" || fail "the .xlsx has a cell that is no text"
    pass "korvane-scan.exe --xlsx writes every ID as a text cell"
else
    grep -q "cannot write spreadsheets" "$work/xlsx.err" || fail "korvane-scan.exe --xlsx failed: $(cat "$work/xlsx.err")"
    [ -z "${KORVANE_EXPECT_XLSX:-}" ] || fail "this Windows build writes no .xlsx: run scripts/setup windows"
    echo "end_to_end: skipped: this Windows build writes no .xlsx"
fi

# ---- 2. korvane.exe in Xvfb, driven with the mouse -----------------------------
for display in $(seq 90 120); do
    [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ] || break
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
# A Wine session left from another display (its desktop process) would keep the
# window from showing on this one: start afresh.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.2
done

# Waits until a window whose name matches $1 exists; prints its id.
wait_for_window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# Starts korvane.exe (a Windows path) with the arguments given, from $work; sets
# wine_pid and window.
start_window() {
    (cd "$work" && exec wine "$@") >/dev/null 2>&1 &
    wine_pid=$!
    window=$(wait_for_window '^Korvane 0\.4 Test$') || fail "the window did not appear"
}

# Closes the window; the program must end with status 0.
close_window() {
    xdotool key --window "$window" alt+F4 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$wine_pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$wine_pid" 2>/dev/null; then
        fail "korvane.exe did not end when its window was closed"
    fi
    local status=0
    wait "$wine_pid" || status=$?
    wine_pid=""
    [ "$status" -eq 0 ] || fail "korvane.exe ended with status $status"
}

# Without a window manager Wine's X window is the client area, so the buttons lie at
# the layout rule's places from its bottom edge: "Scan" at (33, h - 50), "Save list"
# at (w - 120, h - 50), both 75 x 25.
press() {
    local x y width height
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    x=$X y=$Y width=$WIDTH height=$HEIGHT
    case "$1" in
        scan) xdotool mousemove $((x + 33 + 37)) $((y + height - 50 + 12)) click 1 ;;
        save) xdotool mousemove $((x + width - 120 + 37)) $((y + height - 50 + 12)) click 1 ;;
    esac
}

# Presses the buttons named (in order) until the list file appears in $folder, up to
# TRIES times: the window may take clicks a little after it shows, and "Save list" is
# off until the scan, which runs in the background, has ended. Succeeds when the file
# came.
press_until_saved() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        for button in "$@"; do
            press "$button"
            sleep 1
        done
        for _ in $(seq 50); do
            [ -e "$folder/Title_Update_List.txt" ] && return 0
            sleep 0.2
        done
    done
    return 1
}

rm -f "$folder/Title_Update_List.txt"
cp "$gui_exe" "$folder/korvane.exe"
# Started from another folder: the program scans its own folder, not the current one.
start_window "$(winpath "$folder")\\korvane.exe"
caption=$(xdotool getwindowname "$window")
[ "$caption" = "Korvane 0.4 Test" ] || fail "caption is '$caption'"
pass "korvane.exe shows its window captioned '$caption'"

# "Save list" before any scan leaves an earlier list file alone.
printf 'kept\r\n' >"$folder/Title_Update_List.txt"
press save
sleep 1
[ "$(cat "$folder/Title_Update_List.txt")" = $'kept\r' ] || fail "\"Save list\" before \"Scan\" replaced the list file"
rm -f "$folder/Title_Update_List.txt"
pass "\"Save list\" before \"Scan\" leaves an earlier list file alone"

press_until_saved 5 scan save || fail "\"Save list\" wrote no list file"
sleep 0.5
cmp "$expected" "$folder/Title_Update_List.txt" || fail "korvane.exe wrote a different list file"
pass "\"Scan\" and \"Save list\" pressed with the mouse write the list file byte for byte"

# A list file that cannot be created: the error box, captioned with the title.
rm -f "$folder/Title_Update_List.txt"
mkdir "$folder/Title_Update_List.txt"
box=""
for _ in 1 2 3; do
    press save
    box=$(wait_for_window '^KRV04$') && break
done
[ -n "$box" ] || fail "no error box captioned KRV04"
pass "a list file that cannot be created brings up the error box 'KRV04'"
xdotool key --window "$box" Return 2>/dev/null
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^KRV04$' >/dev/null 2>&1 || break
    sleep 0.2
done
rmdir "$folder/Title_Update_List.txt"
press_until_saved 3 save || fail "\"Save list\" did not work after the error box"
sleep 0.5
cmp "$expected" "$folder/Title_Update_List.txt" || fail "the list file after the error box differs"
pass "after the error box \"Save list\" works again"

close_window
pass "closing the window ends korvane.exe with status 0"

# ---- 3. The folder named on the command line -----------------------------------
rm -f "$folder/Title_Update_List.txt" "$folder/korvane.exe"
start_window "$(winpath "$gui_exe")" "$(winpath "$folder")"
press_until_saved 5 scan save || fail "korvane.exe FOLDER wrote no list file into FOLDER"
sleep 0.5
cmp "$expected" "$folder/Title_Update_List.txt" || fail "korvane.exe FOLDER wrote a different list file"
[ ! -e "$(dirname "$gui_exe")/Title_Update_List.txt" ] || fail "korvane.exe FOLDER wrote into its own folder"
close_window
pass "korvane.exe FOLDER scans FOLDER and writes the list file there"

# "Games..." > "Copy newest to..." (its sixth item, by the keyboard), a folder typed
# into the folder dialog, the plan confirmed in the copy window with Return ("Copy"):
# the newest update that fits one of the games lands where a console looks for it,
# whole and alone; Return ("Close") closes the report.
target=$work/usb
mkdir "$target"
start_window "$(winpath "$gui_exe")" --game "$(winpath "$folder/games")" "$(winpath "$folder")"
xdotool windowactivate "$window" 2>/dev/null || true
sleep 0.5
xdotool key --clearmodifiers alt+s
sleep 2  # the scan of a few files; the copy is off until it has ended
xdotool key --clearmodifiers alt+g
sleep 0.7
xdotool key Down Down Down Down Down Down Return
dialog=$(wait_for_window '^Korvane: copy the newest updates to$') || fail "\"Copy newest to...\" brought no folder dialog"
xdotool windowactivate "$dialog" 2>/dev/null || true
sleep 0.5
xdotool type --delay 20 "$(winpath "$target")"
xdotool key Return
copy_box=$(wait_for_window '^Korvane: copy the newest updates$') || fail "no copy window with the plan"
[ ! -e "$target/Content" ] || fail "something was copied before the plan was confirmed"
xdotool windowactivate "$copy_box" 2>/dev/null || true
sleep 0.3
xdotool key Return
copy=$target/Content/0000000000000000/4D5307E6/000B0000/tu_frontier_racing.bin
for _ in $(seq 50); do
    [ -f "$copy" ] && break
    sleep 0.2
done
[ -f "$copy" ] || fail "the newest update was not copied: $(find "$target")"
sleep 1
cmp -s "$copy" "$folder/tu_frontier_racing.bin" || fail "the copy differs from its package"
[ "$(find "$target" -type f | wc -l)" -eq 1 ] || fail "the target holds more than the copy: $(find "$target")"
xdotool key Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Korvane: copy the newest updates$' >/dev/null 2>&1 || break
    sleep 0.2
done
xdotool search --onlyvisible --name '^Korvane: copy the newest updates$' >/dev/null 2>&1 &&
    fail "the copy window did not close"
close_window
pass "\"Copy newest to...\" copies the newest update that fits a game where a console looks, whole and alone"

# Starts korvane.exe with the arguments after $1, waits for its box (captioned
# "Korvane", not the window), closes it with Return and checks the program's exit
# status is $1.
box_then_exit() {
    local wanted_status=$1 box status
    shift
    (cd "$work" && exec wine "$(winpath "$gui_exe")" "$@") >/dev/null 2>&1 &
    wine_pid=$!
    box=$(wait_for_window '^Korvane$') || fail "korvane.exe $* showed no box captioned Korvane"
    # Return closes the box; the box takes keys once it has the focus.
    for _ in $(seq 25); do
        xdotool windowfocus "$box" key Return 2>/dev/null || true
        xdotool search --onlyvisible --name '^Korvane$' >/dev/null 2>&1 || break
        sleep 0.2
    done
    for _ in $(seq 100); do
        kill -0 "$wine_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$wine_pid" 2>/dev/null && fail "korvane.exe $* did not end after its box"
    status=0
    wait "$wine_pid" || status=$?
    wine_pid=""
    [ "$status" -eq "$wanted_status" ] || fail "korvane.exe $* ended with status $status, not $wanted_status"
}

rm -f "$folder/Title_Update_List.txt"
box_then_exit 2 one two
pass "korvane.exe with two arguments shows the error box captioned Korvane and ends with status 2"
box_then_exit 0 --help
pass "korvane.exe --help shows its box captioned Korvane and ends with status 0"
box_then_exit 0 --version
pass "korvane.exe --version shows its box captioned Korvane and ends with status 0"
[ ! -e "$folder/Title_Update_List.txt" ] || fail "a box's run wrote a list file"

# ---- 4. Names in any script ----------------------------------------------------
# A folder named in Japanese and accented Latin, holding packages named in Japanese,
# Cyrillic, Greek and accented Latin: every one is listed by korvane-scan.exe (plain,
# --json with the real names, --save) and by the window named that folder, which
# saves the same list file.
unicode=$work/"パッケージ Été"
mkdir "$unicode"
names=("ゲーム_tu.bin" "Северный.bin" "Ωμέγα.bin" "Crème brûlée.bin")
media=10000001
for name in "${names[@]}"; do
    "$mkpkg" package "$unicode/$name" --media $media --name "Update" --xex 1:87654321:000000FF >/dev/null
    media=$((media + 1))
done
plain=$(cd "$work" && wine "$scan_exe" --save "$(winpath "$unicode")" 2>"$work/scan.err") ||
    fail "korvane-scan.exe on names in any script failed: $(cat "$work/scan.err")"
[ ! -s "$work/scan.err" ] || fail "korvane-scan.exe skipped files: $(cat "$work/scan.err")"
[ "$(printf '%s\n' "$plain" | wc -l)" -eq ${#names[@]} ] || fail "korvane-scan.exe did not list every name: $plain"
[ "$(sed 's/\r$//' "$unicode/Title_Update_List.txt")" = "$plain" ] ||
    fail "the list file differs from the printed list"
json=$(cd "$work" && wine "$scan_exe" --json "$(winpath "$unicode")")
for name in "${names[@]}"; do
    grep -qF "\"file\":\"$name\"" <<<"$json" || fail "--json does not show \"$name\": $json"
done
pass "korvane-scan.exe lists names in any script (plain, --json with the real names, --save)"

mv "$unicode/Title_Update_List.txt" "$work/expected-unicode.txt"
start_window "$(winpath "$gui_exe")" "$(winpath "$unicode")"
folder=$unicode  # where press_until_saved looks
press_until_saved 5 scan save || fail "korvane.exe wrote no list file for names in any script"
sleep 0.5
cmp "$work/expected-unicode.txt" "$unicode/Title_Update_List.txt" ||
    fail "korvane.exe wrote another list file for names in any script"
close_window
pass "korvane.exe named that folder lists and saves the same"
