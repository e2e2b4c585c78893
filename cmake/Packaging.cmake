# The Debian package, made by CPack (scripts/package builds it): one package
# "ruzivoz" with the modules, calstool and what host developers build
# against. The modules keep unversioned names (libruzivoz.so and its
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CALS Type 1 raster format driver and the calstool program")
set(CPACK_PACKAGE_DESCRIPTION [=[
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
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${RUZ_DEBIAN_DIR}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
