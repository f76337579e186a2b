#!/usr/bin/env bash
# The program as a standard user on current Windows runs it: in a session
# whose system directories no Wine process can write, driven with real keys
# and clicks as in the end-to-end test. Both commands must work from the
# per-user copies of the tools, from a writable folder and from a read-only
# one; a run killed in the read-only one leaves a folder in the temporary
# directory, which the next run removes; entries the user has put in place
# come first; where no folder takes a tool, the messages say so and the
# program keeps running. Leaves a
# screenshot of that message in OUT_DIR/varnock-standard-user-box.png.
# Usage: standard_user.sh STATE_DIR VARNOCK_EXE PROBE_EXE OUT_DIR ASSEMBLER_IMAGE DECODER_IMAGE
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=window_driving.sh
source "$here/window_driving.sh" "$@"
assembler_image=$5
decoder_image=$6

if [ "$varnock_standard_user" != 1 ]; then
  echo "standard_user: $state is not a standard user's session" >&2
  exit 1
fi
windows=$WINEPREFIX/drive_c/windows
user=$WINEPREFIX/drive_c/users/$(id -un)
user_tools=$user/AppData/Local/Varnock
temporary=$user/Temp
nasm_failed="运行NASM编译器失败！请检测目录是否存在nasm.exe程序"
library_failed="无法加载 qvbeae.dll 或找不到其中的 _Disasm@4"

# Two program folders, one the user can write and one it cannot.
writable=$state/program-writable
read_only=$state/program-read-only
chmod -R u+w "$writable" "$read_only" "$user_tools" 2>/dev/null || true
rm -rf "$writable" "$read_only" "$user_tools"
mkdir -p "$writable" "$read_only"
cp "$program" "$writable/"
cp "$program" "$read_only/"
chmod 555 "$read_only"
cleanups+=('chmod -R u+w "$read_only" "$user_tools" 2>/dev/null || true')
cleanups+=('rm -f "$windows"/system32/qvnasm.exe "$windows"/syswow64/qvnasm.exe')
cleanups+=('rm -f "$writable/qvbeae.dll"')
in_writable=$writable/$(basename "$program")
in_read_only=$read_only/$(basename "$program")

# What the tools' absence from the system directories looks like.
staged_in_system() {
  local d found=none
  for d in "$windows/system32" "$windows/syswow64"; do
    for f in qvnasm.exe qvbeae.dll; do [ -e "$d/$f" ] && found="$d/$f"; done
  done
  echo "$found"
}

same_file() { cmp -s "$1" "$2" && echo same || echo different; }

# Assembles the sample, which a new window holds, and decodes {144,195}.
both_commands() {  # what
  click assemble-button
  check_soon "$1: assemble the sample" "$sample_literal" text byteset-box
  check "$1: no box after assembling" none "$(probe box)"
  click byteset-box
  xdotool key ctrl+a
  xdotool type '{144,195}'
  click disassemble-button
  check_soon "$1: disassemble {144,195}" '\r\nnop \r\nret \r\n' text assembly-box
  check "$1: no box after disassembling" none "$(probe box)"
}

echo "-- the condition: no process of the session may write the system directories"
for d in system32 syswow64; do
  check "$d is read-only" 555 "$(stat -c %a "$windows/$d")"
done
probe_answer=$(probe write-check)
check "a Wine process cannot create a file in the system directory" "denied 5" "$probe_answer"
# Every process of this prefix, the wineserver included, lacks the
# capabilities that let root write into read-only folders (CAP_DAC_OVERRIDE
# and CAP_FOWNER, bits 1 and 3).
server_seen=no
for p in $(pgrep -f 'wine|\.exe' || true); do
  grep -qz "^WINEPREFIX=$WINEPREFIX\$" "/proc/$p/environ" 2>/dev/null || continue
  name=$(cat "/proc/$p/comm" 2>/dev/null) || continue
  [[ $name == wineserver* ]] && server_seen=yes
  caps=$(awk '/^CapEff:/ {print $2}' "/proc/$p/status")
  check "process $p ($name) lacks dac_override and fowner" 0 \
    "$(((0x$caps >> 1 & 1) + (0x$caps >> 3 & 1)))"
done
check "the session's wineserver is among them" yes "$server_seen"
check "no tool in the system directories" none "$(staged_in_system)"

echo "-- the program in a writable folder"
start_program "$in_writable"
both_commands "writable folder"
check "nothing staged into the system directories" none "$(staged_in_system)"
check "the per-user assembler equals its image" same "$(same_file "$user_tools/qvnasm.exe" "$assembler_image")"
check "the per-user library equals its image" same "$(same_file "$user_tools/qvbeae.dll" "$decoder_image")"
echo "-- a truncated per-user assembler is replaced"
head -c 1000 "$assembler_image" >"$user_tools/qvnasm.exe"
click assemble-button
check_soon "assemble the listing" "{144,195}" text byteset-box
check "the per-user assembler is whole again" same "$(same_file "$user_tools/qvnasm.exe" "$assembler_image")"
xdotool key Escape
expect_program_ends "Esc ends the program"

echo "-- the program in a read-only folder as well"
temporary_before=$(ls -A "$temporary")
start_program "$in_read_only"
both_commands "read-only folder"
check "nothing left in the temporary directory" "$temporary_before" "$(ls -A "$temporary")"
check "nothing written beside the program" "$(basename "$program")" "$(ls -A "$read_only")"
echo "-- killed in the middle of an assembly: the assembler goes, the next run removes the folder"
kill_program_while_assembling
check "the killed run's folder is left" 1 "$(compgen -G "$temporary/varnock-*-0" | wc -l)"
start_program "$in_read_only"
click assemble-button
check_soon "the next run assembles the sample" "$sample_literal" text byteset-box
check "and removes the folder" "$temporary_before" "$(ls -A "$temporary")"
xdotool key Escape
expect_program_ends "Esc ends the program"

echo "-- entries the user has put in place come first"
# An assembler in the system directory (put there by someone who could) is
# used as found: no per-user copy is made for it.
rm -f "$user_tools/qvnasm.exe"
for d in system32 syswow64; do cp "$assembler_image" "$windows/$d/qvnasm.exe"; done
# A broken library in the program's folder is found before the per-user copy.
echo "not a library" >"$writable/qvbeae.dll"
start_program "$in_writable"
click assemble-button
check_soon "assemble with the system directory's assembler" "$sample_literal" text byteset-box
check "no per-user assembler made" absent "$([ -e "$user_tools/qvnasm.exe" ] && echo present || echo absent)"
click disassemble-button
check_soon "the program folder's library is the one loaded" 错误 box
xdotool key Return
check_soon "the box closes" none box
xdotool key Escape
expect_program_ends "Esc ends the program"
rm -f "$writable/qvbeae.dll" "$windows"/system32/qvnasm.exe "$windows"/syswow64/qvnasm.exe

echo "-- no folder takes the tools: the messages, and the program goes on"
rm -rf "$user_tools"
mkdir -p "$user_tools"
chmod 555 "$user_tools"
start_program "$in_writable"
click assemble-button
check_soon "assembling shows the error box" 出错 box
box_text=$(probe box-text)
echo "   the box says: $box_text"
screenshot_box 出错 varnock-standard-user-box.png
check "its first line" "$nasm_failed" "${box_text%%\\n*}"
check "it names the per-user folder" yes "$([[ $box_text == *AppData\\\\Local\\\\Varnock* ]] && echo yes || echo no)"
xdotool key Return
check_soon "the box closes" none box
check "the byte-set box is empty" "" "$(probe text byteset-box)"
click byteset-box
xdotool type '{144,195}'
click disassemble-button
check_soon "disassembling shows the error box" 错误 box
box_text=$(probe box-text)
echo "   the box says: $box_text"
check "its first line" "$library_failed" "${box_text%%\\n*}"
xdotool key Return
check_soon "the box closes" none box
check "the program still runs" yes "$(probe wait && echo yes || echo no)"
xdotool key Escape
expect_program_ends "Esc ends the program"

finish_checks
