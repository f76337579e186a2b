#!/usr/bin/env bash
# Installs what building and testing Varnock needs on a Debian machine:
# the mingw-w64 cross compilers, Wine, Xvfb, the host test libraries, clang
# with its fuzzer runtime, Zycore headers, and source entries for apt;
# generates the zh_CN.UTF-8 locale, so that Wine can name files in Chinese;
# adds the i386 architecture and 32-bit Wine (wine32:i386, at wine64's
# version), which the tests of the 32-bit build run under; and unpacks
# Debian's nasm and zydis source packages into the source cache (build/sources,
# or VARNOCK_SOURCE_CACHE), where the build's configure reads them: the
# configure itself fetches nothing. Idempotent; silent when everything is
# already present.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build make dpkg-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64 xvfb xdotool x11-apps imagemagick
  fonts-wqy-microhei  # a Chinese fallback font under Wine
  # The window's fonts under Wine, as on a Chinese Windows: Marlett for the
  # title-bar buttons, a Song-style face for SimSun (scripts/wine-session).
  fonts-wine fonts-arphic-uming fontconfig
  g++ googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libzycore-dev  # Zydis itself is compiled from its source package
  locales  # for the zh_CN.UTF-8 locale the Wine tests run in
  python3  # gathers the third-party notices and packs the release zip
  util-linux  # setpriv, for the standard user's Wine session
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# A deb-src twin of every deb entry, so that `apt-get source` works.
source_entries=/etc/apt/sources.list.d/varnock-src.sources

# Succeeds when no deb-src entry exists yet, ours or the machine's own.
source_entries_missing() {
  [ -f "$source_entries" ] && return 1
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -q '^Types:.*deb-src' "$f"; then return 1; fi
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb-src' /etc/apt/sources.list; then return 1; fi
  return 0
}

# Called outside any condition, so that a failing step stops the script.
add_source_entries() {
  # Both files are made in a private temporary directory and installed into
  # /etc through the same privilege path as everything else here.
  local tmp f
  tmp=$(mktemp -d)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -n '/^Types:/s/^Types:.*/Types: deb-src/;p' "$f" >>"$tmp/sources"
    echo >>"$tmp/sources"
  done
  touch "$tmp/sources"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$tmp/list"
  fi
  "${sudo_cmd[@]}" install -m 644 "$tmp/sources" "$source_entries"
  if [ -s "$tmp/list" ]; then
    "${sudo_cmd[@]}" install -m 644 "$tmp/list" /etc/apt/sources.list.d/varnock-src.list
  fi
  rm -rf "$tmp"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

need_update=0
if source_entries_missing; then
  add_source_entries
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ]; then need_update=1; fi

# 32-bit Wine runs the 32-bit build's tests (through qemu-user, which the
# build fetches itself). Multiarch needs both halves at the same version.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  need_update=1
fi
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  need_update=1
  missing_wine32=1
fi

if [ "$need_update" -eq 1 ]; then
  echo "setup: installing ${missing[*]:-source entries}"
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ -n "${missing_wine32:-}" ]; then
  wine_version=$(dpkg-query -W -f='${Version}' wine64)
  echo "setup: installing wine32:i386 $wine_version"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "wine32:i386=$wine_version" >/dev/null
fi

# Wine takes code page 936 from the locale's name alone, but converts file
# names through the locale's character set: without the generated locale,
# a file or directory with a Chinese name cannot be made.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  "${sudo_cmd[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# The tools' sources, unpacked as the user who runs this (apt-get source
# needs no root), once: a tree with its .complete file is kept.
source_cache=${VARNOCK_SOURCE_CACHE:-$repo/build/sources}
for p in nasm zydis; do
  if [ ! -f "$source_cache/$p/.complete" ]; then
    echo "setup: unpacking Debian's $p source into $source_cache"
    "$repo/scripts/fetch-source" "$p" "$source_cache" >/dev/null
  fi
done
