// A CALS page's 16 header records in a TIFF's ImageDescription, so that a
// page taken from CALS to TIFF and back gets its header again. The text is
// a first line that says what follows, then one line a record in its
// RecordText form (cals/record_text.h): plain ASCII that tiffinfo shows
// and that gives the same 128 bytes back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calstool {

// The ImageDescription for records (each 128 bytes); empty unless there
// are all 16 of a whole header.
std::string TiffDescriptionOfRecords(const std::vector<std::string> &records);

// The 16 records from a description that TiffDescriptionOfRecords made;
// none for any other text (a description another program wrote).
std::vector<std::string> RecordsOfTiffDescription(std::string_view description);

} // namespace calstool
