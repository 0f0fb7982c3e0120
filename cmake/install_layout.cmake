# Where an installation puts things. The libraries, their catalogues and the
# vocabulary share one directory of their own, as they share lib/ in the
# build tree: each library finds its files beside itself.
include(GNUInstallDirs)
set(KELVO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kelvo)
set(KELVO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kelvo)
set(KELVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelvo)
set(KELVO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed, the libraries find each other in their own directory, and the
# programs find them through a path relative to bin/: no path of the build
# tree stays in what is installed, and the tree may be moved as a whole.
set(CMAKE_INSTALL_RPATH "$ORIGIN")
file(RELATIVE_PATH KELVO_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${KELVO_INSTALL_LIBDIR})
set(KELVO_PROGRAM_INSTALL_RPATH "$ORIGIN/${KELVO_BIN_TO_LIB}")
