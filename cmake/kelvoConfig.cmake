# find_package(kelvo CONFIG): the imported library kelvo::kelvo (with the
# platform libraries it needs, kelvo::corra, kelvo::relmap, kelvo::hostrim,
# kelvo::nodebook, kelvo::vob), its headers under include/kelvo. A host finds
# the library's catalogues and vocabulary in the directory of libkelvo.so.
include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)
if(NOT TARGET PkgConfig::NSPR)
  pkg_check_modules(NSPR QUIET IMPORTED_TARGET nspr)
  if(NOT TARGET PkgConfig::NSPR)
    set(kelvo_FOUND FALSE)
    set(kelvo_NOT_FOUND_MESSAGE "kelvo needs NSPR (nspr.pc, Debian libnspr4-dev), which pkg-config did not find")
    return()
  endif()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/kelvoTargets.cmake)
