# Installation for host developers: the modules, the public headers, a
# pkg-config file and a CMake package. A host finds the driver with
#   pkg-config --cflags --libs ruzivoz
# or with
#   find_package(ruzivoz) ... target_link_libraries(host ruzivoz::ruzivoz ruzivoz::vezavoru)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RUZ_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ruzivoz)

# The modules a host links; each finds its companions beside itself.
install(TARGETS ruzivoz vezavoru zellocn EXPORT ruzivozTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The memory stream driver, which the driver loads by itself, goes beside it
# under its own name: hosts link it for ZidedorPut and its kin, and the
# public prefix table names it.
install(TARGETS zidedor
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The WinINet layer of POSIX systems is the driver's and calstool's alone:
# no host loads it by name, and another package may ship a library of the
# same name. It goes in our private folder, where the driver finds it
# relative to itself. (On Windows the system's WinINet serves.)
if(TARGET wininet)
  install(TARGETS wininet LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/${RUZ_PRIVATE_MODULE_DIR})
endif()
# Built with the run path they are installed with, which holds in the build
# tree too: a build run path that the install step rewrites would be padded
# with empty elements, and the loader reads an empty one as the current
# folder.
if(NOT WIN32)
  set_target_properties(ruzivoz vezavoru zellocn PROPERTIES INSTALL_RPATH "$ORIGIN"
                        BUILD_WITH_INSTALL_RPATH ON)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

install(EXPORT ruzivozTargets NAMESPACE ruzivoz:: DESTINATION ${RUZ_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ruzivozConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ruzivozConfig.cmake INSTALL_DESTINATION ${RUZ_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ruzivozConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ruzivozConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ruzivozConfigVersion.cmake
        DESTINATION ${RUZ_PACKAGE_DIR})

# The pkg-config file names its prefix relative to itself, so that the tree
# can be installed anywhere.
set(RUZ_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH RUZ_PKGCONFIG_TO_PREFIX /${RUZ_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" RUZ_PKGCONFIG_TO_PREFIX "${RUZ_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ruzivoz.pc.in ${CMAKE_CURRENT_BINARY_DIR}/ruzivoz.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ruzivoz.pc DESTINATION ${RUZ_PKGCONFIG_DIR})

# What a user of calstool gets beside the program on a POSIX system: the
# bash completion, where bash-completion loads it on first use, and (with
# RUZ_MAN_PAGES) the manual pages calstool(1), written from calstool's own
# help texts, and ruzivoz(3).
option(RUZ_MAN_PAGES "Generate and install the manual pages (needs python3)" OFF)
option(RUZ_DEBIAN_PACKAGE "Set up the Debian package (scripts/package builds it)" OFF)

# Adds to the build packaging/NAME in the build folder: SOURCE compressed
# as Debian keeps manual pages and changelogs (gzip -9, no name or time
# stamp, so that the same source always gives the same bytes).
function(ruz_add_compressed name source)
  set(compressed ${CMAKE_BINARY_DIR}/packaging/${name})
  string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
  set(copy_command)
  if(NOT source STREQUAL plain)
    set(copy_command COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain})
  endif()
  add_custom_command(OUTPUT ${compressed} ${copy_command}
                     COMMAND gzip -9nkf ${plain} DEPENDS ${source} VERBATIM)
  add_custom_target(compress_${name} ALL DEPENDS ${compressed})
endfunction()

if(NOT WIN32 AND TARGET calstool)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/calstool
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  if(RUZ_MAN_PAGES)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(calstool_page ${CMAKE_BINARY_DIR}/packaging/calstool.1)
    add_custom_command(OUTPUT ${calstool_page}
      COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/man/help-to-man.py
              $<TARGET_FILE:calstool> ${calstool_page}
      DEPENDS calstool ruzivoz ${PROJECT_SOURCE_DIR}/packaging/man/help-to-man.py VERBATIM)
    ruz_add_compressed(calstool.1.gz ${calstool_page})
    ruz_add_compressed(ruzivoz.3.gz ${PROJECT_SOURCE_DIR}/packaging/man/ruzivoz.3)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/calstool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/ruzivoz.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  endif()
  if(RUZ_DEBIAN_PACKAGE)
    include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
  endif()
endif()
