// Version resources of POSIX modules: the version block is the section that
// platform/file_version_resource.h writes into the module file. The file is
// read through its ELF section headers; every offset and size in it is
// checked against the file, so a damaged or foreign file only fails.
#include "internal.h"

#include "file_version_resource.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <vector>

namespace {

using file_version_resource::Header;

// A version block larger than this is not one.
constexpr uint64_t kMaxBlockSize = 64 * 1024;

// Bounds-checked reads from a file.
class FileReader {
public:
  explicit FileReader(const char *path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      std::streamoff end = in_.tellg();
      size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
  }

  bool is_open() const { return static_cast<bool>(in_); }
  uint64_t size() const { return size_; }

  bool Read(uint64_t offset, void *out, uint64_t count) {
    if (offset > size_ || count > size_ - offset)
      return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char *>(out), static_cast<std::streamsize>(count));
    return static_cast<uint64_t>(in_.gcount()) == count;
  }

private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

bool HostIsLittleEndian() {
  const uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

struct Section {
  uint32_t name = 0;
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t link = 0;
};

// The section headers of a 32-bit or a 64-bit ELF file of this machine's
// byte order, read one at a time.
template <typename FileHeader, typename SectionHeader> class SectionTable {
public:
  explicit SectionTable(FileReader &file) : file_(file) {}

  // Reads the file header; false when the table cannot be used.
  bool Open() {
    FileHeader header{};
    if (!file_.Read(0, &header, sizeof header) || header.e_shoff == 0 ||
        header.e_shentsize < sizeof(SectionHeader))
      return false;
    table_offset_ = header.e_shoff;
    entry_size_ = header.e_shentsize;
    count_ = header.e_shnum;
    names_index_ = header.e_shstrndx;
    // Numbers too large for the file header are kept in section 0.
    if (count_ == 0 || names_index_ == SHN_XINDEX) {
      Section first;
      if (!Get(0, first))
        return false;
      if (count_ == 0)
        count_ = first.size;
      if (names_index_ == SHN_XINDEX)
        names_index_ = first.link;
    }
    if (table_offset_ > file_.size() || count_ > (file_.size() - table_offset_) / entry_size_)
      return false;
    return Get(names_index_, names_);
  }

  uint64_t count() const { return count_; }

  bool Get(uint64_t index, Section &out) {
    SectionHeader entry{};
    if (index > (file_.size() - table_offset_) / entry_size_ ||
        !file_.Read(table_offset_ + index * entry_size_, &entry, sizeof entry))
      return false;
    out.name = entry.sh_name;
    out.type = entry.sh_type;
    out.offset = entry.sh_offset;
    out.size = entry.sh_size;
    out.link = entry.sh_link;
    return true;
  }

  // Whether a section's name, read from the names section, is name.
  bool NameIs(const Section &section, const char *name) {
    uint64_t length = std::strlen(name) + 1;
    if (names_.type == SHT_NOBITS || section.name > names_.size ||
        length > names_.size - section.name)
      return false;
    std::vector<char> found(length);
    return file_.Read(names_.offset + section.name, found.data(), length) &&
           std::memcmp(found.data(), name, length) == 0;
  }

private:
  FileReader &file_;
  uint64_t table_offset_ = 0;
  uint64_t entry_size_ = 1;
  uint64_t count_ = 0;
  uint64_t names_index_ = 0;
  Section names_;
};

// Whether bytes hold a whole, well-formed version block.
bool IsVersionBlock(const unsigned char *bytes, uint64_t available) {
  Header header{};
  if (available < sizeof header)
    return false;
  std::memcpy(&header, bytes, sizeof header);
  return std::memcmp(header.marker, file_version_resource::kMarker, sizeof header.marker) == 0 &&
         header.size >= sizeof header && header.size <= available;
}

template <typename FileHeader, typename SectionHeader>
DWORD FindVersionBlock(FileReader &file, std::vector<unsigned char> &block) {
  SectionTable<FileHeader, SectionHeader> table(file);
  if (!table.Open())
    return ERROR_BAD_FORMAT;
  for (uint64_t index = 0; index < table.count(); ++index) {
    Section section;
    if (!table.Get(index, section))
      return ERROR_BAD_FORMAT;
    if (!table.NameIs(section, file_version_resource::kSectionName))
      continue;
    if (section.type == SHT_NOBITS || section.size > kMaxBlockSize)
      return ERROR_BAD_FORMAT;
    block.resize(section.size);
    if (!file.Read(section.offset, block.data(), section.size) ||
        !IsVersionBlock(block.data(), block.size()))
      return ERROR_BAD_FORMAT;
    Header header{};
    std::memcpy(&header, block.data(), sizeof header);
    block.resize(header.size);
    return NO_ERROR;
  }
  return ERROR_RESOURCE_TYPE_NOT_FOUND;
}

// Reads the version block of the module file at path. Returns NO_ERROR or
// the Win32 error that tells why there is none.
DWORD ReadVersionBlock(const char *path, std::vector<unsigned char> &block) {
  if (path == nullptr || *path == 0)
    return ERROR_INVALID_PARAMETER;
  FileReader file(path);
  if (!file.is_open())
    return ERROR_FILE_NOT_FOUND;
  unsigned char ident[EI_NIDENT] = {};
  if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return ERROR_BAD_FORMAT;
  if (ident[EI_DATA] != (HostIsLittleEndian() ? ELFDATA2LSB : ELFDATA2MSB))
    return ERROR_BAD_FORMAT;
  switch (ident[EI_CLASS]) {
  case ELFCLASS32:
    return FindVersionBlock<Elf32_Ehdr, Elf32_Shdr>(file, block);
  case ELFCLASS64:
    return FindVersionBlock<Elf64_Ehdr, Elf64_Shdr>(file, block);
  default:
    return ERROR_BAD_FORMAT;
  }
}

bool EqualIgnoringCase(const char *a, std::size_t a_length, const char *b, std::size_t b_length) {
  if (a_length != b_length)
    return false;
  for (std::size_t i = 0; i < a_length; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool EqualIgnoringCase(const char *a, std::size_t a_length, const char *b) {
  return EqualIgnoringCase(a, a_length, b, std::strlen(b));
}

// Takes the next part of a sub-block name: the text up to the next
// backslash or the end. Returns false when no part is left.
bool NextPart(const char *&cursor, const char *&part, std::size_t &length) {
  if (*cursor != '\\')
    return false;
  part = ++cursor;
  while (*cursor != 0 && *cursor != '\\')
    ++cursor;
  length = static_cast<std::size_t>(cursor - part);
  return true;
}

// The value of the string named name, or null; the pairs lie between the
// header and the block's end.
const char *FindString(const unsigned char *block, uint32_t size, const char *name,
                       std::size_t name_length) {
  const char *cursor = reinterpret_cast<const char *>(block) + sizeof(Header);
  const char *end = reinterpret_cast<const char *>(block) + size;
  for (;;) {
    const char *key_end = static_cast<const char *>(std::memchr(cursor, 0, end - cursor));
    if (key_end == nullptr || key_end == cursor)
      return nullptr; // damaged, or the empty name that ends the pairs
    const char *value = key_end + 1;
    const char *value_end =
        value < end ? static_cast<const char *>(std::memchr(value, 0, end - value)) : nullptr;
    if (value_end == nullptr)
      return nullptr;
    if (EqualIgnoringCase(cursor, static_cast<std::size_t>(key_end - cursor), name, name_length))
      return value;
    cursor = value_end + 1;
    if (cursor >= end)
      return nullptr;
  }
}

BOOL Answer(LPVOID *value_out, PUINT length_out, const void *value, UINT length) {
  *value_out = const_cast<void *>(value);
  *length_out = length;
  return TRUE;
}

BOOL NotFound(LPVOID *value_out, PUINT length_out) {
  if (value_out != nullptr)
    *value_out = nullptr;
  if (length_out != nullptr)
    *length_out = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}

} // namespace

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR file_name, LPDWORD handle_out) {
  if (handle_out != nullptr)
    *handle_out = 0;
  return posix_layer::OrOutOfMemory<DWORD>(0, [&]() -> DWORD {
    std::vector<unsigned char> block;
    DWORD error = ReadVersionBlock(file_name, block);
    if (error != NO_ERROR) {
      SetLastError(error);
      return 0;
    }
    return static_cast<DWORD>(block.size());
  });
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR file_name, DWORD, DWORD size, LPVOID data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return posix_layer::OrOutOfMemory<BOOL>(FALSE, [&]() -> BOOL {
    std::vector<unsigned char> block;
    DWORD error = ReadVersionBlock(file_name, block);
    if (error == NO_ERROR && size < block.size())
      error = ERROR_INSUFFICIENT_BUFFER;
    if (error != NO_ERROR) {
      SetLastError(error);
      return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
  });
}

BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID *value_out, PUINT length_out) {
  if (block == nullptr || sub_block == nullptr || value_out == nullptr || length_out == nullptr)
    return NotFound(value_out, length_out);
  const auto *bytes = static_cast<const unsigned char *>(block);
  Header header{};
  std::memcpy(&header, bytes, sizeof header);
  if (!IsVersionBlock(bytes, header.size))
    return NotFound(value_out, length_out);

  const char *cursor = sub_block;
  const char *part = nullptr;
  std::size_t length = 0;
  if (!NextPart(cursor, part, length))
    return NotFound(value_out, length_out);
  if (EqualIgnoringCase(part, length, "VarFileInfo")) {
    if (!NextPart(cursor, part, length) || !EqualIgnoringCase(part, length, "Translation") ||
        *cursor != 0)
      return NotFound(value_out, length_out);
    // language and code page lie side by side in the header
    return Answer(value_out, length_out, bytes + offsetof(Header, language), 2 * sizeof(WORD));
  }
  if (!EqualIgnoringCase(part, length, "StringFileInfo"))
    return NotFound(value_out, length_out);
  char table[9];
  std::snprintf(table, sizeof table, "%04x%04x", header.language, header.code_page);
  if (!NextPart(cursor, part, length) || !EqualIgnoringCase(part, length, table))
    return NotFound(value_out, length_out);
  if (!NextPart(cursor, part, length) || length == 0 || *cursor != 0)
    return NotFound(value_out, length_out);
  const char *value = FindString(bytes, header.size, part, length);
  if (value == nullptr)
    return NotFound(value_out, length_out);
  return Answer(value_out, length_out, value, static_cast<UINT>(std::strlen(value) + 1));
}
