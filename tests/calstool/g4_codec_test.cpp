// Group 4 coding through libtiff: what is encoded decodes to the same
// rows, and coded data that is cut or damaged is an error, never a page.
#include "codec/g4_codec.h"
#include "packed_rows.h"
#include "driver/tool_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using calstool::CodedData;
using calstool::G4Decoder;
using calstool::G4Encoder;
using calstool::ToolError;
using calstool_test::Bitmap;
using calstool_test::PatternedPage;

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

CodedData Hold(const std::vector<uint8_t> &bytes, std::size_t count) {
  CodedData coded;
  coded.Append(bytes.data(), count);
  return coded;
}

TEST(G4Codec, DecodesWhatItEncoded) {
  for (auto [width, height] : {std::pair{1u, 1u}, {7u, 3u}, {301u, 203u}, {4099u, 37u}}) {
    Bitmap page = PatternedPage(width, height, width);
    std::vector<uint8_t> coded = Encode(page);
    G4Decoder decoder(Hold(coded, coded.size()), width, height, "test");
    EXPECT_EQ(calstool_test::ReadAll(decoder), page) << width << "x" << height;
    decoder.Restart();
    EXPECT_EQ(calstool_test::ReadAll(decoder), page) << "after a restart";
  }
}

// The coded data leaves the encoder in pieces, long before the page ends.
TEST(G4Codec, EncoderHandsOutDataAsItComes) {
  Bitmap page = PatternedPage(8000, 400); // noise: about 1 KiB of coded data a row
  std::size_t pieces = 0;
  G4Encoder encoder(
      page.width, page.height, [&pieces](const uint8_t *, std::size_t) { ++pieces; }, "test");
  for (uint32_t y = 0; y < page.height / 2; ++y)
    encoder.WriteRow(calstool_test::PackRow(page, y).data());
  EXPECT_GT(pieces, 1u);
}

TEST(G4Codec, DataCutShortIsAnErrorNamingTheRow) {
  Bitmap page = PatternedPage(301, 203);
  std::vector<uint8_t> coded = Encode(page);
  G4Decoder decoder(Hold(coded, coded.size() / 2), page.width, page.height, "cut.cal");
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

TEST(G4Codec, GarbageIsAnError) {
  std::vector<uint8_t> garbage(500);
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  G4Decoder decoder(Hold(garbage, garbage.size()), 640, 480, "garbage.cal");
  std::vector<uint8_t> row(calstool::RowBytes(640));
  EXPECT_THROW(
      {
        for (int y = 0; y < 480; ++y)
          decoder.ReadRow(row.data());
      },
      ToolError);
}

TEST(G4Codec, EmptyDataIsRefused) {
  EXPECT_THROW(G4Decoder(CodedData(), 10, 10, "empty.cal"), ToolError);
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
    encoder.Finish();
    FAIL() << "a failing sink went unnoticed";
  } catch (const ToolError &failure) {
    EXPECT_EQ(failure.code(), -4509);
  }
}

TEST(G4Codec, EncoderWantsEveryRow) {
  G4Encoder encoder(
      8, 2, [](const uint8_t *, std::size_t) {}, "test");
  uint8_t row = 0;
  encoder.WriteRow(&row);
  EXPECT_THROW(encoder.Finish(), ToolError);
}

} // namespace
