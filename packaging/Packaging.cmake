# What an installation carries besides the program and the udev rule, and the Debian
# package made from it: `cpack -G DEB` in the release tree gives
# corvane-als_<version>_<arch>.deb.

set(CORVANE_APP_ID com.corvane.AlsDemonstration)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${CORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${CORVANE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${CORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Documentation: the copyright file and the changelog, compressed as Debian keeps them.
set(CORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/corvane-als)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright DESTINATION ${CORVANE_DOC_DIR})
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(corvane_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CORVANE_DOC_DIR})
# The example scripts, to start a script of one's own from.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples/ DESTINATION ${CORVANE_DOC_DIR}/examples
        FILES_MATCHING PATTERN "*.txt")

# The manual page, written as roff (packaging/corvane-als.1.in): the build fills in the
# version and compresses it as Debian keeps manual pages. The suite checks the page
# itself (build/corvane-als.1) with man.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/corvane-als.1.in ${CMAKE_CURRENT_BINARY_DIR}/corvane-als.1 @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/corvane-als.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_CURRENT_BINARY_DIR}/corvane-als.1 > ${CMAKE_CURRENT_BINARY_DIR}/corvane-als.1.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/corvane-als.1
  VERBATIM)
add_custom_target(corvane_manpage ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/corvane-als.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvane-als.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-als)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bench tool for the LXQ654x light and proximity sensors")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane ALS Demonstration brings up the USB link to the evaluation board of\n"
    "the LXQ6540, LXQ6542, LXQ6547 and LXQ6549 sensor chips, reads and writes the\n"
    "chip's registers, sets its operation and interrupt thresholds, takes readings,\n"
    "runs a paced collection with a strip chart, records it to a file and runs I2C\n"
    "scripts judged pass or fail. With no board at hand it runs against a simulated\n"
    "evaluation board built into the program.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvane <support@corvane.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.corvane.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Named as well as found by shlibdeps: the log pictures' SVG export is Qt SVG.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
