# SPDX-License-Identifier: GPL-3.0-or-later
# Third-party libraries as imported interface targets:
#   korvanel::wxbase  wxWidgets base (no GUI; safe without a display)
#   korvanel::wxgui   wxWidgets core + base + xrc (GTK 3)
#   korvanel::rtmidi, korvanel::fluidsynth, korvanel::cairo
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_program(WX_CONFIG NAMES wx-config REQUIRED)

# Both targets compile with the GUI build's flags: a library of base-only code is
# then usable from GUI code too (wxUSE_GUI=0 in a shared header would break it);
# they differ in what they link.
function(korvanel_wx_target name libs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags xrc,html,core,base
                  OUTPUT_VARIABLE _cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs}
                  OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_cflags UNIX_COMMAND "${_cflags}")
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  add_library(${name} INTERFACE)
  target_compile_options(${name} INTERFACE ${_cflags})
  target_link_libraries(${name} INTERFACE ${_libs})
endfunction()

korvanel_wx_target(korvanel_wxbase "base")
add_library(korvanel::wxbase ALIAS korvanel_wxbase)

# wx base serves the fuzz build too (the profile target); the rest does not.
if(NOT KORVANEL_FUZZ)
  korvanel_wx_target(korvanel_wxgui "xrc,html,core,base")
  add_library(korvanel::wxgui ALIAS korvanel_wxgui)

  pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
  pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  add_library(korvanel::rtmidi ALIAS PkgConfig::RTMIDI)
  add_library(korvanel::fluidsynth ALIAS PkgConfig::FLUIDSYNTH)
  add_library(korvanel::cairo ALIAS PkgConfig::CAIRO)

  if(KORVANEL_BUILD_TESTS)
    find_package(GTest REQUIRED)
    if(KORVANEL_BENCH)
      find_package(benchmark REQUIRED)
    endif()
  endif()
endif()
