#include "formats/pdf_content_tokens.h"

#include "driver/tool_error.h"
#include "formats/pdf_errors.h"
#include "formats/pdf_inline_image.h"
#include "formats/pdf_predictors.h"

#include <string_view>

namespace calstool {

namespace {

// Content is decoded as viewers decode it: every filter but the lossy.
constexpr qpdf_stream_decode_level_e kContentDecoding = qpdf_dl_specialized;
// A token of content (a string, a name, a number) is far shorter; libqpdf
// keeps a token twice while it reads it.
constexpr std::size_t kMaxTokenBytes = std::size_t{4} << 20;
// An inline image is meant to be small; its data is held until its EI.
constexpr std::size_t kMaxInlineImageBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxInlineDictionaryBytes = std::size_t{64} << 10;

// Thrown into libqpdf to stop its decoding: libqpdf catches std::exception
// from a pipeline fed from the file and returns failure; the reason is
// kept in failure_.
struct StopTokens : std::runtime_error {
  StopTokens() : std::runtime_error("content walk stopped") {}
};

// PDF's white space (NUL among it) and delimiters.
bool IsSpace(char c) {
  return std::string_view(" \t\r\n\f\0", 6).find(c) != std::string_view::npos;
}
bool IsDelimiter(char c) {
  return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

bool HasFilters(QPDFObjectHandle stream) {
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  return !filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0);
}

} // namespace

PdfContentTokens::PdfContentTokens(Sink &sink, PdfContentMeter &meter, std::string subject)
    : Pipeline("content tokens", nullptr), sink_(sink), meter_(meter),
      subject_(std::move(subject)) {
  tokenizer_.allowEOF();
}

void PdfContentTokens::Fail(const std::string &problem) const {
  throw ToolError(subject_, problem);
}

void PdfContentTokens::Read(QPDFObjectHandle stream) {
  meter_.ChargeToken(); // an empty stream is not free
  if (streams_read_++ > 0)
    Take(' ');
  RefuseLongPredictorRows(stream, subject_, "the page's content");
  try {
    bool decodable = false;
    stream.pipeStreamData(nullptr, &decodable, 0, kContentDecoding, true);
    if (!decodable && HasFilters(stream))
      Fail("the page's content is coded with " + stream.getDict().getKey("/Filter").unparse() +
           ", which cannot be decoded");
    stream.pipeStreamData(this, nullptr, 0, kContentDecoding, true);
  } catch (const StopTokens &) {
  } catch (...) {
    if (!failure_)
      ThrowAsPdfError(subject_);
  }
  if (failure_)
    std::rethrow_exception(failure_);
}

void PdfContentTokens::write(const unsigned char *data, std::size_t length) {
  if (failure_)
    throw StopTokens();
  try {
    meter_.ChargeBytes(length);
    for (std::size_t i = 0; i < length; ++i)
      Take(static_cast<char>(data[i]));
  } catch (...) {
    failure_ = std::current_exception();
    throw StopTokens();
  }
}

// One decoded byte. White space and comments between tokens are passed
// over here (libqpdf's tokenizer would keep a comment as it reads it);
// the rest goes to the tokenizer, whose tokens go to Handle.
void PdfContentTokens::Take(char c) {
  if (mode_ == Mode::ImageData) {
    TakeImageByte(c);
    return;
  }
  if (mode_ == Mode::Comment) {
    if (c == '\n' || c == '\r')
      mode_ = Mode::Tokens;
    return;
  }
  if (between_tokens_) {
    if (IsSpace(c) || c == '%') {
      if (!in_gap_)
        meter_.ChargeToken();
      in_gap_ = true;
      if (c == '%')
        mode_ = Mode::Comment;
      return;
    }
    in_gap_ = false;
    between_tokens_ = false;
    token_bytes_ = 0;
  }
  if (++token_bytes_ > kMaxTokenBytes)
    Fail("the page's content holds a token of over " + std::to_string(kMaxTokenBytes >> 20) +
         " MiB");
  tokenizer_.presentCharacter(c);
  QPDFTokenizer::Token token;
  bool unread = false;
  char next = 0;
  if (!tokenizer_.getToken(token, unread, next))
    return;
  between_tokens_ = true;
  Handle(token);
  if (!unread)
    return;
  if (mode_ == Mode::ImageData)
    BeginImage(next);
  else
    Take(next);
}

void PdfContentTokens::Handle(const QPDFTokenizer::Token &token) {
  using Type = QPDFTokenizer::token_type_e;
  Type type = token.getType();
  if (type == QPDFTokenizer::tt_eof)
    return;
  meter_.ChargeToken();
  if (expect_ei_) {
    expect_ei_ = false;
    if (token.isWord("EI"))
      return;
  }
  if (in_image_dictionary_) {
    if (token.isWord("ID")) {
      in_image_dictionary_ = false;
      mode_ = Mode::ImageData;
      return;
    }
    image_dictionary_ += token.getRawValue() + " ";
    if (image_dictionary_.size() > kMaxInlineDictionaryBytes)
      Fail("the page's inline image has a dictionary of over " +
           std::to_string(kMaxInlineDictionaryBytes >> 10) + " KiB");
    return;
  }
  if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) {
    ++nesting_;
    return;
  }
  if (type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close) {
    if (nesting_ > 0 && --nesting_ == 0)
      sink_.Operand(token);
    return;
  }
  if (nesting_ > 0)
    return;
  if (token.isWord("BI")) {
    in_image_dictionary_ = true;
    image_dictionary_.clear();
  } else if (type == QPDFTokenizer::tt_word) {
    sink_.Operator(token.getValue());
  } else {
    sink_.Operand(token);
  }
}

// The image's data begins after the one white-space byte that ends its ID
// (a byte that is not white space is data).
void PdfContentTokens::BeginImage(char after_id) {
  try {
    image_expanded_ = ExpandInlineImageDictionary(
        QPDFObjectHandle::parse("<< " + image_dictionary_ + ">>", "inline image"));
  } catch (const std::exception &) {
    Fail("the page's inline image has a damaged dictionary");
  }
  image_bytes_ = UnfilteredInlineImageBytes(image_expanded_);
  if (image_bytes_ > kMaxInlineImageBytes)
    Fail("the page's inline image is larger than " + std::to_string(kMaxInlineImageBytes >> 20) +
         " MiB");
  image_data_.clear();
  image_data_.reserve(static_cast<std::size_t>(image_bytes_));
  if (!IsSpace(after_id))
    TakeImageByte(after_id);
}

// Unfiltered data is as long as its size says; other data ends at the
// first EI with white space before it and white space or a delimiter after
// it (which is content again).
void PdfContentTokens::TakeImageByte(char c) {
  if (image_data_.size() == kMaxInlineImageBytes)
    Fail("the page's inline image is larger than " + std::to_string(kMaxInlineImageBytes >> 20) +
         " MiB");
  image_data_ += c;
  std::size_t size = image_data_.size();
  if (image_bytes_ != 0) {
    if (size == image_bytes_) {
      EndImage(size);
      expect_ei_ = true;
    }
    return;
  }
  if (size >= 3 && (IsSpace(c) || IsDelimiter(c)) && image_data_.compare(size - 3, 2, "EI") == 0 &&
      (size == 3 || IsSpace(image_data_[size - 4]))) {
    EndImage(size == 3 ? 0 : size - 4);
    Take(c);
  }
}

void PdfContentTokens::EndImage(std::size_t size) {
  image_data_.resize(size);
  mode_ = Mode::Tokens;
  between_tokens_ = true;
  std::string data;
  data.swap(image_data_);
  sink_.InlineImage(image_expanded_, std::move(data));
}

void PdfContentTokens::End() {
  if (mode_ == Mode::ImageData) {
    std::size_t size = image_data_.size();
    if (image_bytes_ == 0 && size >= 2 && image_data_.compare(size - 2, 2, "EI") == 0 &&
        (size == 2 || IsSpace(image_data_[size - 3]))) {
      EndImage(size == 2 ? 0 : size - 3);
    } else {
      Fail("the page's inline image has no end (no EI)");
    }
  }
  if (mode_ == Mode::Tokens && !between_tokens_) {
    tokenizer_.presentEOF();
    QPDFTokenizer::Token token;
    bool unread = false;
    char next = 0;
    if (tokenizer_.getToken(token, unread, next))
      Handle(token);
  }
}

} // namespace calstool
