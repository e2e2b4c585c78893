/*
 * Replaces the global new and delete with forms built on malloc and free. Each form of new ends in
 * Allocate and each delete in Release, so one countdown and one block count cover the array, sized
 * and nothrow forms alike. FailAfter starts the countdown, Allocate ends it by returning null, and
 * the form of new then decides whether the caller sees bad_alloc or null.
 */
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> live_blocks{0};
std::atomic<bool> armed{false};
std::atomic<long> allowed_before_failure{0};
std::atomic<bool> failed{false};

// A block, or null when this is the allocation that is to fail.
void *Allocate(std::size_t size) {
  // fetch_sub gives the value before the subtraction: after FailAfter(2) the calls see 2, 1 and 0,
  // so the third fails.
  if (armed.load() && allowed_before_failure.fetch_sub(1) == 0) {
    armed = false;
    failed = true;
    return nullptr;
  }
  // malloc(0) may return null, which would look like a failure.
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr)
    ++live_blocks;
  return block;
}

void Release(void *block) {
  if (block == nullptr)
    return;
  --live_blocks;
  std::free(block);
}

} // namespace

namespace failing_allocator {

long LiveBlocks() { return live_blocks.load(); }

void FailAfter(long allowed) {
  failed = false;
  allowed_before_failure = allowed;
  armed = true;
}

void Disarm() { armed = false; }

bool Failed() { return failed.load(); }

} // namespace failing_allocator

void *operator new(std::size_t size) {
  void *block = Allocate(size);
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void operator delete(void *block) noexcept { Release(block); }
void operator delete[](void *block) noexcept { Release(block); }
void operator delete(void *block, std::size_t) noexcept { Release(block); }
void operator delete[](void *block, std::size_t) noexcept { Release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { Release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { Release(block); }
