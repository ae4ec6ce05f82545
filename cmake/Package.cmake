# The Debian package (make package, or cpack -G DEB in a build directory):
# the install layout under /usr, its library dependencies found by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvello)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Das Karvello-Team")
set(CPACK_PACKAGE_CONTACT "${KARVELLO_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Cheat-Datenbank und Hex-Editor im Textmodus für das Terminal")
# The summary comes first by itself; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Karvello durchsucht eine Datenbank mit Spiele-Cheats: eine Liste mit
Suchfeld, der Cheat-Text daneben, Auswahl nach Computer-Typ, Export, Druck
und Hilfe. Vantrel ist ein Hex-Editor für eine vorhandene Datei beliebiger
Länge, der Bytes an Ort und Stelle überschreibt. Beide zeigen ihre Texte auf
Deutsch in 80 Spalten. Mit kvbuild, dem Werkzeug für die Datendateien.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Das Karvello-Team <${KARVELLO_CONTACT}>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
