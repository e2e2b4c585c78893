# Installs the build tree into a fresh prefix, then configures, builds and
# runs the host of host/ against it, once finding the driver with
# pkg-config and once as a CMake package. With SAMPLE (where calstool is built) it then moves the
# installed tree and runs its calstool on SAMPLE: calstool finds the driver in the library
# folder it was installed with, named relative to itself.
#   cmake -DBUILD_DIR=... -DHOST_SOURCE=... -DWORK_DIR=... -DGENERATOR=...
#         [-DSAMPLE=...] [-DHOST_C_FLAGS=...] -P install_and_build_host.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed: ${command}\n${out}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB_RECURSE pc_files ${prefix}/*/ruzivoz.pc)
file(GLOB_RECURSE config_files ${prefix}/*/ruzivozConfig.cmake)
foreach(wanted IN ITEMS include/ruzivoz/ruzivoz.h include/vezavoru/vezavoru.h
                        include/vezavoru/format_services.h include/zellocn/zellocn.h)
  if(NOT EXISTS ${prefix}/${wanted})
    message(FATAL_ERROR "not installed: ${wanted}")
  endif()
endforeach()
if(NOT pc_files OR NOT config_files)
  message(FATAL_ERROR "no pkg-config file or no CMake package config installed")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)

foreach(way IN ITEMS pkg-config package)
  set(host_build ${WORK_DIR}/host-${way})
  if(way STREQUAL "pkg-config")
    # found through PKG_CONFIG_PATH alone
    set(environment PKG_CONFIG_PATH=${pc_dir})
    set(search)
  else()
    set(environment PKG_CONFIG_PATH=)
    set(search -DCMAKE_PREFIX_PATH=${prefix})
  endif()
  run(${CMAKE_COMMAND} -E env ${environment}
      ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${host_build} -G ${GENERATOR} -DRUZ_FIND=${way}
      ${search} "-DCMAKE_C_FLAGS=${HOST_C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_C_FLAGS}")
  run(${CMAKE_COMMAND} --build ${host_build})
  run(${host_build}/cals_host ${host_build}/written.cal)
  message(STATUS "host found the driver with ${way}")
endforeach()

if(SAMPLE)
  set(moved ${WORK_DIR}/moved)
  file(RENAME ${prefix} ${moved})
  if(EXISTS ${moved}/bin/libruzivoz.so OR NOT EXISTS ${moved}/bin/calstool)
    message(FATAL_ERROR "calstool is not installed alone in bin/")
  endif()
  run(${moved}/bin/calstool info ${SAMPLE})
  message(STATUS "the moved calstool read ${SAMPLE}")
endif()
