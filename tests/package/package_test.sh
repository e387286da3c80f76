#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release files, checked as a packager checks them:
#   package_test.sh deb BUILD_DIR SOURCE_DIR CORPUS_DIR
#     cpack -G DEB (korvanel-cli and korvanel), lintian (no error; every warning listed in
#     packaging/lintian-allowed), each package's files and control fields; korvanel-cli
#     unpacked alone loads no GUI toolkit and checks, lists and draws a song; both unpacked
#     together, the window starts.
#   package_test.sh docs BUILD_DIR
#     the AppStream metainfo validates; the man pages render with no warning.
#   package_test.sh uninstall BUILD_DIR SOURCE_DIR
#     install into a scratch prefix (its own manifest), a staged install and cpack, then
#     uninstall: all of Korvanel's files and folders go, the prefix's own stay; a changed
#     file and a file of a Debian package stay, each named.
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
# The build's own uninstall manifest as it is now (its hash, or "none"): no test may change it.
manifest_state() {
  if [ -f "$1/korvanel-install-manifest.txt" ]; then sha256sum <"$1/korvanel-install-manifest.txt"; else echo none; fi
}

mode=$1 build=$2
scratch=$(mktemp -d /tmp/korvanel-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

case "$mode" in
deb)
  source_dir=$3 corpus=$4
  need cpack lintian dpkg-deb dpkg-shlibdeps ldd
  manifest_before=$(manifest_state "$build")
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack did not make the packages"; }
  [ "$(manifest_state "$build")" = "$manifest_before" ] || fail "cpack changed the build's uninstall manifest"
  version=$(grep -m1 'CMAKE_PROJECT_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)
  cli_deb="$scratch/out/korvanel-cli_${version}_$(dpkg --print-architecture).deb"
  window_deb="$scratch/out/korvanel_${version}_$(dpkg --print-architecture).deb"
  [ -f "$cli_deb" ] && [ -f "$window_deb" ] || fail "cpack made: $(ls "$scratch/out")"

  # lintian: no error, and only the warnings the README lists with their reasons.
  lintian --display-info "$cli_deb" "$window_deb" 2>&1 | grep -v 'running with root privileges' >"$scratch/lintian.txt" || true
  cat "$scratch/lintian.txt"
  if grep -q '^E: ' "$scratch/lintian.txt"; then fail "lintian reports errors"; fi
  allowed="$source_dir/packaging/lintian-allowed"
  while read -r line; do
    tag=$(echo "$line" | awk '{print $3}')
    grep -qx "$tag" <(grep -v '^#' "$allowed") || fail "lintian warning not listed in packaging/lintian-allowed: $line"
  done < <(grep '^W: ' "$scratch/lintian.txt" || true)

  # What each package holds: every file in exactly one, each where its program is.
  contents() { dpkg-deb -c "$1" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sed 's|lib/[^/]*/korvanel/|lib/TRIPLET/korvanel/|'; }
  expected_cli="usr/bin/korvanel-cli
usr/lib/TRIPLET/korvanel/korvanel-cli-midi.so
usr/lib/TRIPLET/korvanel/korvanel-cli-render.so
usr/lib/TRIPLET/korvanel/libkorvanel-midi.so
usr/lib/TRIPLET/korvanel/libquilmo.so
usr/share/doc/korvanel-cli/changelog.gz
usr/share/doc/korvanel-cli/copyright
usr/share/man/man1/korvanel-cli.1.gz"
  expected_window="usr/bin/korvanel
usr/lib/TRIPLET/korvanel/libsarbelin.so
usr/lib/TRIPLET/korvanel/libtomvalek.so
usr/share/applications/korvanel.desktop
usr/share/doc/korvanel/changelog.gz
usr/share/doc/korvanel/copyright
usr/share/icons/hicolor/48x48/apps/korvanel.png
usr/share/icons/hicolor/scalable/apps/korvanel.svg
usr/share/man/man1/korvanel.1.gz
usr/share/metainfo/org.korvanel.Korvanel.metainfo.xml"
  diff <(echo "$expected_cli") <(contents "$cli_deb" | sort) || fail "korvanel-cli holds other files than these"
  diff <(echo "$expected_window") <(contents "$window_deb" | sort) || fail "korvanel holds other files than these"

  # The control fields: the command line depends on no toolkit; the window on it, same version.
  for deb in "$cli_deb" "$window_deb"; do
    control=$(dpkg-deb -f "$deb")
    echo "$control"
    grep -qx 'Section: sound' <<<"$control" || fail "$(basename "$deb"): Section is not sound"
    for dep in timgm6mb-soundfont fonts-ipafont-gothic fonts-ipafont-mincho; do
      grep -q "^Depends:.*\b$dep\b" <<<"$control" || fail "$(basename "$deb"): Depends lacks $dep"
    done
  done
  cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
  for dep in libfluidsynth3 librtmidi6 libcairo2; do
    grep -q "\b$dep\b" <<<"$cli_depends" || fail "korvanel-cli: Depends lacks $dep"
  done
  if grep -Eo '(libgtk|libgdk|libwxgtk|wx3.2-i18n|korvanel\b)[^,]*' <<<"$cli_depends"; then
    fail "korvanel-cli depends on the window's toolkit or package: $cli_depends"
  fi
  window_depends=$(dpkg-deb -f "$window_deb" Depends)
  for dep in "korvanel-cli (= $version)" wx3.2-i18n libwxgtk3.2-1; do
    grep -qF "$dep" <<<"$window_depends" || fail "korvanel: Depends lacks $dep"
  done

  # korvanel-cli alone, unpacked: nothing it holds loads GTK or wx's GUI.
  cli_root="$scratch/cli-root"
  dpkg-deb -x "$cli_deb" "$cli_root"
  head -1 "$cli_root/usr/share/doc/korvanel-cli/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  if ls "$cli_root"/usr/lib/*/lib*.so >/dev/null 2>&1; then fail "a library in the public library folder"; fi
  for elf in "$cli_root"/usr/bin/korvanel-cli "$cli_root"/usr/lib/*/korvanel/*.so; do
    libs=$(env -u LD_LIBRARY_PATH ldd "$elf")
    if grep -q 'not found' <<<"$libs"; then fail "$(basename "$elf") misses a library in the korvanel-cli tree: $libs"; fi
    if grep -E 'libgtk|libgdk|libwx_gtk' <<<"$libs"; then fail "$(basename "$elf") loads a GUI toolkit"; fi
  done
  cli="$cli_root/usr/bin/korvanel-cli"
  out=$(env -u LD_LIBRARY_PATH "$cli" --version)
  grep -q "^korvanel-cli (Korvanel) $version\$" <<<"$out" || fail "korvanel-cli --version said: $out"
  song="$corpus/test-c-major-scale.mid"
  if [ ! -f "$song" ]; then  # no reference files here: a song of one empty track
    song="$scratch/song.mid"
    printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0' >"$song"
  fi
  run_cli() { env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "$cli" "$@"; }
  run_cli check "$song" || fail "the unpacked korvanel-cli cannot check $song"
  run_cli info --json "$song" | grep -q '"loaded_whole":true' || fail "the unpacked korvanel-cli info did not load $song"
  run_cli csv "$song" | grep -q 'Header' || fail "the unpacked korvanel-cli csv printed no header"
  LSAN_OPTIONS=suppressions=$source_dir/tests/view/lsan-fontconfig.supp run_cli render "$song" "$scratch/song.png" ||
    fail "the unpacked korvanel-cli cannot render $song"
  [ -s "$scratch/song.png" ] || fail "render wrote no picture"

  # Both unpacked together, as apt installs korvanel: the window finds its libraries.
  root="$scratch/root"
  dpkg-deb -x "$cli_deb" "$root"
  dpkg-deb -x "$window_deb" "$root"
  out=$(env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/korvanel" --version)
  grep -q "^korvanel (Korvanel) $version\$" <<<"$out" || fail "korvanel --version said: $out"
  grep -q "GPL-3.0-or-later" <<<"$out" || fail "korvanel --version names no licence"
  echo "OK: $(basename "$cli_deb") $(basename "$window_deb")"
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
  source_dir=$3
  need cmake cpack dpkg
  uninstall() { cmake -DMANIFEST="$1" ${2:+-DDRY_RUN=ON} -P "$source_dir/cmake/Uninstall.cmake"; }
  manifest_before=$(manifest_state "$build")
  # A prefix that has a bin/ with another program's file and an empty share/man already:
  # both are left as they were.
  prefix="$scratch/prefix" manifest="$scratch/manifest.txt"
  mkdir -p "$prefix/bin" "$prefix/share/man"
  echo 'not Korvanel' >"$prefix/bin/other-tool"
  KORVANEL_INSTALL_MANIFEST=$manifest env -u DESTDIR cmake --install "$build" --prefix "$prefix" >/dev/null
  [ -x "$prefix/bin/korvanel-cli" ] || fail "install wrote no korvanel-cli"
  [ -f "$manifest" ] || fail "install wrote no manifest"
  # A staged install and a package build in between write no manifest and change none.
  DESTDIR="$scratch/stage" KORVANEL_INSTALL_MANIFEST=$manifest cmake --install "$build" >/dev/null
  cp "$manifest" "$scratch/manifest.copy"
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack did not make the packages"; }
  cmp -s "$manifest" "$scratch/manifest.copy" || fail "a staged install or cpack rewrote the install's manifest"

  uninstall "$manifest" >"$scratch/uninstall.log" 2>&1 || { cat "$scratch/uninstall.log"; fail "uninstall failed"; }
  left=$(cd "$prefix" && find . -mindepth 1 | sort)
  [ "$left" = "$(printf '%s\n' ./bin ./bin/other-tool ./share ./share/man)" ] || fail "uninstall left: $left"
  [ "$(cat "$prefix/bin/other-tool")" = 'not Korvanel' ] || fail "uninstall changed another program's file"
  [ ! -e "$manifest" ] || fail "the manifest of an install wholly removed is still there"

  # A file changed since the install stays, named with the reason, and so does its folder;
  # the rest goes, and the command fails.
  rm -rf "$prefix"
  KORVANEL_INSTALL_MANIFEST=$manifest cmake --install "$build" --prefix "$prefix" >/dev/null
  changed=$(ls "$prefix"/share/man/man1/korvanel-cli.1.gz)
  echo 'edited' >"$changed"
  if uninstall "$manifest" >"$scratch/uninstall.log" 2>&1; then fail "uninstall kept a changed file and said it succeeded"; fi
  grep -q "Kept $changed: it changed since the install" "$scratch/uninstall.log" ||
    { cat "$scratch/uninstall.log"; fail "uninstall did not say why it kept $changed"; }
  left=$(find "$prefix" -type f)
  [ "$left" = "$changed" ] || fail "uninstall left: $left"

  # A file a Debian package owns is never removed, even listed with the right hash, and
  # also under a folder that is a link (/bin is /usr/bin on Debian 12).
  hash() { sha256sum <"$1" | cut -d' ' -f1; }
  printf 'prefix\t/usr\nfile\t%s\t/usr/bin/dpkg\nfile\t%s\t/bin/true\n' "$(hash /usr/bin/dpkg)" "$(hash /bin/true)" \
    >"$scratch/owned.txt"
  if uninstall "$scratch/owned.txt" dry-run >"$scratch/uninstall.log" 2>&1; then fail "uninstall would remove /usr/bin/dpkg"; fi
  for owned in "/usr/bin/dpkg: it belongs to the Debian package dpkg" "/bin/true: it belongs to the Debian package coreutils"; do
    grep -q "Would keep $owned" "$scratch/uninstall.log" || { cat "$scratch/uninstall.log"; fail "uninstall did not refuse ${owned%%:*}"; }
  done

  [ "$(manifest_state "$build")" = "$manifest_before" ] || fail "the test changed the build's uninstall manifest"
  echo "OK: uninstall removed its own files and folders and nothing else"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
