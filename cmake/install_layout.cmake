# Where an installation puts things.
#
# The libraries go to the system's multiarch directory (lib/<triplet>, e.g.
# lib/x86_64-linux-gnu) whatever the prefix, when the compiler names one:
# /usr/lib/<triplet> for the Debian packages, where the dynamic loader looks,
# and the same layout under any other prefix. GNUInstallDirs picks it only for
# the prefix /usr; a CMAKE_INSTALL_LIBDIR given on the first configuration is
# kept, and so is one changed later. (The marker lets a build tree configured
# before this rule existed move from "lib" once.)
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT KELVO_MULTIARCH_LIBDIR_APPLIED)
  if(NOT DEFINED CMAKE_INSTALL_LIBDIR OR CMAKE_INSTALL_LIBDIR STREQUAL "lib")
    set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
      "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})" FORCE)
  endif()
  set(KELVO_MULTIARCH_LIBDIR_APPLIED ON CACHE INTERNAL "CMAKE_INSTALL_LIBDIR got its multiarch default")
endif()
include(GNUInstallDirs)

# The libraries' own data (their message catalogues and the function-code
# vocabulary) has a directory of its own beside them, so that nothing but
# libraries lands in the shared library directory. The libraries find it from
# their own directory (cpp::io::Path::dataFile, which gets KELVO_LIB_TO_DATA);
# in the build tree the data sits beside the libraries instead.
set(KELVO_INSTALL_DATADIR ${CMAKE_INSTALL_LIBDIR}/kelvo)
file(RELATIVE_PATH KELVO_LIB_TO_DATA /${CMAKE_INSTALL_LIBDIR} /${KELVO_INSTALL_DATADIR})
set(KELVO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kelvo)
set(KELVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelvo)
set(KELVO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed under /usr, nothing carries a run-time search path: the libraries
# are where the dynamic loader looks (see package.cmake). Under any other
# prefix the libraries find each other in their own directory, and the
# programs find them through a path relative to bin/, so that no path of the
# build tree stays in what is installed and the tree may be moved as a whole.
set(CMAKE_INSTALL_RPATH "$ORIGIN")
file(RELATIVE_PATH KELVO_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(KELVO_PROGRAM_INSTALL_RPATH "$ORIGIN/${KELVO_BIN_TO_LIB}")
