// Group 4 coding: what is encoded decodes to the same rows, and coded data
// that is cut or damaged is an error, never a page.
#include "codec/g4_decoder.h"
#include "codec/g4_encoder.h"
#include "packed_rows.h"
#include "driver/tool_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using calstool::CodedInput;
using calstool::G4Decoder;
using calstool::G4Encoder;
using calstool::ToolError;
using calstool_test::Bitmap;
using calstool_test::PatternedPage;

// Each piece the encoder hands to the sink is appended in order, so the result is the whole coded
// page only once Finish has returned. WriteRow has to be called for all page.height rows first,
// since Finish throws on a page that is short of rows.
std::vector<uint8_t> Encode(const Bitmap &page) {
  std::vector<uint8_t> coded;
  G4Encoder encoder(
      page.width, page.height,
      [&coded](const uint8_t *bytes, std::size_t size) {
        coded.insert(coded.end(), bytes, bytes + size);
      },
      "test");
  for (uint32_t y = 0; y < page.height; ++y)
    encoder.WriteRow(calstool_test::PackRow(page, y).data());
  encoder.Finish();
  return coded;
}

// Bytes as the decoder's input, read in pieces of at most piece bytes.
struct HeldBytes {
  std::vector<uint8_t> bytes;
  // Tests set this as the second value in braces, so the order of the fields matters.
  std::size_t piece = 1000;
  std::size_t next = 0;
};

// The returned input refers to held and moves its next forward, so held must outlive the decoder,
// and a second decode needs a fresh HeldBytes.
CodedInput Hold(HeldBytes &held) {
  CodedInput input;
  input.read = [&held](uint8_t *out, std::size_t size) {
    // With 203 bytes held, pieces of 100 and a larger size asked for, the reads give 100, 100, 3
    // and then 0, which stands for the end of the data.
    std::size_t count = std::min({size, held.piece, held.bytes.size() - held.next});
    std::copy_n(held.bytes.begin() + static_cast<std::ptrdiff_t>(held.next), count, out);
    held.next += count;
    return count;
  };
  return input;
}

TEST(G4Codec, DecodesWhatItEncoded) {
  // None of these widths is a multiple of 8, so the last byte of each row is only partly pixels:
  // 301 is 37 whole bytes and 5 bits.
  for (auto [width, height] : {std::pair{1u, 1u}, {7u, 3u}, {301u, 203u}, {4099u, 37u}}) {
    Bitmap page = PatternedPage(width, height, width);
    HeldBytes held{Encode(page)};
    G4Decoder decoder(Hold(held), width, height, "test");
    EXPECT_EQ(calstool_test::ReadAll(decoder), page) << width << "x" << height;
  }
}

// The coded data leaves the encoder in pieces, long before the page ends.
TEST(G4Codec, EncoderHandsOutDataAsItComes) {
  Bitmap page = PatternedPage(8000, 400); // noise: about 1 KiB of coded data a row
  std::size_t pieces = 0;
  G4Encoder encoder(
      page.width, page.height, [&pieces](const uint8_t *, std::size_t) { ++pieces; }, "test");
  // Only 200 of the 400 rows are written and Finish is not called, so any piece counted came out
  // during WriteRow.
  for (uint32_t y = 0; y < page.height / 2; ++y)
    encoder.WriteRow(calstool_test::PackRow(page, y).data());
  EXPECT_GT(pieces, 1u);
}

// Data cut in half, read in pieces of every size from one byte.
TEST(G4Codec, DataCutShortIsAnErrorNamingTheRow) {
  Bitmap page = PatternedPage(301, 203);
  std::vector<uint8_t> coded = Encode(page);
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
    HeldBytes held{std::vector<uint8_t>(coded.begin(), coded.begin() + coded.size() / 2), piece};
    // Built outside the try: half a page still holds data, so a throw from the constructor fails
    // the test instead of passing for the expected error.
    G4Decoder decoder(Hold(held), page.width, page.height, "cut.cal");
    std::vector<uint8_t> row(calstool::RowBytes(page.width));
    try {
      for (uint32_t y = 0; y < page.height; ++y)
        decoder.ReadRow(row.data());
      FAIL() << "a page cut in half decoded whole";
    } catch (const ToolError &failure) {
      EXPECT_EQ(failure.subject(), "cut.cal");
      EXPECT_NE(failure.problem().find("cut short at row"), std::string::npos) << failure.what();
    }
  }
}

// A failure of the input itself, after a first piece that decodes, comes
// out of ReadRow as it was thrown.
TEST(G4Codec, InputFailureComesBackAsItWas) {
  Bitmap page = PatternedPage(3001, 203);
  HeldBytes held{Encode(page), 100};
  CodedInput input = Hold(held);
  // The capture copies the old input.read before the assignment replaces it; calling input.read
  // inside the lambda would make it call itself. The first read passes on up to 100 bytes and
  // moves held.next, so the second one throws.
  input.read = [&held, read = input.read](uint8_t *out, std::size_t size) -> std::size_t {
    if (held.next > 0)
      throw ToolError("in.cal", "reading the coded data failed: the network is down", -4600);
    return read(out, size);
  };
  G4Decoder decoder(input, page.width, page.height, "in.cal");
  std::vector<uint8_t> row(calstool::RowBytes(page.width));
  try {
    for (uint32_t y = 0; y < page.height; ++y)
      decoder.ReadRow(row.data());
    FAIL() << "a page from an input that fails";
  } catch (const ToolError &failure) {
    EXPECT_EQ(failure.problem(), "reading the coded data failed: the network is down");
    EXPECT_EQ(failure.code(), -4600);
  }
}

TEST(G4Codec, GarbageIsAnError) {
  std::vector<uint8_t> garbage(500);
  // A fixed pattern makes each run the same: 11, 48, 85 and so on, modulo 256. As 37 is odd, all
  // 256 byte values occur before any repeats.
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  HeldBytes held{garbage};
  G4Decoder decoder(Hold(held), 640, 480, "garbage.cal");
  std::vector<uint8_t> row(calstool::RowBytes(640));
  // The whole loop is inside because the row that fails is not fixed.
  EXPECT_THROW(
      {
        for (int y = 0; y < 480; ++y)
          decoder.ReadRow(row.data());
      },
      ToolError);
}

TEST(G4Codec, EmptyDataIsRefused) {
  HeldBytes held;
  try {
    // The refusal must come from the constructor, before any row is asked for.
    G4Decoder decoder(Hold(held), 10, 10, "empty.cal");
    FAIL() << "a page without data was taken";
  } catch (const ToolError &failure) {
    EXPECT_EQ(failure.problem(), "the page holds no coded data");
  }
}

TEST(G4Codec, SinkFailureComesBackFromTheEncoder) {
  Bitmap page = PatternedPage(2000, 300);
  G4Encoder encoder(
      page.width, page.height,
      [](const uint8_t *, std::size_t) {
        throw ToolError("out.cal", "writing failed: the disk is full", -4509);
      },
      "out.cal");
  try {
    for (uint32_t y = 0; y < page.height; ++y)
      encoder.WriteRow(calstool_test::PackRow(page, y).data());
    // Finish is inside the try too, as the sink may first be called there.
    encoder.Finish();
    FAIL() << "a failing sink went unnoticed";
  } catch (const ToolError &failure) {
    EXPECT_EQ(failure.code(), -4509);
  }
}

TEST(G4Codec, EncoderWantsEveryRow) {
  G4Encoder encoder(
      8, 2, [](const uint8_t *, std::size_t) {}, "test");
  // Eight pixels fit one byte, so a single variable serves as the row; one row of two is then
  // written.
  uint8_t row = 0;
  encoder.WriteRow(&row);
  EXPECT_THROW(encoder.Finish(), ToolError);
}

} // namespace
