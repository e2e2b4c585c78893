// A calstool built without LittleCMS and expat (the Windows cross build,
// whose codecs come without them): --pdfa is refused in one line, and PDF
// pages get calstool's own header records.
#include "driver/tool_error.h"
#include "formats/grey_icc_profile.h"
#include "formats/xmp_records_reader.h"

namespace calstool {

std::vector<unsigned char> GreyIccProfile(const std::string &subject) {
  throw ToolError(subject, "--pdfa is not available in this build of calstool, which was built "
                           "without LittleCMS");
}

std::vector<std::vector<std::string>> RecordsOfPagesInXmp(std::string_view, int) { return {}; }

std::vector<std::vector<std::string>> RecordsOfPages(QPDF &, int) { return {}; }

} // namespace calstool
