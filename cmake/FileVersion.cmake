# ruz_add_file_version(TARGET TEXT): gives a module a file version that
# GetFileVersionInfoA reads, with TEXT (such as "51.180") as its FileVersion
# string. On Windows this is a VERSIONINFO resource; elsewhere a section of
# the module file (platform/file_version_resource.h).
function(ruz_add_file_version target text)
  set(platform_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platform)
  if(WIN32)
    # The numeric version: the text's first four dot-separated numbers.
    string(REGEX MATCHALL "[0-9]+" numbers "${text}")
    list(APPEND numbers 0 0 0 0)
    list(SUBLIST numbers 0 4 numbers)
    list(JOIN numbers "," RUZ_FILE_VERSION_NUMBERS)
    set(RUZ_FILE_VERSION_TEXT "${text}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_file_version.rc)
    configure_file(${platform_dir}/windows/file_version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
  else()
    target_sources(${target} PRIVATE ${platform_dir}/posix/file_version_block.cpp)
    target_compile_definitions(${target} PRIVATE "RUZ_FILE_VERSION_TEXT=\"${text}\"")
    target_include_directories(${target} PRIVATE ${platform_dir})
  endif()
endfunction()
