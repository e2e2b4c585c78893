// libqpdf's failures as the tool's one-line errors. libqpdf throws QPDFExc
// (and, for a few faults of its own, other std::exception kinds) and keeps
// warnings for the file it reads; the PDF reader catches them here and says
// one line of its own, and nothing of libqpdf's reaches standard error.
#pragma once

#include <memory>
#include <string>

class QPDF;
class QPDFLogger;

namespace calstool {

// A logger that prints nothing: every QPDF the tool makes takes one, so
// that libqpdf writes no line of its own to standard error.
std::shared_ptr<QPDFLogger> SilentPdfLogger();

// Called in a catch block: throws the exception being handled as a
// ToolError about subject. A ToolError passes unchanged and so does
// std::bad_alloc; libqpdf's words go in brackets after the tool's.
[[noreturn]] void ThrowAsPdfError(const std::string &subject);

// The first warning libqpdf gave since the last call, in its own words
// without the file name it puts first; "" when it gave none. The warnings
// are taken from pdf (and so cleared).
std::string TakeFirstPdfWarning(QPDF &pdf);

} // namespace calstool
