# Sourced by the Wine scripts: the environment of Varnock's private Wine prefix.
# $1: the harness's state directory (in the build directory). Sets WINE64,
# WINE_BUILD_LOADER (starts the build's programs), WINESERVER, WINEPREFIX,
# WINEDEBUG, wine_exec (runs a command in the prefix's locale and
# environment), varnock_wine_bits (the build's word size),
# varnock_standard_user (1 for a session of a standard user), FONTCONFIG_FILE
# once the session has set up the fonts and, when the harness runs an X
# server, DISPLAY.
varnock_wine_state=$(readlink -f "$1")
WINE64=
for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 "$(command -v wine64 || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then WINE64=$candidate; break; fi
done
if [ -z "$WINE64" ]; then
  # Debian keeps the loader in wine's own library directory; ask the package.
  WINE64=$(dpkg -L wine64 2>/dev/null | grep -E '/wine64$' | head -n 1 || true)
fi
WINESERVER=$(dirname "$WINE64")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || echo wineserver)
export WINEPREFIX=$varnock_wine_state/prefix
export WINEDEBUG=-all
export WINEARCH=win64
# Code page 936 (GBK), as on the systems the tool is written for. Given to
# Wine's processes only (wine_exec): this shell has no such glibc locale.
wine_locale=zh_CN.UTF-8
wine_environment=(LC_ALL=$wine_locale)
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The fonts of the prefix's Wine processes (wine-session's set_up_fonts).
if [ -f "$varnock_wine_state/fontconfig/fonts.conf" ]; then
  export FONTCONFIG_FILE=$varnock_wine_state/fontconfig/fonts.conf
fi
# What the build wrote about itself (cmake/VarnockTesting.cmake).
varnock_wine_bits=64
varnock_standard_user=0
varnock_qemu=
varnock_trapno_dir=
if [ -f "$varnock_wine_state/build.env" ]; then
  # shellcheck disable=SC1091
  source "$varnock_wine_state/build.env"
fi
# The loader the build's programs start with (wine-run).
WINE_BUILD_LOADER=$WINE64
if [ "$varnock_wine_bits" = 32 ]; then
  # 32-bit programs run in 32-bit Wine under qemu-user (a WoW64 prefix; the
  # wineserver stays native). They start with the 32-bit loader itself:
  # wine64 would start them as a separate process and answer 0 for one that
  # died of a signal, so a crashed test would pass. Wine's automatic
  # debugger hangs under qemu, so a crash must simply end the process. Each
  # Wine process preloads the trap-number repair for its own word size
  # ($LIB, expanded by the loader).
  WINE_BUILD_LOADER=$(dirname "$WINE64")/wine
  WINEDLLOVERRIDES+=";winedbg.exe=d"
  # shellcheck disable=SC2016
  wine_environment+=("LD_PRELOAD=$varnock_trapno_dir/\$LIB/libvarnock_trapno.so")
fi
# A standard user's session: root keeps its uid (Wine refuses a prefix that
# another user owns), but every Wine process, the wineserver included (it
# does the file work for its clients), runs without the capabilities that
# let root ignore file modes, so the prefix's read-only folders refuse its
# writes as Windows refuses a standard user's.
wine_launcher=()
if [ "$varnock_standard_user" = 1 ]; then
  wine_launcher=(setpriv --inh-caps=-dac_override,-fowner --bounding-set=-dac_override,-fowner)
fi
wine_exec() { "${wine_launcher[@]}" env "${wine_environment[@]}" "$@"; }
if [ -f "$varnock_wine_state/display" ]; then
  DISPLAY=$(cat "$varnock_wine_state/display")
  export DISPLAY
fi
