// An in-memory stream behind a stream function table, for tests.
//
// A MemoryStream holds a byte string and a position, and answers the
// create, open, close, read, write and seek slots of the table that
// Table() returns (version 4: names are UTF-16 texts). Open and create
// find the stream by name(), so a document whose TAG_FILE_NAME holds that
// name reaches it through its ordinary open. The slot functions find the
// stream by its handle, since a table's slots carry no context.
//
// Faults: InjectAt(slot, n, fault) makes the n-th call of that slot from now
// on misbehave (n = 1 is the next call); InjectAlways(slot, fault) makes
// every later call do so. A fault makes a slot
//   - Fail(code): return code and change nothing;
//   - Short(bytes): move at most bytes bytes. A read delivers them and
//     returns their count; a write stores them and returns ERR_DISK_FULL
//     (any result of 0 or more would mean that all bytes were stored);
//   - Elsewhere(offset): (seek only) move to offset and return it.
// Every call is recorded in log() with its arguments and result.
//
// Streams are neither copyable nor thread-safe; a test owns them.
#pragma once

#include "ruzivoz/errors.h"
#include "ruzivoz/iofuncs.h"
#include "win32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

enum class StreamSlot { kCreate, kOpen, kClose, kWrite, kRead, kSeek };
constexpr int kStreamSlotCount = 6;

struct StreamFault {
  enum class Kind { kFail, kShort, kElsewhere };
  Kind kind;
  int32_t value;

  static StreamFault Fail(int32_t code) { return {Kind::kFail, code}; }
  static StreamFault Short(int32_t bytes) { return {Kind::kShort, bytes}; }
  static StreamFault Elsewhere(int32_t offset) { return {Kind::kElsewhere, offset}; }
};

// One slot call. For read and write: position is where the stream stood and
// count the bytes asked; for seek: offset and origin; result is what the
// slot returned.
struct StreamCall {
  StreamSlot slot;
  int32_t position;
  int32_t count;
  int32_t offset;
  int32_t origin;
  int32_t result;
};

class MemoryStream {
public:
  // A stream that exists with the given contents; with exists false, open
  // fails with ERR_OPEN until create makes it.
  explicit MemoryStream(std::string contents = {}, bool exists = true)
      : contents_(std::move(contents)), exists_(exists), handle_(NextHandle()),
        ascii_name_("memory-stream-" + std::to_string(handle_)),
        name_(ascii_name_.begin(), ascii_name_.end()) {
    Registry()[handle_] = this;
  }
  ~MemoryStream() { Registry().erase(handle_); }
  MemoryStream(const MemoryStream &) = delete;
  MemoryStream &operator=(const MemoryStream &) = delete;

  // The table whose slots reach every MemoryStream by handle or name.
  static IOFuncs Table() {
    IOFuncs table{};
    table.version = IOFUNCS_VERSION_WIDE;
    table.create = &CreateSlot;
    table.remove = &RemoveSlot;
    table.open = &OpenSlot;
    table.close = &CloseSlot;
    table.write = &WriteSlot;
    table.read = &ReadSlot;
    table.seek = &SeekSlot;
    return table;
  }

  // The name that open and create answer to, as UTF-16 and as ASCII text.
  const WString &name() const { return name_; }
  const std::string &ascii_name() const { return ascii_name_; }
  int32_t handle() const { return handle_; }
  std::string &contents() { return contents_; }
  const std::string &contents() const { return contents_; }
  int32_t position() const { return position_; }
  bool exists() const { return exists_; }
  bool is_open() const { return open_; }

  void InjectAt(StreamSlot slot, int n, StreamFault fault) {
    pending_[Index(slot)].emplace(calls_[Index(slot)] + n, fault);
  }
  void InjectAlways(StreamSlot slot, StreamFault fault) { always_[Index(slot)] = fault; }
  void ClearFaults() {
    for (int i = 0; i < kStreamSlotCount; ++i) {
      pending_[i].clear();
      always_[i].reset();
    }
  }

  // Calls of slot since the stream was made.
  int Calls(StreamSlot slot) const { return calls_[Index(slot)]; }
  const std::vector<StreamCall> &log() const { return log_; }
  // The calls of one slot, in order.
  std::vector<StreamCall> CallsOf(StreamSlot slot) const {
    std::vector<StreamCall> calls;
    for (const StreamCall &call : log_)
      if (call.slot == slot)
        calls.push_back(call);
    return calls;
  }
  void ClearLog() { log_.clear(); }

private:
  static int Index(StreamSlot slot) { return static_cast<int>(slot); }

  static std::map<int32_t, MemoryStream *> &Registry() {
    static std::map<int32_t, MemoryStream *> streams;
    return streams;
  }
  static int32_t NextHandle() {
    static int32_t next = 7000;
    return ++next;
  }
  static MemoryStream *ByHandle(int32_t handle) {
    auto found = Registry().find(handle);
    return found == Registry().end() ? nullptr : found->second;
  }
  static MemoryStream *ByName(const void *name) {
    const WString wanted(static_cast<const WCHAR *>(name));
    for (auto &entry : Registry())
      if (entry.second->name_ == wanted)
        return entry.second;
    return nullptr;
  }

  // Counts the call and returns the fault it meets, if any.
  std::optional<StreamFault> Enter(StreamSlot slot) {
    const int index = Index(slot);
    const int call = ++calls_[index];
    auto found = pending_[index].find(call);
    if (found != pending_[index].end()) {
      StreamFault fault = found->second;
      pending_[index].erase(found);
      return fault;
    }
    return always_[index];
  }
  int32_t Record(StreamSlot slot, int32_t count, int32_t offset, int32_t origin, int32_t position,
                 int32_t result) {
    log_.push_back({slot, position, count, offset, origin, result});
    return result;
  }

  static int32_t RUZ_CALL CreateSlot(const void *name, int32_t, int32_t, const void *, int32_t) {
    MemoryStream *stream = ByName(name);
    if (stream == nullptr)
      return ERR_CREATE;
    auto fault = stream->Enter(StreamSlot::kCreate);
    if (fault && fault->kind == StreamFault::Kind::kFail)
      return stream->Record(StreamSlot::kCreate, 0, 0, 0, stream->position_, fault->value);
    stream->contents_.clear();
    stream->exists_ = true;
    stream->open_ = true;
    stream->position_ = 0;
    return stream->Record(StreamSlot::kCreate, 0, 0, 0, 0, stream->handle_);
  }

  static int32_t RUZ_CALL RemoveSlot(const void *name, int32_t) {
    MemoryStream *stream = ByName(name);
    if (stream == nullptr || !stream->exists_)
      return ERR_DELETE;
    stream->exists_ = false;
    stream->contents_.clear();
    return 0;
  }

  static int32_t RUZ_CALL OpenSlot(const void *name, int32_t, int32_t, const void *, int32_t) {
    MemoryStream *stream = ByName(name);
    if (stream == nullptr)
      return ERR_OPEN;
    auto fault = stream->Enter(StreamSlot::kOpen);
    if (fault && fault->kind == StreamFault::Kind::kFail)
      return stream->Record(StreamSlot::kOpen, 0, 0, 0, stream->position_, fault->value);
    if (!stream->exists_)
      return stream->Record(StreamSlot::kOpen, 0, 0, 0, stream->position_, ERR_OPEN);
    stream->open_ = true;
    stream->position_ = 0;
    return stream->Record(StreamSlot::kOpen, 0, 0, 0, 0, stream->handle_);
  }

  static int32_t RUZ_CALL CloseSlot(int32_t handle) {
    MemoryStream *stream = ByHandle(handle);
    if (stream == nullptr)
      return ERR_BAD_HANDLE;
    auto fault = stream->Enter(StreamSlot::kClose);
    stream->open_ = false;
    const int32_t result = fault && fault->kind == StreamFault::Kind::kFail ? fault->value : 0;
    return stream->Record(StreamSlot::kClose, 0, 0, 0, stream->position_, result);
  }

  static int32_t RUZ_CALL ReadSlot(int32_t handle, void *buffer, int32_t count) {
    MemoryStream *stream = ByHandle(handle);
    if (stream == nullptr)
      return ERR_BAD_HANDLE;
    const int32_t at = stream->position_;
    auto fault = stream->Enter(StreamSlot::kRead);
    if (fault && fault->kind == StreamFault::Kind::kFail)
      return stream->Record(StreamSlot::kRead, count, 0, 0, at, fault->value);
    int64_t available = std::max<int64_t>(0, int64_t(stream->contents_.size()) - at);
    int64_t moved = std::min<int64_t>(std::max(count, 0), available);
    if (fault && fault->kind == StreamFault::Kind::kShort)
      moved = std::min<int64_t>(moved, fault->value);
    if (moved > 0)
      std::memcpy(buffer, stream->contents_.data() + at, static_cast<std::size_t>(moved));
    stream->position_ = at + static_cast<int32_t>(moved);
    return stream->Record(StreamSlot::kRead, count, 0, 0, at, static_cast<int32_t>(moved));
  }

  static int32_t RUZ_CALL WriteSlot(int32_t handle, const void *bytes, int32_t count) {
    MemoryStream *stream = ByHandle(handle);
    if (stream == nullptr)
      return ERR_BAD_HANDLE;
    const int32_t at = stream->position_;
    auto fault = stream->Enter(StreamSlot::kWrite);
    if (fault && fault->kind == StreamFault::Kind::kFail)
      return stream->Record(StreamSlot::kWrite, count, 0, 0, at, fault->value);
    int32_t stored = std::max(count, 0);
    const bool short_write = fault && fault->kind == StreamFault::Kind::kShort;
    if (short_write)
      stored = std::min(stored, fault->value);
    std::string &contents = stream->contents_;
    if (contents.size() < static_cast<std::size_t>(at) + stored)
      contents.resize(static_cast<std::size_t>(at) + stored, '\0');
    if (stored > 0)
      std::memcpy(&contents[static_cast<std::size_t>(at)], bytes, static_cast<std::size_t>(stored));
    stream->position_ = at + stored;
    return stream->Record(StreamSlot::kWrite, count, 0, 0, at, short_write ? ERR_DISK_FULL : 0);
  }

  static int32_t RUZ_CALL SeekSlot(int32_t handle, int32_t offset, int32_t origin) {
    MemoryStream *stream = ByHandle(handle);
    if (stream == nullptr)
      return ERR_BAD_HANDLE;
    const int32_t at = stream->position_;
    auto fault = stream->Enter(StreamSlot::kSeek);
    if (fault && fault->kind == StreamFault::Kind::kFail)
      return stream->Record(StreamSlot::kSeek, 0, offset, origin, at, fault->value);
    if (fault && fault->kind == StreamFault::Kind::kElsewhere) {
      stream->position_ = fault->value;
      return stream->Record(StreamSlot::kSeek, 0, offset, origin, at, fault->value);
    }
    int64_t base = origin == 0 ? 0 : origin == 1 ? at : int64_t(stream->contents_.size());
    int64_t target = base + offset;
    if (origin < 0 || origin > 2 || target < 0 || target > INT32_MAX)
      return stream->Record(StreamSlot::kSeek, 0, offset, origin, at, ERR_SEEK);
    stream->position_ = static_cast<int32_t>(target);
    return stream->Record(StreamSlot::kSeek, 0, offset, origin, at, stream->position_);
  }

  std::string contents_;
  bool exists_;
  bool open_ = false;
  int32_t position_ = 0;
  int32_t handle_;
  std::string ascii_name_;
  WString name_;
  int calls_[kStreamSlotCount] = {};
  std::map<int, StreamFault> pending_[kStreamSlotCount];
  std::optional<StreamFault> always_[kStreamSlotCount];
  std::vector<StreamCall> log_;
};

} // namespace test_support
