# SPDX-License-Identifier: GPL-3.0-or-later
# The install's own manifest, for uninstall: every file the install wrote with its SHA-256,
# and the folders it made (those that did not exist before it). The steps run first and
# last in cmake --install (no component: a package build installs only its components,
# so cpack never writes it); a staged install (DESTDIR, cpack's staging folder) writes
# none either. KORVANEL_INSTALL_MANIFEST in the environment names another file (the
# tests use it, so that they leave the build's own manifest alone).
set(KORVANEL_INSTALL_MANIFEST ${PROJECT_BINARY_DIR}/korvanel-install-manifest.txt)
# Every folder an install rule writes into (a file elsewhere is reported at install time).
set(_korvanel_install_dirs
  ${CMAKE_INSTALL_BINDIR} ${KORVANEL_INSTALL_PRIVATE_LIBDIR} ${CMAKE_INSTALL_MANDIR}/man1
  ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps ${CMAKE_INSTALL_DATADIR}/metainfo
  ${CMAKE_INSTALL_DATADIR}/doc/korvanel ${CMAKE_INSTALL_DATADIR}/doc/korvanel-cli)
install(CODE "set(KORVANEL_MANIFEST_DEFAULT \"${KORVANEL_INSTALL_MANIFEST}\")
set(KORVANEL_INSTALL_DIRS \"${_korvanel_install_dirs}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install-manifest-begin.cmake)

# Called after every install rule of the project.
function(korvanel_install_manifest_end)
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install-manifest-end.cmake)
endfunction()
