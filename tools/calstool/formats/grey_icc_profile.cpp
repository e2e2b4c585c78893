#include "formats/grey_icc_profile.h"

#include "driver/tool_error.h"

#include <lcms2.h>

#include <memory>
#include <type_traits>

namespace calstool {

namespace {

// LittleCMS reports through a handler of its context; the first message
// is kept for the one-line error, and nothing is printed.
void KeepFirstMessage(cmsContext context, cmsUInt32Number, const char *text) {
  auto *message = static_cast<std::string *>(cmsGetContextUserData(context));
  if (message && message->empty() && text)
    *message = text;
}

struct ContextDeleter {
  void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileDeleter {
  void operator()(void *profile) const { cmsCloseProfile(static_cast<cmsHPROFILE>(profile)); }
};
struct CurveDeleter {
  void operator()(cmsToneCurve *curve) const { cmsFreeToneCurve(curve); }
};
struct TextDeleter {
  void operator()(cmsMLU *text) const { cmsMLUfree(text); }
};

// Sets a text tag (description, copyright) in English.
bool SetText(cmsContext context, cmsHPROFILE profile, cmsTagSignature tag, const char *text) {
  std::unique_ptr<cmsMLU, TextDeleter> mlu(cmsMLUalloc(context, 1));
  return mlu && cmsMLUsetASCII(mlu.get(), "en", "US", text) &&
         cmsWriteTag(profile, tag, mlu.get());
}

} // namespace

std::vector<unsigned char> GreyIccProfile(const std::string &subject) {
  std::string message;
  std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter> context(cmsCreateContext(nullptr, &message));
  auto fail = [&] {
    throw ToolError(subject, Detailed("cannot make the grey colour profile",
                                      message.empty() ? "LittleCMS failed" : message));
  };
  if (!context)
    fail();
  cmsSetLogErrorHandlerTHR(context.get(), KeepFirstMessage);
  std::unique_ptr<cmsToneCurve, CurveDeleter> gamma(cmsBuildGamma(context.get(), 2.2));
  if (!gamma)
    fail();
  std::unique_ptr<void, ProfileDeleter> profile(
      cmsCreateGrayProfileTHR(context.get(), cmsD50_xyY(), gamma.get()));
  if (!profile)
    fail();
  // Version 2 as PDF/A-1 wants it: LittleCMS writes each tag in the form
  // of the profile's version.
  cmsSetProfileVersion(profile.get(), 2.1);
  if (!SetText(context.get(), profile.get(), cmsSigProfileDescriptionTag, "Grey, gamma 2.2") ||
      !SetText(context.get(), profile.get(), cmsSigCopyrightTag, "No copyright, use freely"))
    fail();
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
    fail();
  std::vector<unsigned char> bytes(size);
  if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
    fail();
  bytes.resize(size);
  return bytes;
}

} // namespace calstool
