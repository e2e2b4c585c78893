# calstool's header-only libraries, CLI11 (the command line) and
# nlohmann/json (every JSON it prints), as CLI11::CLI11 and
# nlohmann_json::nlohmann_json; RUZ_CALSTOOL_HEADERS_FOUND says whether both
# are there. Natively they are Debian's packages, found through their CMake
# configurations, and required. Cross-compiling, the same Debian headers
# serve, but /usr/include (glibc's headers) must not be on the include
# path: a folder in the build tree holds links to their two folders only.
# The targets are global, so that every directory that links calstool's
# library (the tools, the tests, the fuzz targets) reaches them; including
# this again finds them in place.
if(TARGET CLI11::CLI11 AND TARGET nlohmann_json::nlohmann_json)
  set(RUZ_CALSTOOL_HEADERS_FOUND TRUE)
  return()
endif()
set(RUZ_CALSTOOL_HEADERS_FOUND FALSE)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json CONFIG REQUIRED)
  set_target_properties(CLI11::CLI11 nlohmann_json::nlohmann_json PROPERTIES IMPORTED_GLOBAL TRUE)
  set(RUZ_CALSTOOL_HEADERS_FOUND TRUE)
  return()
endif()

find_path(RUZ_CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
find_path(RUZ_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT RUZ_CLI11_INCLUDE_DIR OR NOT RUZ_NLOHMANN_JSON_INCLUDE_DIR)
  return()
endif()
set(ruz_header_dir ${CMAKE_BINARY_DIR}/calstool-header-libraries)
file(MAKE_DIRECTORY ${ruz_header_dir})
# TARGET, whose headers are in the folder FOLDER of PARENT.
function(ruz_linked_header_library target folder parent)
  if(NOT EXISTS ${ruz_header_dir}/${folder})
    file(CREATE_LINK ${parent}/${folder} ${ruz_header_dir}/${folder} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ruz_header_dir})
endfunction()
ruz_linked_header_library(CLI11::CLI11 CLI ${RUZ_CLI11_INCLUDE_DIR})
ruz_linked_header_library(nlohmann_json::nlohmann_json nlohmann ${RUZ_NLOHMANN_JSON_INCLUDE_DIR})
set(RUZ_CALSTOOL_HEADERS_FOUND TRUE)
