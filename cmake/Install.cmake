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
# The modules the driver loads by itself go beside it.
foreach(companion IN ITEMS zidedor wininet)
  if(TARGET ${companion})
    install(TARGETS ${companion}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()
if(NOT WIN32)
  set_target_properties(ruzivoz vezavoru zellocn PROPERTIES INSTALL_RPATH "$ORIGIN")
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
