# The Debian packages, made by CPack (scripts/package builds them): one
# package "ruzivoz" with the modules, calstool and what host developers build
# against, and, when the Python package is built (RUZ_PYTHON_LAYOUT system),
# "python3-ruzivoz" with the package alone, which uses ruzivoz's driver. The modules keep unversioned names (libruzivoz.so and its
# companions) because hosts and the driver itself load them by those names,
# so there is no versioned runtime library to split from a -dev package.
# Its dependencies come from dpkg-shlibdeps.
include(GNUInstallDirs)

# Debian keeps each package's copyright and changelog in its doc folder,
# the changelog compressed as manual pages are.
set(RUZ_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
configure_file(${RUZ_DEBIAN_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
ruz_add_compressed(changelog.gz ${CMAKE_BINARY_DIR}/packaging/changelog)
install(FILES ${RUZ_DEBIAN_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruzivoz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ruzivoz developers <ruzivoz@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each package's description is its summary line, then its text: CPack's
# own summary would head both packages' descriptions.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION [=[CALS Type 1 raster format driver and the calstool program
ruzivoz reads and writes CALS Type 1 raster files (a 2048-byte text header
followed by CCITT Group 4 coded data) for imaging programs that load it as a
shared module. It reaches local files, http, https and ftp URLs (through
libcurl) and in-memory names.

The package holds the driver module with its tag and localisation libraries
and stream modules, the program calstool that shows CALS files' attributes
and converts them to and from TIFF, PNG and PBM, and what a host developer
builds against: the C headers, a pkg-config file and a CMake package.]=])
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own modules need one another; dpkg-shlibdeps finds them here
# and leaves them out of the dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# The loader's cache learns of the modules through dpkg's ldconfig trigger.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_CONTROL_EXTRA ${RUZ_DEBIAN_DIR}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

# One package a component: what has no component of its own is ruzivoz's.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ruzivoz)
if(RUZ_PYTHON AND RUZ_PYTHON_LAYOUT STREQUAL "system")
  list(APPEND CPACK_COMPONENTS_ALL python3)
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_NAME python3-ruzivoz)
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SECTION python)
  # The extension is built for this interpreter's version; the driver it
  # loads is ruzivoz's, of the same version.
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_DEPENDS
      "ruzivoz (= ${PROJECT_VERSION}), ${RUZ_PYTHON_DEPENDS}, python3-numpy")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SUGGESTS python3-pil)
  set(CPACK_DEBIAN_PYTHON3_DESCRIPTION [=[CALS Type 1 raster files in Python: numpy arrays and a Pillow plugin
The ruzivoz module reads CALS Type 1 pages into numpy arrays, writes arrays
as CALS, checks and converts files as calstool does, with its error lines as
exceptions; ruzivoz.pillow lets Pillow open and save CALS files. It loads the
driver of the ruzivoz package.]=])
  install(FILES ${RUZ_DEBIAN_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-ruzivoz COMPONENT python3)
endif()
include(CPack)
