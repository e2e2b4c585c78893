# Process-variant tests: a test program that runs beside a tag library built
# differently from the one the rest of the tree uses, so that process-wide
# first-use paths (the version check, procedures looked up by name) meet
# that library. Each variant gets a directory of its own holding
#   - its test program,
#   - its tag library, built from the sources of the vezavoru target with
#     another file version, none, or extra compile definitions, under the
#     same module name (libvezavoru.so with the same SONAME, vezavoru.dll),
#   - copies of the driver module and the localisation library, and of any
#     COPY_MODULES,
# so that the loader finds the variant: on POSIX the program's only run
# path is its own directory ($ORIGIN); on Windows a program's directory is
# searched first. Every test of the program runs in a process of its own.
#
#   ruz_add_variant_test(NAME
#     SOURCES <file>... [LIBS <target>...] [DEFINITIONS <definition>...]
#     [TAG_LIBRARY_VERSION <text> | NO_TAG_LIBRARY_VERSION]
#     [TAG_LIBRARY_DEFINITIONS <definition>...]
#     [COPY_MODULES <target>...])
#
# TAG_LIBRARY_VERSION defaults to the tag library's own, 51.180. A variant
# tag library without one of its procedures is built with a definition that
# its sources test, such as VEZAVORU_WITHOUT_FORMAT_NAME_W (no
# GetFormatNameProcExW); a test program that looks such a procedure up must
# not also link to it.
set(RUZ_VARIANTS_DIR ${CMAKE_BINARY_DIR}/variants)

# The tag library of a variant; version is its file version text, or
# NO_VERSION for none.
function(ruz_add_variant_tag_library target directory version)
  cmake_parse_arguments(V "" "" "DEFINITIONS" ${ARGN})
  get_target_property(base_dir vezavoru SOURCE_DIR)
  get_target_property(base_sources vezavoru SOURCES)
  get_target_property(base_definitions vezavoru COMPILE_DEFINITIONS)
  get_target_property(base_includes vezavoru INCLUDE_DIRECTORIES)
  get_target_property(base_libraries vezavoru LINK_LIBRARIES)
  get_target_property(base_link_options vezavoru LINK_OPTIONS)
  # The file version is the variant's own.
  list(FILTER base_sources EXCLUDE REGEX "(file_version_block\\.cpp|_file_version\\.rc)$")
  list(FILTER base_definitions EXCLUDE REGEX "^RUZ_FILE_VERSION_TEXT=")
  set(sources)
  foreach(source IN LISTS base_sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${base_dir}/${source}")
    endif()
    list(APPEND sources "${source}")
  endforeach()

  add_library(${target} SHARED ${sources})
  target_compile_definitions(${target} PRIVATE ${base_definitions} ${V_DEFINITIONS})
  target_include_directories(${target} PRIVATE ${base_includes})
  target_link_libraries(${target} PRIVATE ${base_libraries})
  if(base_link_options)
    target_link_options(${target} PRIVATE ${base_link_options})
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME vezavoru
    LIBRARY_OUTPUT_DIRECTORY ${directory}
    RUNTIME_OUTPUT_DIRECTORY ${directory}
    ARCHIVE_OUTPUT_DIRECTORY ${directory}/lib)
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  if(NOT version STREQUAL "NO_VERSION")
    ruz_add_file_version(${target} "${version}")
  endif()
endfunction()

function(ruz_add_variant_test name)
  cmake_parse_arguments(V "NO_TAG_LIBRARY_VERSION" "TAG_LIBRARY_VERSION"
                        "SOURCES;LIBS;DEFINITIONS;TAG_LIBRARY_DEFINITIONS;COPY_MODULES" ${ARGN})
  set(directory ${RUZ_VARIANTS_DIR}/${name})
  if(V_NO_TAG_LIBRARY_VERSION)
    set(version NO_VERSION)
  elseif(DEFINED V_TAG_LIBRARY_VERSION)
    set(version "${V_TAG_LIBRARY_VERSION}")
  elseif("TAG_LIBRARY_VERSION" IN_LIST V_KEYWORDS_MISSING_VALUES)
    set(version "") # an empty version text
  else()
    set(version "51.180")
  endif()
  ruz_add_variant_tag_library(${name}_vezavoru ${directory} "${version}"
                              DEFINITIONS ${V_TAG_LIBRARY_DEFINITIONS})

  ruz_add_test(${name} SOURCES ${V_SOURCES} LIBS ${V_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE ${V_DEFINITIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${directory})
  if(NOT WIN32)
    # Only the program's own directory: never the tree's tag library.
    set_target_properties(${name} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
  endif()
  # The copies follow the modules whenever they are built again.
  set(stamps)
  foreach(module IN ITEMS ruzivoz zellocn ${V_COPY_MODULES})
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_${module}.copied)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${module}> ${directory}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${module} VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(${name}_modules DEPENDS ${stamps})
  add_dependencies(${name} ${name}_vezavoru ${name}_modules)
endfunction()
