// Reads a page from arbitrary bytes through an in-memory stream: in pieces
// of sizes the input chooses, reset part way and read again, with a tag's
// data read from the file in between, and with at most one stream call that
// fails, comes short or lands elsewhere. Whatever the bytes, the driver
// accepts exactly the headers a reader accepts, hands out exactly the bytes
// after the header, in order and once each, and reports every failure: a
// caller that retries after a reported failure ends with the whole data.
//
// The input's last bytes are the script, the rest is the file.
#include "fuzz_check.h"
#include "header_model.h"
#include "memory_stream.h"
#include "records.h"
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "vezavoru/vezavoru.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using test_support::MemoryStream;
using test_support::StreamFault;
using test_support::StreamSlot;

constexpr int32_t kStreamCode = ERR_LOCKED; // what a failing slot returns
constexpr int32_t kTagId = 40000;

struct Script {
  std::vector<uint32_t> pieces; // read sizes, used in turn
  uint32_t reads_before_reset = 0;
  bool tag_read = false;
  uint32_t tag_read_at = 0; // before the read of this number
  int32_t tag_offset = 0;
  int32_t tag_index = 0;
  int32_t tag_count = 0;
  bool fault = false;
  StreamSlot slot = StreamSlot::kRead;
  int fault_call = 1;
  StreamFault kind = StreamFault::Fail(kStreamCode);
};

Script TakeScript(FuzzedDataProvider &input) {
  Script s;
  const int pieces = input.ConsumeIntegralInRange(1, 8);
  for (int i = 0; i < pieces; ++i)
    s.pieces.push_back(input.ConsumeIntegralInRange<uint32_t>(0, 20000));
  if (std::all_of(s.pieces.begin(), s.pieces.end(), [](uint32_t piece) { return piece == 0; }))
    s.pieces.push_back(kTransferBufferSize); // reads of 0 bytes, but a pass that moves on
  s.reads_before_reset = input.ConsumeIntegralInRange<uint32_t>(0, 40);
  s.tag_read = input.ConsumeBool();
  s.tag_read_at = input.ConsumeIntegralInRange<uint32_t>(0, 40);
  s.tag_offset = input.ConsumeIntegralInRange<int32_t>(0, 40000);
  s.tag_index = input.ConsumeIntegralInRange<int32_t>(0, 300);
  s.tag_count = input.ConsumeIntegralInRange<int32_t>(0, 300);
  s.fault = input.ConsumeBool();
  const StreamSlot slots[] = {StreamSlot::kOpen, StreamSlot::kClose, StreamSlot::kRead,
                              StreamSlot::kSeek};
  s.slot = input.PickValueInArray(slots);
  s.fault_call = input.ConsumeIntegralInRange(1, 24);
  const int32_t value = input.ConsumeIntegralInRange<int32_t>(0, 40000);
  switch (input.ConsumeIntegralInRange(0, 2)) {
  case 0: s.kind = StreamFault::Fail(kStreamCode); break;
  case 1: s.kind = StreamFault::Short(value); break;
  default: s.kind = StreamFault::Elsewhere(value); break;
  }
  return s;
}

class ReadRun {
public:
  ReadRun(const std::string &file, const Script &script)
      : file_(file), script_(script), stream_(file), model_(header_model::Read(file)) {
    FUZZ_CHECK(RuzIvozNew(&doc_) == 0, "no document");
    test_support::SetAsciiName(doc_, stream_.ascii_name());
    test_support::SetDocLong(doc_, TAG_OPEN_FLAGS, 0); // open only, never create
    IOFuncs table = MemoryStream::Table();
    RuzIvozSetIOFns(doc_, &table);
    if (script.fault)
      stream_.InjectAt(script.slot, script.fault_call, script.kind);
  }
  ~ReadRun() {
    RuzIvozFree(doc_);
    FUZZ_CHECK(!stream_.is_open(), "the stream was left open");
  }

  void Run() {
    if (!Open())
      return;
    const std::string expected = file_.substr(header_model::kHeader);
    std::string first_pass;
    ReadPass(expected, first_pass, script_.reads_before_reset);
    if (Reset()) {
      std::string second_pass;
      ReadPass(expected, second_pass, 0);
    }
    RuzIvozPageClose(page_);
  }

private:
  bool FaultMet() const { return script_.fault && stream_.Calls(script_.slot) >= script_.fault_call; }

  // A seek that counts from the end and lands elsewhere tells the wrong
  // size; no reader can know the data's true end then.
  bool SizeMisreported() const {
    if (!FaultMet() || script_.slot != StreamSlot::kSeek ||
        script_.kind.kind != StreamFault::Kind::kElsewhere)
      return false;
    std::vector<test_support::StreamCall> seeks = stream_.CallsOf(StreamSlot::kSeek);
    return seeks.size() >= static_cast<std::size_t>(script_.fault_call) &&
           seeks[static_cast<std::size_t>(script_.fault_call) - 1].origin == 2;
  }

  // A failure is reported only for a fault, and recorded.
  void Failed(int32_t result, const char *call) {
    FUZZ_CHECK(result < 0, "%s: result %d", call, result);
    FUZZ_CHECK(FaultMet(), "%s failed with %d without a stream fault", call, result);
  }

  bool Open() {
    int32_t result = RuzIvozDocOpen(doc_);
    if (!FaultMet()) {
      FUZZ_CHECK(result == (header_model::Identified(file_) ? 0 : ERR_BAD_FILE),
                 "document open gave %d", result);
    }
    if (result != 0) {
      FUZZ_CHECK(RuzIvozError(doc_) == result, "open: %d recorded for %d", RuzIvozError(doc_),
                 result);
      return false;
    }
    result = OpenPage();
    // The fault is met once: the page opens as it would have without it.
    if (result != 0 && FaultMet() && !SizeMisreported())
      result = OpenPage();
    if (!SizeMisreported())
      FUZZ_CHECK(result == (model_.accepted ? 0 : ERR_BAD_FILE), "page open gave %d", result);
    if (result != 0)
      return false;
    TagList tags = RuzIvozPageTags(page_);
    intptr_t width = 0, height = 0, orientation = 0;
    TagGetLong(TagListFind(tags, TAG_IMAGE_WIDTH), &width);
    TagGetLong(TagListFind(tags, TAG_IMAGE_LENGTH), &height);
    TagGetLong(TagListFind(tags, TAG_ORIENTATION), &orientation);
    FUZZ_CHECK(width == model_.width && height == model_.height, "size %ldx%ld, not %dx%d",
               static_cast<long>(width), static_cast<long>(height), model_.width, model_.height);
    const int32_t wanted_orientation = model_.orientation != 0 ? model_.orientation : 1;
    FUZZ_CHECK(orientation == wanted_orientation, "orientation %ld, not %d",
               static_cast<long>(orientation), wanted_orientation);
    return true;
  }

  int32_t OpenPage() {
    int32_t result = RuzIvozPageOpen(doc_, &page_, 1, RUZIVOZ_PAGE_READ);
    if (result != 0) {
      FUZZ_CHECK(RuzIvozError(doc_) == result, "page open: %d recorded for %d",
                 RuzIvozError(doc_), result);
      FUZZ_CHECK(doc_->pages.next == &doc_->pages, "a failed page open left a page");
    }
    return result;
  }

  // Reads a tag's data from the file between two page reads; the page's
  // data must go on where it stood.
  void TagRead() {
    Tag tag = TagCreate(kTagId, TAG_TYPE_LONG, TAG_FLAG_IN_FILE);
    FUZZ_CHECK(TagListAdd(RuzIvozPageTags(page_), tag) == 0, "tag add");
    FUZZ_CHECK(TagSetLong(tag, script_.tag_offset) == 0, "tag offset");
    std::vector<char> bytes(static_cast<std::size_t>(script_.tag_count) + 1);
    int32_t result = RuzIvozPageGetData(page_, tag, script_.tag_index, TAG_TYPE_LONG,
                                        script_.tag_count, bytes.data());
    const std::size_t from = static_cast<std::size_t>(script_.tag_offset) + script_.tag_index;
    const std::size_t count = static_cast<std::size_t>(script_.tag_count);
    const bool readable = from + count <= file_.size() || count == 0;
    if (result == 0) {
      FUZZ_CHECK(readable, "tag data past the end reported as read");
      FUZZ_CHECK(count == 0 || file_.compare(from, count, bytes.data(), count) == 0,
                 "tag data differs from the file");
    } else {
      FUZZ_CHECK(RuzIvozError(doc_) == result, "tag read: %d recorded for %d", RuzIvozError(doc_),
                 result);
      if (!FaultMet())
        FUZZ_CHECK(!readable && result == ERR_SHORT_TRANSFER, "tag read gave %d", result);
    }
  }

  // Reads until the end of the data, or until `limit` reads when it is
  // not 0. Every byte must be the next one of expected.
  void ReadPass(const std::string &expected, std::string &delivered, uint32_t limit) {
    std::size_t cycle = 0; // bytes asked in one turn through the pieces
    for (uint32_t piece : script_.pieces)
      cycle += piece;
    const std::size_t turns = expected.size() / cycle + 1;
    const std::size_t budget = 64 + 4 * script_.pieces.size() * turns;
    std::vector<char> buffer;
    for (std::size_t read = 0; read < budget; ++read) {
      if (limit != 0 && read == limit)
        return;
      if (script_.tag_read && read == script_.tag_read_at)
        TagRead();
      const uint32_t count = script_.pieces[read % script_.pieces.size()];
      buffer.assign(count, '\0');
      const int32_t got = RuzIvozPageRead(page_, buffer.data(), count);
      if (got >= 0) {
        FUZZ_CHECK(static_cast<uint32_t>(got) <= count, "read %d of %u", got, count);
        FUZZ_CHECK(expected.compare(delivered.size(), static_cast<std::size_t>(got),
                                    buffer.data(), static_cast<std::size_t>(got)) == 0,
                   "bytes %zu.. are not the file's", delivered.size());
        delivered.append(buffer.data(), static_cast<std::size_t>(got));
        if (static_cast<uint32_t>(got) < count && !FaultMet())
          FUZZ_CHECK(delivered.size() == expected.size(), "a short read before the end");
        continue;
      }
      FUZZ_CHECK(got == -1, "read result %d", got);
      const int32_t code = RuzIvozError(doc_);
      if (code == ERR_END_OF_DATA) {
        if (!SizeMisreported())
          FUZZ_CHECK(delivered.size() == expected.size(), "end of data after %zu of %zu bytes",
                     delivered.size(), expected.size());
        return;
      }
      Failed(code, "page read");
      if (SizeMisreported())
        return; // the data never ends where the stream said, and every read says so
    }
    FUZZ_CHECK(false, "no end of data after %zu reads", budget);
  }

  bool Reset() {
    int32_t result = RuzIvozPageReset(page_);
    if (result != 0) {
      Failed(result, "page reset");
      result = RuzIvozPageReset(page_);
    }
    if (!SizeMisreported())
      FUZZ_CHECK(result == 0, "reset still fails after a one-time fault: %d", result);
    return result == 0;
  }

  const std::string &file_;
  const Script &script_;
  MemoryStream stream_;
  header_model::ReadResult model_;
  CalsDoc *doc_ = nullptr;
  CalsPage *page_ = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const Script script = TakeScript(input);
  const std::string file = input.ConsumeRemainingBytesAsString();
  ReadRun(file, script).Run();
  return 0;
}
