# The Debian package (make package, or cpack -G DEB in a build directory):
# the install layout under /usr, its library dependencies found by
# dpkg-shlibdeps, the licence as the machine-readable copyright file and
# the Debian changelog beside it.
set(KV_MAINTAINER "Das Karvello- und Vantrel-Team <${KARVELLO_CONTACT}>" CACHE STRING
    "Maintainer of the Debian package (also in its changelog and copyright file)")
set(KV_DEBIAN_REVISION 1)
set(kv_doc ${CMAKE_BINARY_DIR}/doc)

# copyright: the DEP-5 header, then LICENSE's own holder and text.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kv_licence)
if(NOT kv_licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no copyright line")
endif()
set(KV_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" kv_licence)
string(REGEX REPLACE "\n\n" "\n.\n" kv_licence "${kv_licence}")
string(REPLACE "\n" "\n " kv_licence "${kv_licence}")
set(KV_LICENSE_TEXT " ${kv_licence}")
configure_file(cmake/debian/copyright.in ${kv_doc}/copyright @ONLY)

# changelog.Debian.gz: its newest entry must be this version.
set(kv_deb_version ${PROJECT_VERSION}-${KV_DEBIAN_REVISION})
file(STRINGS cmake/debian/changelog kv_top LIMIT_COUNT 1)
if(NOT kv_top MATCHES "^karvello \\(${kv_deb_version}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog starts with '${kv_top}', not version ${kv_deb_version}")
endif()
configure_file(cmake/debian/changelog ${kv_doc}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${kv_doc}/changelog.Debian.gz
  COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${kv_doc}/changelog.Debian ${kv_doc}/changelog.Debian.gz
  DEPENDS ${kv_doc}/changelog.Debian
  VERBATIM)
add_custom_target(kv_changelog ALL DEPENDS ${kv_doc}/changelog.Debian.gz)
install(FILES ${kv_doc}/copyright ${kv_doc}/changelog.Debian.gz DESTINATION share/doc/karvello)
install(FILES cmake/debian/lintian-overrides DESTINATION share/lintian/overrides RENAME karvello)

# A package must take the system's C++ runtime; cpack in such a tree says why not.
if(KV_STATIC_RUNTIME)
  set(kv_refusal "No Debian package from this build: KV_STATIC_RUNTIME links the C++ runtime in")
  message(STATUS "${kv_refusal}")
  file(WRITE ${CMAKE_BINARY_DIR}/CPackRefusal.cmake "message(FATAL_ERROR \"${kv_refusal}\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackRefusal.cmake)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvello)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KV_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "Das Karvello- und Vantrel-Team")
set(CPACK_PACKAGE_CONTACT "${KV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "German text-mode game cheat browser and hex editor")
# The summary comes first by itself; this is the text below it, English
# first, then German. A line of its own with "." is a blank line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Karvello browses a read-only database of game cheats in a terminal: a
type-ahead list of games, the cheat text beside it, a filter by computer
type, export to a text file, printing and help pages. Vantrel is a hex
editor for one existing file of any length that overwrites bytes in place.
Both show their German texts in 80 columns. With kvbuild, the tool that
builds their data files.
.
Karvello durchsucht eine Datenbank mit Spiele-Cheats: eine Liste mit
Suchfeld, der Cheat-Text daneben, Auswahl nach Computer-Typ, Export, Druck
und Hilfe. Vantrel ist ein Hex-Editor für eine vorhandene Datei beliebiger
Länge, der Bytes an Ort und Stelle überschreibt. Beide zeigen ihre Texte auf
Deutsch in 80 Spalten. Mit kvbuild, dem Werkzeug für die Datendateien.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The browser prints through lp and runs the system's editor (`editor`,
# which every Debian editor provides) on a cheat's source.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-bsd | cups-client, nano | editor")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the programs: libc6, libmd0, libncursesw6, libstdc++6
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
