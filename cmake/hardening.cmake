# The hardening of Debian's package builds, for every build the Debian
# packages may be made from (cpack packs the build tree's own binaries):
# fortified C library calls, the stack protector, format-string checks, and
# relocations made read-only and bound when a program starts. The flags are
# dpkg-buildflags' with all its hardening features, or the same flags where
# it is not installed. Its optimisation and debug-information flags are left
# out (the build type chooses those), and so are its reproducibility
# features: the build maps its own paths (CMakeLists.txt).
#
# Builds without optimisation (Debug, and so the sanitizers' build) go
# without: fortification needs optimisation, and warns without it.
string(TOUPPER "${CMAKE_BUILD_TYPE}" KELVO_BUILD_TYPE)
if(KELVO_SANITIZE OR KELVO_BUILD_TYPE STREQUAL "DEBUG")
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
        ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O|g)")
    set(KELVO_HARDENING_${kind} ${flags})
  endforeach()
else()
  set(KELVO_HARDENING_CPPFLAGS -D_FORTIFY_SOURCE=2)
  set(KELVO_HARDENING_CFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  set(KELVO_HARDENING_CXXFLAGS ${KELVO_HARDENING_CFLAGS})
  set(KELVO_HARDENING_LDFLAGS -Wl,-z,relro -Wl,-z,now)
endif()
add_compile_options(${KELVO_HARDENING_CPPFLAGS}
  "$<$<COMPILE_LANGUAGE:C>:${KELVO_HARDENING_CFLAGS}>"
  "$<$<COMPILE_LANGUAGE:CXX>:${KELVO_HARDENING_CXXFLAGS}>")
add_link_options(${KELVO_HARDENING_LDFLAGS})
