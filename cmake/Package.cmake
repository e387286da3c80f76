# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages (cpack -G DEB, from the build's own install rules) and the
# uninstall target.

# Last among the install rules: the install's manifest (InstallManifest.cmake).
korvanel_install_manifest_end()

# uninstall: removes what the last install from this build wrote, and only that (see
# Uninstall.cmake), then brings the desktop's MIME cache up to date as the install did.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${KORVANEL_INSTALL_MANIFEST} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing what the last install from this build wrote")

# Two packages from the one build: korvanel-cli (the command line, the private libraries
# both programs use, no toolkit) and korvanel (the window and its desktop files), which
# needs korvanel-cli of the same version for those libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli window)  # the manifest steps (no component) stay out
set(CPACK_PACKAGE_NAME korvanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvanel developers")
set(CPACK_PACKAGE_CONTACT "The Korvanel developers <korvanel-developers@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/korvanel/korvanel")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The shared libraries each links (dpkg-shlibdeps; ours are found in the build), and the
# data read at run time: the SoundFont for playing, the fonts for the pictures' text.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  "${CMAKE_BINARY_DIR}/platform;${CMAKE_BINARY_DIR}/quilmo;${CMAKE_BINARY_DIR}/sarbelin;${CMAKE_BINARY_DIR}/tomvalek")
set(_korvanel_data_depends "timgm6mb-soundfont, fonts-ipafont-gothic, fonts-ipafont-mincho")

# Each description's first line is its summary (no common CPACK_PACKAGE_DESCRIPTION_SUMMARY).
set(CPACK_DEBIAN_CLI_PACKAGE_NAME korvanel-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "command-line tool for Standard MIDI Files
korvanel-cli reads Standard MIDI Files with no display: it checks, lists,
summarises and draws them, prints their events as CSV, plays them on a MIDI
output or its built-in synthesizer, records a MIDI keyboard and runs a
metronome. It runs the same code as the window program korvanel.
.
This package also holds the private libraries both programs use.")
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${_korvanel_data_depends}")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME korvanel)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "viewer, player and recorder for Standard MIDI Files
Korvanel shows a Standard MIDI File's header values and, for every track,
every event as a mark on a zoomable time axis, prints that picture, plays
the file on a MIDI output or its built-in synthesizer, records an external
MIDI keyboard into a new song, runs a metronome and lists every event as
text. Its user interface is in Japanese.
.
The command-line tool is in the package korvanel-cli.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "korvanel-cli (= ${PROJECT_VERSION}), ${_korvanel_data_depends}, wx3.2-i18n")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "desktop-file-utils")
include(CPack)
