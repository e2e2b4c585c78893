// Every allocation of a whole job made to fail in turn, for every k until
// the job gets through without meeting the failure: writing and reading
// local files through the built-in streams (with ASCII and UTF-16 names,
// through the wide and the ANSI table), a mem: round trip, a URL that
// cannot be reached, and the format queries. Each run must end in a
// negative code or as a clean run ends, keep the promises made for the
// state after a failure, and leave no block and no file descriptor behind.
//
// While a failure is armed the jobs allocate nothing of their own: what they
// produce goes into room made beforehand, and what they find wrong is noted
// and reported once the failure is disarmed.
//
// The process-wide first uses (the version check, the UTF-16 count lookup,
// the stream driver's table, the handle table) are met under failure too,
// each in a process of its own for every k.
#include "failing_allocator.h"
#include "records.h"
#include "ruzivoz/ruzivoz.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"
#include "wine.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr long kMostAllocations = 20000;

// What a run produces, in room made before the failure is armed.
class Output {
public:
  explicit Output(std::size_t capacity) : bytes_(capacity) {}

  void Append(const void *data, std::size_t count) {
    if (count > bytes_.size() - size_) {
      Broke("more output than room");
      return;
    }
    std::memcpy(bytes_.data() + size_, data, count);
    size_ += count;
  }
  // Notes the first promise found broken.
  void Broke(const char *what) {
    if (broken_ == nullptr)
      broken_ = what;
  }
  std::string Text() const { return std::string(bytes_.data(), size_); }
  const char *broken() const { return broken_; }

private:
  std::vector<char> bytes_;
  std::size_t size_ = 0;
  const char *broken_ = nullptr;
};

// A document made by RuzIvozNew, freed at the end of the job. A failed
// creation must leave the caller's pointer alone.
class Document {
public:
  explicit Document(Output &out) {
    CalsDoc *const untouched = reinterpret_cast<CalsDoc *>(&out);
    doc_ = untouched;
    result_ = RuzIvozNew(&doc_);
    if (result_ != 0) {
      if (doc_ != untouched)
        out.Broke("a failed RuzIvozNew wrote its result");
      doc_ = nullptr;
    }
  }
  ~Document() {
    if (doc_ != nullptr)
      RuzIvozFree(doc_);
  }
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  int32_t result() const { return result_; }
  CalsDoc *get() const { return doc_; }
  Tag Find(int32_t id) const { return TagListFind(RuzIvozDocTags(doc_), id); }

private:
  CalsDoc *doc_ = nullptr;
  int32_t result_ = 0;
};

int32_t SetAsciiName(const Document &doc, const char *name) {
  return TagSetData(doc.Find(TAG_FILE_NAME), 0, TAG_TYPE_ASCII, 0, name);
}

int32_t SetUtf16Name(const Document &doc, const std::u16string &name) {
  Tag tag = doc.Find(TAG_FILE_NAME);
  int32_t result =
      TagSetData(tag, 0, TAG_TYPE_UNDEFINED, static_cast<int32_t>(name.size()), name.c_str());
  return result != 0 ? result : TagSetFlags(tag, TAG_FLAG_UTF16);
}

// Opens the document; a failure must be recorded.
int32_t Open(const Document &doc, int32_t open_flags, Output &out) {
  int32_t result = TagSetLong(doc.Find(TAG_OPEN_FLAGS), open_flags);
  if (result != 0)
    return result;
  result = RuzIvozDocOpen(doc.get());
  if (result != 0 && RuzIvozError(doc.get()) != result)
    out.Broke("a failed document open was not recorded");
  return result;
}

// Opens the page; a failure must be recorded and leave no page.
int32_t OpenPage(const Document &doc, uint32_t mode, CalsPage *&page, Output &out) {
  int32_t result = RuzIvozPageOpen(doc.get(), &page, 1, mode);
  if (result != 0) {
    if (RuzIvozError(doc.get()) != result)
      out.Broke("a failed page open was not recorded");
    if (doc.get()->pages.next != &doc.get()->pages)
      out.Broke("a failed page open left a page");
  }
  return result;
}

// Reads the page to its end into out, resets it and reads its first 100
// bytes again.
int32_t ReadPage(const Document &doc, CalsPage *page, Output &out) {
  char piece[5000];
  int32_t got;
  while ((got = RuzIvozPageRead(page, piece, sizeof piece)) >= 0)
    out.Append(piece, static_cast<std::size_t>(got));
  if (RuzIvozError(doc.get()) != ERR_END_OF_DATA)
    return RuzIvozError(doc.get());
  int32_t result = RuzIvozPageReset(page);
  if (result != 0)
    return result;
  got = RuzIvozPageRead(page, piece, 100);
  if (got < 0)
    return RuzIvozError(doc.get());
  out.Append("|", 1);
  out.Append(piece, static_cast<std::size_t>(got));
  return 0;
}

int32_t WritePage(const Document &doc, const std::string &data, Output &out) {
  CalsPage *page = nullptr;
  int32_t result = OpenPage(doc, RUZIVOZ_PAGE_WRITE, page, out);
  if (result != 0)
    return result;
  TagList tags = RuzIvozPageTags(page);
  const int32_t resolution[2] = {400, 1};
  if ((result = TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), 4000)) != 0 ||
      (result = TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 3000)) != 0 ||
      (result = TagSetData(TagListFind(tags, TAG_XRESOLUTION), 0, TAG_TYPE_RATIONAL, 1,
                           resolution)) != 0)
    return result;
  const int32_t half = static_cast<int32_t>(data.size() / 2);
  if (RuzIvozPageWrite(page, data.data(), half) != half ||
      RuzIvozPageWrite(page, data.data() + half, static_cast<int32_t>(data.size()) - half) !=
          static_cast<int32_t>(data.size()) - half)
    return RuzIvozError(doc.get());
  RuzIvozPageClose(page);
  return 0;
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 99;
  for (char &byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

class AllocationFailure : public ::testing::Test {
protected:
  void SetUp() override {
    data_ = Pattern(20000);
    written_ = (dir_ / "written.cal").u8string();
    source_ = (dir_ / "source.cal").u8string();
    // A file to read, written by a run that meets no failure.
    Output out(1);
    Document doc(out);
    ASSERT_EQ(doc.result(), 0);
    ASSERT_EQ(SetAsciiName(doc, source_.c_str()), 0);
    ASSERT_EQ(Open(doc, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | 2, out), 0);
    ASSERT_EQ(WritePage(doc, data_, out), 0);
  }

  // Runs job with the k-th allocation failing, for k = 1, 2, ... until a
  // run meets no failure; each run's outcome is checked against the clean
  // run's. produce gives what the run made once the failure is disarmed
  // (by default what the job wrote into its output).
  void EveryAllocationFails(const std::function<int32_t(Output &)> &job,
                            const std::function<std::string(const Output &)> &produce = {}) {
    auto made = [&](const Output &out) { return produce ? produce(out) : out.Text(); };
    Output clean_out(kOutputRoom);
    ASSERT_EQ(job(clean_out), 0); // also fills what the process keeps from first uses
    ASSERT_EQ(clean_out.broken(), nullptr);
    const std::string clean = made(clean_out);

    long k = 0;
    for (; k < kMostAllocations; ++k) {
      Output out(kOutputRoom);
      const long blocks = failing_allocator::LiveBlocks();
      const std::size_t descriptors = OpenDescriptors();
      failing_allocator::FailAfter(k);
      const int32_t result = job(out);
      failing_allocator::Disarm();
      const bool failed = failing_allocator::Failed();
      const long blocks_after = failing_allocator::LiveBlocks();

      SCOPED_TRACE(testing::Message() << "allocation " << k + 1 << " failing");
      EXPECT_EQ(out.broken(), nullptr) << out.broken();
      EXPECT_EQ(blocks_after, blocks) << "blocks left behind";
      EXPECT_EQ(OpenDescriptors(), descriptors) << "files left open";
      EXPECT_LE(result, 0);
      if (result == 0) {
        EXPECT_EQ(made(out), clean) << (failed ? "a failure went unreported" : "");
      }
      if (!failed)
        break;
      if (HasFailure())
        break; // one run that breaks a promise says enough
    }
    EXPECT_LT(k, kMostAllocations);
    EXPECT_GT(k, 0) << "the job allocates nothing";
    RecordProperty("allocations", static_cast<int>(k));
  }

  // File descriptors open in this process; 0 where that cannot be told.
  static std::size_t OpenDescriptors() {
#ifdef __linux__
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
         it != std::filesystem::directory_iterator(); ++it)
      ++count;
    return count;
#else
    return 0;
#endif
  }

  static constexpr std::size_t kOutputRoom = 64 * 1024;
  TempDir dir_;
  std::string data_;
  std::string written_;
  std::string source_;
};

TEST_F(AllocationFailure, WritingALocalFile) {
  EveryAllocationFails(
      [&](Output &out) {
        std::remove(written_.c_str());
        Document doc(out);
        if (doc.result() != 0)
          return doc.result();
        int32_t result = SetAsciiName(doc, written_.c_str());
        if (result == 0)
          result = Open(doc, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | 2, out);
        return result != 0 ? result : WritePage(doc, data_, out);
      },
      [&](const Output &) { return ReadBytes(written_); });
}

TEST_F(AllocationFailure, ReadingALocalFile) {
  EveryAllocationFails([&](Output &out) {
    Document doc(out);
    if (doc.result() != 0)
      return doc.result();
    int32_t result = SetAsciiName(doc, source_.c_str());
    if (result == 0)
      result = Open(doc, 0, out);
    CalsPage *page = nullptr;
    if (result == 0)
      result = OpenPage(doc, RUZIVOZ_PAGE_READ, page, out);
    return result != 0 ? result : ReadPage(doc, page, out);
  });
}

TEST_F(AllocationFailure, ReadingByAUtf16NameThroughTheAnsiTable) {
  const std::u16string name = (dir_ / "source.cal").u16string();
  EveryAllocationFails([&](Output &out) {
    Document doc(out);
    if (doc.result() != 0)
      return doc.result();
    IOFuncs ansi{};
    RuzIvozGetIOFns(doc.get(), &ansi);
    RuzIvozSetIOFns(doc.get(), &ansi);
    int32_t result = SetUtf16Name(doc, name);
    if (result == 0)
      result = Open(doc, 0, out);
    CalsPage *page = nullptr;
    if (result == 0)
      result = OpenPage(doc, RUZIVOZ_PAGE_READ, page, out);
    return result != 0 ? result : ReadPage(doc, page, out);
  });
}

TEST_F(AllocationFailure, AMemRoundTrip) {
  EveryAllocationFails([&](Output &out) {
    int32_t result = 0;
    {
      Document doc(out);
      if (doc.result() != 0)
        return doc.result();
      result = SetAsciiName(doc, "mem:allocation-failure");
      if (result == 0)
        result = Open(doc, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | 2, out);
      if (result == 0)
        result = WritePage(doc, data_, out);
    }
    if (result != 0)
      return result;
    Document doc(out);
    if (doc.result() != 0)
      return doc.result();
    result = SetAsciiName(doc, "mem:allocation-failure");
    if (result == 0)
      result = Open(doc, 0, out);
    CalsPage *page = nullptr;
    if (result == 0)
      result = OpenPage(doc, RUZIVOZ_PAGE_READ, page, out);
    return result != 0 ? result : ReadPage(doc, page, out);
  });
}

TEST_F(AllocationFailure, AUrlThatCannotBeReached) {
  if (test_support::RunningUnderWine())
    GTEST_SKIP() << "Wine's WinINet is the system's, not the layer this covers";
  // Nothing listens on port 1; the open fails either way, the test is
  // that it fails cleanly.
  EveryAllocationFails([&](Output &out) {
    Document doc(out);
    if (doc.result() != 0)
      return doc.result();
    int32_t result = SetAsciiName(doc, "http://127.0.0.1:1/drawing.cal");
    if (result != 0)
      return result;
    result = Open(doc, 0, out);
    if (result == 0)
      out.Broke("an unreachable URL opened");
    return 0;
  });
}

TEST_F(AllocationFailure, TheFormatQueries) {
  EveryAllocationFails([&](Output &out) {
    int16_t count = -1;
    int32_t result = RuzIvozGetFormatCount(FORMAT_ACCESS_ANY, 0, &count);
    if (result < 0)
      return result;
    out.Append(&count, sizeof count);
    FormatInfoA info{};
    result = RuzIvozGetFormatName(FORMAT_ACCESS_ANY, 0, 0, reinterpret_cast<intptr_t>(&info),
                                  sizeof info);
    if (result < 0)
      return result;
    out.Append(info.display_name, std::strlen(info.display_name));
    char name[FORMAT_NAME_CHARS + FORMAT_PATTERN_CHARS] = {};
    result = RuzIvozGetName(name);
    if (result < 0)
      return result;
    out.Append(name, std::strlen(name));
    return 0;
  });
}

// A first use that ran out of memory must leave nothing behind that a later
// use takes for an answer: the same job, run again at once with nothing
// failing, gets through. Each k runs in a fresh process, since a first use
// happens once in a process.
constexpr int kRetriedWell = 0;
constexpr int kMetNoFailure = 3;
constexpr int kRetryFailed = 4;

using FirstUseJob = std::function<int32_t(Output &)>;

// In the process of a death test: the job with the k-th allocation failing,
// then once more; exits with what became of it.
[[noreturn]] void FirstUseFailingAt(long k, const FirstUseJob &job) {
  Output failing(1), again(1);
  failing_allocator::FailAfter(k);
  const int32_t result = job(failing);
  failing_allocator::Disarm();
  if (failing.broken() != nullptr) {
    std::fprintf(stderr, "%s\n", failing.broken());
    std::exit(kRetryFailed);
  }
  if (!failing_allocator::Failed())
    std::exit(result == 0 ? kMetNoFailure : kRetryFailed);
  const int32_t retried = job(again);
  if (retried != 0)
    std::fprintf(stderr, "tried again: %d\n", retried);
  std::exit(retried == 0 && again.broken() == nullptr ? kRetriedWell : kRetryFailed);
}

void EveryFirstAllocationFails(const FirstUseJob &job) {
#ifdef _WIN32
  GTEST_SKIP() << "the first uses go through the system's loader and version functions, which do "
                  "not allocate through this program's operator new";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  long k = 0;
  bool finished = false;
  for (; k < 1000 && !finished; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k + 1 << " failing");
    EXPECT_EXIT(FirstUseFailingAt(k, job),
                [&finished](int status) {
                  finished = testing::ExitedWithCode(kMetNoFailure)(status);
                  return finished || testing::ExitedWithCode(kRetriedWell)(status);
                },
                "");
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(k, 1) << "the job allocates nothing";
}

TEST(FirstUseAllocationFailure, TheVersionCheckIsMadeAgain) {
  EveryFirstAllocationFails([](Output &) {
    int16_t count = 0;
    return RuzIvozGetFormatCount(FORMAT_ACCESS_ANY, 0, &count) == 1 ? 0 : -1;
  });
}

// A file written without the driver, so that nothing is used before the job.
std::string MinimalCalsFile(const TempDir &dir) {
  std::string file;
  for (const char *text : {"srcdocid: NONE", "rtype: 1", "rpelcnt: 000010,000010"}) {
    std::string record = text;
    record.resize(128, ' ');
    file += record;
  }
  file.resize(2048 + 10, ' ');
  const std::filesystem::path path = dir / "first-use.cal";
  WriteBytes(path, file);
  return path.u8string();
}

TEST(FirstUseAllocationFailure, TheUtf16CountIsLookedUpAgain) {
  TempDir dir;
  const std::u16string name = std::filesystem::u8path(MinimalCalsFile(dir)).u16string();
  EveryFirstAllocationFails([&](Output &out) {
    Document doc(out);
    int32_t result = doc.result();
    if (result == 0)
      result = SetUtf16Name(doc, name);
    return result != 0 ? result : Open(doc, 0, out);
  });
}

// The stream must be made in the memory store, not as a local file of that
// name.
TEST(FirstUseAllocationFailure, TheStreamDriverIsLoadedAgain) {
  EveryFirstAllocationFails([](Output &out) {
    constexpr char kName[] = "mem:first-use";
    ZidedorRemove(kName);
    Document doc(out);
    int32_t result = doc.result();
    if (result == 0)
      result = SetAsciiName(doc, kName);
    if (result == 0)
      result = Open(doc, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | 2, out);
    int32_t size = -1;
    if (result == 0 && ZidedorSize(kName, &size) == ERR_NOT_FOUND)
      out.Broke("a mem: name was not routed to the memory store");
    return result;
  });
}

} // namespace
