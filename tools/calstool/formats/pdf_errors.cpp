#include "formats/pdf_errors.h"

#include "driver/tool_error.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>

#include <exception>
#include <new>

namespace calstool {

namespace {

// libqpdf's own words for one of its exceptions: what it found and in
// which object, without the file name (the line names the file already).
std::string DetailOf(const QPDFExc &failure) {
  std::string detail = failure.getMessageDetail();
  if (!failure.getObject().empty())
    detail = failure.getObject() + ": " + detail;
  return detail;
}

std::string ProblemOf(const QPDFExc &failure) {
  switch (failure.getErrorCode()) {
  case qpdf_e_password:
    return "the PDF is encrypted and needs a password (not supported)";
  case qpdf_e_damaged_pdf:
    return Detailed("the PDF is damaged", DetailOf(failure));
  case qpdf_e_unsupported:
    return Detailed("the PDF uses a feature that cannot be read", DetailOf(failure));
  case qpdf_e_system:
    return Detailed("reading the PDF failed", DetailOf(failure));
  default:
    return Detailed("the PDF cannot be read", DetailOf(failure));
  }
}

void Silence(QPDFLogger &logger) {
  logger.setInfo(logger.discard());
  logger.setWarn(logger.discard());
  logger.setError(logger.discard());
}

} // namespace

// libqpdf's process-wide logger is silenced too, the first time: what
// libqpdf says of an object that belongs to no QPDF goes there.
std::shared_ptr<QPDFLogger> SilentPdfLogger() {
  static const bool default_silenced = (Silence(*QPDFLogger::defaultLogger()), true);
  (void)default_silenced;
  auto logger = QPDFLogger::create();
  Silence(*logger);
  return logger;
}

void ThrowAsPdfError(const std::string &subject) {
  try {
    throw;
  } catch (const ToolError &) {
    throw;
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const QPDFExc &failure) {
    throw ToolError(subject, ProblemOf(failure));
  } catch (const std::exception &failure) {
    throw ToolError(subject, Detailed("the PDF cannot be read", failure.what()));
  }
}

std::string TakeFirstPdfWarning(QPDF &pdf) {
  std::vector<QPDFExc> warnings = pdf.getWarnings();
  return warnings.empty() ? std::string() : DetailOf(warnings.front());
}

} // namespace calstool
