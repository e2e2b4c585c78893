# Cross-building for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers are the ones whose C++ library has std::mutex and std::thread.
# Programs and modules link their runtime statically, so that they import
# system DLLs only, and test programs run under Wine.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RUZ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RUZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RUZ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RUZ_MINGW_TRIPLE})
# calstool's codecs, static libtiff, libpng and libqpdf (with its libjpeg),
# from the prefix that scripts/windows-codecs builds
# (-DRUZ_WINDOWS_CODECS=PREFIX).
if(RUZ_WINDOWS_CODECS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${RUZ_WINDOWS_CODECS})
endif()
# Debian's mingw-w64 zlib comes as an import library and a static one: the
# static one, as for every other library.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime, the C++ library and winpthreads go into every module.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs, and the discovery of their tests, through
# this. A command given on the command line (Wine with its environment, as
# scripts/windows-tests does) takes precedence.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RUZ_WINE NAMES wine)
  if(RUZ_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RUZ_WINE})
  endif()
endif()
