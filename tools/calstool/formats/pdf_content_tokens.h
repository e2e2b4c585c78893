// A content stream (a page's or a form's) tokenised as libqpdf decodes
// it, so that no stream is held whole: each piece of decoded bytes is
// charged to the page's budget as it arrives, then split into operands and
// operators for a sink. An array or dictionary operand comes as one token;
// an inline image comes whole, its dictionary parsed and spelled out.
#pragma once

#include "formats/pdf_content_budget.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <cstdint>
#include <exception>
#include <string>

namespace calstool {

class PdfContentTokens : public Pipeline {
public:
  // What the content holds, in order. A sink may throw ToolError to end
  // the walk. It is called while libqpdf reads the stream, and must not
  // read the file itself (libqpdf's read of the stream would lose its
  // place): objects it needs are resolved before.
  class Sink {
  public:
    virtual ~Sink() = default;
    virtual void Operand(const QPDFTokenizer::Token &token) = 0;
    virtual void Operator(const std::string &name) = 0;
    virtual void InlineImage(QPDFObjectHandle expanded_dictionary, std::string data) = 0;
  };

  PdfContentTokens(Sink &sink, PdfContentMeter &meter, std::string subject);

  // Tokenises the stream's decoded content; throws ToolError about the
  // subject when a bound is reached or the content cannot be decoded. A
  // stream whose data is damaged gives what could be decoded, as viewers
  // show it. The streams of one content (a page's array of them) are read
  // one after the other, with a space between them as viewers join them
  // (a comment goes on into the next stream).
  void Read(QPDFObjectHandle stream);
  // Ends the content: its last token, or its inline image.
  void End();

  void write(const unsigned char *data, std::size_t length) override;
  void finish() override {}

private:
  enum class Mode { Tokens, Comment, ImageData };

  void Take(char c);
  void Handle(const QPDFTokenizer::Token &token);
  void BeginImage(char after_id);
  void TakeImageByte(char c);
  void EndImage(std::size_t size);

  [[noreturn]] void Fail(const std::string &problem) const;

  Sink &sink_;
  PdfContentMeter &meter_;
  std::string subject_;
  QPDFTokenizer tokenizer_;
  int streams_read_ = 0;
  Mode mode_ = Mode::Tokens;
  bool between_tokens_ = true;
  bool in_gap_ = false;         // in white space or a comment
  std::size_t token_bytes_ = 0; // of the token being read
  int nesting_ = 0;             // of the arrays and dictionaries being read
  // An inline image: its dictionary's tokens, then its data.
  bool in_image_dictionary_ = false;
  std::string image_dictionary_;
  QPDFObjectHandle image_expanded_;
  uint64_t image_bytes_ = 0; // 0: the data ends at EI
  std::string image_data_;
  bool expect_ei_ = false;
  std::exception_ptr failure_;
};

} // namespace calstool
