# Sourced by the window tests: drives the real program in the Wine session of
# STATE_DIR as a person would (real X events from xdotool) and reads the
# window back through Win32 with the probe. The sourcing script sets `state`,
# `scripts`, `program` and `probe_exe`, and ends with `finish_checks`.
# shellcheck shell=bash

# shellcheck source=../../scripts/wine-env.sh
source "$scripts/wine-env.sh" "$state"
if [ -z "${DISPLAY:-}" ]; then
  echo "$(basename "$0"): no display in $state (is the Wine session up?)" >&2
  exit 1
fi

run() { "$scripts/wine-run" "$state" "$@"; }
probe() { run "$probe_exe" "$@"; }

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

finish_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
