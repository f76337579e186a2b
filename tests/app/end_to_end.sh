#!/usr/bin/env bash
# End to end: runs the real program in the harness's Xvfb, presses keys and
# clicks as a person would (real X events from xdotool), and reads the window
# back through Win32 with the probe. Leaves a screenshot of the window in
# OUT_DIR/varnock-window.png.
# Usage: end_to_end.sh STATE_DIR VARNOCK_EXE PROBE_EXE OUT_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
scripts=$(readlink -f "$here/../../scripts")
state=$1
program=$2
probe_exe=$3
out=$4
# shellcheck source=window_driving.sh
source "$here/window_driving.sh"

# A file that is no library, under the decoding library's name, in the
# program's directory: the loader finds it before the staged one.
broken_library=$(dirname "$program")/qvbeae.dll
cleanups+=('rm -f "$broken_library"')

echo "-- the program file"
probe resources "$program" && check "icon and manifest" present present ||
  check "icon and manifest (Common-Controls 6.0.0.0, asInvoker, per-monitor DPI)" present missing

echo "-- the prefix's fonts, as on a Chinese Windows"
# The Song-style face stands in for SimSun, with full-width arrows in the
# button captions; Marlett draws the title-bar buttons.
check "GUI font, its arrows, Marlett" "gui: AR PL UMing CN|arrows: full-width|marlett: Marlett" \
  "$(probe fonts | paste -sd '|')"

echo "-- start-up, Space, Esc"
start_program
check_soon "focus at start" "按钮_字节集转汇编" focus
sample=$(probe sample)
xdotool key space
check_soon "Space on the disassemble button: empty byte set" 错误 box
box_text=$(probe box-text)
check "the box says why" "字节集长度不可为0" "$box_text"
xdotool key Return
check_soon "Enter closes the box" none box
check "the assembly box keeps the user's text" "$sample" "$(probe text assembly-box)"
xdotool key Escape
expect_program_ends "Esc on a button ends the program"

echo "-- focus ring, both commands, Ctrl+A"
start_program
for name in 按钮_汇编转字节集 编辑框_汇编内容 编辑框_字节集内容 按钮_字节集转汇编; do
  xdotool key Tab
  check_soon "Tab to $name" "$name" focus
done
for name in 编辑框_字节集内容 编辑框_汇编内容 按钮_汇编转字节集 按钮_字节集转汇编; do
  xdotool key shift+Tab
  check_soon "Shift+Tab to $name" "$name" focus
done
check "no tab typed into the assembly box" "$sample" "$(probe text assembly-box)"

click assemble-button
check_soon "assemble the sample program" \
  "{106,10,185,104,30,6,0,139,73,10,139,73,28,184,104,30,6,0,255,208,195}" text byteset-box
read -r left top right bottom < <(probe window)
mkdir -p "$out"
xwd -root -silent -display "$DISPLAY" |
  convert xwd:- -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    png:"$out/varnock-window.png"
echo "screenshot: $out/varnock-window.png"

click byteset-box
xdotool key ctrl+a
check_soon "Ctrl+A in the byte-set box" "0 70 70" selection byteset-box
xdotool type '{144,195}'
check_soon "typing replaces the selection" "{144,195}" text byteset-box
click assembly-box
xdotool key ctrl+a
check_soon "Ctrl+A in the assembly box" "0 91 91" selection assembly-box
click disassemble-button
check_soon "disassemble {144,195}" '\r\nnop \r\nret \r\n' text assembly-box
check "the byte-set box is left as it was" "{144,195}" "$(probe text byteset-box)"

click byteset-box
xdotool key Escape
expect_program_ends "Esc in an edit box ends the program"
probe gone && check "no window left" gone gone || check "no window left" gone present

echo "-- after an error box the keys reach the window again"
# Enter closes the box; then the focus is back where it was and Esc closes
# the program, without a click on the window first.
error_box() {  # caption button-alias button-name what
  click "$2"
  check_soon "$4 shows the box" "$1" box
  xdotool key Return
  check_soon "Enter closes the $1 box" none box
  check_soon "the focus is back on $3" "$3" focus
  xdotool key Escape
  expect_program_ends "Esc after the $1 box ends the program"
}
start_program
click assembly-box
xdotool key ctrl+a
xdotool type 'no_such_instruction eax'
error_box 出错 assemble-button 按钮_汇编转字节集 "an assembly error"
echo "not a library" >"$broken_library"
start_program
click byteset-box
xdotool type '{144,195}'
error_box 错误 disassemble-button 按钮_字节集转汇编 "a decoding library that cannot be bound"
rm -f "$broken_library"

finish_checks
