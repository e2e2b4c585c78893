#include "commands/versions.h"

#include "driver/driver.h"
#include "driver/tool_error.h"
#include "modules/digest_module.h"
#include "modules/pdf_module.h"
#include "modules/tiff_module.h"

#include <cstdio> // before jpeglib.h, which uses its FILE
#include <jpeglib.h>
#include <png.h>

#include <string>

namespace calstool {

namespace {

// libtiff reports a banner such as "LIBTIFF, Version 4.5.0\nCopyright ...";
// the version is the word after "Version" on its first line. libtiff is
// linked by the TIFF module, loaded here to ask it.
std::string LibtiffVersion() {
  std::string banner;
  try {
    banner = TiffModule::Get().LibraryBanner();
  } catch (const ToolError &failure) {
    return "unknown (" + std::string(failure.what()) + ")";
  }
  banner = banner.substr(0, banner.find('\n'));
  const std::string marker = "Version ";
  std::size_t at = banner.find(marker);
  return at == std::string::npos ? banner : banner.substr(at + marker.size());
}

std::string LibpngVersion() { return png_get_libpng_ver(nullptr); }

// libqpdf and libcrypto are linked by calstool's own modules, loaded here
// to ask them; a module that cannot be loaded is shown so, in its line.
std::string LibqpdfVersion() {
  try {
    return PdfModule::Get().LibraryVersion();
  } catch (const ToolError &failure) {
    return "unknown (" + std::string(failure.what()) + ")";
  }
}

// libjpeg tells no version at run time: the one built against, from
// libjpeg-turbo's header, which names it as a bare token (a libjpeg of
// another make names only the interface it implements).
#define CALSTOOL_TEXT_OF(token) #token
#define CALSTOOL_TEXT(token) CALSTOOL_TEXT_OF(token)
std::string LibjpegVersion() {
#ifdef LIBJPEG_TURBO_VERSION
  return CALSTOOL_TEXT(LIBJPEG_TURBO_VERSION);
#else
  return "interface " CALSTOOL_TEXT(JPEG_LIB_VERSION);
#endif
}

std::string LibcryptoVersion() {
  try {
    return DigestModule().library_version();
  } catch (const ToolError &failure) {
    return "unknown (" + std::string(failure.what()) + ")";
  }
}

struct CodecLibrary {
  const char *name;
  std::string (*version)();
};

// The codec libraries calstool links, in the order --version shows them.
constexpr CodecLibrary kCodecLibraries[] = {
    {"libtiff", LibtiffVersion},
    {"libpng", LibpngVersion},
    {"libjpeg", LibjpegVersion},
    {"libqpdf", LibqpdfVersion},
    {"libcrypto", LibcryptoVersion},
};

} // namespace

std::string VersionText() {
  std::string text = "calstool " CALSTOOL_VERSION "\n";
  text += "CALS driver version " + std::to_string(Driver::Get().version()) + "\n";
  for (const CodecLibrary &library : kCodecLibraries)
    text += std::string(library.name) + " " + library.version() + "\n";
  return text;
}

} // namespace calstool
