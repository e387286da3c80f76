# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (cpack -G DEB, from the build's own install rules) and the
# uninstall target.

# uninstall: removes every file the last install wrote (build/install_manifest.txt),
# updates the desktop's MIME cache as the install did, and removes the folders left
# empty under the prefix.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND}
          -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DBINDIR=${CMAKE_INSTALL_BINDIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing what the last install wrote")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvanel developers")
set(CPACK_PACKAGE_CONTACT "The Korvanel developers <korvanel-developers@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer, player and recorder for Standard MIDI Files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvanel shows a Standard MIDI File's header values and, for every track,
every event as a mark on a zoomable time axis, prints that picture, plays
the file on a MIDI output or its built-in synthesizer, records an external
MIDI keyboard into a new song, runs a metronome and lists every event as
text. Its user interface is in Japanese.
.
The command-line tool korvanel-cli runs the same code with no display: it
checks, lists, summarises and draws files and prints their events as CSV.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/korvanel/korvanel")
# The shared libraries it links (dpkg-shlibdeps), and the data it reads at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/platform;${CMAKE_BINARY_DIR}/quilmo;${CMAKE_BINARY_DIR}/sarbelin;${CMAKE_BINARY_DIR}/tomvalek")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont, fonts-ipafont-gothic, fonts-ipafont-mincho, wx3.2-i18n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
