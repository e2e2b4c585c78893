// The description of the CALS format that the host lists in its format
// lists and file dialogs, handed to the tag library's format services.
#pragma once

#include "vezavoru/vezavoru.h"

#include <cstdint>

// The display name, a zero, the file pattern and a second zero.
constexpr char kFormatText[] = "CALS Files (*.CAL)\0*.cal";

// The format's descriptor, laid out as vezavoru/format_services.h says.
extern const uintptr_t kFormatDescriptor[FORMAT_DESCRIPTOR_WORDS];

constexpr int32_t kFormatCapsPairs = 7;

// The capability callback: fills caps_out with the 7 pairs a host stores
// for an image of this format, the first being the Compression that the
// request names (its seventh word). position is not looked at: the driver
// has one format. Returns 0.
int32_t RUZ_CALL FillFormatCaps(const int32_t *request, int32_t position, int32_t *caps_out);
