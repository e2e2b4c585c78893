#include "handle_table.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>

namespace {

// A handle is (generation << 20) | (slot + 1): positive, never 0, and a
// slot's next stream gets another generation, so a stale handle misses.
constexpr int kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerations = 2047; // fits bits 20..30
constexpr std::size_t kChunkSize = 1024;
constexpr std::size_t kChunkCount = (kIndexMask + 1) / kChunkSize; // last slot unused
constexpr uint32_t kNoSlot = kIndexMask;

struct Slot {
  std::atomic<int32_t> handle{0};
  std::atomic<IoFile *> record{nullptr};
  uint32_t generation = 0;
  uint32_t next_free = kNoSlot; // the free slot after this one, while this one is free
};

class HandleTable {
public:
  int32_t Register(IoFile *record) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      uint32_t index;
      if (free_head_ != kNoSlot) {
        index = free_head_;
        free_head_ = At(index).next_free;
        if (free_head_ == kNoSlot)
          free_tail_ = kNoSlot;
      } else {
        if (next_ >= kIndexMask)
          return 0;
        index = next_;
        std::size_t chunk = index / kChunkSize;
        if (chunks_[chunk].load(std::memory_order_relaxed) == nullptr) {
          owned_[chunk].reset(new Slot[kChunkSize]);
          chunks_[chunk].store(owned_[chunk].get(), std::memory_order_release);
        }
        ++next_;
      }
      Slot &slot = At(index);
      slot.generation = slot.generation % kGenerations + 1;
      int32_t handle = static_cast<int32_t>((slot.generation << kIndexBits) | (index + 1));
      slot.record.store(record, std::memory_order_relaxed);
      slot.handle.store(handle, std::memory_order_release);
      return handle;
    } catch (const std::bad_alloc &) {
      return 0;
    }
  }

  IoFile *Lookup(int32_t handle) const {
    Slot *slot = Find(handle);
    if (slot == nullptr || slot->handle.load(std::memory_order_acquire) != handle)
      return nullptr;
    return slot->record.load(std::memory_order_relaxed);
  }

  void Unregister(int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot *slot = Find(handle);
    if (slot == nullptr || slot->handle.load(std::memory_order_relaxed) != handle)
      return;
    slot->handle.store(0, std::memory_order_release);
    slot->record.store(nullptr, std::memory_order_relaxed);
    // Freed slots queue up in the slots themselves: a close allocates nothing.
    uint32_t index = (static_cast<uint32_t>(handle) & kIndexMask) - 1;
    slot->next_free = kNoSlot;
    if (free_tail_ == kNoSlot)
      free_head_ = index;
    else
      At(free_tail_).next_free = index;
    free_tail_ = index;
  }

private:
  Slot &At(uint32_t index) const {
    return chunks_[index / kChunkSize].load(std::memory_order_acquire)[index % kChunkSize];
  }

  Slot *Find(int32_t handle) const {
    if (handle <= 0)
      return nullptr;
    uint32_t index = (static_cast<uint32_t>(handle) & kIndexMask);
    if (index == 0)
      return nullptr;
    --index;
    Slot *chunk = chunks_[index / kChunkSize].load(std::memory_order_acquire);
    return chunk == nullptr ? nullptr : &chunk[index % kChunkSize];
  }

  std::mutex mutex_;
  std::array<std::atomic<Slot *>, kChunkCount> chunks_{};
  std::array<std::unique_ptr<Slot[]>, kChunkCount> owned_;
  // The freed slots, oldest first: the oldest is reused first, so that a
  // stale handle meets its slot's next generation as late as can be.
  uint32_t free_head_ = kNoSlot;
  uint32_t free_tail_ = kNoSlot;
  uint32_t next_ = 0;
};

HandleTable &Table() {
  static HandleTable table;
  return table;
}

} // namespace

int32_t RegisterStream(IoFile *record) { return Table().Register(record); }

IoFile *LookupStream(int32_t handle) { return Table().Lookup(handle); }

void UnregisterStream(int32_t handle) { Table().Unregister(handle); }
