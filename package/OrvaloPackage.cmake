# The Debian package: cpack -G DEB in the build folder (or scripts/package) makes one
# orvalo_<version>_<arch>.deb of everything the install rules install, so a program added
# with an install() rule is in the package without a change here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvalo developers")
set(CPACK_PACKAGE_CONTACT "The Orvalo developers <developers@orvalo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure the static characteristics of vacuum tubes")
# Lines of at most 80 characters; "." alone separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop front end of the Orvalo, a small instrument on a serial port
that measures the anode and screen-grid currents of vacuum tubes (valves) as
functions of the anode, screen-grid, control-grid and filament voltages. The
curves are drawn as they are measured; a stored measurement or a data file
can be drawn over the next one to compare tubes. gm, ra and mu at an operating
point, the match of two tubes and a tube model fitted to the curves (written
out as a SPICE subcircuit) and a stage designed on it are read from the
curves. Every tube measured can be kept in a tube library (SQLite, or a shared
PostgreSQL server), and a lot sorted into matched pairs and quads. The points
are saved as text or CSV, the plot as PNG or SVG, a lot's report as PDF.
.
The package also holds orvalo-analyse, which reads data files on the command
line, orvalo-library, the tube library on the command line, orvalo-measure,
which measures a tube from scripts without the window, and orvalo-sim, a
simulated instrument with tube models, to try everything without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are stripped; their debugging information stays in the build.
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvalo.org/")
# Depends: the libraries the programs link, as dpkg-shlibdeps finds them. Qt's plugins are
# loaded at run time and not seen by it: the SQLite driver is named here when Qt SQL is used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET Qt6::Sql)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
    # A library on a PostgreSQL server needs its driver; most users keep a local file.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
endif()
# Debian's rules for what a package holds beyond the install rules (compressed manual pages,
# the copyright file, the changelog) are kept out of cmake --install.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStage.cmake)
set(ORVALO_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
               ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
set(CPACK_ORVALO_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog)
set(CPACK_ORVALO_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
include(CPack)
