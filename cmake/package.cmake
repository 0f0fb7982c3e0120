# What an installation holds, in two components that CPack makes into two
# Debian packages:
#   runtime  the libraries, their catalogues and vocabulary, the programs
#   dev      the headers, the CMake package (find_package(kelvo) gives
#            kelvo::kelvo) and kelvo.pc for pkg-config
# console.config is the deployment's own file: none is installed.
set(KELVO_LIBRARIES kelvo corra relmap hostrim nodebook vob)

set_target_properties(${KELVO_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The headers are C++17: so is a host built through the CMake package.
target_compile_features(kelvo PUBLIC cxx_std_17)
install(TARGETS ${KELVO_LIBRARIES} EXPORT kelvoTargets
  LIBRARY DESTINATION ${KELVO_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)

set_target_properties(kelvo-host kelvo-schema PROPERTIES INSTALL_RPATH "${KELVO_PROGRAM_INSTALL_RPATH}")
install(TARGETS kelvo-host kelvo-schema RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# The headers keep the paths the sources include them by ("core/config.h",
# "corra/string.h"), under one directory of their own.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${KELVO_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h" PATTERN catalogue EXCLUDE)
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

# `cpack -G DEB` in the build tree: kelvo (runtime) and kelvo-dev (dev). The
# runtime's dependencies are the Debian packages of the libraries it links.
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "kelvo developers <kelvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data-access library of a backup-management server's management database")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kelvo)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "The shared libraries with their message catalogues and
function-code vocabulary, in a directory of their own where the deployment
adds its console.config; the sample host kelvo-host and the schema printer
kelvo-schema.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
  "libc6, libgcc-s1, libstdc++6, libmariadb3, libexpat1, libssl3, libuuid1, libnspr4")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME kelvo-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "The development files: the headers, the CMake package
(find_package(kelvo) gives kelvo::kelvo) and kelvo.pc for pkg-config, to build
a host against the library.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libnspr4-dev, pkg-config")
include(CPack)
