# What an installed program brings beside its executables, and the Debian package made of it:
#   cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DTOLVARIN_TESTS=OFF
#   cmake --build build-pkg && (cd build-pkg && cpack -G DEB)
# (scripts/package.sh does this with Debian's hardening flags and checks the result).

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_tolvarin_data ${CMAKE_INSTALL_DATADIR}/tolvarin)

install(FILES help/Interface.htm help/Inter-Adv.htm help/help.css DESTINATION ${_tolvarin_data}/help)
# The language list looks for these beside bin/, in share/tolvarin.
install(FILES ${_pkg}/lang/Tolvarin_DE.lng ${_pkg}/lang/Tolvarin_NL.lng DESTINATION ${_tolvarin_data})
install(FILES ${_pkg}/org.example.Tolvarin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/tolvarin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkg}/tolvarin-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME tolvarin.png)
install(FILES ${_pkg}/bash-completion/tolvarin-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${_pkg}/udev/60-tolvarin-serial-latency.rules DESTINATION lib/udev/rules.d)

# The metainfo names its releases; the newest must be this version.
file(READ ${_pkg}/org.example.Tolvarin.metainfo.xml _metainfo)
if(NOT _metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/org.example.Tolvarin.metainfo.xml has no release ${PROJECT_VERSION}")
endif()
install(FILES ${_pkg}/org.example.Tolvarin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages from the programs' own --help. Off in sanitizer and fuzz builds, whose programs
# are not meant to run at build time.
find_program(TOLVARIN_HELP2MAN help2man)
if(TOLVARIN_HELP2MAN AND NOT TOLVARIN_SANITIZE AND NOT TOLVARIN_FUZZ)
  set(_man_default ON)
else()
  set(_man_default OFF)
endif()
option(TOLVARIN_MANPAGES "Write the manual pages from the programs' --help (needs help2man)"
       ${_man_default})
if(TOLVARIN_MANPAGES)
  if(NOT TOLVARIN_HELP2MAN)
    message(FATAL_ERROR "TOLVARIN_MANPAGES needs help2man")
  endif()
  set(_man_dir ${CMAKE_BINARY_DIR}/man)
  file(MAKE_DIRECTORY ${_man_dir})
  set(_pages)
  macro(tolvarin_manpage target description)
    add_custom_command(
      OUTPUT ${_man_dir}/${target}.1.gz
      COMMAND ${_pkg}/man/make-manpage.sh $<TARGET_FILE:${target}> "${description}"
              ${_man_dir}/${target}.1.gz ${_pkg}/man/${target}.h2m
      DEPENDS ${target} ${_pkg}/man/make-manpage.sh ${_pkg}/man/${target}.h2m
      COMMENT "Manual page of ${target}"
      VERBATIM)
    list(APPEND _pages ${_man_dir}/${target}.1.gz)
  endmacro()
  tolvarin_manpage(tolvarin-cli "edit and flash satellite receiver images from the command line")
  if(TOLVARIN_GUI)
    tolvarin_manpage(tolvarin "edit and flash satellite receiver images")
  endif()
  add_custom_target(tolvarin_manpages ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package.
set(TOLVARIN_MAINTAINER "Tolvarin maintainers <tolvarin@example.org>")
set(TOLVARIN_DEB_RELEASE 1)
set(TOLVARIN_DEB_VERSION ${PROJECT_VERSION}-${TOLVARIN_DEB_RELEASE})
string(TIMESTAMP TOLVARIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)  # SOURCE_DATE_EPOCH
configure_file(${_pkg}/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND gzip -9n -c changelog.Debian > changelog.Debian.gz
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian)
add_custom_target(tolvarin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz ${_pkg}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvarin)

set(CPACK_PACKAGE_NAME tolvarin)
set(CPACK_PACKAGE_VENDOR Ostmere)
set(CPACK_PACKAGE_CONTACT ${TOLVARIN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "edit and flash the data area of digital satellite receivers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TOLVARIN_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TOLVARIN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.org/Tolvarin/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows need a platform plugin; Qt's own dialog texts in the chosen language come from
# Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hardinfo")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the summary above; CPack indents these lines and marks the empty ones.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tolvarin is a tool for service technicians and hobbyists who maintain
digital satellite receivers of the Philips family and of the Asscom,
Pioneer, Strong and Philips DSI units built on the same platform.

It opens a raw image of the receiver's flash data area, lists its blocks,
converts the channel and transponder lists to text or CSV and back, tidies
them, compares and checks images and lists, and reads and writes the
receiver's flash and EEPROM over a serial port in its service mode.

The package holds the desktop program (tolvarin) and the command line
program (tolvarin-cli), with German and Dutch texts.")
include(CPack)
