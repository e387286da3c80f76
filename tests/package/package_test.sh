#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release files, checked as a packager checks them:
#   package_test.sh deb BUILD_DIR SOURCE_DIR CORPUS_DIR
#     cpack -G DEB, lintian (no error; every warning listed in packaging/lintian-allowed),
#     the control fields, then dpkg -x into a scratch root and both programs run from there.
#   package_test.sh docs BUILD_DIR
#     the AppStream metainfo validates; the man pages render with no warning.
#   package_test.sh uninstall BUILD_DIR
#     install into a scratch prefix, uninstall: nothing of Korvanel's is left.
# Exit 77 (skipped) when a tool the check needs is not installed.
set -euo pipefail

need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (tools/bootstrap installs it)"
      exit 77
    fi
  done
}
fail() { echo "FAIL: $*" >&2; exit 1; }

mode=$1 build=$2
scratch=$(mktemp -d /tmp/korvanel-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

case "$mode" in
deb)
  source_dir=$3 corpus=$4
  need cpack lintian dpkg-deb dpkg-shlibdeps
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack did not make the package"; }
  deb=$(ls "$scratch"/out/korvanel_*.deb)

  # lintian: no error, and only the warnings the README lists with their reasons.
  lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' >"$scratch/lintian.txt" || true
  cat "$scratch/lintian.txt"
  if grep -q '^E: ' "$scratch/lintian.txt"; then fail "lintian reports errors"; fi
  allowed="$source_dir/packaging/lintian-allowed"
  while read -r line; do
    tag=$(echo "$line" | awk '{print $3}')
    grep -qx "$tag" <(grep -v '^#' "$allowed") || fail "lintian warning not listed in packaging/lintian-allowed: $line"
  done < <(grep '^W: ' "$scratch/lintian.txt" || true)

  control=$(dpkg-deb -f "$deb")
  echo "$control"
  grep -qx 'Section: sound' <<<"$control" || fail "Section is not sound"
  for dep in timgm6mb-soundfont fonts-ipafont-gothic fonts-ipafont-mincho wx3.2-i18n libwxgtk3.2-1 libfluidsynth3 librtmidi6; do
    grep -q "^Depends:.*\b$dep\b" <<<"$control" || fail "Depends lacks $dep"
  done

  root="$scratch/root"
  dpkg-deb -x "$deb" "$root"
  head -1 "$root/usr/share/doc/korvanel/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  ls "$root"/usr/lib/*/korvanel/libquilmo.so >/dev/null || fail "the private libraries are not in lib/<triplet>/korvanel"
  if ls "$root"/usr/lib/*/lib*.so >/dev/null 2>&1; then fail "a library in the public library folder"; fi

  version=$(grep -m1 'CMAKE_PROJECT_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)
  out=$(env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/korvanel" --version)
  grep -q "^korvanel (Korvanel) $version\$" <<<"$out" || fail "korvanel --version said: $out"
  grep -q "GPL-3.0-or-later" <<<"$out" || fail "korvanel --version names no licence"
  out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/korvanel-cli" --version)
  grep -q "^korvanel-cli (Korvanel) $version\$" <<<"$out" || fail "korvanel-cli --version said: $out"

  song="$corpus/test-c-major-scale.mid"
  if [ ! -f "$song" ]; then  # no reference files here: a song of one empty track
    song="$scratch/song.mid"
    printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0' >"$song"
  fi
  env -u LD_LIBRARY_PATH "$root/usr/bin/korvanel-cli" check "$song" || fail "the installed korvanel-cli cannot load $song"
  env -u LD_LIBRARY_PATH "$root/usr/bin/korvanel-cli" info --json "$song" | grep -q '"loaded_whole":true' ||
    fail "the installed korvanel-cli info did not load $song"
  echo "OK: $(basename "$deb")"
  ;;

docs)
  need appstreamcli man
  appstreamcli validate --no-net "$build/doc/org.korvanel.Korvanel.metainfo.xml" || fail "the metainfo does not validate"
  for page in korvanel.1 korvanel-cli.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$build/doc/$page.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$build/doc/$page.gz" | grep -q 'EXIT STATUS' || fail "$page has no exit statuses"
  done
  echo "OK: metainfo and man pages"
  ;;

uninstall)
  need cmake
  prefix="$scratch/prefix"
  env -u DESTDIR cmake --install "$build" --prefix "$prefix" >/dev/null
  [ -x "$prefix/bin/korvanel-cli" ] || fail "install wrote no korvanel-cli"
  [ -n "$(find "$prefix" -type f)" ] || fail "install wrote nothing"
  cmake --build "$build" --target uninstall >"$scratch/uninstall.log" || { cat "$scratch/uninstall.log"; fail "uninstall failed"; }
  left=$(find "$prefix" -mindepth 1)
  [ -z "$left" ] || fail "uninstall left: $left"
  echo "OK: uninstall left nothing"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
