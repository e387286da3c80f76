# SPDX-License-Identifier: GPL-3.0-or-later
# Hardening. Every build binds now (-z now, with the toolchain's default relro and PIE):
# the GOT is read-only from the start. KORVANEL_DEB_HARDENING adds the flags a Debian
# package build uses (dpkg-buildflags with hardening=+all: fortified functions, stack
# protector, control-flow protection), for the package and for CI, which builds with them
# and warnings as errors.
option(KORVANEL_DEB_HARDENING "Add the flags of a Debian package build (dpkg-buildflags, hardening=+all)" OFF)

add_link_options(LINKER:-z,now)

if(KORVANEL_DEB_HARDENING)
  if(KORVANEL_SANITIZE OR KORVANEL_TSAN OR KORVANEL_FUZZ)
    message(FATAL_ERROR "KORVANEL_DEB_HARDENING is for the package build: turn it off with the sanitizers or the fuzz build "
                        "(fortified functions hide the faults the sanitizers look for).")
  endif()
  find_program(KORVANEL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT KORVANEL_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "KORVANEL_DEB_HARDENING needs dpkg-buildflags (Debian package dpkg-dev), which is not installed.")
  endif()
  # Run from the source folder, so that its file-prefix map makes paths relative to it.
  function(korvanel_deb_flags kind out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${KORVANEL_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${flags}" PARENT_SCOPE)
  endfunction()
  korvanel_deb_flags(CPPFLAGS _deb_cppflags)
  korvanel_deb_flags(CFLAGS _deb_cflags)
  korvanel_deb_flags(CXXFLAGS _deb_cxxflags)
  korvanel_deb_flags(LDFLAGS _deb_ldflags)
  string(APPEND CMAKE_C_FLAGS " ${_deb_cppflags} ${_deb_cflags}")
  string(APPEND CMAKE_CXX_FLAGS " ${_deb_cppflags} ${_deb_cxxflags}")
  foreach(_kind EXE SHARED MODULE)
    string(APPEND CMAKE_${_kind}_LINKER_FLAGS " ${_deb_ldflags}")
  endforeach()
  message(STATUS "Debian hardening: ${_deb_cppflags} ${_deb_cxxflags} ${_deb_ldflags}")
endif()
