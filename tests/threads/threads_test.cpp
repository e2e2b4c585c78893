// Many threads, each with documents of its own, released together at every
// phase so that the process-wide first uses collide: the check of the tag
// library's version (the format count), the lookup of its UTF-16 count (a
// UTF-16 file name), WinINet's load or the note that it is missing (a URL
// that cannot be reached), the prefix table's stream driver (a mem: name)
// and the stream handle table (every open). Then all of it at once, mixed,
// several times over. Built twice: beside the WinINet layer, and in a
// directory of its own without it.
#include "ruzivoz/ruzivoz.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::TempDir;

constexpr int kThreads = 24;
constexpr int kMixedRounds = 6;

// Holds every thread until all of them have arrived, then lets them go at
// once; usable for one phase after another.
class StartGate {
public:
  explicit StartGate(int parties) : parties_(parties) {}

  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const long phase = phase_;
    if (++arrived_ == parties_) {
      arrived_ = 0;
      ++phase_;
      released_.notify_all();
      return;
    }
    released_.wait(lock, [&] { return phase_ != phase; });
  }

private:
  std::mutex mutex_;
  std::condition_variable released_;
  const int parties_;
  int arrived_ = 0;
  long phase_ = 0;
};

std::string Record(const std::string &text) {
  std::string record = text;
  record.resize(128, ' ');
  return record;
}

// A CALS file made without the driver, so that no first use happens
// before the threads start.
std::string CalsFile(int width, int height, const std::string &data) {
  char size[32];
  std::snprintf(size, sizeof size, "rpelcnt: %06d,%06d", width, height);
  std::string file = Record("srcdocid: NONE") + Record("rtype: 1") + Record(size);
  while (file.size() < 2048)
    file += Record("");
  return file + data;
}

std::string DataOf(int thread, int round) {
  std::string data(3000 + 997 * thread + 13 * round, '\0');
  uint32_t state = static_cast<uint32_t>(thread * 7919 + round);
  for (char &byte : data) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return data;
}

// What one thread found wrong; empty when nothing.
class Findings {
public:
  void Add(const std::string &what) { found_ += what + "\n"; }
  bool Check(bool condition, const std::string &what) {
    if (!condition)
      Add(what);
    return condition;
  }
  const std::string &text() const { return found_; }

private:
  std::string found_;
};

intptr_t LongOf(CalsPage *page, int32_t id) {
  intptr_t value = -1;
  TagGetLong(TagListFind(RuzIvozPageTags(page), id), &value);
  return value;
}

// Opens a document on the named file and reads its page whole.
bool ReadPage(CalsDoc *doc, int width, std::string &data, Findings &f) {
  TagSetLong(TagListFind(RuzIvozDocTags(doc), TAG_OPEN_FLAGS), 0);
  if (!f.Check(RuzIvozDocOpen(doc) == 0, "open for reading: " + std::to_string(RuzIvozError(doc))))
    return false;
  CalsPage *page = nullptr;
  if (!f.Check(RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ) == 0,
               "page open: " + std::to_string(RuzIvozError(doc))))
    return false;
  f.Check(LongOf(page, TAG_IMAGE_WIDTH) == width, "width read back");
  char piece[4096];
  int32_t got;
  while ((got = RuzIvozPageRead(page, piece, sizeof piece)) >= 0)
    data.append(piece, static_cast<std::size_t>(got));
  f.Check(RuzIvozError(doc) == ERR_END_OF_DATA, "read to the end: " + std::to_string(RuzIvozError(doc)));
  RuzIvozPageClose(page);
  return true;
}

CalsDoc *NewDocument(const std::string &name, Findings &f) {
  CalsDoc *doc = nullptr;
  if (!f.Check(RuzIvozNew(&doc) == 0, "new document"))
    return nullptr;
  TagSetData(TagListFind(RuzIvozDocTags(doc), TAG_FILE_NAME), 0, TAG_TYPE_ASCII, 0, name.c_str());
  return doc;
}

void WriteThenRead(const std::string &name, int width, const std::string &data, Findings &f) {
  if (CalsDoc *doc = NewDocument(name, f)) {
    TagSetLong(TagListFind(RuzIvozDocTags(doc), TAG_OPEN_FLAGS),
               OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | STREAM_ACCESS_READ_WRITE);
    CalsPage *page = nullptr;
    if (f.Check(RuzIvozDocOpen(doc) == 0, name + ": create") &&
        f.Check(RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_WRITE) == 0, name + ": page")) {
      TagList tags = RuzIvozPageTags(page);
      TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), width);
      TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 100);
      const int32_t count = static_cast<int32_t>(data.size());
      f.Check(RuzIvozPageWrite(page, data.data(), count) == count, name + ": write");
      RuzIvozPageClose(page);
    }
    RuzIvozFree(doc);
  }
  if (CalsDoc *doc = NewDocument(name, f)) {
    std::string read;
    if (ReadPage(doc, width, read, f))
      f.Check(read == data, name + ": data read back differs");
    RuzIvozFree(doc);
  }
}

// The phases every thread goes through; each first use comes right after
// the gate.
void FormatCount(Findings &f) {
  int16_t count = -1;
  f.Check(RuzIvozGetFormatCount(FORMAT_ACCESS_ANY, 0, &count) == 1 && count == 1, "format count");
}

void Utf16Name(const std::u16string &name, int width, const std::string &data, Findings &f) {
  CalsDoc *doc = nullptr;
  if (!f.Check(RuzIvozNew(&doc) == 0, "new document"))
    return;
  Tag tag = TagListFind(RuzIvozDocTags(doc), TAG_FILE_NAME);
  TagSetData(tag, 0, TAG_TYPE_UNDEFINED, static_cast<int32_t>(name.size()), name.c_str());
  TagSetFlags(tag, TAG_FLAG_UTF16);
  std::string read;
  if (ReadPage(doc, width, read, f))
    f.Check(read == data, "data read by a UTF-16 name differs");
  RuzIvozFree(doc);
}

void UnreachableUrl(Findings &f) {
  if (CalsDoc *doc = NewDocument("http://127.0.0.1:1/drawing.cal", f)) {
    TagSetLong(TagListFind(RuzIvozDocTags(doc), TAG_OPEN_FLAGS), 0);
    f.Check(RuzIvozDocOpen(doc) < 0, "an unreachable URL opened");
    RuzIvozFree(doc);
  }
}

void MemRoundTrip(int thread, int round, Findings &f) {
  const std::string name = "mem:thread-" + std::to_string(thread);
  const std::string data = DataOf(thread, round);
  WriteThenRead(name, 1000 + thread, data, f);
  int32_t size = 0;
  f.Check(ZidedorSize(name.c_str(), &size) == 0 && size == 2048 + static_cast<int32_t>(data.size()),
          name + ": size in the store");
}

class Threads : public ::testing::Test {
protected:
  void RunAll(const std::function<void(int, Findings &)> &body) {
    std::vector<Findings> findings(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] { body(i, findings[static_cast<std::size_t>(i)]); });
    for (std::thread &thread : threads)
      thread.join();
    for (int i = 0; i < kThreads; ++i)
      EXPECT_EQ(findings[static_cast<std::size_t>(i)].text(), "") << "thread " << i;
  }

  TempDir dir_;
};

TEST_F(Threads, FirstUsesCollideAndEveryDocumentStaysItsOwn) {
  std::vector<std::string> prepared(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    prepared[static_cast<std::size_t>(i)] = DataOf(i, -1);
    std::ofstream(dir_ / ("prepared-" + std::to_string(i) + ".cal"), std::ios::binary)
        << CalsFile(500 + i, 100, prepared[static_cast<std::size_t>(i)]);
  }
  StartGate gate(kThreads);
  RunAll([&](int i, Findings &f) {
    const std::string &data = prepared[static_cast<std::size_t>(i)];
    gate.ArriveAndWait();
    FormatCount(f);
    gate.ArriveAndWait();
    Utf16Name((dir_ / ("prepared-" + std::to_string(i) + ".cal")).u16string(), 500 + i, data, f);
    gate.ArriveAndWait();
    UnreachableUrl(f);
    gate.ArriveAndWait();
    MemRoundTrip(i, 0, f);
    gate.ArriveAndWait();
    // Everything at once: each thread starts the round with another job.
    for (int round = 0; round < kMixedRounds; ++round) {
      for (int job = 0; job < 4; ++job) {
        switch ((i + round + job) % 4) {
        case 0: FormatCount(f); break;
        case 1: UnreachableUrl(f); break;
        case 2: MemRoundTrip(i, round, f); break;
        default:
          WriteThenRead((dir_ / ("local-" + std::to_string(i) + ".cal")).u8string(), 2000 + i,
                        DataOf(i, round), f);
          break;
        }
      }
      gate.ArriveAndWait();
    }
  });
}

} // namespace
