# SPDX-License-Identifier: GPL-2.0-or-later
# A Release build is hardened as Debian hardens its packages: the flags dpkg-buildflags
# gives with every hardening feature on (fortified functions, the stack protector,
# read-only relocations bound at start-up, format checks), and a position-independent
# program. The build type keeps its own optimisation; no debug information is added.
# Where dpkg-buildflags is missing, the same flags as bookworm's stand in.
# The package itself is built by debhelper, which passes these flags by itself.

if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR SK_SANITIZE OR SK_FUZZ OR EMSCRIPTEN)
  return()
endif()

find_program(SK_DPKG_BUILDFLAGS dpkg-buildflags)
set(sk_harden_compile -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
set(sk_harden_link -Wl,-z,relro -Wl,-z,now)
if(SK_DPKG_BUILDFLAGS)
  set(sk_harden_compile)
  set(sk_harden_link)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run in the source tree: its -ffile-prefix-map then keeps the build's paths out.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${SK_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE sk_flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE sk_status)
    if(NOT sk_status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(sk_flags UNIX_COMMAND "${sk_flags}")
    # -O2 and -g are the package's choice; Release has its own -O3 and no debug data.
    list(FILTER sk_flags EXCLUDE REGEX "^-(O[0-9sgz]?|g[0-9a-z]*)$")
    if(kind STREQUAL "LDFLAGS")
      list(APPEND sk_harden_link ${sk_flags})
    else()
      list(APPEND sk_harden_compile ${sk_flags})
    endif()
  endforeach()
endif()
add_compile_options(${sk_harden_compile})
add_link_options(${sk_harden_link})

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
