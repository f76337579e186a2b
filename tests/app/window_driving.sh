# Sourced by the window tests with their arguments, of which the first four
# are always STATE_DIR VARNOCK_EXE PROBE_EXE OUT_DIR: drives the program in
# the Wine session of STATE_DIR as a person would (real X events from
# xdotool), reads the window back through Win32 with the probe, and leaves
# screenshots in OUT_DIR. The sourcing script ends with `finish_checks`.
# shellcheck shell=bash
scripts=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../../scripts")
state=$1
program=$2
probe_exe=$3
out=$4

# shellcheck source=../../scripts/wine-env.sh
source "$scripts/wine-env.sh" "$state"
if [ -z "${DISPLAY:-}" ]; then
  echo "$(basename "$0"): no display in $state (is the Wine session up?)" >&2
  exit 1
fi

run() { "$scripts/wine-run" "$state" "$@"; }
probe() { run "$probe_exe" "$@"; }

# The sample program's machine code, as the byte-set box shows it.
# shellcheck disable=SC2034 # for the sourcing scripts
sample_literal="{106,10,185,104,30,6,0,139,73,10,139,73,28,184,104,30,6,0,255,208,195}"
# A source that NASM would take ages over: it runs until a bound or a kill
# ends it.
endless_source=$'%rep 1000000\n%rep 1000000\n%rep 1000000\n%assign i 0\n%endrep\n%endrep\n%endrep'

pid=
# Whatever the sourcing script adds to this runs when the script ends.
cleanups=()
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  local step
  for step in "${cleanups[@]}"; do eval "$step"; done
}
trap finish EXIT

failures=0
check() {  # what expected actual
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# Asks the probe until it answers as expected (10 s at most): X events and
# the commands take a moment to reach the window.
check_soon() {  # what expected probe-arguments...
  local what=$1 expected=$2 answer i
  shift 2
  for i in $(seq 1 40); do
    answer=$(probe "$@")
    [ "$answer" == "$expected" ] && break
    sleep 0.25
  done
  check "$what" "$expected" "$answer"
}

start_program() {  # [program]
  run "${1:-$program}" >/dev/null 2>&1 &
  pid=$!
  probe wait || { echo "FAILED: the main window did not appear"; exit 1; }
  # X sends keys to the window under the pointer when no one holds the focus.
  read -r x y < <(probe center assembly-box)
  xdotool mousemove "$x" "$y"
}

click() {  # control
  local x y
  read -r x y < <(probe center "$1")
  xdotool mousemove "$x" "$y" click 1
}

# Types the source over the whole text of the assembly box.
type_source() {  # source
  click assembly-box
  xdotool key ctrl+a
  xdotool type "$1"
}

expect_program_ends() {
  local i
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    check "$1" "process ended" "process still running"
  else
    wait "$pid" || true
    pid=
    check "$1" "process ended" "process ended"
  fi
}

# The Linux ids of the processes of this Wine prefix that run the Windows
# program of that file name (Wine gives each process its name).
processes_named() {  # name
  local p
  for p in $(pgrep -x "$1" || true); do
    grep -qz "^WINEPREFIX=$WINEPREFIX\$" "/proc/$p/environ" 2>/dev/null && echo "$p"
  done
  return 0
}

# The number of NASM processes (qvnasm.exe) that run in this Wine prefix.
assemblers_running() { processes_named qvnasm.exe | wc -l; }

# The first line of an escaped message box text.
first_line() {  # escaped-text
  local line=${1%%\\n*}
  echo "${line%\\r}"
}

# Waits until `assemblers_running` gives the expected number (10 s at most).
check_assemblers_soon() {  # what expected
  local answer i
  for i in $(seq 1 40); do
    answer=$(assemblers_running)
    [ "$answer" == "$2" ] && break
    sleep 0.25
  done
  check "$1" "$2" "$answer"
}

# Assembles the endless source and kills the program outright while the
# assembler runs, as a crash ends it: nothing of the program runs after, and
# its assembler must go with it.
kill_program_while_assembling() {
  type_source "$endless_source"
  click assemble-button
  check_assemblers_soon "the endless source runs" 1
  local killed
  killed=$(processes_named "$(basename "$program")")
  check "the program's process is found" 1 "$(echo "$killed" | wc -w)"
  # shellcheck disable=SC2086 # one id, or none
  kill -KILL $killed 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  check_assemblers_soon "no assembler runs once the program is killed" 0
}

# Saves a picture of the message box of that caption as OUT_DIR/file. The
# box's own X window: a capture of the root window shows it black.
screenshot_box() {  # caption file
  local box_window
  mkdir -p "$out"
  box_window=$(xdotool search --name "^$1\$" | head -n 1)
  xwd -id "$box_window" -silent -display "$DISPLAY" | convert xwd:- png:"$out/$2"
  echo "screenshot: $out/$2"
}

finish_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
