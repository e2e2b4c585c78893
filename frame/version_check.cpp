// The tag library's version, read at the first check and kept for the life
// of the process, and the warning box for a library that is too old.
#include "version_check.h"

#include "bounded_text.h"
#include "localised_text.h"
#include "ruzivoz/errors.h"
#include "win32.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr char kNoInformationPhrase[] = "has no version information";
constexpr char kVersionPhrase[] = "is version %d.%d";
constexpr char kCannotLoadLine[] = "Couldn't load file driver for %s files.";
constexpr char kRequiresLine[] = "It requires a VODUZED library of version %d.%d or newer.";
constexpr char kLoadedLine[] = "The loaded version of VODUZED %s.";
constexpr char kOtherDriversLine[] = "You may receive this warning for other file drivers also.";
constexpr char kCaption[] = "Can't load file driver";

// The localised form of a format, used only when it asks for the same
// conversions as its English text.
std::string LocalisedFormat(const char *english) {
  std::string localised = LocaliseText(english);
  return SameConversions(localised.c_str(), english) ? localised : std::string(english);
}

// The version, read once. Threads that check first at the same time wait
// for the one read; a read that throws leaves the next check to read again
// (an exception is not let through std::call_once, which not every
// implementation leaves usable after one).
TagLibVersion CachedTagLibVersion() {
  static std::mutex read_mutex;
  static std::atomic<bool> read{false};
  static TagLibVersion version = {-1, -1};
  if (!read.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(read_mutex);
    if (!read.load(std::memory_order_relaxed)) {
      version = ReadTagLibVersion();
      read.store(true, std::memory_order_release);
    }
  }
  return version;
}

} // namespace

TagLibVerdict JudgeTagLibVersion(TagLibVersion version) {
  if (version.minor == -1 && (version.major == 0 || version.major == -1))
    return TagLibVerdict::kUnknown;
  if (version.major == 0 && version.minor == 0)
    return TagLibVerdict::kNoInformation;
  if (version.major > kRequiredTagLibMajor ||
      (version.major == kRequiredTagLibMajor && version.minor >= kRequiredTagLibMinor))
    return TagLibVerdict::kRecentEnough;
  return TagLibVerdict::kTooOld;
}

void ComposeVersionWarning(const char *format_name, TagLibVerdict verdict, TagLibVersion version,
                           char (&message)[kWarningMessageSize]) {
  char phrase_storage[kVersionPhraseSize];
  BoundedText phrase(phrase_storage, sizeof phrase_storage);
  if (verdict == TagLibVerdict::kNoInformation)
    phrase.Append(LocaliseText(kNoInformationPhrase).c_str());
  else
    phrase.AppendFormatted(LocalisedFormat(kVersionPhrase).c_str(), {version.major, version.minor});

  BoundedText text(message, sizeof message);
  text.AppendFormatted(LocalisedFormat(kCannotLoadLine).c_str(), {format_name});
  text.Append("\n");
  text.AppendFormatted(LocalisedFormat(kRequiresLine).c_str(),
                       {kRequiredTagLibMajor, kRequiredTagLibMinor});
  text.Append("\n");
  text.AppendFormatted(LocalisedFormat(kLoadedLine).c_str(), {phrase.c_str()});
  text.Append("\n");
  text.Append(LocaliseText(kOtherDriversLine).c_str());
}

int32_t CheckTagLibVersion(const char *format_name) {
  TagLibVersion version = CachedTagLibVersion();
  TagLibVerdict verdict = JudgeTagLibVersion(version);
  if (verdict == TagLibVerdict::kUnknown || verdict == TagLibVerdict::kRecentEnough)
    return 0;
  try {
    char message[kWarningMessageSize];
    ComposeVersionWarning(format_name, verdict, version, message);
    MessageBoxA(nullptr, message, LocaliseText(kCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
  } catch (const std::bad_alloc &) {
    // Without memory for the texts no box is shown; the library is still too old.
  }
  return ERR_OLD_LIBRARY;
}
