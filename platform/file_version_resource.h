// A module's file version, kept where GetFileVersionInfoA finds it. On
// POSIX the version block is a section of its own in the module file,
// written by the compiler from one source line:
//
//   RUZ_FILE_VERSION_RESOURCE("51.180");
//
// The block is a header (a marker, the block's size in bytes, the language
// and the code page of its texts) followed by pairs of zero-terminated
// texts, a name and its value, ended by an empty name. Numbers are in the
// byte order of the module's machine. Windows modules carry a VERSIONINFO
// resource instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace file_version_resource {

constexpr char kSectionName[] = ".file_version";
constexpr char kMarker[8] = {'V', 'E', 'R', 'B', 'L', 'O', 'C', 'K'};
constexpr char kFileVersionName[] = "FileVersion";
constexpr uint16_t kLanguageEnglishUs = 0x0409;
constexpr uint16_t kCodePageWesternEuropean = 1252;

struct Header {
  char marker[8];
  uint32_t size; // of the whole block, header included
  uint16_t language;
  uint16_t code_page;
};

// A block with one pair, FileVersion and its text of length N - 1.
template <std::size_t N> struct Block {
  Header header;
  char texts[sizeof kFileVersionName + N + 1];
};

template <std::size_t N> constexpr Block<N> MakeBlock(const char (&file_version)[N]) {
  Block<N> block{};
  for (std::size_t i = 0; i < sizeof kMarker; ++i)
    block.header.marker[i] = kMarker[i];
  block.header.size = static_cast<uint32_t>(sizeof block);
  block.header.language = kLanguageEnglishUs;
  block.header.code_page = kCodePageWesternEuropean;
  std::size_t at = 0;
  for (std::size_t i = 0; i < sizeof kFileVersionName; ++i)
    block.texts[at++] = kFileVersionName[i];
  for (std::size_t i = 0; i < N; ++i)
    block.texts[at++] = file_version[i];
  block.texts[at] = 0; // the empty name that ends the pairs
  return block;
}

} // namespace file_version_resource

#define RUZ_FILE_VERSION_RESOURCE(text)                                                        \
  namespace {                                                                                  \
  [[gnu::used, gnu::section(".file_version")]] const auto file_version_block =                 \
      file_version_resource::MakeBlock(text);                                                  \
  }                                                                                            \
  static_assert(true, "")
