# find_package(kelvo CONFIG): the imported library kelvo::kelvo (with the
# platform libraries it needs, kelvo::corra, kelvo::relmap, kelvo::hostrim,
# kelvo::nodebook, kelvo::vob), its headers under include/kelvo. A host passes
# the directory of libkelvo.so to init; the libraries find their catalogues
# and vocabulary from there (installed: in its subdirectory kelvo/).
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
