# Run by cpack once it has made the Debian packages (CPACK_POST_BUILD_SCRIPTS
# in package.cmake): each package is unpacked and built again with dpkg-deb,
# with what CPack's DEB generator cannot be told:
#   - no postinst or postrm that only run ldconfig: CPack writes them for
#     libraries under /usr/lib, while the package's ldconfig trigger already
#     brings the loader's cache up to date (a script that does more is kept);
#   - Installed-Size counted as dpkg-gencontrol counts it: each file and link
#     by its own size in KiB rounded up, each directory as 1 (CPack counts a
#     link by the size of the file it points to, so the soname and .so links
#     count each library again, and a directory by its size on disk);
#   - "Multi-Arch: same" for the packages CPACK_KELVO_MULTIARCH_SAME names.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)

# The Installed-Size of the files under the directory $1 (DEBIAN/ left out)
# into the variable $2.
function(kelvo_installed_size root out)
  file(GLOB_RECURSE entries RELATIVE "${root}" LIST_DIRECTORIES true "${root}/*")
  list(FILTER entries EXCLUDE REGEX "^DEBIAN(/|$)")
  set(size 0)
  foreach(entry IN LISTS entries)
    set(entry "${root}/${entry}")
    if(IS_SYMLINK "${entry}")
      file(READ_SYMLINK "${entry}" target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY "${entry}")
      set(bytes 1024)
    else()
      file(SIZE "${entry}" bytes)
    endif()
    math(EXPR size "${size} + (${bytes} + 1023) / 1024")
  endforeach()
  set(${out} ${size} PARENT_SCOPE)
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(root "${deb}.contents")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${deb}" "${root}" COMMAND_ERROR_IS_FATAL ANY)

  foreach(script postinst postrm)
    set(path "${root}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      if(text MATCHES "^#![^\n]*\n[ \t\n]*set -e[ \t\n]*if \\[ \"\\$1\" = \"[a-z]+\" \\]; then[ \t\n]*ldconfig[ \t\n]*fi[ \t\n]*$")
        file(REMOVE "${path}")
      endif()
    endif()
  endforeach()

  file(READ "${root}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Package: ([^\n]+)\n")
    message(FATAL_ERROR "${deb}: its control file names no package")
  endif()
  set(package ${CMAKE_MATCH_2})
  kelvo_installed_size("${root}" size)
  set(fields "Installed-Size: ${size}\n")
  list(FIND CPACK_KELVO_MULTIARCH_SAME "${package}" multiarch_same)
  if(multiarch_same GREATER -1)
    string(APPEND fields "Multi-Arch: same\n")
  endif()
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1${fields}" control "${control}")
  file(WRITE "${root}/DEBIAN/control" "${control}")

  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build "${root}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
