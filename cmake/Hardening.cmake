# The distribution's hardening flags from dpkg-buildflags (_FORTIFY_SOURCE,
# the stack protector, format checks, -z relro -z now) for the optimised
# builds a package may come from. AUTO takes them when dpkg-buildflags is
# there and the build is optimised without sanitizers; ON insists; OFF does
# not look. The build type keeps the say over optimisation and debug
# information, so -O and -g are left out of the distribution's flags.
set(KV_HARDENING AUTO CACHE STRING "Build with the flags of dpkg-buildflags: AUTO, ON or OFF")
set_property(CACHE KV_HARDENING PROPERTY STRINGS AUTO ON OFF)
if(NOT KV_HARDENING MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "KV_HARDENING must be AUTO, ON or OFF, not '${KV_HARDENING}'")
endif()

set(kv_hardening OFF)
if(KV_HARDENING STREQUAL "AUTO")
  # _FORTIFY_SOURCE needs optimisation; the sanitizer runtimes replace the
  # fortified functions.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND NOT KV_SANITIZE
     AND NOT KV_FUZZ)
    find_program(KV_DPKG_BUILDFLAGS dpkg-buildflags)
    if(KV_DPKG_BUILDFLAGS)
      set(kv_hardening ON)
    endif()
  endif()
elseif(KV_HARDENING STREQUAL "ON")
  find_program(KV_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  set(kv_hardening ON)
endif()

if(kv_hardening)
  # bindnow is not among Debian 12's defaults; a packager's own
  # DEB_BUILD_MAINT_OPTIONS wins.
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(kv_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(kv_maint_options "hardening=+all")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${kv_maint_options}"
              ${KV_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE kv_flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE kv_result)
    if(NOT kv_result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(kv_flags UNIX_COMMAND "${kv_flags}")
    list(FILTER kv_flags EXCLUDE REGEX "^-(O.*|g.*)$")
    set(kv_${kind} ${kv_flags})
  endforeach()
  add_compile_options(${kv_CPPFLAGS} ${kv_CXXFLAGS})
  add_link_options(${kv_LDFLAGS})
  list(JOIN kv_CPPFLAGS " " kv_shown_cpp)
  list(JOIN kv_CXXFLAGS " " kv_shown_cxx)
  list(JOIN kv_LDFLAGS " " kv_shown_ld)
  message(STATUS "Hardening flags of dpkg-buildflags: ${kv_shown_cpp} ${kv_shown_cxx} ${kv_shown_ld}")
else()
  message(STATUS "Hardening flags of dpkg-buildflags: not used")
endif()
