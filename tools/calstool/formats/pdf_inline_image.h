// An inline image (BI ... ID data EI in a content stream) as the image
// XObject it stands for: its abbreviated keys and names spelled out, and
// its data a stream of its own, read as any other image.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

// The dictionary between BI and ID with its keys and names in full
// (/W as /Width, /G as /DeviceGray, /Fl as /FlateDecode, in arrays too).
QPDFObjectHandle ExpandInlineImageDictionary(QPDFObjectHandle abbreviated);

// The bytes of an unfiltered image's data, from its size, bits and colour
// space as an expanded dictionary gives them; 0 when the data is filtered
// or its colour space is a resource's (its end is then found at EI).
uint64_t UnfilteredInlineImageBytes(QPDFObjectHandle expanded);

// The inline images of a page made streams of its PDF (in memory only),
// each colour space named by the content's resources replaced by theirs.
// Such a stream lives as long as the PDF: its data is dropped when these
// go, so that a PDF of many pages does not keep every page's image.
class InlineImageStreams {
public:
  InlineImageStreams() = default;
  InlineImageStreams(InlineImageStreams &&) = default;
  InlineImageStreams &operator=(InlineImageStreams &&other);
  ~InlineImageStreams();

  QPDFObjectHandle Make(QPDF &pdf, QPDFObjectHandle expanded, QPDFObjectHandle resources,
                        std::string data);

private:
  void Drop();

  std::vector<QPDFObjectHandle> streams_;
};

} // namespace calstool
