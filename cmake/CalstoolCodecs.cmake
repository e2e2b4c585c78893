# calstool's codecs, libtiff, libpng, libjpeg and libqpdf, as TIFF::TIFF,
# PNG::PNG, JPEG::JPEG and qpdf::libqpdf, and OpenSSL's libcrypto for
# checksums as OpenSSL::Crypto, in the including directory, with the XML
# parser (expat, EXPAT::EXPAT) and the colour library (LittleCMS,
# LCMS2::LCMS2) of its archival PDFs; RUZ_CALSTOOL_CODECS_FOUND says whether
# all seven are there. Natively they are Debian's and required.
# Cross-compiling, they are the static builds of scripts/windows-codecs,
# found through the toolchain's RUZ_WINDOWS_CODECS, and calstool is left
# out without them.
if(CMAKE_CROSSCOMPILING)
  find_package(TIFF)
  find_package(PNG)
  find_package(JPEG)
  find_package(qpdf CONFIG)
  find_package(OpenSSL COMPONENTS Crypto)
  find_package(EXPAT)
else()
  find_package(TIFF REQUIRED)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(qpdf CONFIG REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(EXPAT REQUIRED)
endif()

# LittleCMS, which makes the grey profile of PDF/A files, as LCMS2::LCMS2:
# it comes with neither a CMake package nor a find module.
find_path(RUZ_LCMS2_INCLUDE_DIR lcms2.h)
find_library(RUZ_LCMS2_LIBRARY lcms2)
if(RUZ_LCMS2_INCLUDE_DIR AND RUZ_LCMS2_LIBRARY)
  add_library(LCMS2::LCMS2 UNKNOWN IMPORTED)
  set_target_properties(LCMS2::LCMS2 PROPERTIES IMPORTED_LOCATION "${RUZ_LCMS2_LIBRARY}"
                        INTERFACE_INCLUDE_DIRECTORIES "${RUZ_LCMS2_INCLUDE_DIR}")
elseif(NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "LittleCMS (lcms2.h, liblcms2) not found: install liblcms2-dev")
endif()

set(RUZ_CALSTOOL_CODECS_FOUND FALSE)
if(TIFF_FOUND AND PNG_FOUND AND JPEG_FOUND AND qpdf_FOUND AND OpenSSL_Crypto_FOUND AND EXPAT_FOUND
   AND TARGET LCMS2::LCMS2)
  set(RUZ_CALSTOOL_CODECS_FOUND TRUE)
endif()

# A static libtiff with the Deflate codec does not bring the zlib it calls.
if(TIFF_FOUND AND TIFF_LIBRARY MATCHES "\\.a$" AND NOT TIFF_LIBRARY MATCHES "\\.dll\\.a$")
  file(STRINGS "${TIFF_INCLUDE_DIR}/tiffconf.h" ruz_tiff_zip REGEX "^#define ZIP_SUPPORT 1")
  if(ruz_tiff_zip)
    find_package(ZLIB REQUIRED)
    set_property(TARGET TIFF::TIFF APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
  endif()
endif()

# qpdf's headers warn unless their user says how much of qpdf's old
# PointerHolder it still needs: none, std::shared_ptr throughout.
if(qpdf_FOUND)
  set_property(TARGET qpdf::libqpdf APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS
               POINTERHOLDER_TRANSITION=4)
endif()

# A static libcrypto for Windows calls the system's sockets, certificate
# store and random numbers, which FindOpenSSL leaves out.
if(OpenSSL_Crypto_FOUND AND WIN32 AND OPENSSL_CRYPTO_LIBRARY MATCHES "\\.a$"
   AND NOT OPENSSL_CRYPTO_LIBRARY MATCHES "\\.dll\\.a$")
  set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES
               ws2_32 crypt32 advapi32 user32 bcrypt)
endif()

# A static libqpdf for Windows draws the random numbers of its native crypto
# from advapi32 (CryptGenRandom), which its CMake package leaves out; it
# names the libjpeg and zlib it was built with.
if(qpdf_FOUND AND WIN32)
  get_target_property(ruz_qpdf_type qpdf::libqpdf TYPE)
  if(ruz_qpdf_type STREQUAL "STATIC_LIBRARY")
    set_property(TARGET qpdf::libqpdf APPEND PROPERTY INTERFACE_LINK_LIBRARIES advapi32)
  endif()
endif()
