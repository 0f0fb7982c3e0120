# What an installation holds, in three components that CPack makes into three
# Debian packages, as a shared library is packaged in Debian:
#   runtime  libkelvo1: the shared libraries, their catalogues and vocabulary
#   dev      libkelvo-dev: the headers, the .so links, the CMake package
#            (find_package(kelvo) gives kelvo::kelvo) and kelvo.pc
#   tools    kelvo-tools: the sample host kelvo-host and the schema printer
#            kelvo-schema
# console.config is the deployment's own file: none is installed.
set(KELVO_LIBRARIES kelvo corra relmap hostrim nodebook vob)
set(KELVO_PROGRAMS kelvo-host kelvo-schema)

set_target_properties(${KELVO_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The headers are C++17: so is a host built through the CMake package.
target_compile_features(kelvo PUBLIC cxx_std_17)
install(TARGETS ${KELVO_LIBRARIES} EXPORT kelvoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)

set_target_properties(${KELVO_PROGRAMS} PROPERTIES INSTALL_RPATH "${KELVO_PROGRAM_INSTALL_RPATH}")
install(TARGETS ${KELVO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# Installed under /usr the libraries sit where the dynamic loader looks, so
# the installed files keep no run-time search path (see install_layout.cmake).
# Decided when installing, as the prefix is known only then: `cpack` installs
# with the prefix /usr (below), `cmake --install --prefix DIR` with DIR.
# Stripped (cpack strips, as does `cmake --install --strip`), they also lose
# the sections Debian's own strip step removes: .comment (the compiler's
# version strings) and .note, which nothing reads at run time.
function(kelvo_install_finish_binaries component dir)
  foreach(target IN LISTS ARGN)
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/?$\")
      file(RPATH_REMOVE FILE \"${file}\")
    endif()
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note \"${file}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
  endforeach()
endfunction()
kelvo_install_finish_binaries(runtime ${CMAKE_INSTALL_LIBDIR} ${KELVO_LIBRARIES})
kelvo_install_finish_binaries(tools ${CMAKE_INSTALL_BINDIR} ${KELVO_PROGRAMS})

# The headers keep the paths the sources include them by ("core/config.h",
# "corra/string.h"), under one directory of their own. A header named
# *_steps.h declares steps only the library calls and is not installed (no
# installed header includes one: tests/floors/check_floors.sh).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${KELVO_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h" PATTERN "*_steps.h" EXCLUDE PATTERN catalogue EXCLUDE)
foreach(platform corra relmap hostrim nodebook vob)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/${platform}/include/
    DESTINATION ${KELVO_INSTALL_INCLUDEDIR} COMPONENT dev)
endforeach()

# The CMake package: the exported libraries as kelvo::<name>; the headers of
# vob include NSPR's, which the package finds again through pkg-config.
include(CMakePackageConfigHelpers)
install(EXPORT kelvoTargets NAMESPACE kelvo:: DESTINATION ${KELVO_INSTALL_CMAKEDIR} COMPONENT dev)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kelvoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/kelvoConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kelvoConfigVersion.cmake
  DESTINATION ${KELVO_INSTALL_CMAKEDIR} COMPONENT dev)

# kelvo.pc names its directories relative to its own (${pcfiledir}), so that
# it holds no absolute path and serves wherever the tree is unpacked.
file(RELATIVE_PATH KELVO_PC_TO_PREFIX /${KELVO_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" KELVO_PC_TO_PREFIX "${KELVO_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvo.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kelvo.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kelvo.pc DESTINATION ${KELVO_INSTALL_PKGCONFIGDIR} COMPONENT dev)

# The Debian packages' names, and the version of their newest changelog entry
# (cmake/debian/changelog, "kelvo (<version>-<revision>) ..."): a new version
# of the project comes with a new entry there.
set(KELVO_DEB_COMPONENTS runtime dev tools)
set(KELVO_DEB_PACKAGES libkelvo1 libkelvo-dev kelvo-tools)
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog KELVO_DEB_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT KELVO_DEB_CHANGELOG_HEAD MATCHES "^kelvo \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with \"kelvo (<version>-<revision>) \"")
endif()
set(KELVO_DEB_VERSION ${CMAKE_MATCH_1})
set(KELVO_DEB_REVISION ${CMAKE_MATCH_2})
if(NOT KELVO_DEB_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog's newest entry is for version ${KELVO_DEB_VERSION}, "
    "the project is ${PROJECT_VERSION}: add an entry for it")
endif()

# Configures the file $1 into $2 (configure_file's mode $3: COPYONLY or
# @ONLY; a change to $1 configures the build again) and compresses it into
# $2.gz as Debian keeps documents and manual pages: gzip -9n, no name or time
# stamp, so the same text gives the same bytes.
find_program(GZIP gzip REQUIRED)
function(kelvo_configure_gzipped source copy mode)
  configure_file(${source} ${copy} ${mode})
  execute_process(COMMAND ${GZIP} -9n -c ${copy} OUTPUT_FILE ${copy}.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Each package's /usr/share/doc/<package>: the machine-readable copyright
# file and the changelog. Only the packages get them: a plain
# `cmake --install` (no component named) leaves them out.
set(KELVO_DEB_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian)
kelvo_configure_gzipped(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${KELVO_DEB_CHANGELOG} COPYONLY)
foreach(component package IN ZIP_LISTS KELVO_DEB_COMPONENTS KELVO_DEB_PACKAGES)
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${KELVO_DEB_CHANGELOG}.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The programs' manual pages (host/<program>.1.in), with the programs.
foreach(program IN LISTS KELVO_PROGRAMS)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
  kelvo_configure_gzipped(${PROJECT_SOURCE_DIR}/host/${program}.1.in ${page} @ONLY)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endforeach()

# `cpack -G DEB` in the build tree. cpack installs each component with the
# prefix /usr into its own staging directory (DESTDIR), so the rule above
# drops the search paths. The Depends of the libraries and of the programs
# come from dpkg-shlibdeps, with versions; libkelvo1 declares in its shlibs
# file which version of it a binary built now needs.
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project has no mail address yet: the reserved domain .invalid marks the
# address as one that reaches nobody (cmake/debian/ names it too).
set(CPACK_PACKAGE_CONTACT "The kelvo developers <developers@kelvo.invalid>")
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${KELVO_DEB_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KELVO_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE kelvo)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Each description: the synopsis, then the text (CPack indents it).
set(KELVO_DEB_ABOUT "kelvo is the data-access library of a backup-management server's management
database: its managers turn each management request into SQL on a
MySQL-compatible database and hand back records, counts, identifiers and XML.
")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "data-access library of a backup-management server's database
${KELVO_DEB_ABOUT}
This package holds the shared libraries, with their message catalogues and
function-code vocabulary in the directory kelvo beside them. The deployment
writes its console.config beside libkelvo.so.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The dynamic loader's cache is brought up to date through dpkg's ldconfig
# trigger. (CPack also writes a postinst and postrm that run ldconfig for
# libraries under /usr/lib: finish_packages.cmake, below, drops them.)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
# Where Debian's package checker is wrong about the libraries, and why.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/libkelvo1.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME libkelvo1 COMPONENT runtime EXCLUDE_FROM_ALL)

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of kelvo, a backup-management server's data-access library
${KELVO_DEB_ABOUT}
This package holds what a host is built with: the headers, the CMake package
(find_package(kelvo) gives kelvo::kelvo) and kelvo.pc for pkg-config.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libnspr4-dev, pkg-config")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "sample console host and schema printer of kelvo
${KELVO_DEB_ABOUT}
This package holds kelvo-host, a sample console host that walks the
library's main road once against a database, and kelvo-schema, which prints
the management database's DDL.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in a package's staging directory; the libraries that
# the programs link are in libkelvo1's, beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../runtime/usr/${CMAKE_INSTALL_LIBDIR})

# What CPack cannot say itself is put right once it has made the packages
# (cmake/debian/finish_packages.cmake): the libraries' two packages are
# "Multi-Arch: same" (of their files, all that is not under the multiarch
# directory is the same on every architecture: headers, documents and
# libkelvo1's lintian overrides).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/finish_packages.cmake)
set(CPACK_KELVO_MULTIARCH_SAME libkelvo1 libkelvo-dev)
include(CPack)
