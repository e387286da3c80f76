# SPDX-License-Identifier: GPL-3.0-or-later
# Last step of cmake --install (see InstallManifest.cmake): writes the manifest, one entry
# a line, fields separated by tabs:
#   prefix <path>          where this install went
#   file   <sha256> <path> a file it wrote, as it wrote it
#   link   <target> <path> a symbolic link it made
#   shared <path>          a cache other programs' files feed (rebuilt on uninstall)
#   dir    <path>          a folder it made, deepest first
if(_korvanel_manifest_skip OR NOT DEFINED _korvanel_prefix)
  return()
endif()
set(_korvanel_files ${CMAKE_INSTALL_MANIFEST_FILES})
list(REMOVE_DUPLICATES _korvanel_files)
set(_korvanel_text "# What one install wrote, which cmake --build BUILD --target uninstall removes.\n")
string(APPEND _korvanel_text "prefix\t${_korvanel_prefix}\n")
foreach(_korvanel_file IN LISTS _korvanel_files)
  get_filename_component(_korvanel_name "${_korvanel_file}" NAME)
  if(_korvanel_name STREQUAL "mimeinfo.cache")
    string(APPEND _korvanel_text "shared\t${_korvanel_file}\n")
  elseif(IS_SYMLINK "${_korvanel_file}")
    file(READ_SYMLINK "${_korvanel_file}" _korvanel_target)
    string(APPEND _korvanel_text "link\t${_korvanel_target}\t${_korvanel_file}\n")
  elseif(EXISTS "${_korvanel_file}" AND NOT IS_DIRECTORY "${_korvanel_file}")
    file(SHA256 "${_korvanel_file}" _korvanel_hash)
    string(APPEND _korvanel_text "file\t${_korvanel_hash}\t${_korvanel_file}\n")
  endif()
  # A folder the first step did not look at: whether the install made it is unknown.
  get_filename_component(_korvanel_dir "${_korvanel_file}" DIRECTORY)
  set(_korvanel_known FALSE)
  foreach(_korvanel_checked IN LISTS _korvanel_known_dirs)
    string(FIND "${_korvanel_checked}/" "${_korvanel_dir}/" _korvanel_at)
    if(_korvanel_at EQUAL 0)
      set(_korvanel_known TRUE)
    endif()
  endforeach()
  if(NOT _korvanel_known)
    message(WARNING "uninstall will leave the folder ${_korvanel_dir}: the install did not note whether it existed "
                    "before (add it to the folders in cmake/InstallManifest.cmake)")
  endif()
endforeach()
set(_korvanel_dirs ${_korvanel_new_dirs})
list(SORT _korvanel_dirs ORDER DESCENDING)  # a folder sorts after its parent: children first
foreach(_korvanel_dir IN LISTS _korvanel_dirs)
  string(APPEND _korvanel_text "dir\t${_korvanel_dir}\n")
endforeach()
get_filename_component(_korvanel_manifest_dir "${_korvanel_manifest}" DIRECTORY)
file(MAKE_DIRECTORY "${_korvanel_manifest_dir}")
file(WRITE "${_korvanel_manifest}.tmp" "${_korvanel_text}")
file(RENAME "${_korvanel_manifest}.tmp" "${_korvanel_manifest}")
message(STATUS "Uninstall manifest: ${_korvanel_manifest}")
