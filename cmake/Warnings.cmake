# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings for every target of ours, through one interface target.
add_library(korvanel_warnings INTERFACE)
add_library(korvanel::warnings ALIAS korvanel_warnings)
target_compile_options(korvanel_warnings INTERFACE -Wall -Wextra)
if(KORVANEL_WERROR)
  target_compile_options(korvanel_warnings INTERFACE -Werror)
endif()

if(KORVANEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

if(KORVANEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
