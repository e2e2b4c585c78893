// Where the allocator puts buffers of a page's size.
#pragma once

namespace calstool {

// Makes every buffer of kPageBufferBytes or more (a page store, a turned
// page) a mapping of its own, given back to the system when it is freed.
// glibc's allocator otherwise raises its mapping threshold past the size of
// the first large buffer freed, and from then on keeps such buffers in the
// freeing thread's arena: a run of many workers would keep a page's worth
// of memory in each of them. Call once at start, before any thread starts.
void ReturnPageBuffersToSystem();

inline constexpr unsigned kPageBufferBytes = 4u << 20;

} // namespace calstool
