#!/usr/bin/env bash
# End to end: runs the real program in the harness's Xvfb, presses keys and
# clicks as a person would (real X events from xdotool), and reads the window
# back through Win32 with the probe: focus, both commands, error boxes, the
# assembler's bounds through the window (SHORT_BOUND_EXE is the program with
# a time bound of 5 s instead of 30), and a program killed in the middle of
# an assembly. Leaves screenshots of the window and of the time bound's box
# in OUT_DIR/varnock-window.png and OUT_DIR/varnock-time-bound-box.png.
# Usage: end_to_end.sh STATE_DIR VARNOCK_EXE PROBE_EXE OUT_DIR SHORT_BOUND_EXE
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=window_driving.sh
source "$here/window_driving.sh" "$@"
short_bound=$5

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
type_source 'no_such_instruction eax'
error_box 出错 assemble-button 按钮_汇编转字节集 "an assembly error"
echo "not a library" >"$broken_library"
start_program
click byteset-box
xdotool type '{144,195}'
error_box 错误 disassemble-button 按钮_字节集转汇编 "a decoding library that cannot be bound"
rm -f "$broken_library"

echo "-- bounds: no source keeps the window waiting, and clicks made meanwhile are dropped"
# A source as the probe shows it once typed: each "\" doubled, line breaks
# as "\r\n".
escaped() {
  local text=${1//\\/\\\\}
  echo "${text//$'\n'/'\r\n'}"
}
# The files an assembly leaves beside the program, if any.
left_beside() { (cd "$(dirname "$1")" && ls nasm nasm.asm 2>/dev/null | paste -sd ' ') || true; }
bounded_box() {  # source first-line what
  type_source "$1"
  local typed
  typed=$(escaped "$1")
  check_soon "$3: typed" "$typed" text assembly-box
  click assemble-button
  check_soon "$3: the box" 出错 box
  box_text=$(probe box-text)
  check "$3: its first line" "$2" "$(first_line "$box_text")"
  xdotool key Return
  check_soon "$3: the box closes" none box
  check "$3: the assembly box is as typed" "$typed" "$(probe text assembly-box)"
  check "$3: the byte-set box is empty" "" "$(probe text byteset-box)"
  check "$3: no assembler runs" 0 "$(assemblers_running)"
  check "$3: nothing left beside the program" "" "$(left_beside "$short_bound")"
}
start_program "$short_bound"
type_source "$endless_source"
typed=$(escaped "$endless_source")
check_soon "the endless source typed" "$typed" text assembly-box
click assemble-button
check_assemblers_soon "the endless source runs" 1
# A person who thinks the window is stuck clicks again, and presses keys.
click assemble-button
click disassemble-button
xdotool key space Return
# Hidden and shown again, as when another window covered it, the window is
# painted anew while the command runs: not left black.
main_window=$(xdotool search --name '^Varnock$' | head -n 1)
xdotool windowunmap --sync "$main_window"
xdotool windowmap --sync "$main_window"
sleep 0.5
read -r left top right bottom < <(probe window)
brightness=$(xwd -root -silent -display "$DISPLAY" |
  convert xwd:- -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    -format '%[fx:mean>0.5?1:0]' info:)
check "the window is painted while the command runs" 1 "$brightness"
check "the command still runs" 1 "$(assemblers_running)"
check_soon "the time bound stops it: the box" 出错 box
box_text=$(probe box-text)
echo "   the box says: $box_text"
screenshot_box 出错 varnock-time-bound-box.png
check "its first line" "汇编超时：NASM 运行超过 5 秒，已停止。" "$(first_line "$box_text")"
check "the keys pressed meanwhile did not close it" 出错 "$(probe box)"
xdotool key Return
check_soon "the box closes" none box
sleep 6
check "the clicks made meanwhile ran no command" none "$(probe box)"
check "the assembly box is as typed" "$typed" "$(probe text assembly-box)"
check "the byte-set box is empty" "" "$(probe text byteset-box)"
check "no assembler runs" 0 "$(assemblers_running)"
check "nothing left beside the program" "" "$(left_beside "$short_bound")"
# A file of more than 1 MiB that every prefix has once the assembler is
# staged: quick to include, where NASM under qemu takes seconds over 2 MiB of
# "times".
bounded_box 'incbin "C:\windows\system32\qvnasm.exe"' "结果太大：机器码超过 1 MB，已停止。" \
  "a file of more than 1 MiB"
bounded_box '%include "CON"' "汇编失败：" "a source that reads the console"
type_source $'push 10\nmov ecx,401000\nmov ecx,[ecx+10]\nmov ecx,[ecx+28]\nmov eax,401000\ncall eax\nretn'
click assemble-button
check_soon "then the sample assembles" "$sample_literal" text byteset-box
xdotool key Escape
expect_program_ends "Esc ends the program"

echo "-- a program killed in the middle of an assembly takes its assembler with it"
start_program
kill_program_while_assembling
start_program
click assemble-button
check_soon "the next run assembles the sample" "$sample_literal" text byteset-box
check "and removes the files the killed run left" "" "$(left_beside "$program")"
xdotool key Escape
expect_program_ends "Esc ends the program"

finish_checks
