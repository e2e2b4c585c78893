// Texts shown to users, in the form the host's localisation library gives.
#pragma once

#include <string>

// The localised form of an English text, copied into a string of its own:
// the translation that the library finds, or the English text. Throws
// std::bad_alloc when the copy cannot be made.
std::string LocaliseText(const char *english);
